#pragma once
// A Firebird transaction of one of the two kinds the programs use:
//   Read:  read only, read committed, record versions (every dataset reads through one);
//   Write: read write, read committed, record versions, no wait (posts, queries, statements).
// A transaction is started on demand by the statements that need it, or by Start. There is no
// idle time-out commit. Commit and Rollback end it (AboutToEnd first, so datasets reading
// through it can finish their cursors); CommitRetaining keeps it and its cursors. A failed
// Commit rolls back, so the transaction is never left half-ended. Main thread of its database.
//
// Writes go through TFbTransactionScope (below); Commit is for the layer itself and refuses
// (EAssertion) while a scope holds the transaction.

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
  // Throws EAssertion while a TFbTransactionScope holds the transaction: its scope commits.
  void Commit();
  void CommitRetaining();
  void Rollback();
  // Rolls back when active; never throws (destructors, lost connections).
  void RollbackNoThrow() noexcept;

  void SetBeforeStatement(TBeforeStatement hook) { FBeforeStatement = std::move(hook); }
  const TBeforeStatement& BeforeStatement() const { return FBeforeStatement; }

  // The handle, started when not active.
  Firebird::ITransaction* Handle();

  // True while a TFbTransactionScope holds the transaction.
  bool InScope() const { return FScopeDepth > 0; }

 signals:
  // Before Commit or Rollback ends the transaction (its cursors close with it).
  void AboutToEnd();

 private:
  friend class TFbTransactionScope;
  void Release() noexcept;
  void CommitNow();
  // Runs a savepoint statement on the handle, outside the statement hook.
  void RunSavepointStatement(const QString& sql);

  TFbDatabase* FDatabase;
  TFbTransactionKind FKind;
  Firebird::ITransaction* FHandle = nullptr;
  QStringList FParams;
  QByteArray FTpb;  // built from FParams; empty for the kind's own
  TBeforeStatement FBeforeStatement;
  int FScopeDepth = 0;
  quint64 FGeneration = 0;  // counts starts, so a scope notices that its transaction ended
};

// How a scope treats a transaction that is already active.
enum class TFbJoin {
  Refuse,    // an active transaction is refused (EAssertion): the scope must start its own
  Savepoint  // inside a running scope, the work becomes a savepoint of the outer transaction
};

// The one way to write. The constructor starts the transaction; Commit() is the last step of
// the work; the destructor rolls back whatever was not committed and never throws. Nothing
// commits from a destructor.
//
// By default the scope refuses a transaction it did not start: the pending work of someone else
// would be committed or rolled back with its own. With TFbJoin::Savepoint a scope may run
// inside another scope of the same transaction: its work is a savepoint that Commit() releases
// and failure rolls back, and the outer scope ends the transaction. A transaction active
// without any scope (statements run outside the discipline) is refused in both modes.
// Commit() throws EAssertion when the transaction was ended under the scope by other code.
class TFbTransactionScope {
 public:
  explicit TFbTransactionScope(TFbTransaction& transaction, TFbJoin join = TFbJoin::Refuse);
  ~TFbTransactionScope() noexcept;
  TFbTransactionScope(const TFbTransactionScope&) = delete;
  TFbTransactionScope& operator=(const TFbTransactionScope&) = delete;
  void Commit();
  // True when the scope is a savepoint inside another scope's transaction (its Commit does not
  // make the work visible to other transactions yet).
  bool Joined() const { return !FSavepoint.isEmpty(); }

 private:
  TFbTransaction& FTransaction;
  QString FSavepoint;
  quint64 FGeneration = 0;
  bool FDone = false;
};
