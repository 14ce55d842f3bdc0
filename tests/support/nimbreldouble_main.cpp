// The document-import double as a program, for demonstrations: point a computer's
// `nimbrel.url` at the printed address and choose how the next jobs go.
#include "nimbreldouble.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using KorvenaTest::TNimbrelDouble;
using KorvenaTest::TNimbrelJobState;

// Runs the document-import double as a console program. The main thread starts the service and
// stays in Qt's event loop, while a second thread reads commands from standard input and turns
// them into calls on the service. Those calls affect the jobs started afterwards or the key check.
// "quit" or the end of input stops the reader, which then ends the event loop.
static const char* Help =
    "Commands:\n"
    "  key TOKEN            require X-API-KEY TOKEN (empty: none)\n"
    "  jobs ROWS [SKIPS]    next jobs import ROWS rows in ten steps, skipping SKIPS of them\n"
    "  fail TEXT            next jobs end with the error TEXT\n"
    "  stuck                next jobs stay \"running\" for ever\n"
    "  requests             the requests received so far\n"
    "  quit\n";

namespace {

QList<TNimbrelJobState> Steps(int rows, int skips) {
  QList<TNimbrelJobState> states;
  for (int step = 1; step <= 10; ++step) {
    TNimbrelJobState s;
    s.Status = step < 10 ? QStringLiteral("running") : QStringLiteral("done");
    s.Total = rows;
    // Both figures are running totals in integer arithmetic. For 20 rows and 2 skips, step 4 has 8
    // imported and 0 skipped, step 5 has 9 and 1, and step 10 has 18 and 2.
    const int skipped = skips * step / 10;
    s.Imported = rows * step / 10 - skipped;
    // Each state lists the skips of the earlier steps again, because a job state holds all rows
    // skipped so far. Row numbers start at 2.
    for (int i = 0; i < skipped; ++i)
      s.Skips.append({i + 2, QStringLiteral("excluded"), QStringLiteral("порожній рядок")});
    states.append(s);
  }
  return states;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quint16 port = 8770;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    // A "--port" with nothing after it falls through to the usage text and exit code 2.
    if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
      port = quint16(args[++i].toUInt());
    } else {
      std::printf("usage: nimbrel_double [--port N]\n\n%s", Help);
      return args[i] == QLatin1String("--help") ? 0 : 2;
    }
  }
  TNimbrelDouble service(port);
  service.SetJobStates(Steps(20, 2));
  std::printf("Document-import service: %s\n\n%s", qPrintable(service.BaseURL()), Help);
  std::fflush(stdout);

  // The lambda uses service and app by reference; both outlive it because main joins the thread
  // before returning.
  std::thread input([&] {
    std::string raw;
    while (std::getline(std::cin, raw)) {
      const QStringList w = QString::fromStdString(raw).split(' ', Qt::SkipEmptyParts);
      if (w.isEmpty()) continue;
      const QString cmd = w[0].toLower();
      if (cmd == QLatin1String("key")) {
        // value(1) is empty when no token is typed, which switches the check off.
        service.SetRequiredApiKey(w.value(1));
      } else if (cmd == QLatin1String("jobs") && w.size() > 1) {
        service.SetJobStates(Steps(w[1].toInt(), w.value(2).toInt()));
      } else if (cmd == QLatin1String("fail") && w.size() > 1) {
        TNimbrelJobState s;
        s.Status = QStringLiteral("failed");
        s.Error = w.mid(1).join(' ');
        service.SetJobStates({s});
      } else if (cmd == QLatin1String("stuck")) {
        // A default state says "running", and as the last state it repeats without end.
        service.SetJobStates({TNimbrelJobState{}});
      } else if (cmd == QLatin1String("requests")) {
        for (const auto& r : service.Requests())
          std::printf("%s %s%s%s\n", r.Method.constData(), r.Path.constData(),
                      r.Query.isEmpty() ? "" : "?", r.Query.constData());
      } else if (cmd == QLatin1String("quit")) {
        break;
      } else {
        std::printf("%s", Help);
      }
      std::fflush(stdout);
    }
    // quit is queued to the main thread, so it also works when input ends before exec() has begun.
    QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  const int rc = app.exec();
  // Destroying a std::thread that has not been joined would terminate the program.
  input.join();
  return rc;
}
