#pragma once
// The fiscal document queue (`rro_docs`) and its drain.
//
// TPRROService owns the queue table of one fiscal register: it enqueues documents, has the
// database build each document's XML, posts it through the hardware-service client, stores
// the outcome, recovers documents the service registered while the reply was lost, discards
// never-sent documents, and takes the lease that lets one connection at a time send the
// register's documents. Registration is exactly-once: a document keeps its local number once
// it may have reached the service, the service is asked by that number before every send,
// and a send happens only when the service does not have it.
//
// One instance per connection and thread: the sale screen's on the main thread, the drain
// thread's on its own connection. Each statement runs in the service's own transaction (never
// the connection's shared write transaction). Database errors raise EFbError.
#include "link/u_pellix_client.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "u_decimal.h"
#include "u_fbdatabase.h"

class TFbDatabase;
class TFbTransaction;

enum TPRROSubmitOutcome { poRegistered, poRetryable, poRejected, poError };
enum TPRRODrainOutcome { drNoPending, drRegistered, drRetryable, drRejected, drError };

struct TPRROSubmitResult {
  TPRROSubmitOutcome Outcome = poError;
  int RRODocID = 0;
  QString OrderTaxNum;
  QString Message;
  void Clear() { *this = TPRROSubmitResult(); }
  bool Succeeded() const { return Outcome == poRegistered; }
};

struct TPRROPendingInfo {
  bool Found = false;
  int RRODocID = 0, LocalNum = 0, DocType = 0, Subtype = 0;
  QDateTime LastAttemptAt;
  int LastErrorKind = 0;
  QString LastErrorMsg;
};

// Who asks for a discard, and why (the reason goes to the log).
struct TPRRODiscardRequest {
  int UserID = 0;
  int UserRights = 0;
  QString Reason;
};

// The Kyiv wall-clock time of an instant (the time stamped on fiscal documents), from the tz
// database's "Europe/Kyiv" whatever the machine's own zone; the machine's local time only when
// the tz database lacks the zone. The result carries no zone: it is stored as it reads.
QDateTime KyivTime(const QDateTime& instant);
inline QDateTime GetUkrNow() { return KyivTime(QDateTime::currentDateTimeUtc()); }

using TPRROBuildXMLFunc = std::function<QString(int RRODocID)>;
using TPRROUkrNowFunc = std::function<QDateTime()>;
using TPRROKickProc = std::function<void()>;

// Calls a worker thread needs run on the main thread (the shift to drain, token look-ups),
// and the completion signal a waiting sale screen sleeps on. A wait on the main thread serves
// the queued calls without processing user input, so no second fiscal operation can start
// inside it; the main event loop serves them too. Cancel (at shutdown) makes every waiting
// and later call return empty at once.
class TPRROMainCalls {
 public:
  TPRROMainCalls();
  ~TPRROMainCalls();
  // Worker side: runs f on the main thread and waits for it; false when cancelled.
  bool Call(const std::function<void()>& f);
  // Main side: runs the queued calls.
  void Serve();
  // Main side: serves calls until signalled or timeoutMs passed; true when signalled. The
  // signal is reset on return.
  bool WaitServing(int timeoutMs);
  void Signal();
  void ResetSignal();
  void Cancel();
  bool IsMainThread() const;

 private:
  struct TTask;
  std::mutex FLock;
  std::condition_variable FCond;
  std::deque<std::shared_ptr<TTask>> FTasks;
  bool FSignalled = false;
  bool FCancelled = false;
  void* FMainThread;
  QObject FContext;  // lives in the main thread; receives the posted serving calls
};

class TPRROService {
 public:
  TPRROService(TPellixClient* AClient, TFbDatabase* ADatabase, int ARROID,
               const QString& ARegisterNumber, bool ATestMode, TPRROUkrNowFunc AUkrNow);
  ~TPRROService();
  TPRROService(const TPRROService&) = delete;
  TPRROService& operator=(const TPRROService&) = delete;

  TPellixClient* PellixClient() const { return FClient; }
  QString RegisterNumber() const { return FRRORegisterNumber; }
  bool TestMode() const { return FTestMode; }
  int RROID() const { return FRROID; }

  void SetOnKick(TPRROKickProc AOnKick) { FOnKick = std::move(AOnKick); }
  // The completion signal and the main-thread calls shared with the drain thread (not owned).
  void SetMainCalls(TPRROMainCalls* calls) { FMainCalls = calls; }
  // The lease lasts longer than the longest request to the service; renewed before each.
  void SetLeaseMs(int ms) { FLeaseMs = ms; }
  // How long SubmitAndWait waits for the outcome (2000 ms).
  void SetWaitMs(int ms) { FWaitMs = ms; }
  int LeaseMs() const;

  // Enqueue and wait (main thread). A refused document is not enqueued: poError with the
  // reason and RRODocID 0.
  TPRROSubmitResult FiscalizeReceipt(int CheckID, int ShiftID);
  TPRROSubmitResult FiscalizeReturn(int CheckID, int ShiftID);
  TPRROSubmitResult StornoReceipt(int CheckID, int ShiftID);
  TPRROSubmitResult ServiceCashinout(int ShiftID, int Subtype, const TDecimal& Summ);
  TPRROSubmitResult SendZReport(int ShiftID);
  TPRROSubmitResult SendShiftClose(int ShiftID);
  // Opens a shift in one transaction: the shift row, its opening document (type 100) and the
  // opening's local number in ordertaxnum_start. Returns the shift id; OpeningDocID gets the
  // document. The caller then waits on the document (SubmitAndWait).
  int OpenShift(const QString& Cashier, const QDateTime& Start, int& OpeningDocID);

  TPRROSubmitResult SubmitAndWait(int RRODocID);
  TPRROSubmitResult WaitForCompletion(int RRODocID, int TimeoutMs);
  void SignalCompletion();

  TPRROSubmitResult SubmitOrResubmit(int RRODocID, int ShiftID, const TPRROBuildXMLFunc& BuildXML);
  bool TryRecoverFromServer(int RRODocID, int ShiftID);
  TPRRODrainOutcome DrainOneStep(int ShiftID);
  // Frees the register's lease when this connection holds it.
  void ReleaseLease();

  int PendingCount(int ShiftID);
  TPRROPendingInfo NextPendingInfo(int ShiftID);
  // Discards a document that never reached the service (or that the service refused and does
  // not list), administrators only; renumbers the pending tail. False when refused.
  bool DiscardPending(int RRODocID, const TPRRODiscardRequest& Request);
  // The shift the drain thread drains: the active shift when its opening was accepted (an
  // earlier open shift with pending documents before it), else the register's newest open
  // shift that still has pending documents; 0 when none.
  int ShiftToDrain(int ActiveShiftID, int ActiveShiftStatus);
  // The queue dialog's list (:P1 shift, :P2 register): pending documents with their names.
  static const char* FiscalQueueSQL;
  TPellixJson GetShiftInfo();

  // The XML the database builds for a queue document; empty when it has no builder.
  QString BuildXML(int RRODocID);
  static QString SelectXMLBuilder(int DocType, int Subtype);

 private:
  int InsertQueueDocument(int ShiftID, const QVariant& CheckID, int DocType,
                          const QVariant& Subtype, const QVariant& Sum, bool MarkReceipt);
  TPRROSubmitResult EnqueueAndWait(int ShiftID, const QVariant& CheckID, int DocType,
                                   const QVariant& Subtype, const QVariant& Sum, bool MarkReceipt);
  void StoreAttempt(int RRODocID, TPRROSubmitOutcome Outcome, const QString& Message);
  void Exec(const QString& sql, const TFbParamList& params);
  qint64 ExecCount(const QString& sql, const TFbParamList& params);
  QVariant Value(const QString& sql, const TFbParamList& params);
  bool AcquireLease();
  bool RenewLease(int RRODocID);
  void ClearLeaseDoc();
  QString ShiftKey(int ShiftID);
  QString FindLostOpening(int LocalNum);
  bool ShiftIsOpen(int ShiftID);
  int AttemptNo(int RRODocID);
  enum TRecoverState { rsRecovered, rsNotFound, rsUnknown };
  TRecoverState Recover(int RRODocID, int ShiftID);
  QString FLastRecoverError;
  TPRROSubmitResult WaitFrom(int RRODocID, int TimeoutMs, int StartAttempt);

  TPellixClient* FClient;
  TFbDatabase* FDatabase;
  std::unique_ptr<TFbTransaction> FWriteTx;
  // Reads only: kept open, read only and read committed, so that a read costs the server no
  // transaction of its own (a read-write one forces the database's pages to disk twice).
  std::unique_ptr<TFbTransaction> FReadTx;
  int FRROID;
  QString FRRORegisterNumber;
  bool FTestMode;
  TPRROUkrNowFunc FUkrNow;
  TPRROKickProc FOnKick;
  TPRROMainCalls* FMainCalls = nullptr;
  TPRROMainCalls FOwnCalls;
  int FLeaseMs = 0;
  int FWaitMs = 2000;
};
