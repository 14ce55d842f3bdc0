#pragma once
// Listener of Firebird database events (POST_EVENT) on one connection.
//
// Any number of names: the server takes at most 15 per request, so the names are queued in
// blocks of 15. The client library calls back on its own thread; the callback only copies the
// counts and posts them to the listener's thread, where the block is queued again and every
// name whose count grew is delivered by EventAlert(name, count) (count = posts since the last
// delivery; posts in a burst are summed, never lost). The first callback of a request only
// sets the baseline. Register / Unregister; main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFbDatabase;

class TFbEvents : public QObject {
  Q_OBJECT

 public:
  explicit TFbEvents(TFbDatabase* database, QObject* parent = nullptr);
  ~TFbEvents() override;

  void SetEvents(const QStringList& names);
  QStringList Events() const { return FNames; }
  // Queues every block with the server; throws EFbError.
  void RegisterEvents();
  void UnregisterEvents() noexcept;
  bool Registered() const { return !FBlocks.empty(); }

  class TBlock;

 signals:
  void EventAlert(const QString& name, int count);

 private:
  friend class TBlock;

  TFbDatabase* FDatabase;
  QStringList FNames;
  std::vector<std::unique_ptr<TBlock>> FBlocks;
};
