// The hardware-service double as a program, for demonstrations: point a program's
// `pellix.url` at the printed address and type commands to push events.
#include "pellixdouble.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using KorvenaTest::TPellixDouble;

static const char* Help =
    "Commands:\n"
    "  scan CODE            push a scanned code\n"
    "  status OK|Warning|Error [scaner NAME] [printer NAME] [prro NAME]\n"
    "  redirect NAME URL    a status naming a scanner on another computer\n"
    "  ping                 one keep-alive ping\n"
    "  ping-every MS        automatic pings (0: off)\n"
    "  shutdown             announce shutdown\n"
    "  drop                 close the event connections\n"
    "  key TOKEN            require X-API-KEY TOKEN (empty: none)\n"
    "  received             what the programs sent on the socket\n"
    "  quit\n";

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quint16 httpPort = 8765, socketPort = 8766;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    // A port option needs a value after it, so "--http-port" as the last argument falls through to
    // the usage text. The exit code is 0 for --help and 2 for anything else not understood. A
    // value that is not a number converts to 0, which asks for any free port.
    if (args[i] == QLatin1String("--http-port") && i + 1 < args.size())
      httpPort = quint16(args[++i].toUInt());
    else if (args[i] == QLatin1String("--socket-port") && i + 1 < args.size())
      socketPort = quint16(args[++i].toUInt());
    else {
      std::printf("usage: pellix_double [--http-port N] [--socket-port N]\n\n%s", Help);
      return args[i] == QLatin1String("--help") ? 0 : 2;
    }
  }
  // Built before the input thread and destroyed after it has been joined, so the commands never
  // reach a dead double. The ports printed below are asked from the service because 0 may have
  // been given.
  TPellixDouble service(httpPort, socketPort);
  std::printf("HTTP API:     %s\nEvent socket: 127.0.0.1:%u\n\n%s", qPrintable(service.BaseURL()),
              unsigned(service.SocketPort()), Help);
  // When stdout is a pipe it is buffered in full; without the flush a script waiting for the
  // address would not see it yet.
  std::fflush(stdout);

  // Commands are read on a thread of their own; the double is thread-safe.
  std::thread input([&] {
    std::string raw;
    while (std::getline(std::cin, raw)) {
      // Runs of spaces count as one separator, so a code typed with two spaces inside is sent with
      // one. Only the command word is lower-cased; names and codes keep their case.
      const QStringList w = QString::fromStdString(raw).split(' ', Qt::SkipEmptyParts);
      if (w.isEmpty()) continue;
      const QString cmd = w[0].toLower();
      if (cmd == QLatin1String("scan") && w.size() > 1) {
        service.SendScan(w.mid(1).join(' '));
      } else if (cmd == QLatin1String("status") && w.size() > 1) {
        QList<QPair<QString, QString>> workers;
        // Words are taken in pairs after the global status: "status OK scaner A printer" gives the
        // one worker (scaner, A), and the word left without a partner is ignored.
        for (int i = 2; i + 1 < w.size(); i += 2) workers.append({w[i], w[i + 1]});
        service.SendStatus(TPellixDouble::StatusMessage(w[1], workers));
      } else if (cmd == QLatin1String("redirect") && w.size() > 2) {
        QByteArray msg =
            QStringLiteral(
                "{\"type\":\"status\",\"version\":\"2.4.1\",\"status\":\"OK\",\"workers\":[{"
                "\"workerName\":"
                "\"%1\",\"status\":\"OK\",\"device\":\"Remote\",\"deviceType\":\"scaner\","
                "\"deviceSubtype\":"
                "\"redirect\",\"details\":{\"redirect_url\":\"%2\",\"redirect_name\":\"%1\"}}]}")
                .arg(w[1], w[2])
                .toUtf8();
        service.SendStatus(msg);
      } else if (cmd == QLatin1String("ping")) {
        service.SendPing();
      } else if (cmd == QLatin1String("ping-every") && w.size() > 1) {
        service.SetPingIntervalMs(w[1].toInt());
      } else if (cmd == QLatin1String("shutdown")) {
        service.SendShutdown();
      } else if (cmd == QLatin1String("drop")) {
        service.DropClients();
      } else if (cmd == QLatin1String("key")) {
        // value(1) is an empty string when no token was typed, and that switches the key check
        // off.
        service.SetRequiredApiKey(w.value(1));
      } else if (cmd == QLatin1String("received")) {
        for (const QString& line : service.ReceivedLines())
          std::printf("%s\n", line.toUtf8().constData());
      } else if (cmd == QLatin1String("quit")) {
        break;
      } else {
        std::printf("%s", Help);
      }
      std::fflush(stdout);
    }
    // Reached after "quit" and also at the end of input. The call is queued because this is not
    // the application's thread; it also waits in the queue if input ends before exec() has
    // started, where a direct quit would be lost.
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  int rc = app.exec();
  // A joinable std::thread must not be destroyed, so the input thread is waited for before main
  // returns.
  input.join();
  return rc;
}
