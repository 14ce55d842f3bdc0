#pragma once
// TdtmPrintClient: collects the text lines of a plain receipt and prints them to a text file or
// to a print server over TCP. The cash desk and the bar create one each at start.
//
// File target ("file:///path", parsed as a file URL): the lines are appended, each followed by
// CR LF, in code page 1251; a file error raises std::runtime_error.
//
// Network target (any other host): the print server's text exchange. Every message, both ways,
// ends with the byte 0xFE. The client sends "*CONNECT" (again each second, at most 60 times)
// until a reply beginning with "*" comes: "*CONNECT OK" goes on, any other answer or
// "!SERVER LOCKED BY OTHER CLIENT" refuses (4), no reply within the answer time-out gives 3.
// Each non-empty line goes as "*PRINT " STX <its 1251 bytes as upper-case hex> ETX; then a
// "*" reply is awaited ("*STATE x" carries the printer's state) and "*DISCONNECT" must be
// answered "*DISCONNECT OK" (else 8). No connection gives 2. The exchange blocks the calling
// thread on the socket with time-outs; it runs no event loop, so no window code re-enters.
// Main thread (or any one thread) only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;

class TdtmPrintClient : public QObject {
  Q_OBJECT

 public:
  enum TResult {
    prPrinted = 0,
    prBusy = 1,
    prNoConnection = 2,
    prTimeout = 3,
    prRefused = 4,
    prNotDisconnected = 8
  };

  explicit TdtmPrintClient(QObject* parent = nullptr);
  ~TdtmPrintClient() override;

  void PrepareCheck() { PrintLines.clear(); }
  void AddCheckLine(const QString& line) { PrintLines << line; }
  // "file:///..." selects the file target; anything else the print server at host:port.
  void ReconfigurePrinter(const QString& host, int port);
  int PrintCheck();

  bool IsFileTarget() const { return FFileTarget; }
  QString FileName() const { return FFileName; }
  bool Busy() const { return FBusy; }
  bool ServerReady() const { return FServerReady; }
  // The printer state of the last "*STATE x" reply (0 when none came).
  QChar PrinterState() const { return FPrinterState; }
  // Replies received and not consumed, and the error replies ("!...").
  QStringList Replies() const { return FReplies; }
  QStringList ErrorReplies() const { return FErrors; }

  // Time-outs of the exchange (ms): waiting for any answer, between "*CONNECT" attempts, the
  // pause after each line. Defaults 10000, 1000, 25.
  void SetTimeouts(int answerMs, int retryMs, int linePauseMs);

  // A line as sent to the server: "*PRINT " STX hex ETX.
  static QByteArray PrintCommand(const QString& line);

  QStringList PrintLines;

 private:
  int PrintToFile();
  int PrintToServer();
  void Send(const QByteArray& command);
  // Reads what arrives within ms and queues the complete replies; false on a closed socket.
  bool ReadReplies(int ms);
  // The first queued reply beginning with "*" (removed), waiting at most ms; empty when none
  // came in time or the socket closed.
  QString TakeStarReply(int ms);

  bool FFileTarget = false;
  QString FFileName;
  QString FHost;
  int FPort = 0;
  bool FBusy = false;
  bool FServerReady = false;
  QChar FPrinterState;
  QByteArray FBuffer;
  QStringList FReplies, FErrors;
  QTcpSocket* FSocket = nullptr;
  int FAnswerMs = 10000, FRetryMs = 1000, FLinePauseMs = 25;
};
