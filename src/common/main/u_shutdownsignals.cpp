#include "main/u_shutdownsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/u_logger.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int GPipe[2] = {-1, -1};
// The watchdog's pipe and thread live as long as the process.
int GWatchPipe[2] = {-1, -1};
std::atomic<bool> GInstalled{false};
std::atomic<int> GExitCode{-1};

void OnSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  // A full pipe already holds a request to end; losing this one changes nothing.
  [[maybe_unused]] ssize_t written = ::write(GPipe[1], &byte, 1);
  written = ::write(GWatchPipe[1], &byte, 1);
  errno = saved;
}

void Watchdog() {
  unsigned char byte = 0;
  while (::read(GWatchPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(TShutdownSignals::GraceMs));
  const int code = GExitCode.load();
  if (code >= 0 || byte == 0) ::_exit(code >= 0 ? code : 1);
  LogLine(llError, QStringLiteral("The program did not end within %1 ms of %2; ending it at once.")
                       .arg(TShutdownSignals::GraceMs)
                       .arg(TShutdownSignals::SignalName(byte)));
  ::_exit(1);
}

void StartWatchdog() {
  static const bool started = [] {
    if (::pipe2(GWatchPipe, O_CLOEXEC) != 0) return false;
    ::fcntl(GWatchPipe[1], F_SETFL, O_NONBLOCK);
    std::thread(Watchdog).detach();
    return true;
  }();
  (void)started;
}

void Install(int signo) {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signo, &action, nullptr);
}

}  // namespace

TShutdownSignals::TShutdownSignals(QObject* parent) : QObject(parent) {
  StartWatchdog();
  if (GPipe[0] < 0 && ::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  FNotifier = new QSocketNotifier(GPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TShutdownSignals::ReadPipe);
  for (int signo : kSignals) Install(signo);
  GInstalled = true;
}

// The handler and its pipes stay until the process ends: a signal during the last steps of the
// exit still only reaches the watchdog, which ends the process with the code noted.
TShutdownSignals::~TShutdownSignals() { delete FNotifier; }

void TShutdownSignals::Reclaim() {
  if (!GInstalled) return;
  for (int signo : kSignals) {
    struct sigaction current = {};
    if (::sigaction(signo, nullptr, &current) != 0) continue;
    const bool ours = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == OnSignal;
    if (!ours) Install(signo);
  }
}

void TShutdownSignals::NoteExitCode(int code) {
  GExitCode = code;
  // From here on the process only unwinds; should an exit handler hang (the database client
  // waiting for a thread blocked on a frozen network), the watchdog ends it with this code.
  const unsigned char none = 0;
  if (GWatchPipe[1] >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(GWatchPipe[1], &none, 1);
  }
}

QString TShutdownSignals::SignalName(int signo) {
  switch (signo) {
    case SIGTERM:
      return QStringLiteral("SIGTERM");
    case SIGINT:
      return QStringLiteral("SIGINT");
    case SIGHUP:
      return QStringLiteral("SIGHUP");
  }
  return QStringLiteral("signal %1").arg(signo);
}

void TShutdownSignals::ReadPipe() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(GPipe[0], bytes, sizeof bytes);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) emit Received(bytes[i]);
  }
}

namespace {
bool GClosing = false;
}

bool TShutdownSignals::Closing() { return GClosing; }
void TShutdownSignals::SetClosing() { GClosing = true; }
