#include "u_prrodrain.h"

#include "core/u_logger.h"
#include "u_fbdatabase.h"

#include <QCoreApplication>

#include <stdexcept>

TPRRODrainThread::TPRRODrainThread(const TPRRODrainConnection& ASource, TPellixClient* AClient,
                                   int ARROID, const QString& ARegisterNumber, bool ATestMode,
                                   TPRROUkrNowFunc AUkrNow, TPRROShiftIDFunc AShiftIDFunc,
                                   TPRROUIRefreshProc AUIRefresh, TPRROMainCalls* AMainCalls,
                                   const TPRRODrainTiming& ATiming, int ALeaseMs)
    : FSource(ASource),
      FClient(AClient),
      FRROID(ARROID),
      FRegisterNumber(ARegisterNumber.trimmed()),
      FTestMode(ATestMode),
      FUkrNow(std::move(AUkrNow)),
      FShiftIDFunc(std::move(AShiftIDFunc)),
      FUIRefresh(std::move(AUIRefresh)),
      FMainCalls(AMainCalls),
      FTiming(ATiming),
      FLeaseMs(ALeaseMs) {
  auto refuse = [](const char* text) { throw std::invalid_argument(text); };
  if (!FClient) refuse("PRRO: не передано клієнт pellix.");
  if (!FSource.Source) refuse("PRRO: не передано підключення до бази даних.");
  if (FRROID <= 0)
    refuse(
        "PRRO увімкнено, але не вказано ідентифікатор ПРРО (RROID). Перевірте налаштування каси.");
  if (FRegisterNumber.isEmpty())
    refuse(
        "PRRO увімкнено, але не вказано фіскальний номер реєстратора. Перевірте налаштування "
        "каси.");
  if (!FUkrNow) refuse("PRRO: не передано джерело локального часу.");
  if (!FShiftIDFunc) refuse("PRRO: не передано функцію визначення активної зміни.");
  if (!FMainCalls) refuse("PRRO: не передано черга викликів головного потоку.");
  FDatabaseName = FSource.Source->DatabaseName();
  Connect();
  FDatabase->moveToThread(this);
  start();
}

TPRRODrainThread::~TPRRODrainThread() {
  FStop = true;
  Kick();
  // The thread may be waiting for a main-thread call; serve them until it ends.
  while (!wait(10)) FMainCalls->Serve();
}

void TPRRODrainThread::Connect() {
  auto db = std::make_unique<TFbDatabase>();
  db->Connect(FDatabaseName, FSource.User, FSource.Password);
  // The drain thread may sit in a call on a connection the server dropped (a desk cut in the
  // middle of a send) while its owner waits for it to end: the check gives such a call up.
  TFbLivenessOptions liveness;
  liveness.IntervalMs = 2000;
  liveness.TimeoutMs = 15000;
  liveness.CheckFile = false;
  db->StartLivenessCheck(FSource.User, FSource.Password, liveness);
  FDatabase = std::move(db);
}

quint64 TPRRODrainThread::Kick() {
  quint64 no = 0;
  {
    std::lock_guard l(FLock);
    FKicked = true;
    no = ++FKickNo;
  }
  FCond.notify_all();
  return no;
}

bool TPRRODrainThread::WaitKick(int ms) {
  std::unique_lock l(FLock);
  const bool kicked = ms <= 0 || FCond.wait_for(l, std::chrono::milliseconds(ms),
                                                [&] { return FKicked || FStop.load(); });
  FKicked = false;
  FRoundNo = FKickNo;
  return kicked;
}

void TPRRODrainThread::run() {
  setObjectName(QStringLiteral("PRRODrainThread"));
  int waitMs = FTiming.IdleMs;
  int errorMs = 0;  // the pause after the last of a run of errors; 0 outside such a run
  bool first = true;
  while (!FStop) {
    WaitKick(first ? 0 : waitMs);
    first = false;
    if (FStop) break;
    FRounds++;
    // Whatever way the round ends, the kicks before it are handled.
    struct TProcessed {
      TPRRODrainThread* T;
      ~TProcessed() { T->FProcessed = T->FRoundNo; }
    } processed{this};
    try {
      if (!FDatabase || FDatabase->ConnectionLost() || !FDatabase->Connected()) {
        FService.reset();
        FDatabase.reset();
        Connect();
      }
      if (!FService) {
        FService = std::make_unique<TPRROService>(FClient, FDatabase.get(), FRROID, FRegisterNumber,
                                                  FTestMode, FUkrNow);
        FService->SetMainCalls(FMainCalls);
        if (FLeaseMs > 0) FService->SetLeaseMs(FLeaseMs);
      }
      int shift = 0;
      if (!FMainCalls->Call([&] { shift = FShiftIDFunc(); })) break;
      if (shift <= 0) {
        waitMs = FTiming.IdleMs;
        continue;
      }
      TPRRODrainOutcome outcome;
      do {
        outcome = FService->DrainOneStep(shift);
        if (outcome != drNoPending) {
          FSteps++;
          FService->SignalCompletion();
          // Posted to this object (it lives on the main thread): a refresh still queued when
          // the thread object goes away is dropped with it, never run on a closed screen.
          if (FUIRefresh) QMetaObject::invokeMethod(this, FUIRefresh, Qt::QueuedConnection);
        }
      } while (outcome == drRegistered && !FStop);
      if (outcome != drError) errorMs = 0;
      switch (outcome) {
        case drRetryable:
          waitMs = FTiming.RetryMs;
          break;
        case drRejected:
          waitMs = FTiming.BlockedMs;
          break;
        case drError:
          errorMs = errorMs == 0 ? FTiming.ErrorFirstMs
                                 : int(qMin<qint64>(qint64(errorMs) * 2, FTiming.BlockedMs));
          waitMs = qMin(errorMs, FTiming.BlockedMs);
          break;
        default:
          waitMs = FTiming.IdleMs;
          break;
      }
    } catch (const std::exception& e) {
      const char* cls = dynamic_cast<const EFbError*>(&e) ? "EFbError" : "std::exception";
      if (Logger) Logger->Log(llError, "PRRODrainThread: %s: %s", cls, QString::fromUtf8(e.what()));
      // A waiting sale screen reads the row again at once.
      if (FService) FService->SignalCompletion();
      waitMs = FTiming.IdleMs;
    }
  }
  try {
    if (FService && FDatabase && !FDatabase->ConnectionLost()) FService->ReleaseLease();
  } catch (const std::exception& e) {
    if (Logger)
      Logger->Log(llWarn, "PRRODrainThread: lease release on shutdown failed: %s",
                  QString::fromUtf8(e.what()));
  }
  FService.reset();
  if (FDatabase) FDatabase->Disconnect();
  FDatabase.reset();
}
