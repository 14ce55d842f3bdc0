#pragma once
// A loopback TCP proxy in front of the local database server whose path can freeze: it stops
// carrying bytes in both directions while every socket stays open (no reset, no end), as a dead
// switch or a suspended tunnel leaves a connection. Runs on a thread of its own.
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace KorvenaTest {

class TFreezingProxy {
 public:
  // Listens on 127.0.0.1:port (0: any free port) and forwards to 127.0.0.1:targetPort.
  explicit TFreezingProxy(quint16 port = 0, quint16 targetPort = 3050);
  ~TFreezingProxy();
  TFreezingProxy(const TFreezingProxy&) = delete;
  TFreezingProxy& operator=(const TFreezingProxy&) = delete;

  bool Listening() const { return FListening; }
  quint16 Port() const { return FPort; }
  // Stops forwarding; new connections are accepted and left unanswered.
  void Freeze();
  // Drops every connection and forwards again.
  void Reset();

  // A port free at the time of the call (bind to 0, read, close).
  static quint16 FreePort();

 private:
  struct TSession {
    int Client = -1;
    int Server = -1;
  };
  void Wake();
  void CloseAll();
  int ConnectToServer() const;
  void Run();

  int FListen = -1;
  int FWake[2] = {-1, -1};
  quint16 FPort = 0;
  quint16 FTargetPort = 3050;
  bool FListening = false;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFrozen{false};
  std::mutex FMutex;
  bool FResetPending = false;
  std::vector<TSession> FSessions;  // the proxy's thread only
  std::thread FThread;
};

}  // namespace KorvenaTest
