/*
 * Prints the collected receipt lines either by appending them to a text file or by one blocking
 * dialogue with a print server. ReconfigurePrinter picks the target and PrintCheck runs it,
 * returning a TResult code. In the network case PrintToServer creates a socket for that one print
 * and lends it to Send and ReadReplies through FSocket. Incoming bytes gather in FBuffer, are cut
 * into replies at 0xFE and wait in FReplies or FErrors, from where TakeStarReply picks the answers
 * that move the dialogue on.
 */
#include "link/m_printclient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <stdexcept>

#include "u_codepage.h"

namespace {
constexpr char kEnd = char(0xFE);
const QByteArray kFilePrefix = QByteArrayLiteral("file:///");
}  // namespace

TdtmPrintClient::TdtmPrintClient(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("dtmPrintClient"));
}

TdtmPrintClient::~TdtmPrintClient() = default;

void TdtmPrintClient::ReconfigurePrinter(const QString& host, int port) {
  if (host.startsWith(QLatin1String(kFilePrefix))) {
    // A file URL keeps its absolute path: "file:///tmp/x" is /tmp/x.
    FFileTarget = true;
    FFileName = QUrl(host).toLocalFile();
    if (FFileName.isEmpty()) FFileName = host.mid(kFilePrefix.size() - 1);
    return;
  }
  FFileTarget = false;
  FFileName.clear();
  FHost = host;
  FPort = port;
}

void TdtmPrintClient::SetTimeouts(int answerMs, int retryMs, int linePauseMs) {
  FAnswerMs = answerMs;
  FRetryMs = retryMs;
  FLinePauseMs = linePauseMs;
}

int TdtmPrintClient::PrintCheck() {
  if (FFileTarget) return PrintToFile();
  if (FBusy) return prBusy;
  // The flag must be cleared on the exception path too, or each later network print would return
  // prBusy.
  FBusy = true;
  int result = prNoConnection;
  try {
    result = PrintToServer();
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
  return result;
}

int TdtmPrintClient::PrintToFile() {
  QFile file(FFileName);
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
    throw std::runtime_error(QStringLiteral("Cannot open the print file %1: %2")
                                 .arg(FFileName, file.errorString())
                                 .toStdString());
  // The whole receipt is converted before the first write, so a line that cannot be converted
  // leaves no partial receipt in the file.
  QByteArray bytes;
  for (const QString& line : PrintLines) bytes += ToCp1251(line) + "\r\n";
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw std::runtime_error(QStringLiteral("Cannot write the print file %1: %2")
                                 .arg(FFileName, file.errorString())
                                 .toStdString());
  file.close();
  return prPrinted;
}

// Hex keeps text bytes apart from the framing: 0xFE, the end mark, is also a letter in code page
// 1251. The line "A1" becomes STX "4131" ETX.
QByteArray TdtmPrintClient::PrintCommand(const QString& line) {
  return QByteArrayLiteral("*PRINT ") + char(2) + ToCp1251(line).toHex().toUpper() + char(3);
}

void TdtmPrintClient::Send(const QByteArray& command) {
  FSocket->write(command + kEnd);
  FSocket->waitForBytesWritten(FAnswerMs);
}

// Takes one batch of data, which may hold several replies or only part of one. From "*READY",
// 0xFE, "*CONN" it sets FServerReady and leaves "*CONN" in FBuffer for the next call. A wait
// without data still returns true while the socket is connected.
bool TdtmPrintClient::ReadReplies(int ms) {
  if (FSocket->bytesAvailable() == 0 && !FSocket->waitForReadyRead(ms))
    return FSocket->state() == QAbstractSocket::ConnectedState;
  FBuffer += FSocket->readAll();
  for (qsizetype end = FBuffer.indexOf(kEnd); end >= 0; end = FBuffer.indexOf(kEnd)) {
    const QString reply = FromCp1251(FBuffer.left(end)).trimmed();
    FBuffer.remove(0, end + 1);
    if (reply == QLatin1String("*READY"))
      FServerReady = true;
    else if (reply.startsWith(QLatin1Char('!')))
      FErrors << reply;
    else if (!reply.isEmpty())
      FReplies << reply;
  }
  return true;
}

QString TdtmPrintClient::TakeStarReply(int ms) {
  // Waits the whole period: what arrives first may be a reply without "*" ("*READY" is taken
  // as a flag) or part of one, and giving up on it would send the command a second time.
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // Replies without "*" are skipped but stay queued, so Replies() can still show them
    // afterwards.
    for (qsizetype k = 0; k < FReplies.size(); ++k)
      if (FReplies[k].startsWith(QLatin1Char('*'))) return FReplies.takeAt(k);
    const qint64 left = ms - clock.elapsed();
    if (left <= 0 || !ReadReplies(int(left))) return {};
  }
}

int TdtmPrintClient::PrintToServer() {
  FServerReady = false;
  FPrinterState = QChar();
  FBuffer.clear();
  FReplies.clear();
  FErrors.clear();
  QTcpSocket socket;
  FSocket = &socket;
  // FSocket points to a local object, so each return below goes through this to clear it.
  const auto done = [this](int code) {
    if (FSocket->state() == QAbstractSocket::ConnectedState) FSocket->disconnectFromHost();
    FSocket = nullptr;
    return code;
  };
  if (FHost.isEmpty() || FPort <= 0) return done(prNoConnection);
  socket.connectToHost(FHost, quint16(FPort));
  if (!socket.waitForConnected(FAnswerMs)) return done(prNoConnection);

  // 1. Connect: "*CONNECT" each retry period until a "*" reply, within the answer time-out.
  QElapsedTimer sinceConnect;
  sinceConnect.start();
  QString answer;
  for (int attempt = 0; attempt < 60 && answer.isEmpty(); ++attempt) {
    Send(QByteArrayLiteral("*CONNECT"));
    sinceConnect.restart();
    answer = TakeStarReply(FRetryMs);
    if (FErrors.contains(QStringLiteral("!SERVER LOCKED BY OTHER CLIENT"))) return done(prRefused);
    if (socket.state() != QAbstractSocket::ConnectedState && answer.isEmpty())
      return done(prNoConnection);
    // With the defaults this first holds at attempt 10, after eleven sends. Any queued reply
    // without "*" shows that the server is alive and lets the attempts go on towards 60.
    if (answer.isEmpty() && FReplies.isEmpty() && attempt * FRetryMs >= FAnswerMs)
      return done(prTimeout);
  }
  if (answer.isEmpty()) return done(prTimeout);
  if (answer != QLatin1String("*CONNECT OK")) return done(prRefused);

  // 2. The lines.
  int sent = 0;
  for (const QString& line : PrintLines) {
    if (line.isEmpty()) continue;
    Send(PrintCommand(line));
    ++sent;
    int pause = FLinePauseMs;
    // With the default 25 ms, the first line and each twentieth one are followed by 125 ms
    // instead.
    if (sent == 1 || sent % 20 == 0) pause += FLinePauseMs * 4;
    if (pause > 0) QThread::msleep(ulong(pause));
  }
  // 3. The printer's answer, at most the answer time-out after the last "*CONNECT".
  const QString state = TakeStarReply(int(qMax<qint64>(1, FAnswerMs - sinceConnect.elapsed())));
  // "*STATE " is 7 characters long, so index 7 is the state itself.
  if (state.startsWith(QLatin1String("*STATE ")) && state.size() > 7) FPrinterState = state.at(7);

  // 4. Disconnect.
  Send(QByteArrayLiteral("*DISCONNECT"));
  // Later lines' state replies may still be on their way: they do not answer the disconnection.
  QString bye = TakeStarReply(FAnswerMs);
  while (bye.startsWith(QLatin1String("*STATE "))) {
    FPrinterState = bye.size() > 7 ? bye.at(7) : FPrinterState;
    bye = TakeStarReply(FAnswerMs);
  }
  return done(bye == QLatin1String("*DISCONNECT OK") ? prPrinted : prNotDisconnected);
}
