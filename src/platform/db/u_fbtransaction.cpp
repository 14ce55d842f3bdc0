#include "u_fbtransaction.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <stdexcept>

TFbTransaction::TFbTransaction(TFbDatabase* database, TFbTransactionKind kind, QObject* parent)
    : QObject(parent), FDatabase(database), FKind(kind) {}

TFbTransaction::~TFbTransaction() { RollbackNoThrow(); }

void TFbTransaction::SetParams(const QStringList& params) {
  static const struct {
    const char* Name;
    unsigned char Code;
  } known[] = {{"read", isc_tpb_read},
               {"write", isc_tpb_write},
               {"nowait", isc_tpb_nowait},
               {"wait", isc_tpb_wait},
               {"rec_version", isc_tpb_rec_version},
               {"no_rec_version", isc_tpb_no_rec_version},
               {"read_committed", isc_tpb_read_committed},
               {"concurrency", isc_tpb_concurrency},
               {"consistency", isc_tpb_consistency}};
  QByteArray tpb;
  if (!params.isEmpty()) tpb.append(static_cast<char>(isc_tpb_version3));
  for (const QString& param : params) {
    const QString name = param.trimmed().toLower();
    auto it = std::find_if(std::begin(known), std::end(known),
                           [&](const auto& k) { return name == QLatin1String(k.Name); });
    if (it == std::end(known))
      throw std::invalid_argument("Unknown transaction parameter: " + param.toStdString());
    tpb.append(static_cast<char>(it->Code));
  }
  FParams = params;
  FTpb = tpb;
}

void TFbTransaction::Start() {
  if (FHandle) return;
  Firebird::IAttachment* attachment = FDatabase->Attachment();
  static const unsigned char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_nowait};
  static const unsigned char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait};
  const unsigned char* tpb = FKind == TFbTransactionKind::Read ? readTpb : writeTpb;
  unsigned length = FKind == TFbTransactionKind::Read ? sizeof readTpb : sizeof writeTpb;
  if (!FTpb.isEmpty()) {
    tpb = reinterpret_cast<const unsigned char*>(FTpb.constData());
    length = static_cast<unsigned>(FTpb.size());
  }
  Firebird::CheckStatusWrapper status(FDatabase->Master()->getStatus());
  Firebird::ITransaction* handle = attachment->startTransaction(&status, length, tpb);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    FDatabase->Raise(error);
  }
  status.dispose();
  FHandle = handle;
}

Firebird::ITransaction* TFbTransaction::Handle() {
  if (!FHandle) Start();
  return FHandle;
}

void TFbTransaction::Commit() {
  if (!FHandle) return;
  emit AboutToEnd();
  if (!FHandle) return;
  Firebird::CheckStatusWrapper status(FDatabase->Master()->getStatus());
  FHandle->commit(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    RollbackNoThrow();
    FDatabase->Raise(error);
  }
  status.dispose();
  FHandle = nullptr;  // a successful commit releases the interface
}

void TFbTransaction::CommitRetaining() {
  if (!FHandle) return;
  Firebird::CheckStatusWrapper status(FDatabase->Master()->getStatus());
  FHandle->commitRetaining(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    FDatabase->Raise(error);
  }
  status.dispose();
}

void TFbTransaction::Rollback() {
  if (!FHandle) return;
  emit AboutToEnd();
  if (!FHandle) return;
  Firebird::CheckStatusWrapper status(FDatabase->Master()->getStatus());
  FHandle->rollback(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    Release();
    FDatabase->Raise(error);
  }
  status.dispose();
  FHandle = nullptr;
}

void TFbTransaction::RollbackNoThrow() noexcept {
  if (!FHandle) return;
  try {
    emit AboutToEnd();
  } catch (...) {
  }
  if (!FHandle) return;
  Firebird::CheckStatusWrapper status(FDatabase->Master()->getStatus());
  FHandle->rollback(&status);
  const bool failed = status.getState() & Firebird::IStatus::STATE_ERRORS;
  status.dispose();
  if (failed) Release();
  FHandle = nullptr;
}

void TFbTransaction::Release() noexcept {
  // A transaction whose end failed (a dead connection) is dropped on the client side.
  if (FHandle) FHandle->release();
  FHandle = nullptr;
}

TFbTransactionScope::TFbTransactionScope(TFbTransaction& transaction) : FTransaction(transaction) {
  FTransaction.Start();
}

TFbTransactionScope::~TFbTransactionScope() {
  if (!FDone) FTransaction.RollbackNoThrow();
}

void TFbTransactionScope::Commit() {
  FDone = true;
  FTransaction.Commit();
}
