/*
 * Resolves a card number through one of two stored procedures and turns the first row of the
 * answer into a worker identity. Both entry points only prepare the statement and its parameter;
 * the shared reader runs it and judges the status, so both selects must return STATUS, RIGHTS and
 * WORKER_ID under these names.
 */
#include "session/u_workercard.h"

#include "u_fbquery.h"

namespace {

TWorkerIdentity ReadIdentity(TFbQuery& q) {
  q.ExecQuery();
  TWorkerIdentity who;
  // No row, or a status other than 0, leaves the default identity: not accepted, with user and
  // rights 0.
  if (!q.Eof() && q.Value(QStringLiteral("STATUS")).toInt() == 0)
    who = {true, q.Value(QStringLiteral("WORKER_ID")).toInt(),
           q.Value(QStringLiteral("RIGHTS")).toInt()};
  q.Close();
  return who;
}

}  // namespace

TWorkerIdentity WorkerCardSession(TFbDatabase* database, TFbTransaction* read, qint64 card) {
  TFbQuery q(database, read);
  q.SetSQL(QStringLiteral("select STATUS, RIGHTS, WORKER_ID from GET_WORKER_SESSION(:CARD, null)"));
  q.SetParam(QStringLiteral("CARD"), card);
  return ReadIdentity(q);
}

TWorkerIdentity ConfirmWorkerByCard(TFbDatabase* database, TFbTransaction* read, qint64 card) {
  TFbQuery q(database, read);
  q.SetSQL(
      QStringLiteral("select STATUS, RIGHTS, WORKER_ID from CONFIRM_WORKER(null, null, :CARD)"));
  q.SetParam(QStringLiteral("CARD"), card);
  return ReadIdentity(q);
}
