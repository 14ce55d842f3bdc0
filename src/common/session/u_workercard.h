#pragma once
// A scanned worker card (code type 13) as the database resolves it. The card's number is the
// database's to resolve; its worker comes with their own rights.

#include <QtGlobal>

class TFbDatabase;
class TFbTransaction;

struct TWorkerIdentity {
  bool Accepted = false;
  int UserID = 0;
  int Rights = 0;
};

// The card logs its worker in (GET_WORKER_SESSION): they become the attachment's worker, for a
// program that makes them its user. Accepted when the card is known (status 0). Throws EFbError.
TWorkerIdentity WorkerCardSession(TFbDatabase* database, TFbTransaction* read, qint64 card);
// The card confirms one operation at another worker's desk (CONFIRM_WORKER): the attachment's
// worker stays, and the rights checks honour the confirmation for one transaction.
TWorkerIdentity ConfirmWorkerByCard(TFbDatabase* database, TFbTransaction* read, qint64 card);
