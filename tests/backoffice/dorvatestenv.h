#pragma once
// The Dorva window tests' shared set-up: workers of every rights level with passwords and
// tokens, a company layer that restricts some commands, the generated default layers, a main
// window per case, and drivers of the login dialog. Header for the test files of one
// executable (each executable has a database of its own).
#include <QApplication>
#include <QCryptographicHash>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/d_login.h"
#include "dorvamainenv.h"
#include "f_dorvamain.h"
#include "forms/f_parentchild.h"
#include "registry/u_windowregistry.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_dorvatables.h"
#include "widgets/u_messages.h"

// A list window standing in for a journal of a later area: it records the period and the id it
// is given and the file commands it is asked, in order.
class TfrmProbeJournal : public TfrmParentChild {
  Q_OBJECT
 public:
  TfrmProbeJournal(const TWindowContext& context, int documentType)
      : TfrmParentChild(context), FType(documentType) {
    setObjectName(QStringLiteral("frmProbeJournal"));
    setWindowTitle(QStringLiteral("Прихідні накладні"));
  }
  void InitializeForm() override {
    FDocumentType = FType;
    TfrmParentChild::InitializeForm();
  }
  void PeriodChanged() override {
    Events << QStringLiteral("period ") + StartDate().toString(Qt::ISODate);
    TfrmParentChild::PeriodChanged();
  }
  void SetStorage(int id) override { Events << QStringLiteral("storage %1").arg(id); }
  void SaveDocument(const QString& file) override { Calls << QStringLiteral("save ") + file; }
  void LoadDocument(const QString& file) override { Calls << QStringLiteral("load ") + file; }
  void ImportDocument() override { Calls << QStringLiteral("import"); }
  QStringList Events;
  QStringList Calls;
  // The period of every probe when it closed.
  static inline QStringList ClosedPeriods;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ClosedPeriods << StartDate().toString(Qt::ISODate) + QLatin1Char(' ') +
                         StopDate().toString(Qt::ISODate);
    TfrmParentChild::closeEvent(event);
  }

 private:
  int FType;
};

namespace DorvaTest {

// Worker 40 + level has rights `level`, login "r<level>", password "r<level>-pw", token
// "token-<level>".
inline int WorkerOf(int level) { return 40 + level; }

// The company layer: the commands that some levels may not use.
inline const char* CompanyLayer() {
  return "Menu:\n"
         "  mniReferences:\n"
         "    mniRefTags:\n      Allowed: \"~3~~4~\"\n"
         "  mniService:\n"
         "    mniConfEditor:\n      Allowed: \"~3~~4~\"\n"
         "    mniServExport:\n      Allowed: \"~4~\"\n"
         "    mniServImport:\n      Allowed: \"~3~~4~\"\n"
         "  mniDocuments:\n"
         "    mniDocIncOrder:\n      Allowed: \"~2~~3~~4~~6~\"\n"
         "Panel:\n"
         "  tbtCompositeReport:\n    Allowed: \"~2~~3~~4~\"\n";
}

class TEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Messages() = std::make_unique<TScriptedMessages>();
    const QString salt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
    QString sql;
    for (int level = 1; level <= 6; ++level) {
      const QString login = QStringLiteral("r%1").arg(level);
      sql += QStringLiteral(
                 "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) "
                 "VALUES (%1, '%2', 'Тест', %3, '%2', '%4', '%5'); ")
                 .arg(WorkerOf(level))
                 .arg(login)
                 .arg(level)
                 .arg(salt, LoginPasswordDigest(login + QStringLiteral("-pw"), salt));
      const QString hash = QString::fromLatin1(
          QCryptographicHash::hash(QStringLiteral("token-%1").arg(level).toUtf8(),
                                   QCryptographicHash::Sha256)
              .toHex());
      sql += QStringLiteral(
                 "INSERT INTO S_WORKER_TOKENS (ID, WORKER_ID, TOKEN_HASH, EXPIRES_AT) VALUES "
                 "(GEN_ID(GEN_S_WORKER_TOKENS_ID, 1), %1, '%2', DATEADD(1 HOUR TO "
                 "CURRENT_TIMESTAMP)); ")
                 .arg(WorkerOf(level))
                 .arg(hash);
    }
    // The work period that list windows open with.
    sql += QStringLiteral(
        "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01'); "
        "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31'); ");
    QString company = QString::fromUtf8(CompanyLayer());
    company.replace(QLatin1Char('\''), QStringLiteral("''"));
    sql +=
        QStringLiteral(
            "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
            "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'app_dorva', 'company', NULL, '%1'); COMMIT;")
            .arg(company);
    KorvenaTest::InsertHostBlock();
    KorvenaTest::RunIsql(sql);
  }
  void TearDown() override { Messages().reset(); }
};

class TDorvaCase : public ::testing::Test {
 protected:
  void SetUp() override {
    GenerateDefaults();
    if (HasFatalFailure()) return;
    FMain = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    KorvenaTest::LogInFixtureWorker(FMain.get());
    FMain->show();
    ProgramLoginDialog(TWindowContext::Of(FMain.get()));
    CurrentMain() = FMain.get();
    Messages()->Clear();
  }
  void TearDown() override {
    CurrentMain() = nullptr;
    KorvenaTest::EndMainWindow(FMain);
  }

 private:
  std::unique_ptr<TfrmDorvaMain> FMain;
};

// The dialog login of a level with real keys.
inline void LoginAs(int level) {
  KorvenaTest::WhileModal(KorvenaTest::MadeDialog<TdlgLogin>(), {[level] {
                            QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>()->edtUsername,
                                            Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtUsername,
                                             QStringLiteral("r%1").arg(level));
                            QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword,
                                             QStringLiteral("r%1-pw").arg(level));
                            QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword,
                                            Qt::Key_Return);
                          }});
  Main()->LoginByDialog();
  EXPECT_EQ(Main()->Session().UserRights(), level) << Messages()->Texts().join(" | ").toStdString();
}

// Runs f; a login dialog that f shows is cancelled. True when one was shown.
inline bool CancellingLogin(const std::function<void()>& f) {
  bool shown = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!KorvenaTest::MadeDialog<TdlgLogin>() ||
        !KorvenaTest::MadeDialog<TdlgLogin>()->IsModalRunning())
      return;
    shown = true;
    QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>(), Qt::Key_Escape);
  });
  timer.start();
  f();
  return shown;
}

// The probe registered as the window of a class of the table, in place of a real one.
inline void RegisterProbe(const char* windowClass) {
  const int type = DorvaDocumentTypeOf(QLatin1String(windowClass));
  TWindowEntry entry{type,
                     QLatin1String(windowClass),
                     {},
                     {},
                     {},
                     [type](const TWindowContext& context) -> TfrmParentBase* {
                       return new TfrmProbeJournal(context, type);
                     },
                     [](TfrmParentBase* form, qint64 id) {
                       static_cast<TfrmProbeJournal*>(form)->Events
                           << QStringLiteral("id %1").arg(id);
                     },
                     nullptr};
  Main()->WindowRegistry().Replace(std::move(entry));
}

}  // namespace DorvaTest
