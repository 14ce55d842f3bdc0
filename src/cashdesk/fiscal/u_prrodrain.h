#pragma once
// The fiscal drain thread: sends the queue of one register in the background, so that the
// sale screen never waits for the hardware service longer than its short wait.
//
// Owner: the sale screen (main thread). The thread has its own database connection and its
// own TPRROService; it shares only the hardware-service client and the main-thread calls
// with the sale screen, and never touches widgets. It asks the main thread for the shift to
// drain (synchronously, through TPRROMainCalls) and queues the UI refresh there. A lost
// database connection is replaced by a new one on the next round.
#include "u_prro.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

using TPRROShiftIDFunc = std::function<int()>;
using TPRROUIRefreshProc = std::function<void()>;

// Pauses between rounds by the last step's outcome; the defaults are the production values.
struct TPRRODrainTiming {
  int IdleMs = 30000;      // nothing to send, a shift of 0, or an exception
  int RetryMs = 5000;      // the service did not answer
  int BlockedMs = 600000;  // rejected: the head document blocks the register
  // An error (the service's HTTP 500, a document it could not take) may pass later: retried
  // after 30 s, the pause doubling with each further error up to BlockedMs.
  int ErrorFirstMs = 30000;
};

struct TPRRODrainConnection {
  TFbDatabase* Source = nullptr;  // the database name is taken from it
  QString User, Password;
};

class TPRRODrainThread : public QThread {
  Q_OBJECT

 public:
  // Validates the arguments (std::invalid_argument with the user's text), connects (a failure
  // passes to the caller) and starts the thread.
  TPRRODrainThread(const TPRRODrainConnection& ASource, TPellixClient* AClient, int ARROID,
                   const QString& ARegisterNumber, bool ATestMode, TPRROUkrNowFunc AUkrNow,
                   TPRROShiftIDFunc AShiftIDFunc, TPRROUIRefreshProc AUIRefresh,
                   TPRROMainCalls* AMainCalls, const TPRRODrainTiming& ATiming = {},
                   int ALeaseMs = 0);
  // Ends the thread after its current step, serving its main-thread calls meanwhile; the
  // lease is released by the thread.
  ~TPRRODrainThread() override;

  // Asks for a round soon; returns the kick's number. A round that starts after a kick
  // handles it: when that round ends, ProcessedUpTo reaches the number.
  quint64 Kick();
  quint64 ProcessedUpTo() const { return FProcessed.load(); }
  // Rounds started and documents handled so far (for the status line and tests).
  int Rounds() const { return FRounds.load(); }
  int Steps() const { return FSteps.load(); }

 protected:
  void run() override;

 private:
  bool WaitKick(int ms);
  void Connect();

  TPRRODrainConnection FSource;
  QString FDatabaseName;
  TPellixClient* FClient;
  int FRROID;
  QString FRegisterNumber;
  bool FTestMode;
  TPRROUkrNowFunc FUkrNow;
  TPRROShiftIDFunc FShiftIDFunc;
  TPRROUIRefreshProc FUIRefresh;
  TPRROMainCalls* FMainCalls;
  TPRRODrainTiming FTiming;
  int FLeaseMs;
  std::unique_ptr<TFbDatabase> FDatabase;
  std::unique_ptr<TPRROService> FService;
  std::mutex FLock;
  std::condition_variable FCond;
  bool FKicked = false;
  quint64 FKickNo = 0;   // under FLock
  quint64 FRoundNo = 0;  // the last kick the running round covers (drain thread)
  std::atomic<quint64> FProcessed{0};
  std::atomic<bool> FStop{false};
  std::atomic<int> FRounds{0}, FSteps{0};
};
