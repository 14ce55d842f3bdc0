#pragma once
// The HTTP/1.1 side that the service doubles share: a request read off a connection, a
// reply written back (one request per connection, "Connection: close"), and the serving of
// a listening socket. Runs on whatever thread owns the sockets.
#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

class QObject;
class QTcpServer;
class QTcpSocket;

namespace KorvenaTest {

using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpRequest {
  QByteArray Method;
  QByteArray Path;   // without the query
  QByteArray Query;  // after "?", empty when none
  THttpHeaders Headers;
  QByteArray Body;
  QByteArray Header(const QByteArray& name) const;
  bool HasHeader(const QByteArray& name) const;
};

bool SameHeaderName(const QByteArray& a, const QByteArray& b);

// The status line, the headers (a JSON content type unless one is given; no length and no
// body for 204 and 304), and the body.
QByteArray HttpResponse(int status, const QByteArray& body, const THttpHeaders& headers = {});

// Writes `bytes` and closes, after delayMs (on context's thread); a dropped reply cuts the
// connection instead. Nothing happens when the socket has gone meanwhile.
void SendHttpReply(QTcpSocket* socket, QObject* context, const QByteArray& bytes, int delayMs = 0,
                   bool drop = false);

// Serves server's connections: each whole request goes to onRequest with its socket. A
// client that waits for leave to send its body ("Expect: 100-continue") gets it at once.
void ServeHttp(QTcpServer* server, QObject* context,
               std::function<void(QTcpSocket*, const THttpRequest&)> onRequest);

}  // namespace KorvenaTest
