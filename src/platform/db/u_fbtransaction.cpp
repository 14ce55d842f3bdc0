/*
 * Starts, ends and nests Firebird transactions. A transaction gets its handle on first need, and
 * each successful start raises a generation counter. Commit and rollback emit AboutToEnd while the
 * handle is still valid and leave the transaction inactive even when the server reports an error.
 * A scope holds the transaction through a depth count and remembers the generation, which tells it
 * whether the transaction is still the one it began with. The outermost scope commits the
 * transaction itself; a joined one works on a savepoint.
 */
#include "u_fbtransaction.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <stdexcept>

#include "u_assert.h"
#include "u_fbstatement.h"
#include "u_fbstatus.h"

namespace {

std::string NameOf(const TFbTransaction& transaction) {
  if (!transaction.objectName().isEmpty()) return transaction.objectName().toStdString();
  return transaction.Kind() == TFbTransactionKind::Write ? "(write)" : "(read)";
}

}  // namespace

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
  // The version byte must lead the block: "read", "wait" gives version3, read, wait. An empty list
  // leaves the block empty, which Start takes as a sign to use the kind's own parameters.
  if (!params.isEmpty()) tpb.append(static_cast<char>(isc_tpb_version3));
  for (const QString& param : params) {
    const QString name = param.trimmed().toLower();
    auto it = std::find_if(std::begin(known), std::end(known),
                           [&](const auto& k) { return name == QLatin1String(k.Name); });
    if (it == std::end(known))
      throw std::invalid_argument("Unknown transaction parameter: " + param.toStdString());
    tpb.append(static_cast<char>(it->Code));
  }
  // Assigned only after the whole list is accepted, so an unknown name leaves the former
  // parameters in force.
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
  // A read-only connection turns every write transaction into a reading one, whatever it asks.
  const bool reading = FKind == TFbTransactionKind::Read || FDatabase->ReadOnly();
  const unsigned char* tpb = reading ? readTpb : writeTpb;
  unsigned length = reading ? sizeof readTpb : sizeof writeTpb;
  // Named parameters replace the built-in block, except for a Write transaction on a read-only
  // connection: they could ask for write access, so readTpb stays chosen.
  if (!FTpb.isEmpty() && !(FKind == TFbTransactionKind::Write && FDatabase->ReadOnly())) {
    tpb = reinterpret_cast<const unsigned char*>(FTpb.constData());
    length = static_cast<unsigned>(FTpb.size());
  }
  FbDetail::TFbStatus status(FDatabase->Master());
  Firebird::ITransaction* handle = attachment->startTransaction(&status, length, tpb);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    FDatabase->Raise(error);
  }
  // Reached only on success, so a failed start leaves the transaction inactive and the generation
  // as it was.
  FHandle = handle;
  ++FGeneration;
}

Firebird::ITransaction* TFbTransaction::Handle() {
  if (!FHandle) Start();
  return FHandle;
}

void TFbTransaction::Commit() {
  if (FScopeDepth > 0)
    throw EAssertion("Transaction " + NameOf(*this) +
                     " is held by a transaction scope; only its scope commits it");
  CommitNow();
}

// Commits without looking at the scope depth; this is how a scope ends the transaction it holds.
void TFbTransaction::CommitNow() {
  if (!FHandle) return;
  emit AboutToEnd();
  // A receiver of AboutToEnd may have ended the transaction itself, so the handle is tested again.
  if (!FHandle) return;
  FbDetail::TFbStatus status(FDatabase->Master());
  FHandle->commit(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    // Noted first: a commit refused on a connection the server dropped must not wait for a
    // rollback's answer that never comes.
    FDatabase->NoteError(error);
    // Emits AboutToEnd a second time, since the handle is still set; receivers must bear being
    // called twice for one end.
    RollbackNoThrow();
    FDatabase->Raise(error);
  }
  FHandle = nullptr;  // a successful commit releases the interface
}

// Emits no AboutToEnd and keeps handle and generation, so a scope still takes the transaction for
// its own. An error is raised with the transaction left active.
void TFbTransaction::CommitRetaining() {
  if (!FHandle) return;
  FbDetail::TFbStatus status(FDatabase->Master());
  FHandle->commitRetaining(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    FDatabase->Raise(error);
  }
}

// Not refused while a scope holds the transaction. The scope finds out by the missing handle or a
// changed generation, and its Commit then throws.
void TFbTransaction::Rollback() {
  if (!FHandle) return;
  emit AboutToEnd();
  if (!FHandle) return;
  FbDetail::AbortIfLost(FDatabase);
  FbDetail::TFbStatus status(FDatabase->Master());
  FHandle->rollback(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    // Drops the handle before raising, so that the transaction counts as ended although the server
    // refused the rollback.
    Release();
    FDatabase->Raise(error);
  }
  FHandle = nullptr;
}

void TFbTransaction::RollbackNoThrow() noexcept {
  if (!FHandle) return;
  // A throwing receiver must neither leave this noexcept function, which would end the program,
  // nor keep the rollback below from running.
  try {
    emit AboutToEnd();
  } catch (...) {
  }
  if (!FHandle) return;
  // A connection known to be lost gets no round trip: the server may never answer on it
  // (an attachment it shut down), so the client side is closed first and the call fails at once.
  FbDetail::AbortIfLost(FDatabase);
  FbDetail::TFbStatus status(FDatabase->Master());
  FHandle->rollback(&status);
  const bool failed = status.getState() & Firebird::IStatus::STATE_ERRORS;
  if (failed) Release();
  FHandle = nullptr;
}

void TFbTransaction::Release() noexcept {
  // A transaction whose end failed (a dead connection) is dropped on the client side.
  if (FHandle) FHandle->release();
  FHandle = nullptr;
}

// Handle() starts a transaction when none is active, so callers make sure beforehand that theirs
// still runs.
void TFbTransaction::RunSavepointStatement(const QString& sql) {
  Firebird::IAttachment* attachment = FDatabase->Attachment();
  FbDetail::TFbStatus status(FDatabase->Master());
  const QByteArray text = sql.toLatin1();
  // A length of 0 tells the server call to take the text up to its terminating zero.
  attachment->execute(&status, Handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr,
                      nullptr);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName(), sql);
    FDatabase->Raise(error);
  }
}

// An inactive transaction is started, whichever join is asked for; an active one is joined only
// inside another scope and on request.
TFbTransactionScope::TFbTransactionScope(TFbTransaction& transaction, TFbJoin join)
    : FTransaction(transaction) {
  const std::string name = NameOf(transaction);
  if (transaction.Active()) {
    if (!transaction.InScope())
      throw EAssertion("Transaction " + name +
                       " is active outside any scope; a scope refuses work it did not start");
    if (join != TFbJoin::Savepoint)
      throw EAssertion(
          "Transaction " + name +
          " is held by another scope; joining it must be asked for (TFbJoin::Savepoint)");
    // The depth makes the name unique among nested scopes: the outermost has no savepoint, the
    // next gets KRV_SCOPE_1, the one inside it KRV_SCOPE_2. Scopes must therefore end in the
    // reverse order of their start.
    const QString savepoint = QStringLiteral("KRV_SCOPE_%1").arg(transaction.FScopeDepth);
    transaction.RunSavepointStatement(QStringLiteral("SAVEPOINT ") + savepoint);
    FSavepoint = savepoint;
  } else {
    transaction.Start();
  }
  FGeneration = transaction.FGeneration;
  // Raised last: a constructor that throws gets no destructor call, so a count raised earlier
  // would never come down and Commit would be refused from then on.
  ++transaction.FScopeDepth;
}

TFbTransactionScope::~TFbTransactionScope() noexcept {
  if (FDone) return;
  --FTransaction.FScopeDepth;
  // Being active is not enough, as other code may have ended the transaction and started a new
  // one. A scope that remembers generation 4 leaves generation 5 alone.
  const bool mine = FTransaction.Active() && FTransaction.FGeneration == FGeneration;
  if (!mine) return;
  if (FSavepoint.isEmpty()) {
    FTransaction.RollbackNoThrow();
    return;
  }
  try {
    // Rolling back to a savepoint undoes the work but keeps the savepoint, so it is released
    // afterwards; ONLY limits the release to this one.
    FTransaction.RunSavepointStatement(QStringLiteral("ROLLBACK TO SAVEPOINT ") + FSavepoint);
    FTransaction.RunSavepointStatement(QStringLiteral("RELEASE SAVEPOINT ") + FSavepoint +
                                       QStringLiteral(" ONLY"));
  } catch (...) {
    // The savepoint cannot be undone alone: the whole transaction goes, so that no half of
    // this scope's work is committed by the outer one.
    FTransaction.RollbackNoThrow();
  }
}

void TFbTransactionScope::Commit() {
  if (FDone) throw EAssertion("A transaction scope was committed twice");
  if (!FTransaction.Active() || FTransaction.FGeneration != FGeneration)
    throw EAssertion("Transaction " + NameOf(FTransaction) +
                     " was ended inside its scope by other code");
  if (!FSavepoint.isEmpty()) {
    // When this throws, FDone is still false and the depth unchanged, so the destructor rolls the
    // scope's work back.
    FTransaction.RunSavepointStatement(QStringLiteral("RELEASE SAVEPOINT ") + FSavepoint +
                                       QStringLiteral(" ONLY"));
    FDone = true;
    --FTransaction.FScopeDepth;
    return;
  }
  // Ended whether or not the commit succeeds (a failed commit rolls back).
  FDone = true;
  // Lowered before the commit, so receivers of AboutToEnd no longer see the transaction as held by
  // this scope.
  --FTransaction.FScopeDepth;
  FTransaction.CommitNow();
}
