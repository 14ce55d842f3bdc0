/*
 * Relays TCP between local clients and a server on the same machine, one thread accepting, copying
 * and closing. Run polls the wake pipe, the listening socket and both ends of the pairs in FPairs,
 * which Accept adds and Close removes under FLock. Cut only shuts sockets down; that wakes the
 * poll, and the relay thread then closes them. The destructor wakes and joins the thread before it
 * releases any descriptor.
 */
#include "tcpcutter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace KorvenaTest {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : 0;
}

// Writes all of buf; false when the peer is gone.
bool WriteAll(int fd, const char* buf, ssize_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the test process.
    const ssize_t w = ::send(fd, buf, size_t(n), MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    buf += w;
    n -= w;
  }
  return true;
}

}  // namespace

TTcpCutter::TTcpCutter(int upstreamPort) : FUpstreamPort(upstreamPort) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(0);
  if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(FListen, 16) != 0 || ::pipe(FWake) != 0)
    throw std::runtime_error("the TCP cutter cannot listen");
  FPort = LocalPort(FListen);
  FThread = std::thread([this] { Run(); });
}

TTcpCutter::~TTcpCutter() {
  FStop = true;
  // Run waits in poll without a timeout, so setting FStop alone would not wake it and the join
  // could hang; the byte in the pipe does.
  const char c = 0;
  (void)!::write(FWake[1], &c, 1);
  FThread.join();
  for (const TPair& p : FPairs) {
    ::close(p.Client);
    ::close(p.Upstream);
  }
  ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

bool TTcpCutter::Cut(int upstreamPort) {
  std::lock_guard l(FLock);
  for (const TPair& p : FPairs)
    if (p.UpstreamPort == upstreamPort) {
      // The forwarding thread sees both ends shut and closes them.
      ::shutdown(p.Client, SHUT_RDWR);
      ::shutdown(p.Upstream, SHUT_RDWR);
      return true;
    }
  return false;
}

void TTcpCutter::Accept() {
  const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = Loopback(FUpstreamPort);
  if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(client);
    if (upstream >= 0) ::close(upstream);
    return;
  }
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::lock_guard l(FLock);
  FPairs.push_back({client, upstream, LocalPort(upstream)});
}

// Closing and erasing under one lock keeps Cut from shutting down a descriptor number that was
// already closed and perhaps reused.
void TTcpCutter::Close(size_t at) {
  std::lock_guard l(FLock);
  ::close(FPairs[at].Client);
  ::close(FPairs[at].Upstream);
  FPairs.erase(FPairs.begin() + long(at));
}

void TTcpCutter::Run() {
  std::vector<char> buf(65536);
  while (!FStop) {
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
    {
      // The lock covers only the copying of descriptors, so Cut can run while poll waits.
      std::lock_guard l(FLock);
      for (const TPair& p : FPairs) {
        fds.push_back({p.Client, POLLIN, 0});
        fds.push_back({p.Upstream, POLLIN, 0});
      }
    }
    if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    if (fds[1].revents & POLLIN) Accept();
    // Pairs are only added by this thread, so the indexes below stand until a pair is closed.
    for (size_t k = fds.size(); k > 2; k -= 2) {
      // Pair i sits at fds[2 + 2i], after the two fixed entries. With two pairs the size is 6: k =
      // 6 gives pair 1, k = 4 gives pair 0. Going down from the end, erasing a pair leaves the
      // lower indexes valid.
      const size_t at = (k - 4) / 2;
      const pollfd& from = fds[k - 2];
      const pollfd& back = fds[k - 1];
      bool open = true;
      for (const pollfd* p : {&from, &back}) {
        if (!open || !(p->revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const int to = p == &from ? back.fd : from.fd;
        const ssize_t n = ::recv(p->fd, buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !WriteAll(to, buf.data(), n)) open = false;
      }
      if (!open) Close(at);
    }
  }
}

}  // namespace KorvenaTest
