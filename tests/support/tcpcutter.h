#pragma once
// TTcpCutter: a TCP forwarder on 127.0.0.1 to the database server whose forwarded connections a
// test cuts one at a time, as a network loss or a crashed client would: both sockets are shut,
// the client's next call fails and the server sees its peer gone. Cutting this way asks nothing
// of the server (deleting a monitoring attachment row can take the whole server down while it
// is busy). One thread forwards every connection; Cut may be called from any thread.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace KorvenaTest {

class TTcpCutter {
 public:
  // Forwards to upstreamPort on 127.0.0.1.
  explicit TTcpCutter(int upstreamPort);
  ~TTcpCutter();
  TTcpCutter(const TTcpCutter&) = delete;
  TTcpCutter& operator=(const TTcpCutter&) = delete;

  // The port clients connect to ("127.0.0.1/<Port>:<path>" for the database client).
  int Port() const { return FPort; }
  // Cuts the forwarded connection whose upstream socket has the local port `upstreamPort` (the
  // port the server shows for the attachment); false when there is none.
  bool Cut(int upstreamPort);

 private:
  struct TPair {
    int Client = -1;
    int Upstream = -1;
    int UpstreamPort = 0;
  };
  void Run();
  void Accept();
  void Close(size_t at);

  int FUpstreamPort = 0;
  int FListen = -1;
  int FPort = 0;
  int FWake[2] = {-1, -1};
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::vector<TPair> FPairs;
  std::thread FThread;
};

}  // namespace KorvenaTest
