#pragma once
// A Firebird transaction of one of the two kinds the programs use:
//   Read:  read only, read committed, record versions (every dataset reads through one);
//   Write: read write, read committed, record versions, no wait (posts, queries, statements).
// A transaction is started on demand by the statements that need it, or by Start. There is no
// idle time-out commit. Commit and Rollback end it (AboutToEnd first, so datasets reading
// through it can finish their cursors); CommitRetaining keeps it and its cursors. A failed
// Commit rolls back, so the transaction is never left half-ended. Main thread of its database.
//
// TFbTransactionScope is the RAII form: it starts the transaction when it is not active, and
// rolls back in its destructor unless Commit was called; it never commits on its own.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "u_fbdatabase.h"

namespace Firebird {
class ITransaction;
}

enum class TFbTransactionKind { Read, Write };

class TFbTransaction : public QObject {
  Q_OBJECT

 public:
  // Called before each statement executed through this transaction with the statement text
  // (macros expanded, parameters by name) and its parameters in order.
  using TBeforeStatement = std::function<void(const QString& sql, const TFbParamList& params)>;

  TFbTransaction(TFbDatabase* database, TFbTransactionKind kind, QObject* parent = nullptr);
  ~TFbTransaction() override;

  TFbDatabase* Database() const { return FDatabase; }
  TFbTransactionKind Kind() const { return FKind; }
  bool Active() const { return FHandle != nullptr; }

  // Replaces the kind's parameters by named ones ("read", "write", "nowait", "wait",
  // "rec_version", "no_rec_version", "read_committed", "concurrency", "consistency"); an
  // empty list restores the kind's own. They apply from the next start, so an active
  // transaction keeps its mode until it ends. An unknown name throws std::invalid_argument.
  void SetParams(const QStringList& params);
  QStringList Params() const { return FParams; }

  void Start();
  void Commit();
  void CommitRetaining();
  void Rollback();
  // Rolls back when active; never throws (destructors, lost connections).
  void RollbackNoThrow() noexcept;

  void SetBeforeStatement(TBeforeStatement hook) { FBeforeStatement = std::move(hook); }
  const TBeforeStatement& BeforeStatement() const { return FBeforeStatement; }

  // The handle, started when not active.
  Firebird::ITransaction* Handle();

 signals:
  // Before Commit or Rollback ends the transaction (its cursors close with it).
  void AboutToEnd();

 private:
  void Release() noexcept;

  TFbDatabase* FDatabase;
  TFbTransactionKind FKind;
  Firebird::ITransaction* FHandle = nullptr;
  QStringList FParams;
  QByteArray FTpb;  // built from FParams; empty for the kind's own
  TBeforeStatement FBeforeStatement;
};

class TFbTransactionScope {
 public:
  explicit TFbTransactionScope(TFbTransaction& transaction);
  ~TFbTransactionScope();
  TFbTransactionScope(const TFbTransactionScope&) = delete;
  TFbTransactionScope& operator=(const TFbTransactionScope&) = delete;
  void Commit();

 private:
  TFbTransaction& FTransaction;
  bool FDone = false;
};
