/*
 * Relays bytes between clients and a local server over loopback TCP, and stops relaying on command
 * without closing a socket. One thread runs a poll loop that works on the session list; the public
 * methods only change flags and write a byte to a pipe, so that the loop wakes and looks at them.
 * The listener and the pipe must exist before the thread starts, and the thread must be joined
 * before they are closed.
 */
#include "freezingproxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace KorvenaTest {

namespace {

sockaddr_in Loopback(quint16 port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Copies what one side has to the other; false when either side is done.
bool Pass(int from, int to) {
  char buffer[65536];
  const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  // send may take less than it is offered, so the loop goes on from the first unsent byte: when
  // 40000 of 65536 are taken, the next call offers 25536. MSG_NOSIGNAL makes a closed peer an
  // error return instead of a SIGPIPE.
  for (ssize_t sent = 0; sent < n;) {
    const ssize_t m = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
    if (m <= 0) return false;
    sent += m;
  }
  return true;
}

}  // namespace

TFreezingProxy::TFreezingProxy(quint16 port, quint16 targetPort) : FTargetPort(targetPort) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(port);
  FListening = ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(FListen, 16) == 0;
  // With port 0 the kernel chooses the port at bind, so the bound address is read back.
  socklen_t length = sizeof address;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
  FPort = ntohs(address.sin_port);
  // Non-blocking, so that Run can drain the pipe until it is empty without hanging there.
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) FListening = false;
  FThread = std::thread([this] { Run(); });
}

TFreezingProxy::~TFreezingProxy() {
  // Set before the wake-up byte, so that the woken loop already sees it.
  FStop = true;
  Wake();
  FThread.join();
  CloseAll();
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

void TFreezingProxy::Freeze() {
  FFrozen = true;
  Wake();
}

void TFreezingProxy::Reset() {
  std::lock_guard lock(FMutex);
  FResetPending = true;
  FFrozen = false;
  Wake();
}

quint16 TFreezingProxy::FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

void TFreezingProxy::Wake() {
  const char byte = 1;
  // A full pipe may refuse the byte without harm: the unread ones wake the loop anyway.
  [[maybe_unused]] const ssize_t n = ::write(FWake[1], &byte, 1);
}

void TFreezingProxy::CloseAll() {
  for (const TSession& s : FSessions) {
    ::close(s.Client);
    if (s.Server >= 0) ::close(s.Server);
  }
  FSessions.clear();
}

int TFreezingProxy::ConnectToServer() const {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(FTargetPort);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

void TFreezingProxy::Run() {
  while (!FStop) {
    {
      std::lock_guard lock(FMutex);
      if (FResetPending) {
        CloseAll();
        FResetPending = false;
      }
    }
    // Read once, so that the poll set, the accept and the relaying of one turn agree even if
    // Freeze comes in between.
    const bool frozen = FFrozen;
    std::vector<pollfd> fds{{FListen, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    // Frozen sessions stay out of the poll set: their unread bytes would make every poll return at
    // once.
    if (!frozen)
      for (const TSession& s : FSessions) {
        fds.push_back({s.Client, POLLIN, 0});
        fds.push_back({s.Server, POLLIN, 0});
      }
    if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
    if (fds[1].revents) {
      char drain[64];
      while (::read(FWake[0], drain, sizeof drain) > 0) {
      }
      continue;
    }
    if (fds[0].revents & POLLIN) {
      const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        // A frozen path answers nothing, also not to a new connection.
        const int server = frozen ? -1 : ConnectToServer();
        if (!frozen && server < 0)
          ::close(client);
        else
          FSessions.push_back({client, server});
      }
    }
    if (frozen) continue;
    std::vector<TSession> alive;
    for (size_t i = 0; i < FSessions.size(); ++i) {
      const TSession s = FSessions[i];
      // Sessions accepted in this turn have no poll entry yet.
      const bool polled = 3 + 2 * i < fds.size();
      // Entries 0 and 1 are the listener and the pipe, so session 1 has entries 4 and 5. With two
      // polled sessions there are 6 entries, and a new session 2 would need entry 7.
      const short fromClient = polled ? fds[2 + 2 * i].revents : 0;
      const short fromServer = polled ? fds[3 + 2 * i].revents : 0;
      // A session accepted while frozen has no server side, so it is closed here once forwarding
      // is on.
      bool ok = s.Server >= 0;
      if (ok && fromClient) ok = Pass(s.Client, s.Server);
      if (ok && fromServer) ok = Pass(s.Server, s.Client);
      if (ok) {
        alive.push_back(s);
      } else {
        ::close(s.Client);
        if (s.Server >= 0) ::close(s.Server);
      }
    }
    FSessions = std::move(alive);
  }
}

}  // namespace KorvenaTest
