#pragma once
// One blocking HTTP exchange over libcurl: no redirect following, no connection reuse.
// Safe to call from any thread at the same time (each call owns its easy handle).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

struct TCurlHttpRequest {
  QByteArray Method = "GET";
  QString URL;
  QList<QByteArray> Headers;  // complete header lines, "Name: value"
  bool HasBody = false;
  QByteArray Body;
  // The connect time-out, and the longest silence (nothing sent or received) once connected.
  int TimeoutMs = 10000;
  const std::atomic<bool>* Cancel = nullptr;  // set from another thread to abort the exchange
};

struct TCurlHttpReply {
  bool Received = false;  // a final status line arrived
  int StatusCode = 0;
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;  // of the last response, in order
  QString ErrorString;                           // the library's text when nothing was received

  // The first header of that name, compared without regard to case; empty when none.
  QByteArray Header(const QByteArray& name) const;
};

TCurlHttpReply CurlHttpPerform(const TCurlHttpRequest& request);

// libcurl's process-wide initialisation; done once, before the first thread uses it.
void CurlGlobalInit();
