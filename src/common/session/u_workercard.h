#pragma once
// A scanned worker card (code type 13) as the session procedure resolves it. The card's number
// is the database's to resolve; its worker comes with their own rights.

#include <QtGlobal>

class TFbDatabase;
class TFbTransaction;

struct TWorkerIdentity {
  bool Accepted = false;
  int UserID = 0;
  int Rights = 0;
};

// Accepted when the procedure knows the card (status 0). Throws EFbError.
TWorkerIdentity WorkerCardSession(TFbDatabase* database, TFbTransaction* read, qint64 card);
