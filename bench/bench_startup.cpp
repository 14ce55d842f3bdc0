// Each program from process start to its login dialog shown, against a minimal Qt program that
// attaches to the same database and shows one dialog, in the same run. The programs are started
// as a user starts them (their settings, their own database inputs), with the input script
// reporting when the login's user field is shown; the minimal program prints the same line when
// its dialog is shown. Each is started five times and its median taken.
//
//   bench_startup            every program
//   bench_startup --small    each once, on a throw-away database
//   bench_startup --minimal  (internal) the minimal program itself
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchdatabase.h"
#include "u_fbdatabase.h"

namespace {

const QByteArray kShown = "TEXT dlgLogin/edtUsername";
// The cash desk logs its cashier in per receipt: its first screen is the sale screen.
const QByteArray kSaleShown = "TEXT frmVimoMain/frmCashdesk";

int RunMinimal(int argc, char** argv, const QString& path, const QString& user,
               const QString& password) {
  QApplication app(argc, argv);
  TFbDatabase db;
  db.Connect(QStringLiteral("localhost:") + path, user, password);
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("dlgLogin"));
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(QStringLiteral("edtUsername"));
  (new QVBoxLayout(&dialog))->addWidget(edit);
  dialog.show();
  QTimer::singleShot(0, &dialog, [] {
    std::printf("%s: \n", kShown.constData());
    std::fflush(stdout);
  });
  return app.exec();
}

// Milliseconds from start to the shown line; -1 when it never came.
double StartToShown(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    bool script, const QByteArray& shown = kShown) {
  QProcess p;
  p.setProcessEnvironment(env);
  QElapsedTimer timer;
  timer.start();
  p.start(program, args);
  if (!p.waitForStarted(30000)) return -1;
  if (script) p.write("text " + shown.mid(5) + "\n");
  QByteArray out;
  while (!out.contains(shown) && p.state() != QProcess::NotRunning && timer.elapsed() < 120000) {
    p.waitForReadyRead(50);
    out += p.readAllStandardOutput();
  }
  const double ms = out.contains(shown) ? double(timer.nsecsElapsed()) / 1e6 : -1;
  p.kill();
  p.waitForFinished(10000);
  if (ms < 0)
    std::fprintf(stderr, "%s: no login shown: %s\n", qPrintable(program),
                 p.readAllStandardError().constData());
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && QByteArray(argv[1]) == "--minimal" && argc >= 5)
    return RunMinimal(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      QString::fromLocal8Bit(argv[4]));
  KorvenaBench::TakeSmall(argc, argv);
  QCoreApplication app(argc, argv);
  const int kRuns = KorvenaBench::Size(5, 1);
  const QString path = KorvenaBench::GSmall
                           ? QStringLiteral("/tmp/korvena-bench-startup-small-%1.fdb")
                                 .arg(QCoreApplication::applicationPid())
                           : QStringLiteral("/tmp/korvena-bench-startup.fdb");
  KorvenaBench::Script({"start"});
  if (KorvenaBench::GSmall) {
    // What the programs need of the demonstration data to reach their first screen: this
    // computer's registration, its storage and cash desk, and a work period.
    KorvenaBench::MakeFromTemplate(path);
    KorvenaBench::RunSeed(
        path,
        QStringLiteral(
            "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
            "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  "
            "storage: 1\n  cashdesk: 1\n');\n"
            "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
            "'2026-01-01') MATCHING (KEY_NAME);\n"
            "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
            "'2030-12-31') MATCHING (KEY_NAME);\n"
            "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Store') MATCHING (ID);\n"
            "UPDATE OR INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (1, 'Desk 1') MATCHING (ID);\n"
            "COMMIT;\n"));
  } else if (!QFileInfo::exists(path))
    KorvenaBench::Script({"create", path, "--demo"});
  const TStartupInputs inputs = KorvenaBench::Inputs(path);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("KORVENA_DBUSER"), inputs.DbUser);
  env.insert(QStringLiteral("KORVENA_DBPASS"), inputs.DbPass);
  env.insert(QStringLiteral("KORVENA_INPUT_SCRIPT"), QStringLiteral("1"));
  env.insert(QStringLiteral("KORVENA_AUTO_ANSWER"), QStringLiteral("1"));
  const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");

  std::vector<double> minimal;
  for (int i = 0; i < kRuns; ++i)
    minimal.push_back(StartToShown(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--minimal"), path, inputs.DbUser, inputs.DbPass}, env, false));
  const double base = Median(minimal);
  std::printf("minimal: %.0f ms\n", base);
  double worst = 0;
  for (const char* program : {"dorva", "vimo", "tavlin", "service"}) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i)
      runs.push_back(StartToShown(bin + QLatin1String(program),
                                  {QStringLiteral("dbname=localhost:") + path}, env, true,
                                  qstrcmp(program, "vimo") == 0 ? kSaleShown : kShown));
    if (*std::min_element(runs.begin(), runs.end()) < 0) return 1;
    const double m = Median(runs);
    worst = std::max(worst, m);
    std::printf("%s: %.0f ms\n", program, m);
  }
  if (base <= 0) return 1;
  std::printf("start to login/minimal time ratio: %.2f\n", worst / base);
  return 0;
}
