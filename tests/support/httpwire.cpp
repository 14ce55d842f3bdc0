/*
 * Turns bytes on accepted sockets into HTTP requests and sends replies back. ServeHttp collects
 * each connection's bytes until ParseHead finds a whole head and the announced body has come, then
 * hands request and socket to a callback. HttpResponse builds the answer's bytes, and
 * SendHttpReply writes them and closes the connection, or cuts it. What a connection needs between
 * reads lives in its own lambda, so connections share no state.
 */
#include "httpwire.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace KorvenaTest {

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The head of buf as a request (no body yet) and the body's length; false while the head is
// incomplete.
bool ParseHead(const QByteArray& buf, THttpRequest& r, qsizetype& headEnd, qsizetype& length) {
  // headEnd is the offset of the blank line that ends the head, so the body starts at headEnd + 4.
  headEnd = buf.indexOf("\r\n\r\n");
  if (headEnd < 0) return false;
  const QList<QByteArray> lines = buf.left(headEnd).split('\n');
  // trimmed() drops the CR that splitting at LF leaves. "GET /a?x=1 HTTP/1.1" gives Method "GET",
  // Path "/a" and Query "x=1"; value() yields empty text for a missing piece.
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  r.Method = first.value(0);
  const QByteArray target = first.value(1);
  const qsizetype q = target.indexOf('?');
  r.Path = q < 0 ? target : target.left(q);
  r.Query = q < 0 ? QByteArray() : target.mid(q + 1);
  length = 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
    r.Headers.append({name, value});
    // Without this header the length stays 0, so a GET is whole as soon as its blank line arrives.
    if (SameHeaderName(name, "Content-Length")) length = value.toLongLong();
  }
  return true;
}

}  // namespace

bool SameHeaderName(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first match wins when a header is repeated. An absent header and an empty one both give
// empty text; HasHeader tells them apart.
QByteArray THttpRequest::Header(const QByteArray& name) const {
  for (const auto& h : Headers)
    if (SameHeaderName(h.first, name)) return h.second;
  return {};
}

bool THttpRequest::HasHeader(const QByteArray& name) const {
  for (const auto& h : Headers)
    if (SameHeaderName(h.first, name)) return true;
  return false;
}

QByteArray HttpResponse(int status, const QByteArray& body, const THttpHeaders& headers) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + Reason(status) + "\r\n";
  bool hasType = false;
  for (const auto& h : headers) {
    out += h.first + ": " + h.second + "\r\n";
    if (SameHeaderName(h.first, "Content-Type")) hasType = true;
  }
  if (!hasType) out += "Content-Type: application/json; charset=utf-8\r\n";
  const bool hasBody = status != 204 && status != 304;
  if (hasBody) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (hasBody) out += body;
  return out;
}

void SendHttpReply(QTcpSocket* socket, QObject* context, const QByteArray& bytes, int delayMs,
                   bool drop) {
  // A delayed send may outlive the socket: QPointer turns null once it is deleted. The bytes are
  // captured by value because the caller's array may be gone by then.
  auto send = [s = QPointer<QTcpSocket>(socket), bytes, drop] {
    if (!s) return;
    if (drop) {
      s->abort();
      return;
    }
    // disconnectFromHost lets pending data go out before closing, whereas abort above discards it.
    s->write(bytes);
    s->flush();
    s->disconnectFromHost();
  };
  if (delayMs > 0)
    QTimer::singleShot(delayMs, context, send);
  else
    send();
}

void ServeHttp(QTcpServer* server, QObject* context,
               std::function<void(QTcpSocket*, const THttpRequest&)> onRequest) {
  QObject::connect(server, &QTcpServer::newConnection, context, [server, context, onRequest] {
    // One signal may stand for several waiting connections, so the loop takes them until none is
    // left.
    while (QTcpSocket* s = server->nextPendingConnection()) {
      auto buf = std::make_shared<QByteArray>();
      auto continued = std::make_shared<bool>(false);
      QObject::connect(s, &QTcpSocket::readyRead, context, [s, buf, continued, onRequest] {
        *buf += s->readAll();
        // The head is parsed anew from the start of buf on each read, so r must start empty or
        // headers would pile up.
        THttpRequest r;
        qsizetype headEnd = 0, length = 0;
        if (!ParseHead(*buf, r, headEnd, length)) return;
        if (buf->size() < headEnd + 4 + length) {
          // readyRead fires for each chunk of a long body; the flag keeps the interim answer to
          // one per connection.
          if (SameHeaderName(r.Header("Expect"), "100-continue") && !*continued) {
            *continued = true;
            s->write("HTTP/1.1 100 Continue\r\n\r\n");
            s->flush();
          }
          return;
        }
        r.Body = buf->mid(headEnd + 4, length);
        // Taking the request out of buf keeps it from being served twice if more bytes arrive
        // before the close.
        buf->remove(0, headEnd + 4 + length);
        onRequest(s, r);
      });
      // The socket is still emitting this signal, so it is deleted later, from the event loop.
      QObject::connect(s, &QTcpSocket::disconnected, context, [s] { s->deleteLater(); });
    }
  });
}

}  // namespace KorvenaTest
