#include "u_fbtransaction.h"

#include <firebird/Interface.h>

TFbTransaction::TFbTransaction(TFbDatabase* database, TFbTransactionKind kind, QObject* parent)
    : QObject(parent), FDatabase(database), FKind(kind) {}

TFbTransaction::~TFbTransaction() { RollbackNoThrow(); }

void TFbTransaction::Start() {
  if (FHandle) return;
  Firebird::IAttachment* attachment = FDatabase->Attachment();
  static const unsigned char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_nowait};
  static const unsigned char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                           isc_tpb_rec_version, isc_tpb_nowait};
  const unsigned char* tpb = FKind == TFbTransactionKind::Read ? readTpb : writeTpb;
  const unsigned length = FKind == TFbTransactionKind::Read ? sizeof readTpb : sizeof writeTpb;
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
