/*
 * Queues fiscal documents in the database, sends them to the fiscal service one at a time and
 * reports the outcome to the caller that waits. The enqueue methods insert a row into rro_docs,
 * kick the drain and then watch that row; DrainOneStep, under a lease per register, takes the
 * lowest unregistered local number, sends it and stores the result in the same row. The row is
 * thus the only link between sender and waiter. The XML is stored before a send, and that mark
 * makes later steps ask the service about the document before they send or discard it. Reads and
 * writes use two separate transactions.
 */
#include "u_prro.h"

#include "core/u_logger.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>

namespace {

// These numbers are stored in rro_docs.last_error_kind, and WaitFrom and DiscardPending compare
// against them, so changing one would misread the rows already written. An empty column is read as
// 0, which means no stored outcome.
constexpr int KindRegistered = 10, KindRetryable = 1, KindRejected = 2, KindError = 3;
constexpr int AdminRights = 3, DeveloperRights = 4;

int KindOf(TPRROSubmitOutcome o) {
  switch (o) {
    case poRegistered:
      return KindRegistered;
    case poRetryable:
      return KindRetryable;
    case poRejected:
      return KindRejected;
    default:
      return KindError;
  }
}

// An empty variant stands for SQL NULL where a document has no receipt, subtype or sum.
QVariant Null() { return QVariant(); }

}  // namespace

// Turns an instant into Kyiv wall-clock time whatever zone the computer is set to: 10:00 UTC in
// January gives 12:00.
QDateTime KyivTime(const QDateTime& instant) {
  static const QTimeZone kyiv = [] {
    QTimeZone z(QByteArrayLiteral("Europe/Kyiv"));
    return z.isValid() ? z : QTimeZone(QByteArrayLiteral("Europe/Kiev"));  // older tz databases
  }();
  // If the system knows neither zone name, the computer's own local time is used instead.
  const QDateTime local = kyiv.isValid() ? instant.toTimeZone(kyiv) : instant.toLocalTime();
  // Rebuilt from date and time alone, so the result no longer carries the Kyiv zone and is stored
  // and shown with the digits as they are. Converting it to another zone later would start from
  // the computer's zone and could shift it.
  return QDateTime(local.date(), local.time());
}

// ---- service --------------------------------------------------------------------------

TPRROService::TPRROService(TPellixClient* AClient, TFbDatabase* ADatabase, int ARROID,
                           const QString& ARegisterNumber, bool ATestMode, TPRROUkrNowFunc AUkrNow)
    : FClient(AClient),
      FDatabase(ADatabase),
      FRROID(ARROID),
      FRRORegisterNumber(ARegisterNumber),
      FTestMode(ATestMode),
      FUkrNow(std::move(AUkrNow)) {
  FWriteTx = std::make_unique<TFbTransaction>(FDatabase, TFbTransactionKind::Write);
  FReadTx = std::make_unique<TFbTransaction>(FDatabase, TFbTransactionKind::Read);
  // Waiting on a lock beats failing on one: the queue's statements are short.
  FWriteTx->SetParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                       QStringLiteral("rec_version"), QStringLiteral("wait")});
  // A caller may supply its own clock; without one the timestamps come from GetUkrNow.
  if (!FUkrNow) FUkrNow = [] { return GetUkrNow(); };
}

TPRROService::~TPRROService() {
  // The variants that do not throw are needed here, because an exception leaving a destructor ends
  // the program.
  FReadTx->RollbackNoThrow();
  FWriteTx->RollbackNoThrow();
}

// How long a lease lasts without renewal, in milliseconds. It must exceed the longest request, or
// another connection could take over in the middle of a send. Without a client the worst case is
// taken as 31500, which gives 31500 + 15750 + 30000 = 77250. A positive FLeaseMs replaces the
// calculation.
int TPRROService::LeaseMs() const {
  if (FLeaseMs > 0) return FLeaseMs;
  const int worst = FClient ? FClient->Timing().WorstCaseMs() : 31500;
  return worst + worst / 2 + 30000;
}

void TPRROService::Exec(const QString& sql, const TFbParamList& params) { ExecCount(sql, params); }

// Runs one statement in the write transaction as a unit of its own and returns the number of rows
// changed. The lease methods and Recover depend on that count to learn whether their where clause
// matched. Statements that must succeed together need a TFbTransactionScope instead.
qint64 TPRROService::ExecCount(const QString& sql, const TFbParamList& params) {
  return TFbQuery::ExecScoped(FDatabase, FWriteTx.get(), sql, params);
}

// Gives the first value of a query, or a null variant when there is no row. Callers use this both
// as an existence test and, through toInt(), as 0 for nothing found.
QVariant TPRROService::Value(const QString& sql, const TFbParamList& params) {
  return TFbQuery::SelectValue(FDatabase, FReadTx.get(), sql, params);
}

// ---- enqueue --------------------------------------------------------------------------

int TPRROService::InsertQueueDocument(int ShiftID, const QVariant& CheckID, int DocType,
                                      const QVariant& Subtype, const QVariant& Sum,
                                      bool MarkReceipt) {
  // The queue row and the receipt's mark are one unit: a receipt is never marked without its
  // document, nor queued without its mark.
  for (int attempt = 1;; ++attempt) {
    // On a lock conflict the scope is left without a commit and the whole unit runs again, up to
    // five times; the fifth conflict goes to the caller. A constraint violation is not caught
    // here, since repeating the insert would not help; EnqueueAndWait turns it into a message.
    try {
      TFbTransactionScope scope(*FWriteTx);
      TFbQuery q(FDatabase, FWriteTx.get());
      // The local number is not among the inserted values: the database assigns it, and this is
      // where two desks can collide.
      q.SetSQL(QStringLiteral(
          "insert into rro_docs (RRO_ID, SHIFT_ID, CHECK_ID, DOC_TYPE, DOC_SUBTYPE, DOC_SUM) "
          "values (:P1, :P2, :P3, :P4, :P5, :P6) returning id"));
      q.SetParams({{"P1", FRROID},
                   {"P2", ShiftID},
                   {"P3", CheckID},
                   {"P4", DocType},
                   {"P5", Subtype},
                   {"P6", Sum}});
      q.ExecQuery();
      const int id = q.FieldByName(QStringLiteral("ID")).AsInteger();
      q.Close();
      // The receipt points back to its document through rro_docid. DiscardPending relies on that
      // link when it takes the mark off again.
      if (MarkReceipt) {
        TFbQuery u(FDatabase, FWriteTx.get());
        u.SetSQL(
            QStringLiteral("update out_check set rro_status = 1, rro_docid = :P1 where id = :P2"));
        u.SetParams({{"P1", id}, {"P2", CheckID}});
        u.ExecQuery();
      }
      scope.Commit();
      return id;
    } catch (const EFbLockConflict&) {
      // Another desk took the register's next number at the same moment.
      if (attempt >= 5) throw;
    }
  }
}

bool TPRROService::ShiftIsOpen(int ShiftID) {
  return !Value(
              QStringLiteral(
                  "select 1 from rro_shifts where id = :P1 and rro_id = :P2 and shift_end is null"),
              {{"P1", ShiftID}, {"P2", FRROID}})
              .isNull();
}

// The common path of all the send methods. It refuses without queuing anything when the shift is
// not open on this register or the receipt already has such a document; then only Message is
// filled. Otherwise it blocks until the document has an outcome or the waiting time is over.
TPRROSubmitResult TPRROService::EnqueueAndWait(int ShiftID, const QVariant& CheckID, int DocType,
                                               const QVariant& Subtype, const QVariant& Sum,
                                               bool MarkReceipt) {
  TPRROSubmitResult r;
  if (ShiftID <= 0 || !ShiftIsOpen(ShiftID)) {
    r.Message = QStringLiteral("Немає відкритої фіскальної зміни.");
    if (Logger)
      Logger->Log(llWarn, "PRRO: refused doc type %d: shift %d is not open", DocType, ShiftID);
    return r;
  }
  int id = 0;
  // No select looks for an earlier document first; the failed insert itself is the sign. Subtype 5
  // is a storno, hence the separate wording.
  try {
    id = InsertQueueDocument(ShiftID, CheckID, DocType, Subtype, Sum, MarkReceipt);
  } catch (const EFbConstraint&) {
    r.Message = Subtype.toInt() == 5
                    ? QStringLiteral("Чек уже сторновано або сторно стоїть у черзі фіскалізації.")
                    : QStringLiteral("Чек уже фіскалізовано або він стоїть у черзі фіскалізації.");
    if (Logger)
      Logger->Log(llWarn, "PRRO: refused a second document of receipt %d", CheckID.toInt());
    return r;
  }
  return SubmitAndWait(id);
}

TPRROSubmitResult TPRROService::FiscalizeReceipt(int CheckID, int ShiftID) {
  return EnqueueAndWait(ShiftID, CheckID, 0, 0, Null(), true);
}

// Queues a return with its sum negated: 125.50, held as mantissa 12550 and scale 2, becomes
// mantissa -12550 with the same scale.
TPRROSubmitResult TPRROService::FiscalizeReturn(int CheckID, int ShiftID) {
  const QVariant sll =
      Value(QStringLiteral("select coalesce(sll_summ, 0) from out_check where id = :P1"),
            {{"P1", CheckID}});
  // The query already turns an empty sum into 0, so a null here means that there is no such
  // receipt; the sum is then 0 as well.
  const TDecimal sum = TDecimal::Parse(sll.isNull() ? QStringLiteral("0") : sll.toString());
  const TDecimal negated = TDecimal::FromMantissa(-sum.Mantissa(), sum.Scale());
  return EnqueueAndWait(ShiftID, CheckID, 0, 1, negated.ToString(4), true);
}

// Only a receipt that already has a fiscal number can be reversed, so this is checked before
// anything is queued.
TPRROSubmitResult TPRROService::StornoReceipt(int CheckID, int ShiftID) {
  const bool fiscal =
      !Value(QStringLiteral("select out_check_taxnum(:P1) from rdb$database"), {{"P1", CheckID}})
           .isNull();
  if (!fiscal) {
    TPRROSubmitResult r;
    r.Message = QStringLiteral("Ви не можете сторнувати нефіскалізований чек.");
    return r;
  }
  // The receipt is not marked: its rro_docid must go on pointing to the document that registered
  // the sale, not to the storno.
  return EnqueueAndWait(ShiftID, CheckID, 0, 5, Null(), false);
}

// Accepts subtype 2 (cash in) and 4 (cash out), the two that SelectXMLBuilder can build as service
// cash documents. Anything else is refused here, because a queued document without a builder would
// hold up those behind it.
TPRROSubmitResult TPRROService::ServiceCashinout(int ShiftID, int Subtype, const TDecimal& Summ) {
  if (Subtype != 2 && Subtype != 4) {
    TPRROSubmitResult r;
    r.Message = QStringLiteral("Невідомий вид службової операції.");
    return r;
  }
  return EnqueueAndWait(ShiftID, Null(), 0, Subtype, Summ.ToString(4), false);
}

TPRROSubmitResult TPRROService::SendZReport(int ShiftID) {
  // Type and subtype are both 32768 because SelectXMLBuilder recognises the Z-report only by the
  // pair.
  return EnqueueAndWait(ShiftID, Null(), 32768, 32768, Null(), false);
}

// Queues the closing document and leaves the shift's row alone. It has to be called while
// shift_end is still null, or EnqueueAndWait refuses it.
TPRROSubmitResult TPRROService::SendShiftClose(int ShiftID) {
  return EnqueueAndWait(ShiftID, Null(), 101, Null(), Null(), false);
}

// Creates the shift and its opening document in one transaction, so neither exists without the
// other. It neither kicks the drain nor waits; the caller can pass OpeningDocID to SubmitAndWait.
// That id is set before the commit, so it means something only when the method returns normally.
int TPRROService::OpenShift(const QString& Cashier, const QDateTime& Start, int& OpeningDocID) {
  TFbTransactionScope scope(*FWriteTx);
  TFbQuery q(FDatabase, FWriteTx.get());
  q.SetSQL(QStringLiteral(
      "insert into rro_shifts (rro_id, cashier, shift_start) values (:P1, :P2, :P3) returning id"));
  q.SetParams({{"P1", FRROID}, {"P2", Cashier}, {"P3", Start}});
  q.ExecQuery();
  const int shift = q.FieldByName(QStringLiteral("ID")).AsInteger();
  q.Close();
  // Inserted directly and not through EnqueueAndWait, which would look for an open shift that is
  // not yet committed.
  q.SetSQL(
      QStringLiteral("insert into rro_docs (rro_id, shift_id, doc_type, doc_timestamp) values "
                     "(:P1, :P2, 100, :P3) "
                     "returning id, localnum"));
  q.SetParams({{"P1", FRROID}, {"P2", shift}, {"P3", FUkrNow()}});
  q.ExecQuery();
  OpeningDocID = q.FieldByName(QStringLiteral("ID")).AsInteger();
  const int localnum = q.FieldByName(QStringLiteral("LOCALNUM")).AsInteger();
  q.Close();
  // The opening has no fiscal number yet, so its local number is stored as text. ShiftKey does not
  // use this field; it reads the number from the opening document's row.
  q.SetSQL(QStringLiteral("update rro_shifts set ordertaxnum_start = :P1 where id = :P2"));
  q.SetParams({{"P1", QString::number(localnum)}, {"P2", shift}});
  q.ExecQuery();
  scope.Commit();
  return shift;
}

// ---- waiting --------------------------------------------------------------------------

int TPRROService::AttemptNo(int RRODocID) {
  return Value(QStringLiteral("select attempt_no from rro_docs where id = :P1"), {{"P1", RRODocID}})
      .toInt();
}

TPRROSubmitResult TPRROService::SubmitAndWait(int RRODocID) {
  // Only an outcome of an attempt made after this call counts; an earlier rejection is stale.
  const int start = AttemptNo(RRODocID);
  // The kick must come after the attempt number is read. If the row stood at 3 and a quick drain
  // stored a rejection as 4, a later read would start from 4 and the rejection would pass for an
  // old one until the time ran out.
  if (FOnKick) FOnKick();
  return WaitFrom(RRODocID, FWaitMs, start);
}

// Waits for a document queued earlier without kicking the drain. A registration counts even if it
// happened before the call, but a rejection must come from a newer attempt.
TPRROSubmitResult TPRROService::WaitForCompletion(int RRODocID, int TimeoutMs) {
  return WaitFrom(RRODocID, TimeoutMs, AttemptNo(RRODocID));
}

// Reads the document's row again and again until it shows an outcome or the time is over. The row
// is read at least once, so a timeout of 0 is a plain check of the current state.
TPRROSubmitResult TPRROService::WaitFrom(int RRODocID, int TimeoutMs, int StartAttempt) {
  TPRROSubmitResult r;
  r.RRODocID = RRODocID;
  TPRROMainCalls* calls = FMainCalls ? FMainCalls : &FOwnCalls;
  QElapsedTimer t;
  t.start();
  for (;;) {
    // Reset before the read, not after it: a completion signalled between the read and the wait
    // then still ends the wait at once.
    calls->ResetSignal();
    TFbQuery q(FDatabase, FReadTx.get());
    q.SetSQL(QStringLiteral(
        "select doc_status, ordertaxnum, last_error_kind, last_error_msg, attempt_no from rro_docs "
        "where id = :P1"));
    q.SetParam(QStringLiteral("P1"), RRODocID);
    q.ExecQuery();
    if (!q.Eof()) {
      const int status = q.Field(0).IsNull() ? 0 : q.Field(0).AsInteger();
      const QString taxnum = q.Field(1).IsNull() ? QString() : q.Field(1).AsString();
      const int kind = q.Field(2).IsNull() ? 0 : q.Field(2).AsInteger();
      const QString msg = q.Field(3).IsNull() ? QString() : q.Field(3).AsString();
      const int attempt = q.Field(4).AsInteger();
      // Registration is final, so it counts whatever the attempt number is.
      if (status == 1) {
        r.Outcome = poRegistered;
        r.OrderTaxNum = taxnum;
        return r;
      }
      // A retryable failure does not end the wait, since the drain may still get the document
      // through within the time left.
      if (attempt > StartAttempt && (kind == KindRejected || kind == KindError)) {
        r.Outcome = kind == KindRejected ? poRejected : poError;
        r.Message = msg;
        return r;
      }
    }
    q.Close();
    const qint64 left = TimeoutMs - t.elapsed();
    if (left <= 0) {
      // Running out of time is not a failure of the document: it stays in the queue and may be
      // registered later. The same result comes back when the row does not exist.
      r.Outcome = poRetryable;
      r.Message = QStringLiteral("Сервер ДПС не відповів за відведений час. Документ у черзі.");
      return r;
    }
    // The signal is only a hint to look again; the outcome is taken from the row on the next pass.
    calls->WaitServing(int(left));
  }
}

// Picks the same object as WaitFrom, otherwise the signal would reach nobody. DrainOneStep does
// not signal by itself, so this belongs after a step.
void TPRROService::SignalCompletion() { (FMainCalls ? FMainCalls : &FOwnCalls)->Signal(); }

// ---- sending --------------------------------------------------------------------------

QString TPRROService::SelectXMLBuilder(int DocType, int Subtype) {
  // Maps a document to the procedure that builds its XML; an empty string means that the kind
  // cannot be sent. Every query takes the document id as P1 and the test mode as P2. A missing
  // subtype arrives as -1, which matters only for types 0 and 32768.
  if (DocType == 0) {
    switch (Subtype) {
      case 0:
        return QStringLiteral("select out from rro_check(:P1, :P2)");
      case 1:
        return QStringLiteral("select out from rro_checkreturn(:P1, :P2)");
      case 2:
      case 4:
        return QStringLiteral("select out from rro_srvcash(:P1, :P2)");
      case 5:
        return QStringLiteral("select out from rro_checkstorno(:P1, :P2)");
      default:
        return {};
    }
  }
  if (DocType == 100 || DocType == 101)
    return QStringLiteral("select out from rro_shift(:P1, :P2)");
  if (DocType == 32768 && Subtype == 32768)
    return QStringLiteral("select out from rro_zreport(:P1, :P2, 'XML')");
  return {};
}

// Returns an empty string when the row is missing, the kind has no builder or the procedure yields
// nothing. SubmitOrResubmit treats all three as an error and sends nothing.
QString TPRROService::BuildXML(int RRODocID) {
  TFbQuery q(FDatabase, FReadTx.get());
  q.SetSQL(
      QStringLiteral("select doc_type, coalesce(doc_subtype, -1) from rro_docs where id = :P1"));
  q.SetParam(QStringLiteral("P1"), RRODocID);
  q.ExecQuery();
  if (q.Eof()) return {};
  const QString sql = SelectXMLBuilder(q.Field(0).AsInteger(), q.Field(1).AsInteger());
  q.Close();
  if (sql.isEmpty()) return {};
  QString xml;
  q.SetSQL(sql);
  q.SetParams({{"P1", RRODocID}, {"P2", FTestMode}});
  // The procedure may return the document in several rows, which are joined in the order they
  // arrive.
  for (q.ExecQuery(); !q.Eof(); q.Next())
    if (!q.Field(0).IsNull()) xml += q.Field(0).AsString();
  q.Close();
  return xml;
}

// Records the result of one attempt. The kind and the raised attempt number go in one statement,
// because WaitFrom trusts the kind only when the number has grown; written apart, an old kind
// could pass for the new outcome.
void TPRROService::StoreAttempt(int RRODocID, TPRROSubmitOutcome Outcome, const QString& Message) {
  QVariant msg;
  // A registered document keeps no error text; other messages are cut to 1024 characters.
  if (Outcome != poRegistered) msg = Message.trimmed().left(1024);
  Exec(
      QStringLiteral(
          "update rro_docs set last_attempt_at = :P1, last_error_kind = :P2, last_error_msg = :P3, "
          "attempt_no = attempt_no + 1 where id = :P4"),
      {{"P1", FUkrNow()}, {"P2", KindOf(Outcome)}, {"P3", msg}, {"P4", RRODocID}});
}

// Makes one attempt to send the document, stores the outcome and returns it. Every attempt gets a
// fresh time and newly built XML. The caller must hold the lease and must already have ruled out
// that an earlier send got through.
TPRROSubmitResult TPRROService::SubmitOrResubmit(int RRODocID, int ShiftID,
                                                 const TPRROBuildXMLFunc& BuildXMLFn) {
  TPRROSubmitResult r;
  r.RRODocID = RRODocID;
  // Written before the build, because the builder is given only the document id and has to find
  // everything else in the database.
  Exec(QStringLiteral("update rro_docs set doc_timestamp = :P1 where id = :P2"),
       {{"P1", FUkrNow()}, {"P2", RRODocID}});
  const QString xml = BuildXMLFn(RRODocID);
  if (xml.isEmpty()) {
    r.Outcome = poError;
    r.Message = QStringLiteral("Не вдалося сформувати XML-документ.");
    if (Logger) Logger->Log(llError, "PRRO: BuildXML returned empty for doc %d", RRODocID);
    // Stored, so that the waiting sale screen and the queue dialog see the failure.
    StoreAttempt(RRODocID, r.Outcome, r.Message);
    return r;
  }
  // Stored before the send: from here on the document may be at the service.
  Exec(QStringLiteral("update rro_docs set doc_xml_blob = :P1 where id = :P2"),
       {{"P1", xml}, {"P2", RRODocID}});
  // Tells the end of the method that the attempt is already recorded, so that one send does not
  // raise attempt_no twice.
  bool stored = false;
  // Asks the service whether it has the document in spite of a failed reply. Recover has then
  // already stored the number and the attempt; only the result for the caller is filled in here.
  auto recovered = [&] {
    if (!TryRecoverFromServer(RRODocID, ShiftID)) return false;
    stored = true;
    r.Outcome = poRegistered;
    r.Message = QStringLiteral("Документ було зареєстровано раніше; номер відновлено.");
    r.OrderTaxNum =
        Value(QStringLiteral("select ordertaxnum from rro_docs where id = :P1"), {{"P1", RRODocID}})
            .toString();
    return true;
  };
  try {
    TRROTransactionResult reply = FClient->RegisterDocument(xml);
    // Success without a fiscal number does not count as registered; it is looked up like a
    // refusal.
    if (reply.Success && !reply.OrderTaxNum.trimmed().isEmpty()) {
      r.Outcome = poRegistered;
      r.Message = reply.Message;
      r.OrderTaxNum = reply.OrderTaxNum.trimmed();
      // The receipt, the fiscal number and the attempt in one statement: one commit, where
      // each commit waits for the database's pages to reach the disk.
      Exec(QStringLiteral("update rro_docs set doc_receipt_blob = :P1, ordertaxnum = :P2, "
                          "last_attempt_at = :P3, last_error_kind = :P4, last_error_msg = null, "
                          "attempt_no = attempt_no + 1 where id = :P5"),
           {{"P1", reply.Message},
            {"P2", r.OrderTaxNum},
            {"P3", FUkrNow()},
            {"P4", KindRegistered},
            {"P5", RRODocID}});
      stored = true;
      if (Logger) Logger->Log(llInfo, "PRRO: doc %d registered as %s", RRODocID, r.OrderTaxNum);
    } else if (!recovered()) {
      r.Outcome = poRejected;
      r.Message = reply.Message;
      if (Logger) Logger->Log(llWarn, "PRRO: doc %d rejected by server: %s", RRODocID, r.Message);
    }
  } catch (const EPellixTimeoutError& e) {
    // Nothing is looked up after a timeout. The stored XML makes the next drain step ask the
    // service before it sends again.
    r.Outcome = poRetryable;
    r.Message = e.Message();
    if (Logger) Logger->Log(llWarn, "PRRO: doc %d timeout: %s", RRODocID, r.Message);
  } catch (const EPellixApiError& e) {
    const int status = e.StatusCode();
    r.Message = e.Message();
    // The look-up comes before the status is judged, since a refusal may concern a document
    // registered by an earlier send. The branch is empty because the lambda has already filled the
    // result.
    if (recovered()) {
    } else if (status == 502 || status == 503 || status == 504) {
      r.Outcome = poRetryable;
      if (Logger)
        Logger->Log(llWarn, "PRRO: doc %d ДПС gateway error (HTTP %d): %s", RRODocID, status,
                    r.Message);
    } else if (status == 500) {
      // Stored as an error, not as retryable, so a waiting caller is told at once.
      r.Outcome = poError;
      if (Logger)
        Logger->Log(llError, "PRRO: doc %d Pellix internal error (HTTP 500): %s", RRODocID,
                    r.Message);
    } else if (status != 0 || e.Answered()) {
      // The service answered and refused ("result":"Error" without a status included).
      r.Outcome = poRejected;
      if (Logger)
        Logger->Log(llWarn, "PRRO: doc %d API rejection (HTTP %d): %s", RRODocID, status,
                    r.Message);
    } else {
      // No status and no answer: the request may not have arrived at all, so it is worth another
      // try.
      r.Outcome = poRetryable;
      if (Logger)
        Logger->Log(llWarn, "PRRO: doc %d network error (no HTTP status): %s", RRODocID, r.Message);
    }
  } catch (const EPellixError& e) {
    r.Outcome = poRetryable;
    r.Message = e.Message();
    if (Logger) Logger->Log(llWarn, "PRRO: doc %d transport error: %s", RRODocID, r.Message);
  } catch (const EFbError&) {
    throw;  // the outcome cannot be stored; the next step recovers it from the service
  } catch (const std::exception& e) {
    r.Outcome = poError;
    r.Message = QString::fromUtf8(e.what());
    if (Logger)
      Logger->Log(llError, "PRRO: doc %d unexpected error (%s): %s", RRODocID, "std::exception",
                  r.Message);
  }
  // Reached by each failure that was caught above. A database error skips it, so the row then
  // keeps its XML but no outcome.
  if (!stored) StoreAttempt(RRODocID, r.Outcome, r.Message);
  return r;
}

QString TPRROService::ShiftKey(int ShiftID) {
  // The service files a shift's documents under the fiscal number of the shift's opening.
  TFbQuery q(FDatabase, FReadTx.get());
  q.SetSQL(
      QStringLiteral("select first 1 d.ordertaxnum from rro_docs d where d.shift_id = :P1 "
                     "and d.rro_id = :P2 and d.doc_type = 100 order by d.localnum"));
  q.SetParams({{"P1", ShiftID}, {"P2", FRROID}});
  q.ExecQuery();
  // Empty both when the shift has no opening document and when the opening is not registered yet;
  // Recover treats the two alike.
  const QString key = q.Eof() || q.Field(0).IsNull() ? QString() : q.Field(0).AsString().trimmed();
  q.Close();
  return key;
}

QString TPRROService::FindLostOpening(int LocalNum) {
  // An opening whose reply was lost has no fiscal number to look its shift up by, and the
  // service does not know shifts by our local numbers. It knows the register's last shift:
  // when that shift is open, its documents (asked for without a shift number, as its totals
  // are) hold the opening under its local number if it is ours.
  const TPellixJson info = FClient->GetShiftInfo(FRRORegisterNumber);
  // A closed shift cannot be the one whose opening is still waiting, so the look-up is made only
  // in an open one.
  const bool open = PellixJsonInt(info, "ShiftState") == 1 && !PellixJsonBool(info, "Closed");
  if (!open) return {};
  return FClient->RecoverDocumentByLocalNum(FRRORegisterNumber, QString(), LocalNum).trimmed();
}

// Folds "not there" and "could not find out" into false. That is enough after a reply, when the
// caller has an outcome of its own to store; a decision to send again needs Recover itself.
bool TPRROService::TryRecoverFromServer(int RRODocID, int ShiftID) {
  return Recover(RRODocID, ShiftID) == rsRecovered;
}

// Asks the service for the document by its local number and stores the fiscal number if there is
// one. rsNotFound permits a new send or a discard; rsUnknown permits neither, because the document
// may be registered. FLastRecoverError then holds the reason when the look-up failed.
TPRROService::TRecoverState TPRROService::Recover(int RRODocID, int ShiftID) {
  try {
    const QString shiftKey = ShiftKey(ShiftID);
    int localnum = 0, type = -1;
    {
      TFbQuery q(FDatabase, FReadTx.get());
      q.SetSQL(QStringLiteral("select localnum, doc_type from rro_docs where id = :P1"));
      q.SetParam(QStringLiteral("P1"), RRODocID);
      q.ExecQuery();
      if (!q.Eof()) {
        localnum = q.Field(0).IsNull() ? 0 : q.Field(0).AsInteger();
        type = q.Field(1).AsInteger();
      }
      q.Close();
    }
    // Without a local number there is nothing to ask for.
    if (localnum <= 0) return rsNotFound;
    QString taxnum;
    if (!shiftKey.isEmpty()) {
      taxnum = FClient->RecoverDocumentByLocalNum(FRRORegisterNumber, shiftKey, localnum).trimmed();
    } else if (type == 100) {
      taxnum = FindLostOpening(localnum);
    } else {
      // The queue sends a shift's documents only after its opening is registered, so a sent
      // document always has the key; without it the service cannot be asked, and a second
      // send could register the document twice.
      FLastRecoverError = QStringLiteral("немає фіскального номера відкриття зміни");
      return rsUnknown;
    }
    if (taxnum.isEmpty()) return rsNotFound;
    // The status condition keeps a number that was stored in the meantime from being overwritten.
    const qint64 rows = ExecCount(
        QStringLiteral("update rro_docs set ordertaxnum = :P1 where id = :P2 and doc_status = 0"),
        {{"P1", taxnum}, {"P2", RRODocID}});
    if (rows != 1) {
      // Someone stored it meanwhile; success only when the row holds this number.
      const QString stored =
          Value(QStringLiteral("select ordertaxnum from rro_docs where id = :P1"),
                {{"P1", RRODocID}})
              .toString();
      if (stored != taxnum) return rsUnknown;
    }
    if (Logger) Logger->Log(llInfo, "PRRO: doc %d recovered fiscal number %s", RRODocID, taxnum);
    // Recorded as an attempt too, so the kind becomes registered and the old error text is
    // cleared.
    StoreAttempt(RRODocID, poRegistered, QString());
    return rsRecovered;
  } catch (const std::exception& e) {
    if (Logger)
      Logger->Log(llError, "PRRO: recovery failed for doc %d: %s", RRODocID,
                  QString::fromUtf8(e.what()));
    FLastRecoverError = QString::fromUtf8(e.what());
    // A lost connection must reach the caller, since no later statement could work. The bare throw
    // keeps the original exception type; other errors become rsUnknown.
    if (dynamic_cast<const EFbConnectionLost*>(&e)) throw;
    return rsUnknown;
  }
}

// ---- lease ----------------------------------------------------------------------------

bool TPRROService::AcquireLease() {
  // A holder that vanished from the attachments frees the lease at once, even in the middle of
  // a send: the next holder looks a sent document up at the service before sending it again.
  try {
    // Test and claim are one update, so two connections cannot both win; the row count tells who
    // did. The present holder also matches and simply extends its time. A register without a row
    // in rro_drain_lease never gets a lease.
    return ExecCount(
               QStringLiteral("update rro_drain_lease set holder_attachment = current_connection, "
                              "leased_at = current_timestamp, "
                              "expires_at = dateadd(:P2 millisecond to current_timestamp) where "
                              "rro_id = :P1 and ("
                              "holder_attachment is null or holder_attachment = current_connection "
                              "or expires_at < current_timestamp "
                              "or not exists(select 1 from mon$attachments a "
                              "where a.mon$attachment_id = rro_drain_lease.holder_attachment))"),
               {{"P1", FRROID}, {"P2", LeaseMs()}}) > 0;
  } catch (const EFbLockConflict&) {
    // Another connection is changing the lease at this moment, which is treated as being held by
    // someone else.
    return false;
  }
}

// Extends the lease and names the document in work, which blocks DiscardPending from deleting it.
// False means that the lease has passed to another connection, and then nothing may be sent.
bool TPRROService::RenewLease(int RRODocID) {
  return ExecCount(QStringLiteral("update rro_drain_lease set current_doc_id = :P2, "
                                  "expires_at = dateadd(:P3 millisecond to current_timestamp) "
                                  "where rro_id = :P1 and holder_attachment = current_connection"),
                   {{"P1", FRROID}, {"P2", RRODocID}, {"P3", LeaseMs()}}) > 0;
}

// Takes off the document mark but keeps the lease, so a document that failed can be discarded
// between two steps.
void TPRROService::ClearLeaseDoc() {
  Exec(QStringLiteral("update rro_drain_lease set current_doc_id = null where rro_id = :P1 and "
                      "holder_attachment = current_connection"),
       {{"P1", FRROID}});
}

// Gives the lease up before it expires. DrainOneStep never does this, so the lease stays with the
// connection from step to step. A lease held by another connection is not touched.
void TPRROService::ReleaseLease() {
  Exec(QStringLiteral("update rro_drain_lease set holder_attachment = null, current_doc_id = null, "
                      "expires_at = null "
                      "where rro_id = :P1 and holder_attachment = current_connection"),
       {{"P1", FRROID}});
}

// Handles at most one document: the lowest local number not yet registered. A document that fails
// stays first, so those behind it wait until it is registered or discarded. drNoPending also comes
// back when the lease is held elsewhere, so it does not prove that the queue is empty.
TPRRODrainOutcome TPRROService::DrainOneStep(int ShiftID) {
  if (!AcquireLease()) return drNoPending;
  int id = 0, type = 0, subtype = -1;
  {
    TFbQuery q(FDatabase, FReadTx.get());
    q.SetSQL(QStringLiteral(
        "select first 1 id, doc_type, coalesce(doc_subtype, -1) from rro_docs where shift_id = :P1 "
        "and rro_id = :P2 and doc_status <> 1 order by localnum"));
    q.SetParams({{"P1", ShiftID}, {"P2", FRROID}});
    q.ExecQuery();
    if (q.Eof()) return drNoPending;
    id = q.Field(0).AsInteger();
    type = q.Field(1).AsInteger();
    subtype = q.Field(2).AsInteger();
    q.Close();
  }
  // Takes the mark off on every way out, exceptions included. The destructor swallows errors,
  // because throwing while another exception is in flight would end the program.
  struct TClear {
    TPRROService* S;
    ~TClear() {
      try {
        S->ClearLeaseDoc();
      } catch (...) {
        // A lost connection leaves the mark; the lease then runs out.
      }
    }
  };
  // Renewed before each request, so the lease outlasts every request made under it.
  if (!RenewLease(id)) return drNoPending;
  // Declared only after the renewal succeeded, when there is a mark to remove.
  TClear clear{this};
  // A document never sent cannot be at the service; one that was sent is sent again only when
  // the service says it does not have it.
  const bool sent =
      Value(QStringLiteral("select 1 from rro_docs where id = :P1 and doc_xml_blob is not null"),
            {{"P1", id}})
          .isValid();
  if (sent) {
    switch (Recover(id, ShiftID)) {
      case rsRecovered:
        return drRegistered;
      case rsUnknown:
        // Stored as retryable: the waiting caller goes on waiting, and the next step asks the
        // service again.
        StoreAttempt(
            id, poRetryable,
            QStringLiteral("Не вдалося перевірити документ на сервері ПДА: ") + FLastRecoverError);
        return drRetryable;
      case rsNotFound:
        break;
    }
    // The look-up was a request of its own; the send gets a lease renewed after it.
    if (!RenewLease(id)) return drNoPending;
  }
  // Checked before the send so that the row gets a message naming the real cause, not the general
  // one about XML that could not be built.
  if (SelectXMLBuilder(type, subtype).isEmpty()) {
    if (Logger)
      Logger->Log(llError, "PRRO: drain step: unknown doc_type %d / subtype %d on doc %d", type,
                  subtype, id);
    StoreAttempt(id, poError, QStringLiteral("Невідомий тип фіскального документа."));
    return drError;
  }
  const TPRROSubmitResult r =
      SubmitOrResubmit(id, ShiftID, [this](int doc) { return BuildXML(doc); });
  switch (r.Outcome) {
    case poRegistered:
      return drRegistered;
    case poRetryable:
      return drRetryable;
    case poRejected:
      return drRejected;
    default:
      return drError;
  }
}

// ---- queue information ----------------------------------------------------------------

int TPRROService::PendingCount(int ShiftID) {
  // Counts rejected documents as well, since DrainOneStep goes on taking them until they are
  // registered or discarded.
  return Value(QStringLiteral("select count(*) from rro_docs where shift_id = :P1 and rro_id = :P2 "
                              "and doc_status <> 1"),
               {{"P1", ShiftID}, {"P2", FRROID}})
      .toInt();
}

// Describes the document that DrainOneStep would take next, found with the same filter and order;
// the two must be changed together. Found stays false when nothing is pending, a missing subtype
// is -1, and kind 0 means no stored outcome.
TPRROPendingInfo TPRROService::NextPendingInfo(int ShiftID) {
  TPRROPendingInfo info;
  TFbQuery q(FDatabase, FReadTx.get());
  q.SetSQL(QStringLiteral(
      "select first 1 id, localnum, doc_type, doc_subtype, last_attempt_at, last_error_kind, "
      "last_error_msg from rro_docs where shift_id = :P1 and rro_id = :P2 and doc_status <> 1 "
      "order by localnum"));
  q.SetParams({{"P1", ShiftID}, {"P2", FRROID}});
  q.ExecQuery();
  if (!q.Eof()) {
    info.Found = true;
    info.RRODocID = q.Field(0).AsInteger();
    info.LocalNum = q.Field(1).AsInteger();
    info.DocType = q.Field(2).AsInteger();
    info.Subtype = q.Field(3).IsNull() ? -1 : q.Field(3).AsInteger();
    if (!q.Field(4).IsNull()) info.LastAttemptAt = q.Field(4).AsDateTime();
    info.LastErrorKind = q.Field(5).IsNull() ? 0 : q.Field(5).AsInteger();
    info.LastErrorMsg = q.Field(6).IsNull() ? QString() : q.Field(6).AsString();
  }
  q.Close();
  return info;
}

// Removes a document from the queue and closes the gap in the local numbers. It needs rights 3 or
// 4, and it refuses a document that is registered, in work, possibly known to the service, or
// followed by one already sent.
bool TPRROService::DiscardPending(int RRODocID, const TPRRODiscardRequest& Request) {
  if (Request.UserRights != AdminRights && Request.UserRights != DeveloperRights) {
    if (Logger)
      Logger->Log(llWarn, "PRRO: discard refused for doc %d: user %d has rights %d", RRODocID,
                  Request.UserID, Request.UserRights);
    return false;
  }
  // A document that was sent may be registered although its reply was lost or refused; only
  // the service can tell, so it is asked first (and a document it has is stored, not dropped).
  bool sent = false;
  int kind = 0, shift = 0;
  {
    // This short transaction ends before the service is asked, so none stays open during a network
    // call. If the row is missing or registered, sent stays false and the second select below
    // refuses.
    TFbTransactionScope scope(*FWriteTx);
    TFbQuery q(FDatabase, FWriteTx.get());
    q.SetSQL(QStringLiteral(
        "select doc_xml_blob is not null, coalesce(last_error_kind, 0), shift_id from rro_docs "
        "where id = :P1 and doc_status = 0"));
    q.SetParam(QStringLiteral("P1"), RRODocID);
    q.ExecQuery();
    if (!q.Eof()) {
      sent = q.Field(0).AsBoolean();
      kind = q.Field(1).AsInteger();
      shift = q.Field(2).IsNull() ? 0 : q.Field(2).AsInteger();
    }
    q.Close();
    scope.Commit();
  }
  if (sent) {
    // Two conditions must hold for a sent document: the last stored outcome is a refusal, and the
    // service now says it does not have it. The service is not asked when the first one fails.
    if (kind != KindRejected || Recover(RRODocID, shift) != rsNotFound) {
      if (Logger)
        Logger->Log(llWarn,
                    "PRRO: discard refused for doc %d: it was sent and not refused by the service",
                    RRODocID);
      return false;
    }
  }
  // Everything may have changed since the first look, so the conditions are tested again in the
  // transaction that deletes and renumbers.
  TFbTransactionScope scope(*FWriteTx);
  TFbQuery q(FDatabase, FWriteTx.get());
  // The last condition protects the numbering: if 5 is to go but 6 was already sent, renumbering
  // would turn 6 into 5 while the service may know it as 6.
  q.SetSQL(
      QStringLiteral("select d.rro_id, d.localnum, d.check_id from rro_docs d where d.id = :P1 and "
                     "d.doc_status <> 1 "
                     "and not exists(select 1 from rro_drain_lease l where l.rro_id = d.rro_id and "
                     "l.current_doc_id = d.id) "
                     "and not exists(select 1 from rro_docs t where t.rro_id = d.rro_id and "
                     "t.localnum > d.localnum "
                     "and t.doc_xml_blob is not null)"));
  q.SetParam(QStringLiteral("P1"), RRODocID);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    scope.Commit();
    if (Logger)
      Logger->Log(llWarn, "PRRO: discard refused for doc %d (registered, missing, or in-flight)",
                  RRODocID);
    return false;
  }
  const int rro = q.Field(0).AsInteger();
  const int localnum = q.Field(1).AsInteger();
  const QVariant check = q.Field(2).IsNull() ? QVariant() : QVariant(q.Field(2).AsInteger());
  q.Close();
  auto run = [&](const QString& sql, const TFbParamList& params) {
    q.SetSQL(sql);
    q.SetParams(params);
    q.ExecQuery();
    q.Close();
  };
  // Repeats the status and lease tests, because the drain can take the document between the select
  // above and this statement.
  q.SetSQL(QStringLiteral(
      "delete from rro_docs d where d.id = :P1 and d.doc_status = 0 and not exists(select 1 from "
      "rro_drain_lease l where l.rro_id = d.rro_id and l.current_doc_id = d.id)"));
  q.SetParam(QStringLiteral("P1"), RRODocID);
  q.ExecQuery();
  // Leaving without a commit undoes the work, and no renumbering has been done yet.
  if (q.RowsAffected() != 1) {
    if (Logger)
      Logger->Log(llWarn, "PRRO: discard refused for doc %d (registered, missing, or in-flight)",
                  RRODocID);
    return false;  // the scope rolls back
  }
  q.Close();
  // Two passes, so that no two rows share a number at any moment.
  run(QStringLiteral("update rro_docs set localnum = -localnum where rro_id = :P1 and doc_status = "
                     "0 and localnum > :P2"),
      {{"P1", rro}, {"P2", localnum}});
  // With 5 deleted, the first pass turns 6 and 7 into -6 and -7; this one makes them 5 and 6,
  // since -(-6) - 1 = 5.
  run(QStringLiteral("update rro_docs set localnum = -localnum - 1 where rro_id = :P1 and "
                     "doc_status = 0 and localnum < 0"),
      {{"P1", rro}});
  // The register's counter goes back with the tail, from 7 to 6 in that example, so the next
  // document leaves no gap.
  run(QStringLiteral("update rro_localnum_seq set last_num = last_num - 1 where rro_id = :P1 and "
                     "last_num > 0"),
      {{"P1", rro}});
  // The rro_docid condition matters for a storno: it carries the receipt's id, but the receipt
  // points to its sale document and must keep that mark.
  if (!check.isNull())
    run(QStringLiteral("update out_check set rro_status = 0, rro_docid = null where id = :P1 and "
                       "rro_docid = :P2"),
        {{"P1", check}, {"P2", RRODocID}});
  scope.Commit();
  // Logged after the commit, so the log never reports a discard that was rolled back.
  if (Logger) {
    Logger->Log(llInfo, "PRRO: discarded pending doc %d (rro %d, localnum %d); tail renumbered",
                RRODocID, rro, localnum);
    Logger->Log(llInfo, "PRRO: discard of doc %d by user %d: %s", RRODocID, Request.UserID,
                Request.Reason);
  }
  return true;
}

// P1 is the shift and P2 the register. A document is listed if it was never tried or has a stored
// outcome. Receipts are joined from the left because cash operations, shift documents and
// Z-reports have none. Firebird pads the literals of a case to the longest one, hence the trim and
// the cast. The dialog's columns refer to these field names.
const char* TPRROService::FiscalQueueSQL =
    "select d.id, d.doc_type, d.doc_subtype, "
    "cast(trim(case when d.doc_type = 0 and d.doc_subtype = 0 then 'Чек продажу' "
    "when d.doc_type = 0 and d.doc_subtype = 1 then 'Чек повернення' "
    "when d.doc_type = 0 and d.doc_subtype = 2 then 'Внесення (аванс)' "
    "when d.doc_type = 0 and d.doc_subtype = 3 then 'Внесення (підкріплення)' "
    "when d.doc_type = 0 and d.doc_subtype = 4 then 'Видача готівки' "
    "when d.doc_type = 0 and d.doc_subtype = 5 then 'Чек сторно' "
    "when d.doc_type = 100 then 'Відкриття зміни' when d.doc_type = 101 then 'Закриття зміни' "
    "when d.doc_type = 102 then 'Початок офлайн-сесії' when d.doc_type = 103 then 'Кінець "
    "офлайн-сесії' "
    "when d.doc_type = 32768 then 'Z-звіт' else '?' end) as varchar(40)) as doc_name, "
    "d.localnum, d.ordertaxnum, d.last_attempt_at, d.last_error_kind, d.last_error_msg, "
    "c.number, c.doc_time, c.sll_summ "
    "from rro_docs d left join out_check c on c.id = d.check_id "
    "where d.shift_id = :P1 and d.rro_id = :P2 and d.doc_status = 0 "
    "and (d.last_attempt_at is null or coalesce(d.last_error_kind, 0) <> 0) "
    "order by d.localnum";

// Chooses the shift whose documents go out next; 0 means there is none. If shift 12 is active and
// the earlier shift 11 is still open with unregistered documents, the answer is 11 until they are
// all registered or discarded, then 12. The active shift is returned even when it has nothing
// pending.
int TPRROService::ShiftToDrain(int ActiveShiftID, int ActiveShiftStatus) {
  if (ActiveShiftID > 0 && ActiveShiftStatus == 1) {
    // An earlier shift still open (closed from the start-up question while today's runs) goes
    // first: the service takes a register's documents in order.
    const int earlier =
        Value(QStringLiteral(
                  "select first 1 s.id from rro_shifts s join rro_shifts a on a.id = :P2 where "
                  "s.rro_id = :P1 "
                  "and s.shift_end is null and s.id <> a.id and (s.shift_start < a.shift_start or "
                  "(s.shift_start = a.shift_start and s.id < a.id)) and exists(select 1 from "
                  "rro_docs d "
                  "where d.shift_id = s.id and d.rro_id = s.rro_id and d.doc_status <> 1) "
                  "order by s.shift_start, s.id"),
              {{"P1", FRROID}, {"P2", ActiveShiftID}})
            .toInt();
    return earlier > 0 ? earlier : ActiveShiftID;
  }
  // Without an active shift, the open one with the highest id that still has unregistered
  // documents is taken.
  return Value(QStringLiteral("select first 1 s.id from rro_shifts s where s.rro_id = :P1 and "
                              "s.shift_end is null "
                              "and exists(select 1 from rro_docs d where d.shift_id = s.id and "
                              "d.rro_id = s.rro_id "
                              "and d.doc_status <> 1) order by s.id desc"),
               {{"P1", FRROID}})
      .toInt();
}

// Asks the service directly, past the queue and the lease. Errors of the client go to the caller,
// unlike in Recover.
TPellixJson TPRROService::GetShiftInfo() { return FClient->GetShiftInfo(FRRORegisterNumber); }
