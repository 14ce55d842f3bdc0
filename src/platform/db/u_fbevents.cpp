#include "u_fbevents.h"

#include <QMetaObject>
#include <QPointer>

#include <firebird/Interface.h>

#include <atomic>
#include <mutex>

#include "u_codepage.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbstatus.h"

namespace {

constexpr int KNamesPerBlock = 15;

// The event parameter block: version, then per name its length, the name and a 4-byte count.
QByteArray BuildBuffer(const QList<QByteArray>& names) {
  QByteArray buffer;
  buffer.append(char(1));  // EPB_version1
  for (const QByteArray& name : names) {
    buffer.append(char(name.size()));
    buffer.append(name);
    buffer.append(4, '\0');
  }
  return buffer;
}

quint32 CountAt(const QByteArray& buffer, qsizetype at) {
  const auto* p = reinterpret_cast<const unsigned char*>(buffer.constData() + at);
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The client library's callback object; it outlives a cancelled request until released.
class TCallback : public Firebird::IEventCallbackImpl<TCallback, Firebird::CheckStatusWrapper> {
 public:
  explicit TCallback(TFbEvents::TBlock* block) : FBlock(block) {}
  void addRef() { ++FRefs; }
  int release() {
    if (--FRefs == 0) {
      delete this;
      return 0;
    }
    return 1;
  }
  void eventCallbackFunction(unsigned length, const unsigned char* events);
  // Detaches from the block; later callbacks do nothing.
  void Detach() {
    std::lock_guard<std::mutex> lock(FMutex);
    FBlock = nullptr;
  }

 private:
  std::atomic<int> FRefs{1};
  std::mutex FMutex;
  TFbEvents::TBlock* FBlock;
};

}  // namespace

class TFbEvents::TBlock : public QObject {
 public:
  TBlock(TFbEvents* owner, QStringList names) : FOwner(owner), FNames(std::move(names)) {
    QList<QByteArray> encoded;
    for (const QString& name : FNames) {
      const QByteArray bytes = ToCp1251(name);
      if (bytes.isEmpty() || bytes.size() > 255)
        throw EFbError(QStringLiteral("bad event name \"%1\"").arg(name));
      encoded.push_back(bytes);
    }
    FCounts = BuildBuffer(encoded);
  }
  ~TBlock() override { Cancel(); }

  void Queue() {
    Firebird::IAttachment* attachment = FOwner->FDatabase->Attachment();
    if (!FCallback) FCallback = new TCallback(this);
    FbDetail::TFbStatus status(FOwner->FDatabase->Master());
    Firebird::IEvents* events =
        attachment->queEvents(&status, FCallback, unsigned(FCounts.size()),
                              reinterpret_cast<const unsigned char*>(FCounts.constData()));
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
      const EFbError error = FbDetail::ErrorFromStatus(&status, FOwner->objectName());
      FOwner->FDatabase->Raise(error);
    }
    if (FEvents) FEvents->release();
    FEvents = events;
  }

  void ReleaseSpent() noexcept {
    for (Firebird::IEvents* spent : FSpent) spent->release();
    FSpent.clear();
  }

  void Cancel() noexcept {
    if (FCallback) {
      static_cast<TCallback*>(FCallback)->Detach();
    }
    if (FEvents) {
      FbDetail::TFbStatus status(FOwner->FDatabase->Master());
      if (FOwner->FDatabase->Connected() && !FOwner->FDatabase->ConnectionLost())
        FEvents->cancel(&status);
      if (status.getState() & Firebird::IStatus::STATE_ERRORS || !FOwner->FDatabase->Connected() ||
          FOwner->FDatabase->ConnectionLost())
        FEvents->release();
      FEvents = nullptr;
    }
    ReleaseSpent();
    if (FCallback) {
      static_cast<TCallback*>(FCallback)->release();
      FCallback = nullptr;
    }
  }

  // On the listener's thread: the counts the server reported.
  void Deliver(const QByteArray& updated) {
    if (FEvents) {
      // A spent request is not released here: the client library reuses its slot for the next
      // request, and releasing the old interface, before or after, cancels a live request.
      // Spent requests (a few dozen bytes each) are released together when the block is
      // cancelled.
      FSpent.push_back(FEvents);
      FEvents = nullptr;
    }
    std::vector<std::pair<QString, int>> fired;
    if (FPrimed && updated.size() == FCounts.size()) {
      qsizetype at = 1;
      for (const QString& name : FNames) {
        const int length = static_cast<unsigned char>(FCounts[at]);
        at += 1 + length;
        const quint32 before = CountAt(FCounts, at);
        const quint32 after = CountAt(updated, at);
        if (after > before) fired.emplace_back(name, int(after - before));
        at += 4;
      }
    }
    if (updated.size() == FCounts.size()) FCounts = updated;
    FPrimed = true;
    QPointer<TFbEvents> owner(FOwner);
    try {
      Queue();
    } catch (const EFbError&) {
      // A lost connection is reported by the database; the listener stays quiet.
    }
    for (const auto& [name, count] : fired) {
      if (!owner) return;
      emit owner->EventAlert(name, count);
    }
  }

  TFbEvents* FOwner;
  QStringList FNames;
  QByteArray FCounts;
  bool FPrimed = false;
  Firebird::IEvents* FEvents = nullptr;
  std::vector<Firebird::IEvents*> FSpent;
  Firebird::IEventCallback* FCallback = nullptr;
};

void TCallback::eventCallbackFunction(unsigned length, const unsigned char* events) {
  std::lock_guard<std::mutex> lock(FMutex);
  // A cancelled request (also the spent one released before re-queueing) calls back empty.
  if (!FBlock || !events || length == 0) return;
  const QByteArray counts(reinterpret_cast<const char*>(events), qsizetype(length));
  QPointer<TFbEvents::TBlock> block(FBlock);
  // Only a hand-off: the block and the connection are used on their own thread.
  QMetaObject::invokeMethod(
      FBlock,
      [block, counts] {
        if (block) block->Deliver(counts);
      },
      Qt::QueuedConnection);
}

TFbEvents::TFbEvents(TFbDatabase* database, QObject* parent)
    : QObject(parent), FDatabase(database) {}

TFbEvents::~TFbEvents() { UnregisterEvents(); }

void TFbEvents::SetEvents(const QStringList& names) {
  const bool wasRegistered = Registered();
  UnregisterEvents();
  FNames.clear();
  for (const QString& name : names)
    if (!FNames.contains(name)) FNames.push_back(name);
  if (wasRegistered) RegisterEvents();
}

void TFbEvents::RegisterEvents() {
  UnregisterEvents();
  try {
    for (qsizetype at = 0; at < FNames.size(); at += KNamesPerBlock) {
      auto block = std::make_unique<TBlock>(this, FNames.mid(at, KNamesPerBlock));
      block->Queue();
      FBlocks.push_back(std::move(block));
    }
  } catch (...) {
    UnregisterEvents();
    throw;
  }
}

void TFbEvents::UnregisterEvents() noexcept { FBlocks.clear(); }
