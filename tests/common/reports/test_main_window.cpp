// The main window's exception handler by exception class, the write statement log's masking,
// exceptions of item-model calls reaching the handler by a queued call, and the act message on
// modal dialogs. Runs in the reports executable's main window.
#include <QDialog>
#include <QFile>
#include <QTimer>

#include "core/u_logger.h"
#include "core/u_yamlparser.h"
#include "link/u_eventsocket.h"
#include "link/u_pellix.h"
#include "pellixdouble.h"
#include "test_reports_fixture.h"
#include "u_assert.h"
#include "widgets/u_messages.h"

using namespace ReportsTest;
using MainHandler = TReportsTest;
using MainWindow = TReportsTest;

namespace {

// Returns what was logged after an earlier LogSize() call. Both count bytes of the file, so the
// offset can go straight to seek(). The logger must already exist, and a file that cannot be
// opened reads as empty.
QString LogSince(qint64 offset) {
  QFile f(Logger->FilePath());
  if (!f.open(QIODevice::ReadOnly)) return {};
  f.seek(offset);
  return QString::fromUtf8(f.readAll());
}
qint64 LogSize() { return QFile(Logger->FilePath()).size(); }

}  // namespace

TEST_F(MainHandler, EachExceptionClassTakesItsOwnPath) {
  // The handler names the sender by class and object name, which gives the "QObject from unitTest"
  // in the expected lines.
  QObject sender;
  sender.setObjectName(QStringLiteral("unitTest"));
  // The text for the user is the line after a key that starts with "ERROR_" at the very beginning
  // of its line. Here that is the third line, and it is shown without the spaces around it.
  const EFbError userError(QStringLiteral("exception 1"), -836, {335544517},
                           {QStringLiteral("exception 1"), QStringLiteral("ERROR_"),
                            QStringLiteral("  Документ уже проведено.  ")},
                           QStringLiteral("frmX.fdsLines"));
  // No user text: an indented key is no key, and the last key has no text after it.
  const QStringList serverLines = {QStringLiteral("exception 2"), QStringLiteral("  ERROR_X"),
                                   QStringLiteral("text"), QStringLiteral("ERROR_Y")};
  // With no text for the user to be found, all the server's lines are shown, joined by line
  // breaks.
  const EFbError serverError(QStringLiteral("exception 2"), -836, {335544517}, serverLines,
                             QStringLiteral("frmX.fdsLines"));
  struct TCase {
    const char* Name;
    std::exception_ptr Error;
    QString Logged;  // a line holding this is written; empty: no error line at all
    QStringList Shown;
  };
  // The assertion, the other logic error and the invalid cast are logged but shown to nobody; the
  // database errors are both logged and shown. The abort does neither.
  const std::vector<TCase> cases = {
      {"silent abort", std::make_exception_ptr(EAbort()), {}, {}},
      {"assertion",
       std::make_exception_ptr(EAssertion("scope misuse")),
       "[ERROR] Assert error. scope misuse",
       {}},
      {"another logic error is no assertion",
       std::make_exception_ptr(std::invalid_argument("bad argument")),
       "General error raised by QObject from unitTest: std::invalid_argument - bad argument",
       {}},
      {"invalid cast",
       std::make_exception_ptr(EInvalidCast("not the main window")),
       "General error raised by QObject from unitTest: EInvalidCast - not the main window",
       {}},
      {"database error with a user text",
       std::make_exception_ptr(userError),
       "QObject from unitTest raised EFbError; IBCode = 335544517;",
       {QStringLiteral("Документ уже проведено.")}},
      {"database error without a user text",
       std::make_exception_ptr(serverError),
       "QObject from unitTest raised EFbError; IBCode = 335544517;",
       {serverLines.join(QLatin1Char('\n'))}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The log is shared, so the size is taken right before the call and only the lines after it
    // are checked.
    const qint64 start = LogSize();
    TScriptedMessages messages;
    Main()->ApplicationEventsException(&sender, c.Error);
    const QString logged = LogSince(start);
    if (c.Logged.isEmpty()) {
      EXPECT_FALSE(logged.contains(QStringLiteral("[ERROR]"))) << logged.toStdString();
    } else
      EXPECT_TRUE(logged.contains(c.Logged)) << logged.toStdString();
    // Comparing the whole list also proves that no message appears for the cases that are only
    // logged.
    EXPECT_EQ(messages.Texts(), c.Shown);
  }
}

TEST_F(MainHandler, TheStatementLogMasksSecrets) {
  // The statement lines are written at debug level and would be left out under a higher minimum.
  Logger->SetMinLevel(llDebug);
  struct TCase {
    const char* Name;
    QString Sql;
    TFbParamList Params;
    QString Expected;  // the PARAMS part of the line
  };
  // A value is masked for its parameter's name, as with PASSWORD, or for the table of the
  // statement: on S_TOKENS even UID is hidden, although its name tells nothing. LOGIN stays
  // readable. A null has no value to hide, so it is written as IS NULL.
  const std::vector<TCase> cases = {
      {"a secret-named parameter",
       "select 1 from rdb$database where cast(:PASSWORD as varchar(20)) <> :LOGIN",
       {{"PASSWORD", QStringLiteral("s3cret-pw")}, {"LOGIN", QStringLiteral("ivan")}},
       "PARAMS: PASSWORD=***;LOGIN=ivan;"},
      {"every value of a statement on the token table",
       "select count(*) from S_TOKENS where SERVICE_NAME = :SNAME and USER_ID = :UID",
       {{"SNAME", QStringLiteral("pellix")}, {"UID", 5}},
       "PARAMS: SNAME=***;UID=***;"},
      {"null values are named, not masked",
       "select 1 from rdb$database where cast(:API_TOKEN as varchar(9)) is null",
       {{"API_TOKEN", QVariant()}},
       "PARAMS: API_TOKEN IS NULL;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const qint64 start = LogSize();
    {
      // The statements only select, but they run in the write transaction because its log is the
      // one under test.
      TFbTransactionScope scope(*Main()->ftrWrite());
      TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
      q.SetSQL(c.Sql);
      q.SetParams(c.Params);
      q.ExecQuery();
      q.Close();
      scope.Commit();
    }
    const QString logged = LogSince(start);
    EXPECT_TRUE(logged.contains(QStringLiteral("[DEBUG] EXECUTING SQL: ") + c.Sql +
                                QStringLiteral(". ") + c.Expected))
        << logged.toStdString();
    // The line above may be right while a value still appears elsewhere, so the whole new part of
    // the log is searched.
    EXPECT_FALSE(logged.contains(QStringLiteral("s3cret-pw")));
    EXPECT_FALSE(logged.contains(QStringLiteral("pellix")));
  }
}

TEST_F(MainHandler, AFailedCellPostReachesTheHandlerAfterTheModelCall) {
  Exec(
      QStringLiteral("update or insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) "
                     "values (950, 'Cell', 'Cell', 0, 0) matching (ID)"));
  TFbDataSet ds(Main()->fdbMain());
  ds.setObjectName(QStringLiteral("fdsCell"));
  ds.SetSelectSQL(QStringLiteral("select ID, CTYPE from R_CONTRAGENTS where ID = 950"));
  ds.SetUpdateSQL(QStringLiteral("update R_CONTRAGENTS set CTYPE = :CTYPE where ID = :OLD_ID"));
  ds.Open();
  TFbDataSetModel model(&ds);
  // This has to be in place before the model calls, so that it catches messages whenever they
  // come.
  TScriptedMessages messages;
  // A value the column's domain refuses: the model call returns, the handler speaks later.
  EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("not a number")));
  // 123456789012 is a real number but exceeds 2147483647, the largest 32-bit integer.
  EXPECT_FALSE(model.setData(model.index(0, 1), 123456789012LL));
  // The failed post must not leave the dataset in edit state, or the refused value would stay
  // pending.
  EXPECT_EQ(ds.State(), TFbDataSetState::Browse);
  // Nothing is shown yet, because an exception must not pass through Qt's own code, which calls
  // setData() from item views. The handler is queued instead, and processEvents() delivers that
  // call.
  EXPECT_TRUE(messages.Texts().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_FALSE(messages.Texts().isEmpty());
  // The failure must also end the write transaction, so that it does not hold its locks while the
  // message is read.
  EXPECT_FALSE(Main()->ftrWrite()->Active());
}

TEST_F(MainWindow, AModalDialogAndARestoreSendTheActMessageAgain) {
  // The double outlives the main window, whose socket stays connected to the end.
  static KorvenaTest::TPellixDouble pellix;
  const auto doc = TYamlDocument::Parse(
      QStringLiteral(
          "pellix:\n  enabled: true\n  url: %1/\n  scaner:\n    enabled: true\n    name: SC1\n")
          .arg(pellix.BaseURL()));
  Main()->EventSocketHub()->ConnectEventSocket(
      TPellixSettings::LoadFromNode(doc->RootNode().GetChild(QStringLiteral("pellix"))));
  // Connecting sends a line without further action. It serves as the reference for the two repeats
  // below.
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return pellix.ReceivedLines().size() >= 1; }));
  const QString act = pellix.ReceivedLines().first();
  // The list is emptied so that the next wait can end only on a line sent after this point.
  pellix.ClearReceivedLines();

  QDialog modal(Main());
  // The timer fires once exec() runs its event loop, so the dialog closes right after it opens;
  // without it exec() would block the test.
  QTimer::singleShot(0, &modal, &QDialog::reject);
  modal.exec();
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return pellix.ReceivedLines().size() >= 1; }));
  EXPECT_EQ(pellix.ReceivedLines().first(), act);

  pellix.ClearReceivedLines();
  // The window is minimized first so that the second call is a real restore, the change that has
  // to send the message again.
  Main()->setWindowState(Qt::WindowMinimized);
  Main()->setWindowState(Qt::WindowNoState);
  ASSERT_TRUE(KorvenaTest::WaitUntil([&] { return pellix.ReceivedLines().size() >= 1; }));
  EXPECT_EQ(pellix.ReceivedLines().first(), act);
  // The main window is used beyond this test, so it is left maximized and not in its normal size.
  Main()->showMaximized();
}
