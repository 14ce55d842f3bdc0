// The dialog base (confirming, the dialog stack) and the login dialog against the database.
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "dialogs/d_login.h"
#include "forms/f_parentdlg.h"
#include "registry/u_windowcontext.h"
#include "session/u_session.h"
#include "test_forms_fixture.h"

using namespace FormsTest;

namespace {

// A dialog whose OK handler validates and stores, as real dialogs do.
class TdlgSample : public TfrmParentDlg {
 public:
  // No parent is passed, so the cases that create a sample delete it themselves after its last
  // modal run.
  TdlgSample() : TfrmParentDlg(KorvenaTest::LivingContext(), nullptr) {
    setObjectName("dlgSample");
  }
  // Counts the attempt before validating, so a refused press shows in OkRuns too. The base handler
  // is reached just for valid input, and that call is what ends the modal run with mrOk; returning
  // before it leaves the dialog open.
  void btnOKClick() override {
    ++OkRuns;
    if (!Valid) return;  // stays open
    Stored = true;
    TfrmParentDlg::btnOKClick();
  }
  // Keeps the codes in order of arrival, which lets a case with two open dialogs tell which of
  // them received which scan.
  void ScanOtherCode(const QString& code) override { Scans << code; }
  // Starts false so that the first OK of a fresh sample is refused.
  bool Valid = false;
  bool Stored = false;
  int OkRuns = 0;
  QStringList Scans;
};

}  // namespace

TEST_F(DialogBase, CtrlEnterRunsTheOkHandlerAndAFailingOneKeepsItOpen) {
  TdlgSample* dlg = CreateForm<TdlgSample>();
  bool openAfterFirst = false;
  // The steps are handed over before RunModal because RunModal blocks until the dialog ends. They
  // capture locals by reference, which holds as RunModal returns within the same scope.
  WhileModal(dlg, {
                      [&] { QTest::keyClick(dlg, Qt::Key_Return, Qt::ControlModifier); },
                      [&] {
                        // Read before Valid is switched on, so it records the state that the
                        // refused press left behind.
                        openAfterFirst = dlg->isVisible() && dlg->IsModalRunning();
                        dlg->Valid = true;
                        // The second press uses the keypad's Enter on the button itself, where the
                        // first used Return on the dialog, so both keys and both targets are
                        // exercised.
                        QTest::keyClick(dlg->btnOK, Qt::Key_Enter, Qt::ControlModifier);
                      },
                  });
  EXPECT_EQ(RunModal(dlg), mrOk);
  EXPECT_TRUE(openAfterFirst);
  // One refused press and one accepted press make two runs.
  EXPECT_EQ(dlg->OkRuns, 2);
  EXPECT_TRUE(dlg->Stored);

  // The first run left Stored true, so it is cleared before the same dialog is shown again. Valid
  // is still true: if Escape reached the OK handler, Stored would be set again and the check below
  // would fail.
  dlg->Stored = false;
  WhileModal(dlg, {[&] { QTest::keyClick(dlg, Qt::Key_Escape); }});
  EXPECT_EQ(RunModal(dlg), mrCancel);
  EXPECT_FALSE(dlg->Stored);
  delete dlg;
}

// Whatever size a dialog was given or kept, it opens wholly on its screen.
TEST_F(DialogBase, OpensWhollyOnTheScreenWhateverItsSize) {
  TdlgSample* dlg = CreateForm<TdlgSample>();
  // The available area leaves out space taken by task bars and docks, so it can be smaller than
  // the screen.
  const QRect area = dlg->TargetScreen()->availableGeometry();
  // Far too big, one pixel too big each way, and small enough as it is. With an area of 1920x1040
  // these are 3840x2080, 1921x1041 and 960x520.
  for (const QSize& size : {area.size() * 2, area.size() + QSize(1, 1), area.size() / 2}) {
    SCOPED_TRACE(size.width());
    dlg->resize(size);
    QRect shown;
    WhileModal(dlg, {[&] {
                 // The frame geometry includes the title bar and borders, so these have to fit as
                 // well. It is taken while the dialog is shown, before the cancel.
                 shown = dlg->frameGeometry();
                 dlg->CancelDialog();
               }});
    RunModal(dlg);
    EXPECT_TRUE(area.contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    // A default QRect is empty, so this also fails when the step never ran.
    EXPECT_FALSE(shown.isEmpty());
  }
  delete dlg;
}

// The inner dialog runs from within a step of the outer one, which nests two modal loops. What the
// steps see is kept in flags and checked after both loops have ended.
TEST_F(DialogBase, ScansGoToTheDialogOnTopWhileItIsActive) {
  TScriptedMessages messages;
  TTestMain* main = Main();
  auto* list = CreateForm<TfrmSampleStorages>();
  // This child window is the receiver expected once no dialog is left open.
  main->AddChildWindow(list);
  QCoreApplication::processEvents();
  TdlgSample* outer = CreateForm<TdlgSample>();
  TdlgSample* inner = CreateForm<TdlgSample>();
  bool outerOnTop = false, innerOnTop = false, outerBack = false;
  WhileModal(outer, {
                        [&] {
                          outerOnTop = main->TopDialog() == outer;
                          main->RouteScan("SN-1");
                          WhileModal(inner, {[&] {
                                       innerOnTop = main->TopDialog() == inner;
                                       main->RouteScan("SN-2");
                                       inner->CancelDialog();
                                     }});
                          // Blocks inside the outer dialog's first step until the inner one is
                          // cancelled, so the outer dialog carries on with its second step after
                          // that.
                          RunModal(inner);
                        },
                        [&] {
                          // Activation is delivered through events, so they are processed before
                          // the top dialog is asked for.
                          outer->activateWindow();
                          QCoreApplication::processEvents();
                          outerBack = main->TopDialog() == outer;
                          main->RouteScan("SN-3");
                          outer->CancelDialog();
                        },
                    });
  RunModal(outer);
  EXPECT_TRUE(outerOnTop);
  EXPECT_TRUE(innerOnTop);
  EXPECT_TRUE(outerBack);
  // SN-2 is missing here, which shows that a scan goes to the top dialog alone and is not passed
  // down to the one beneath.
  EXPECT_EQ(outer->Scans, (QStringList{"SN-1", "SN-3"}));
  EXPECT_EQ(inner->Scans, QStringList{"SN-2"});
  // Both dialog objects still exist at this point, so it is the end of the modal run, not the
  // deletion, that takes a dialog off the list.
  EXPECT_TRUE(main->DialogList().isEmpty());
  main->RouteScan("SN-4");
  EXPECT_EQ(list->Others, QStringList{"SN-4"});
  delete inner;
  delete outer;
  list->close();
  QCoreApplication::processEvents();
}

// --- the login dialog ------------------------------------------------------------------------

namespace {

// Runs the project's own script for one login. The ASSERT macros need a function returning void,
// and a failing one leaves just this helper: the caller continues.
void SetPassword(const QString& login, const QString& password) {
  QProcess p;
  p.start(KorvenaTest::SourceDir() + "/scripts/set-password",
          {KorvenaTest::TestDatabase().ConnectString, login});
  ASSERT_TRUE(p.waitForStarted());
  // The password travels as a UTF-8 line on standard input, not as an argument; closing the
  // channel then gives the script its end of input.
  p.write(password.toUtf8() + "\n");
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The case's login dialog (ended with its main window), over two workers made once.
TdlgLogin* Login() {
  // A static initialiser runs on the first call in the process, so later cases do not insert the
  // ids 501 and 502 again. The cases share both workers and should leave them as they are.
  static bool once = [] {
    Exec(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN) "
        "VALUES (501, 'Олена', 'Касир', 'Касир', 1, 'olena')");
    // The end date lies in the past and the password is valid, so this worker is refused for being
    // inactive and for no other reason.
    Exec(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN, WORK_TO) "
        "VALUES (502, 'Петро', 'Звільнений', 'Касир', 1, 'petro', DATE '2020-01-01')");
    SetPassword("olena", "Сонце-42");
    SetPassword("petro", "old");
    return true;
  }();
  (void)once;
  return ProgramLoginDialog(KorvenaTest::LivingContext());
}

// The modal result of one attempt together with the messages shown during it.
struct TLoginResult {
  int Result;
  QStringList Messages;
};

// Types the name and password and presses keys while the dialog is shown.
TLoginResult TypeLogin(const QString& user, const QString& password, bool ctrlEnter = false) {
  // Within a case this is the same dialog the caller holds, so the caller can read UserID from its
  // own pointer afterwards.
  TdlgLogin* dlg = Login();
  TScriptedMessages messages;
  WhileModal(dlg, {[=] {
                     dlg->edtUsername->setText(user);
                     dlg->edtPassword->setText(password);
                     // A disabled button ignores mouse clicks, so the attempt with an empty
                     // password has to come through the keyboard.
                     if (ctrlEnter)
                       QTest::keyClick(dlg->edtPassword, Qt::Key_Return, Qt::ControlModifier);
                     else
                       QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   },
                   [=] { dlg->CancelDialog(); }});
  // A refused attempt leaves the dialog open for the second step to cancel, giving mrCancel; an
  // accepted one ends with mrOk.
  const int result = RunModal(dlg);
  return {result, messages.Texts()};
}

}  // namespace

TEST_F(LoginDialog, NameAndPasswordAgainstTheDatabase) {
  TdlgLogin* dlg = Login();
  // Differs from both workers' ids, so any write by a refused login is noticed.
  dlg->UserID = -7;
  struct TCase {
    QString User, Password;
    bool CtrlEnter;
    int Result;
    QStringList Messages;
  };
  // The accepted login stands last because it replaces the -7 that the refused ones are checked
  // against. The wrong password for olena differs in the case of one letter, while the login is
  // accepted in capitals: passwords are case-sensitive, logins are not.
  const std::vector<TCase> cases = {
      {"nobody", "x", false, mrCancel, {"Невірне ім'я користувача"}},
      {"olena", "сонце-42", false, mrCancel, {"Невірний пароль"}},
      {"olena", "", true, mrCancel, {"Невірний пароль"}},  // Ctrl+Enter while OK is disabled
      {"petro", "old", false, mrCancel, {"Обліковий запис неактивний"}},
      {"OLENA", "Сонце-42", true, mrOk, {}},
  };
  for (const TCase& c : cases) {
    const TLoginResult r = TypeLogin(c.User, c.Password, c.CtrlEnter);
    EXPECT_EQ(r.Result, c.Result) << c.User.toStdString() << "/" << c.Password.toStdString();
    EXPECT_EQ(r.Messages, c.Messages) << c.User.toStdString();
    if (c.Result != mrOk) {
      EXPECT_EQ(dlg->UserID, -7);
    }
  }
  EXPECT_EQ(dlg->UserID, 501);
  EXPECT_EQ(dlg->UserRights, 1);
  // Nothing of the password is kept in the database in the clear.
  EXPECT_NE(KorvenaTest::IsqlValues("select PASS_HASH from R_WORKER_SECRETS where WORKER_ID = 501"),
            QStringList{QStringLiteral("Сонце-42")});
}

TEST_F(LoginDialog, SecondShowingKeepsTheNameAndClearsThePassword) {
  TdlgLogin* dlg = Login();
  dlg->edtUsername->setText("olena");
  dlg->edtPassword->setText("secret");
  // The starting values are the opposite of what is expected, so the checks fail if the step never
  // runs.
  bool okEnabled = true;
  QWidget* focus = nullptr;
  QString password = "?";
  WhileModal(dlg, {[&] {
               okEnabled = dlg->btnOK->isEnabled();
               // Asks for the dialog's own focus child, which does not depend on the window being
               // active on the desktop.
               focus = dlg->focusWidget();
               password = dlg->edtPassword->text();
               dlg->CancelDialog();
             }});
  EXPECT_EQ(RunModal(dlg), mrCancel);
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(focus, dlg->edtPassword);
  EXPECT_TRUE(password.isEmpty());
  EXPECT_EQ(dlg->edtUsername->text(), QStringLiteral("olena"));
  // The password's characters show as "*".
  EXPECT_EQ(dlg->edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                 dlg->edtPassword),
            int('*'));

  // Each of the 200 characters becomes a word with a space, 1200 characters in all, so the message
  // wraps over several lines and the dialog has to grow. Clearing it must bring the height back.
  dlg->SetMessageInfo(QString(200, QChar('x')).replace(QChar('x'), "слово "));
  EXPECT_GT(dlg->height(), 175 + 20);
  dlg->SetMessageInfo(QString());
  EXPECT_EQ(dlg->height(), 170);
}

TEST_F(LoginDialog, WorkerCardsResolveByTheirRandomNumber) {
  TdlgLogin* dlg = Login();
  TTestMain* main = Main();
  // The number is random, so it is read from the database. A missing or non-numeric value becomes
  // 0 and stops the case at the assertion below.
  const qint64 card =
      KorvenaTest::IsqlValues("select CARD_NO from R_WORKER_SECRETS where WORKER_ID = 501")
          .value(0)
          .toLongLong();
  ASSERT_GT(card, 0);
  const QString tag = main->Session().DatabaseUUID8();
  dlg->SetMessageInfo("Підтвердіть видалення документу");
  dlg->UserID = -7;
  // A guessed code with the worker's id, a goods barcode and a client card change nothing;
  // the card itself logs the worker in.
  const QStringList ignored = {tag + "13501", "4820000000017", tag + "07" + QString::number(card)};
  bool stillOpen = false;
  WhileModal(dlg, {[&] {
                     // The ignored codes go first, and the state is captured before the valid
                     // card, which would end the dialog and overwrite UserID.
                     for (const QString& code : ignored) main->RouteScan(code);
                     stillOpen = dlg->IsModalRunning() && dlg->UserID == -7;
                     // A worker card's code is the database tag, then 13, then the card number;
                     // the client card above differs from it in the 07 alone.
                     main->RouteScan(tag + "13" + QString::number(card));
                   },
                   [&] { dlg->CancelDialog(); }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(dlg->UserID, 501);
  EXPECT_EQ(dlg->UserRights, 1);
  // The message set before the run does not outlive a successful login.
  EXPECT_TRUE(dlg->MessageInfo().isEmpty());
}
