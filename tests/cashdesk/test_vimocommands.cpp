// The cash desk's main window against the real server: what each tool-bar command opens, the
// start (dialogs made once, receipts of earlier days, the old fiscal shift), closing with an
// active fiscal shift, and the client orders journal as the cash desk has it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "core/u_settingsmanager.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_seloptions.h"
#include "documents/f_incorders.h"
#include "link/m_printclient.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "pellixdouble.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "salefixture.h"
#include "testprocess.h"
#include "u_cashdeskslots.h"
#include "u_prro.h"
#include "u_saledata.h"

// A window of another unit as the commands reach it: by its registered class and its invokable
// members.
class TfrmStandIn : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmStandIn(const TWindowContext& context) : TfrmParentChild(context) {
    setObjectName(QStringLiteral("frmStandIn"));
  }
  void InitializeForm() override {
    // The type is set before the base initialisation runs, so the base class already finds it.
    // Type 3 is the one the receipts use.
    FDocumentType = 3;
    TfrmParentChild::InitializeForm();
  }
  // The members called through the commands only write their name, with the argument if there is
  // one, into Calls. A case can thus check which ones were reached, with what value and in which
  // order.
  Q_INVOKABLE void SetClientID(int id) { Calls << QStringLiteral("SetClientID %1").arg(id); }
  Q_INVOKABLE int ClientID() const { return 301; }
  Q_INVOKABLE void CreateNewCheck() { Calls << QStringLiteral("CreateNewCheck"); }
  Q_INVOKABLE void DeleteCheck() { Calls << QStringLiteral("DeleteCheck"); }
  QStringList Calls;
};

namespace SaleTest {
namespace {

// The class of the first modal dialog a command shows (each one is cancelled at once), else
// the class of the child window it made active, else "".
QString OpenedBy(TfrmVimoMain* main, const char* action) {
  QString seen;
  QTimer watch;
  // A modal dialog runs its own event loop inside trigger(), and the timer fires in that loop.
  // This is what lets the dialog be cancelled and trigger() return; without it the test would
  // hang.
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<TfrmParentDlg*>(w);
      if (!dlg || !dlg->IsModalRunning()) continue;
      // Only the first dialog's class is kept, but every later one is cancelled too, so a command
      // that goes on to a second dialog also comes to an end.
      if (seen.isEmpty()) seen = QString::fromLatin1(dlg->metaObject()->className());
      dlg->CancelDialog();
    }
  });
  watch.start();
  QWidget* before = main->ActiveMDIChild();
  QAction* a = main->Action(action);
  EXPECT_NE(a, nullptr) << action;
  if (a) a->trigger();
  // The active window counts only if it differs from the one before the command. A command that
  // leaves the sale screen in front therefore yields an empty string.
  QWidget* after = main->ActiveMDIChild();
  if (seen.isEmpty() && after && after != before)
    seen = QString::fromLatin1(after->metaObject()->className());
  return seen;
}

// Answers every showing of dialog T while it exists (a driver that ends with the case, so it
// never reaches another case's dialog); Shown counts the showings.
template <class T>
class TAnswer {
 public:
  explicit TAnswer(std::function<void(T*)> answer) : FAnswer(std::move(answer)) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<T*>(w);
        if (!dlg || !dlg->IsModalRunning()) continue;
        // The count goes up at every look that finds the dialog running. An answer that fails to
        // close the dialog is thus counted again on the next tick, and a Shown of 1 also means
        // that the first answer was enough.
        ++Shown;
        FAnswer(dlg);
        // One dialog per tick: the answer may have closed or changed windows, so the list taken
        // before it is not used any further.
        return;
      }
    });
    FTimer.start();
  }
  int Shown = 0;

 private:
  std::function<void(T*)> FAnswer;
  QTimer FTimer;
};

// The option dialog answered with an item (-1: none) and OK or Cancel, or (kDefault) as an
// unattended close answers it; it keeps what it showed.
constexpr int kDefault = -2;
struct TOptionAnswer : TAnswer<TdlgSelOptions> {
  // The lambda writes to Title and Items, which are constructed after the base class that receives
  // it. This works because the timer calls it only later, from an event loop, when the whole
  // object exists.
  TOptionAnswer(int item, bool ok)
      : TAnswer<TdlgSelOptions>([this, item, ok](TdlgSelOptions* d) {
          Title = d->rgrOptions->title();
          Items = d->OptionsItems();
          if (item == kDefault) return d->AnswerDefault();
          // An item of -1 checks no radio button, which is how a case presses OK without having
          // made a choice.
          if (item >= 0)
            d->findChild<QRadioButton*>(QStringLiteral("rbOption%1").arg(item))->setChecked(true);
          if (ok)
            d->btnOKClick();
          else
            d->CancelDialog();
        }) {}
  QString Title;
  QStringList Items;
};

// Base of the main window cases. A case first writes the rows or settings it wants and then calls
// Start itself, because much of what is tested happens during the start. TearDown ends the window
// if there still is one and closes the open shifts.
class VimoMainCase : public ::testing::Test {
 protected:
  virtual QString HostExtra() const { return {}; }
  static void SetUpTestSuite() {
    SeedOnce();
    // Each suite built on this class runs SetUpTestSuite again, but the counterparties are plain
    // inserts and would collide the second time. The local static runs the script once per
    // process; the comma expression only gives it a value to keep.
    static const bool seeded =
        (KorvenaTest::RunIsql(
             QStringLiteral("UPDATE OR INSERT INTO R_RRO (ID, NAME, ORGNM, CASHREGISTERNUM) VALUES "
                            "(72, 'ПРРО 72', 'Демо', '4000000072') MATCHING (ID);"
                            "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, "
                            "DELETED) VALUES (311, 'Своя фірма', 'Своя', 1, '311', 0);"
                            "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, "
                            "DELETED) VALUES (312, 'Покупець', 'Покупець', 9, '312', 0);"
                            "COMMIT;")),
         true);
    (void)seeded;
  }
  void SetUp() override { SetHostBlock(HostExtra(), 72); }
  void TearDown() override {
    SetShowMessageHook(nullptr);
    if (Main) {
      KorvenaTest::EndMainWindow(Main);
    }
    // A shift left open would make the next start or close ask its question, and a case that does
    // not expect the dialog would wait in it.
    KorvenaTest::RunIsql(QStringLiteral(
        "UPDATE RRO_SHIFTS SET SHIFT_END = CURRENT_TIMESTAMP WHERE SHIFT_END IS NULL; COMMIT;"));
  }
  // The window made as the program makes it; afterLoad runs the after-load step too.
  void Start(bool afterLoad = true) {
    // The window is stored in Main before the after-load step. If that step aborts, the case can
    // still look at the window and TearDown can still end it.
    Main = CreateMainForm<TfrmVimoMain>(KorvenaTest::DatabaseInputs());
    Main->show();
    SetShowMessageHook([](const QString& text) { ShowInformation(text); });
    // The message hook is set before this step, so texts shown during it are covered too. Passing
    // false leaves the step out, for cases that need only the window's settings.
    if (afterLoad) Main->DoStuffAfterLoad();
    QCoreApplication::processEvents();
  }
  // This computer as another desk of storage 1 (its receipts stay out of the other cases).
  void UseOwnDesk(int desk) {
    // To be called before Start, which reads the settings. The stored host block is deleted and
    // written anew with the given desk, and HostExtra is added to it so that the suite's hardware
    // settings are not lost.
    KorvenaTest::RunIsql(
        QStringLiteral(
            "UPDATE OR INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (%1, 'Каса %1') MATCHING (ID);"
            "DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'host'; "
            "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
            "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, '%2'); COMMIT;")
            .arg(desk)
            .arg(QStringLiteral("location:\n  storage: 1\n  cashdesk: %1\n  rro: 72\n").arg(desk) +
                 HostExtra()));
  }
  // The shift has no end, so it counts as open, and its start is stored to the second. The caller
  // picks the id, so that it can be compared later.
  void OpenShift(int id, const QDateTime& start) {
    KorvenaTest::RunIsql(
        QStringLiteral(
            "INSERT INTO RRO_SHIFTS (ID, RRO_ID, SHIFT_START) VALUES (%1, 72, '%2'); COMMIT;")
            .arg(id)
            .arg(start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
  }

  TScriptedMessages Messages;
  std::unique_ptr<TfrmVimoMain> Main;
};

using VimoCommandTable = VimoMainCase;

TEST_F(VimoCommandTable, each_command_opens_its_dialog_or_window) {
  Start();
  frmCashdesk()->CreateNewCheck();
  frmCashdesk()->ScanInput(QString::fromLatin1(kBread));
  // The receipt gets a line and a client first, so that the commands find something to work on.
  frmCashdesk()->SetClientID(301);
  // Commit and conversion stop at the login, which OpenedBy cancels, so the receipt stays open for
  // the commands after them. The orders journal is a child window, not a dialog, and is recognised
  // as the newly active one.
  struct {
    const char* Action;
    const char* Opens;
  } commands[] = {
      {"tbtCommit", "TdlgLogin"},
      {"tbtChangeReceiver", "TdlgSelCAgent"},
      {"tbtConvertDoc", "TdlgLogin"},
      {"tbtGuaranty", "TdlgGuaranty"},
      {"tbtBirthday", "TdlgBirthdays"},
      {"tbsTakeMoney", "TdlgTakeMoney"},
      {"tbtBalance", "TdlgCashReport"},
      {"tbtPassCash", "TdlgPassCash"},
      {"tbtCheckHistory", "TdlgChecksHistory"},
      {"tbtTovarHistory", "TdlgTovarHistory"},
      {"tbtOrder", "TfrmDIOrders"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.Action);
    // Every command starts from the sale screen.
    Main->MdiArea()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(frmCashdesk()->parentWidget()));
    EXPECT_EQ(OpenedBy(Main.get(), c.Action), QString::fromLatin1(c.Opens));
  }
  // A command that refused with a message could still be followed by the right dialog, so the
  // absence of texts is checked as well.
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();
}

TEST_F(VimoCommandTable,
       the_picked_counterparty_becomes_the_receipts_client_or_its_own_organisation) {
  Start();
  frmCashdesk()->CreateNewCheck();
  // All three cases work on one receipt, and the order matters. The last pick, the internal 311,
  // goes into the receipt's own organisation, and the client must still be 312 from the case
  // before.
  struct {
    const char* Name;
    int Pick;
    int ClientID, IntCagent;
  } cases[] = {
      {"a regular client", 301, 301, 0},
      {"a regular buyer", 312, 312, 0},
      {"an internal counterparty is the receipt's own organisation", 311, 312, 311},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QList<int> listed;
    // The answer is armed before the command, because the command does not return until its dialog
    // is closed. It also notes the ids on offer, which are gone from view afterwards.
    KorvenaTest::OnNextDialog<TdlgSelCAgent>({[&listed, pick = c.Pick](TdlgSelCAgent* d) {
      TFbDataSet* l = d->fdsCAgents;
      for (int r = 0; r < l->RecordCount(); ++r)
        listed << l->Value(r, l->FieldIndex(QStringLiteral("ID"))).toInt();
      d->SetCID(pick);
      d->btnOKClick();
    }});
    Main->tbtChangeReceiverClick();
    EXPECT_TRUE(listed.contains(301) && listed.contains(304) && listed.contains(311) &&
                listed.contains(312));
    EXPECT_FALSE(listed.contains(303)) << "a supplier is no buyer";
    EXPECT_EQ(frmCashdesk()->ClientID(), c.ClientID);
    // A 0 here means that the case says nothing about the organisation, not that it has to be 0.
    if (c.IntCagent) {
      EXPECT_EQ(frmCashdesk()->CheckIntCagent(), c.IntCagent);
    }
  }
}

TEST_F(VimoCommandTable, windows_of_other_units_open_by_class_and_get_the_receipts_client) {
  Start();
  // The entry creates a TfrmStandIn but is filed under the class name the vet command looks for.
  // Replacing the entry leads the command to a window whose calls can be read back.
  TWindowEntry vet =
      WindowEntry<TfrmStandIn>(0, QStringLiteral("standInVet"), {}, QStringLiteral("Ветслужба"));
  vet.ClassName = QStringLiteral("TfrmVetService");
  Main->WindowRegistry().Replace(vet);
  frmCashdesk()->CreateNewCheck();
  frmCashdesk()->SetClientID(301);
  EXPECT_EQ(OpenedBy(Main.get(), "tbtVetService"), QStringLiteral("TfrmStandIn"));
  auto* opened = qobject_cast<TfrmStandIn*>(Main->ActiveMDIChild());
  ASSERT_NE(opened, nullptr);
  // With the vet window in front, the New and Drop commands must reach that window and not the
  // sale screen.
  Main->tbtNewClick();
  Main->tbtDropClick();
  // The exact list also proves the order and that nothing was called twice: the client first, then
  // the two commands.
  EXPECT_EQ(opened->Calls, (QStringList{"SetClientID 301", "CreateNewCheck", "DeleteCheck"}))
      << "the vet form gets the sale's client and its own receipt commands";

  // A program without the window says so instead of failing.
  QStringList registered;
  for (const TWindowEntry& e : Main->WindowRegistry().Entries()) registered << e.ClassName;
  // The second half applies only to a program that has no such window registered; where it is
  // registered, the check is skipped.
  if (!registered.contains(QStringLiteral("TfrmTimeAcc"))) {
    Messages.Clear();
    EXPECT_EQ(OpenedBy(Main.get(), "tbtTimeAcc"), QString());
    EXPECT_EQ(Messages.Texts(), QStringList{"Діалог «Облік часу» у цій програмі недоступний."});
  }
}

TEST_F(VimoCommandTable, conversion_needs_a_login_with_rights_and_offers_the_receipts_targets) {
  Start();
  frmCashdesk()->CreateNewCheck();
  const int check = static_cast<int>(frmCashdesk()->CheckID());
  // The values are copied while the dialog is open. Afterwards its user is back at 0, as checked
  // below, so reading them after the command would be too late.
  int docId = 0, docType = 0, userId = 0;
  TAnswer<TdlgSelConvert> convert([&](TdlgSelConvert* d) {
    docId = d->DocID();
    docType = d->DocType();
    userId = d->UserID();
    d->CancelDialog();
  });
  NextLogin(QStringLiteral("cashier"), QStringLiteral("касир-1"));
  Main->tbtConvertDocClick();
  // The refused login must not get as far as the conversion dialog, so the counter is still 0 here
  // and exactly 1 after the second login.
  EXPECT_EQ(convert.Shown, 0) << "a cashier of rights 0 converts nothing";
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  Main->tbtConvertDocClick();
  ASSERT_EQ(convert.Shown, 1);
  // The dialog must get the current receipt, the receipts' document type 3 and the person who just
  // logged in, 502, not the cashier refused before.
  EXPECT_EQ(docId, check);
  EXPECT_EQ(docType, 3);
  EXPECT_EQ(userId, 502);
  EXPECT_EQ(dlgSelConvert(KorvenaTest::LivingContext())->UserID(), 0)
      << "the worker is asked again next time";
  EXPECT_EQ(dlgSelConvert(KorvenaTest::LivingContext())->Visibled(), (QList<int>{2, 19, 16, 9}));
}

TEST_F(VimoCommandTable,
       the_commit_button_closes_a_receipt_only_for_a_login_with_rights_and_never_twice) {
  Start();
  TfrmCashdesk* sale = frmCashdesk();
  sale->CreateNewCheck();
  sale->ScanInput(QString::fromLatin1(kBread));
  const qint64 id = sale->CheckID();
  auto closed = [&] {
    return Scalar("select commited from out_check where id = :ID", {{"ID", id}}).toInt() == 1;
  };
  // One money row after closing is the sign of a payment booked once; a second closing would show
  // as a second row even though the receipt itself looks the same.
  auto moneyRows = [&] {
    return Scalar("select count(*) from m_money where doc_type = 3 and doc_id = :ID", {{"ID", id}})
        .toInt();
  };
  NextLogin(QStringLiteral("cashier"), QStringLiteral("касир-1"));
  Main->Action("tbtCommit")->trigger();
  EXPECT_FALSE(closed()) << "a cashier of rights 0 closes nothing";
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  Main->Action("tbtCommit")->trigger();
  ASSERT_TRUE(closed());
  EXPECT_EQ(moneyRows(), 1);
  // The closed receipt is not closed again: nothing is written (not even the paid sum typed
  // meanwhile, which the database would refuse), nothing is shown.
  sale->edtPayed->setText(QStringLiteral("100,00"));
  Messages.Clear();
  // A login with rights stands ready, so if nothing is written this time it is because the receipt
  // is closed and not because the rights were missing.
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  Main->Action("tbtCommit")->trigger();
  EXPECT_EQ(sale->CheckID(), id);
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join('|').toStdString();
  EXPECT_EQ(moneyRows(), 1);
}

TEST_F(VimoCommandTable,
       a_handover_of_today_ends_todays_receipts_list_and_an_earlier_days_does_not) {
  Start();
  // Yesterday comes first on purpose: once today's cash is handed over CashPassed is true, and the
  // case that expects false could no longer show anything.
  struct {
    const char* Name;
    int DaysBack;
    bool Passed;
  } cases[] = {{"yesterday's cash", 1, false}, {"today's cash", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The handover refuses while receipts of the day are open.
    Exec("update out_check set deleted = 1 where commited = 0");
    // Counts how often the dialog was found open. At the second look it is cancelled, so a refused
    // handover fails the check below instead of blocking the run.
    int tries = 0;
    TAnswer<TdlgPassCash> pass([days = c.DaysBack, &tries](TdlgPassCash* d) {
      // Refused (still open on the next look): give up.
      if (tries++ > 0) return d->CancelDialog();
      d->dtpPayDate->setDate(QDate::currentDate().addDays(-days));
      d->edtCash->setText(QStringLiteral("100"));
      d->edtLogin->setText(QStringLiteral("senior"));
      d->edtPassword->setText(QStringLiteral("старший-2"));
      d->btnOKClick();
    });
    Main->tbtPassCashClick();
    EXPECT_EQ(tries, 1);
    // Exactly one handover must be stored for the chosen date, not merely some handover, since the
    // date typed in the dialog is what separates the two cases.
    EXPECT_EQ(
        Scalar(
            "select count(*) from s_cash where p_date = :D and p_storage = 1 and p_cachedesk = 1",
            {{"D", QDate::currentDate().addDays(-c.DaysBack)}})
            .toInt(),
        1)
        << Messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(frmCashdesk()->CashPassed(), c.Passed);
  }
}

// The program's start with the hardware service on, its register without fiscalisation.
class VimoStart : public VimoMainCase {
 protected:
  KorvenaTest::TPellixDouble Pellix;
  QString HostExtra() const override {
    return QStringLiteral("pellix:\n  enabled: true\n  url: %1/\n").arg(Pellix.BaseURL());
  }
};

TEST_F(VimoStart,
       a_start_makes_no_dialog_before_its_first_use_and_checks_the_earlier_days_receipts) {
  // A desk of its own, so that no receipt of today's list hides yesterday's open one.
  UseOwnDesk(9);
  // The receipt is dated yesterday, neither closed nor deleted, and belongs to desk 9, the desk
  // this computer has just been given.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, STORAGE, "
      "CACHEDESK, OPERATOR) VALUES (9950, CURRENT_DATE - 1, 10, 1, 0, 0, 1, 9, 501); COMMIT;"));
  // The answer has to exist before Start, as the question comes up during the start. Item 0 with
  // OK is the choice that moves the receipts to today.
  TOptionAnswer move(0, true);
  Start();
  EXPECT_EQ(move.Shown, 1);
  EXPECT_EQ(move.Title, QStringLiteral("Що робити з вчорашніми чеками?"));
  EXPECT_EQ(Scalar("select doc_date from out_check where id = 9950").toDate(), QDate::currentDate())
      << "the receipt left open yesterday is moved to today";
  EXPECT_NE(Main->dtmPrintClient, nullptr);
  // Dialogs that exist are top-level widgets even while hidden, so this list shows what the start
  // created and not only what is visible.
  QStringList made;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("TfrmParentDlg")) made << QString::fromLatin1(w->metaObject()->className());
  for (const char* cls :
       {"TdlgMngColumns", "TdlgSelReport",    "TdlgSelConvert", "TdlgSelTovar",
        "TdlgAddTovar",   "TdlgSelCAgent",    "TdlgAddCAgent",  "TdlgTovarHistory",
        "TdlgAddGroup",   "TdlgCorPeriod",    "TdlgPassCash",   "TdlgCashReport",
        "TdlgLogin",      "TdlgTakeMoney",    "TdlgPayment",    "TdlgSelAccount",
        "TdlgDocHistory", "TdlgValuesList",   "TdlgRestSerial", "TdlgTagValues",
        "TdlgAddTag",     "TdlgBirthdays",    "TdlgGuaranty",   "TdlgTovarSelection",
        "TdlgBonusCalcs", "TdlgAddTimeBonus", "TdlgShowCheck"})
    EXPECT_EQ(made.count(QString::fromLatin1(cls)), 0) << cls;
  EXPECT_EQ(made.count(QStringLiteral("TdlgSelOptions")), 1)
      << "the option dialog is made on first use, by the question";
}

TEST_F(VimoStart, a_fiscal_shift_left_open_on_an_earlier_day_is_offered_for_closing) {
  const int old = 9101;
  // The start is taken from the Kyiv clock less one day, so the shift is old by the day the
  // program itself goes by. One shift serves all the cases, because without a fiscal module none
  // of them really closes it.
  OpenShift(old, GetUkrNow().addDays(-1));
  struct {
    const char* Name;
    int Item;
    bool Ok;
    bool Closed;
  } cases[] = {
      {"close it automatically", 0, true, true},
      {"leave it for analysis", 1, true, false},
      {"cancel", 0, false, false},
      {"OK without a choice", -1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOptionAnswer answer(c.Item, c.Ok);
    Messages.Clear();
    // This register has no fiscal module: the sale screen's closing says so (closing for real
    // is the fiscal tests' case).
    EXPECT_EQ(Aborted([&] { Start(); }), c.Closed);
    // Where closing was chosen, Start was aborted in its after-load step, but Main had been
    // assigned by then. The fields can therefore be checked in the same way for every case.
    EXPECT_TRUE(Main->RequireFiscalFields().Register.IsOldShift());
    EXPECT_FALSE(Main->RequireFiscalFields().Register.IsActiveShift())
        << "yesterday's shift is never today's";
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(answer.Title,
              QStringLiteral("Що робити з незакритою попередньою фіскальною зміною?"));
    EXPECT_EQ(answer.Items, (QStringList{"Спробувати автоматично закрити",
                                         "Не закривати, я проаналізую її вручну"}));
    EXPECT_EQ(Messages.Texts().contains(
                  QStringLiteral("Фіскальний модуль на цьому робочому місці недоступний.")),
              c.Closed)
        << Messages.Texts().join(" | ").toStdString();
    // Whatever was answered, the old shift is still known under its id, also after the attempt to
    // close it failed.
    EXPECT_EQ(Main->RequireFiscalFields().Register.OldShiftID(), old);
    // The question is asked during a start, so each case needs a new window and this one has to
    // end first.
    KorvenaTest::EndMainWindow(Main);
  }
}

TEST_F(VimoStart, closing_with_an_active_fiscal_shift_needs_the_explicit_choice) {
  {
    // Without an active shift the program closes at once.
    TOptionAnswer refuse(1, true);
    // The answer waits here only to be counted: with no active shift it must not be used at all.
    // If the question did come, item 1 would keep the window open and the close check would fail
    // too.
    Start();
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(refuse.Shown, 0);
    KorvenaTest::EndMainWindow(Main);
  }
  // The shift is opened only after the first part, which needs a program without one, and before
  // the next start, which has to find it.
  OpenShift(9102, GetUkrNow());
  struct {
    const char* Name;
    int Item;
    bool Ok;
    bool Closes;
  } cases[] = {
      {"keep the program open", 1, true, false},
      {"OK without a choice", -1, true, false},
      {"cancel", 0, false, false},
      {"close anyway", 0, true, true},
      {"its default, as a signal's close answers", kDefault, true, true},
  };
  Start();
  ASSERT_TRUE(Main->RequireFiscalFields().Register.IsActiveShift());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOptionAnswer answer(c.Item, c.Ok);
    // close() runs the question inside itself and returns whether the window accepted, so the
    // answer object has to be in place before the call.
    EXPECT_EQ(Main->close(), c.Closes);
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(answer.Title, QStringLiteral("Ви не закінчили фіскальну зміну!"));
    EXPECT_EQ(answer.Items, (QStringList{"Все одно закрити програму", "Не закривати програму"}));
    // A refused close leaves the window as it was, so the next case goes on with it.
    if (!c.Closes) continue;
    // A closed window asks no more: the next case starts the program again.
    KorvenaTest::EndMainWindow(Main);
    Start();
  }
}

// The hardware service's printer on.
class VimoPrinter : public VimoMainCase {
 protected:
  KorvenaTest::TPellixDouble Pellix;
  QString HostExtra() const override {
    return QStringLiteral(
               "pellix:\n  enabled: true\n  url: %1/\n  printer:\n    enabled: true\n    name: "
               "P1\n")
        .arg(Pellix.BaseURL());
  }
};

TEST_F(VimoPrinter,
       the_printer_prints_the_sale_screens_receipt_only_while_the_sale_screen_is_active) {
  Start();
  frmCashdesk()->CreateNewCheck();
  frmCashdesk()->ScanInput(QString::fromLatin1(kBread));
  // The receipt goes straight to the printer without a dialog, hence the empty string; the job
  // recorded by the service double is the proof that something was printed.
  EXPECT_EQ(OpenedBy(Main.get(), "tbtPrint"), QString());
  ASSERT_EQ(Pellix.PrintJobs().size(), 1) << Messages.Texts().join(" | ").toStdString();
  EXPECT_TRUE(QString::fromUtf8(Pellix.PrintJobs()[0].Content).contains(QStringLiteral("Хліб")));
  // Another window prints its own document by template, never the receipt.
  EXPECT_EQ(OpenedBy(Main.get(), "tbtOrder"), QStringLiteral("TfrmDIOrders"));
  EXPECT_EQ(OpenedBy(Main.get(), "tbtPrint"), QStringLiteral("TdlgSelReport"));
  // The template dialog was cancelled, so the count stays at the one job of the receipt. A second
  // job would mean that the receipt was printed from behind the orders window.
  EXPECT_EQ(Pellix.PrintJobs().size(), 1);
}

TEST_F(VimoPrinter, a_closed_receipt_and_the_day_report_print_on_the_hardware_printer) {
  UseOwnDesk(8);
  Start();
  // The setting is switched on in the running window's settings, after the start, so it affects
  // this case and is not written to the database.
  Main->CurrentSettings()
      ->BehaviourNode()
      .AddOrSetMapping(QStringLiteral("printer"))
      .AddOrSetMapping(QStringLiteral("autoprint_plain_check"))
      .SetValue(QStringLiteral("enabled"), true);
  frmCashdesk()->CreateNewCheck();
  frmCashdesk()->ScanInput(QString::fromLatin1(kMilk));
  // No print command is given here. The job checked next can only come from closing the receipt
  // with automatic printing on.
  frmCashdesk()->CommitCheck();
  ASSERT_EQ(Pellix.PrintJobs().size(), 1) << Messages.Texts().join(" | ").toStdString();
  EXPECT_TRUE(QString::fromUtf8(Pellix.PrintJobs()[0].Content).contains(QStringLiteral("Молоко")));

  // The open receipts are marked as deleted, because the handover below refuses while any of the
  // day's receipts are open.
  Exec("update out_check set deleted = 1 where commited = 0");
  TAnswer<TdlgPassCash> pass([](TdlgPassCash* d) {
    d->dtpPayDate->setDate(QDate::currentDate().addDays(-1));
    d->edtCash->setText(QStringLiteral("100"));
    d->chbPrintReport->setChecked(true);
    d->edtLogin->setText(QStringLiteral("senior"));
    d->edtPassword->setText(QStringLiteral("старший-2"));
    d->btnOKClick();
  });
  Main->tbtPassCashClick();
  ASSERT_EQ(Pellix.PrintJobs().size(), 2) << Messages.Texts().join(" | ").toStdString();
  // The second job is the day report asked for by the check box, and it is recognised by a key in
  // its content, where the first job was recognised by the goods name.
  EXPECT_TRUE(QString::fromUtf8(Pellix.PrintJobs()[1].Content).contains("\"report\""));
}

// The client orders journal as the cash desk has it.
using VimoOrders = VimoMainCase;

TEST_F(VimoOrders, a_new_order_takes_the_last_cashier_of_this_desk_and_the_desk_itself) {
  const QDate today = QDate::currentDate();
  // The values are filled in by the order of the arg calls, not of the parameters: marker 3 is the
  // closed mark and marker 4 the desk. Changing the order of either the calls or the columns alone
  // would swap the two without any error.
  auto receipt = [](int id, const QDate& day, int desk, int committed, int op) {
    return QStringLiteral(
               "INSERT INTO OUT_CHECK (ID, DOC_DATE, SLL_SUMM, PAY_FORM, COMMITED, DELETED, "
               "STORAGE, CACHEDESK, OPERATOR) "
               "VALUES (%1, '%2', 10, 1, %3, 0, 1, %4, %5);")
        .arg(id)
        .arg(day.toString(Qt::ISODate))
        .arg(committed)
        .arg(desk)
        .arg(op);
  };
  // The newest closed receipt of this desk is 9902; the newer ones are another desk's or open.
  KorvenaTest::RunIsql(receipt(9901, today.addDays(-2), 1, 1, 501) +
                       receipt(9902, today.addDays(-1), 1, 1, 502) +
                       receipt(9903, today, 2, 1, 501) + receipt(9904, today, 1, 0, 501) +
                       QStringLiteral("COMMIT;"));
  // Each of the three other receipts rules out one shortcut, and all of them carry operator 501:
  // 9901 is older, 9903 belongs to desk 2 and 9904 is still open. An order with 502 can only have
  // come from 9902.
  Start();
  EXPECT_EQ(OpenedBy(Main.get(), "tbtOrder"), QStringLiteral("TfrmDIOrders"));
  auto* orders = qobject_cast<TfrmDIOrders*>(Main->ActiveMDIChild());
  ASSERT_NE(orders, nullptr);
  EXPECT_FALSE(orders->InitFailed());
  EXPECT_TRUE(orders->btnOK->isVisibleTo(orders))
      << "the cash desk's journal closes by its apply button";
  // Nothing is filled in between the two calls, so the operator, desk and storage read back below
  // are what the journal itself put into the new order.
  orders->fdsHeaders->Append();
  orders->fdsHeaders->Post();
  const qint64 id = orders->fdsHeaders->FieldValue(QStringLiteral("ID")).toLongLong();
  EXPECT_EQ(Scalar("select operator from inc_order where id = :ID", {{"ID", id}}).toInt(), 502);
  EXPECT_EQ(Scalar("select cashdesk from inc_order where id = :ID", {{"ID", id}}).toInt(), 1);
  EXPECT_EQ(Scalar("select storage from inc_order where id = :ID", {{"ID", id}}).toInt(), 1);
}

TEST_F(VimoOrders, an_order_opened_by_its_id_is_found_outside_the_journals_period) {
  // The order is dated 500 days back, so that the journal's period does not cover it and a search
  // limited to that period would come back empty.
  KorvenaTest::RunIsql(
      QStringLiteral("UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES "
                     "(313, 'Клієнт', 'Клієнт', 4, 0) MATCHING (ID); "
                     "INSERT INTO INC_ORDER (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
                     "DOC_DATE) VALUES (9911, 311, 313, 'З-9911', '%1'); COMMIT;")
          .arg(QDate::currentDate().addDays(-500).toString(Qt::ISODate)));
  Start();
  Main->ShowDocument(9911, 14, {}, {}, 0);
  auto* orders = qobject_cast<TfrmDIOrders*>(Main->ActiveMDIChild());
  ASSERT_NE(orders, nullptr) << "ShowDocument of type 14 opens the orders journal";
  // Both the id and the number are checked: the journal has to stand on the order asked for, with
  // its data loaded.
  EXPECT_EQ(orders->DocumentID(), 9911);
  EXPECT_EQ(orders->fdsHeaders->FieldValue(QStringLiteral("DOC_NUMBER")).toString(),
            QStringLiteral("З-9911"));
}

TEST_F(VimoCommandTable, every_key_the_cash_desk_reads_can_be_set_by_the_company_layer) {
  // The window is needed only to supply the program's defaults, so the after-load step with its
  // questions is left out.
  Start(false);
  TAppSettings defaults;
  Main->AddProgramDefaults(defaults);
  TSettingsManager layers;
  // The same defaults serve as the lowest layer and as the starting point of the current settings;
  // the company's text then goes on top. It takes effect only through AssembleCurrentSettings, so
  // the settings are read after that call.
  layers.LoadDefault(defaults.ToSerializedString());
  layers.InitCurrentFromDefault(defaults.ToSerializedString());
  layers.LoadCompany(
      QStringLiteral("Behaviour:\n"
                     "  cashdesk:\n"
                     "    visible_bonus_button: false\n"
                     "    paint_checks:\n"
                     "      enabled: true\n"
                     "      users:\n"
                     "        - id: 501\n"
                     "          colour: 255\n"
                     "  passcash:\n"
                     "    passcash: true\n"
                     "    smsreport:\n"
                     "      enabled: true\n"
                     "  printer:\n"
                     "    autoprint_money_order:\n"
                     "      enabled: true\n"
                     "      report_id: 7\n"
                     "  mailinfo:\n"
                     "    enabled: true\n"));
  layers.AssembleCurrentSettings();
  const TSettingsNode b = layers.CurrentSettings()->BehaviourNode();
  // The fallback passed to each look-up is the opposite of what the company layer sets: true where
  // false is expected, 0 where 7 is. A key that got lost on the way would return the fallback and
  // fail.
  EXPECT_FALSE(b.GetBoolByPath(QStringLiteral("cashdesk.visible_bonus_button"), true));
  EXPECT_TRUE(b.GetBoolByPath(QStringLiteral("passcash.passcash"), false));
  EXPECT_TRUE(b.GetBoolByPath(QStringLiteral("passcash.smsreport.enabled"), false));
  EXPECT_TRUE(b.GetBoolByPath(QStringLiteral("printer.autoprint_money_order.enabled"), false));
  EXPECT_EQ(b.GetIntByPath(QStringLiteral("printer.autoprint_money_order.report_id"), 0), 7);
  EXPECT_TRUE(b.GetBoolByPath(QStringLiteral("mailinfo.enabled"), false));
  const TReceiptPaint paint = ReadReceiptPaint(b.Node(QStringLiteral("cashdesk")));
  EXPECT_TRUE(paint.Enabled);
  // The company's one operator replaces the default list instead of being added to it. The
  // defaults hold seven, as the last check shows, so a merged list would not have the size 1.
  ASSERT_EQ(paint.Users.size(), 1)
      << "the operators' colours are the sequence the sale screen reads";
  EXPECT_EQ(paint.Users[0].first, 501);
  // Unchanged keys keep the cash desk's own defaults.
  EXPECT_EQ(b.GetStrByPath(QStringLiteral("takemoney.ctype"), {}), QStringLiteral("2,3,4,5,6"));
  EXPECT_EQ(
      ReadReceiptPaint(defaults.BehaviourNode().Node(QStringLiteral("cashdesk"))).Users.size(), 7);
}

TEST_F(VimoOrders, the_orders_button_opens_the_journal_only_for_the_rights_its_panel_key_allows) {
  Start();
  // The key lists the rights let in, each between tildes, here 2 and 3. The cashier with rights 0
  // is not among them. The list is set on the running settings, so the stored ones stay as they
  // are.
  Main->CurrentSettings()
      ->Root()
      .AddOrSetMapping(QStringLiteral("Panel"))
      .AddOrSetMapping(QStringLiteral("tbtOrder"))
      .SetValue(QStringLiteral("Allowed"), QStringLiteral("~2~~3~"));
  auto journals = [this] {
    int n = 0;
    // A child that is not an orders journal casts to null and adds 0, so the sum counts the
    // journals alone.
    for (TfrmParentChild* child : Main->MDIChildren())
      n += qobject_cast<TfrmDIOrders*>(child) != nullptr;
    return n;
  };
  // The refusals come first because an opened journal stays open and would be counted in every
  // later case. The empty login and password stand for a person who confirms without filling
  // anything in.
  struct {
    const char* Login;
    const char* Password;
    int Open;
  } cases[] = {{"cashier", "касир-1", 0}, {"", "", 0}, {"senior", "старший-2", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Login);
    NextLogin(QString::fromUtf8(c.Login), QString::fromUtf8(c.Password));
    Main->tbtOrderClick();
    EXPECT_EQ(journals(), c.Open);
  }
}

// Last: the generated layer replaces the default layer the other cases started with. A program
// without a login never replaces a stored one, so the administrator's script removes it first,
// as scripts/run does.
using VimoGenconfig = VimoMainCase;

TEST_F(VimoGenconfig,
       the_generated_defaults_hold_the_main_blocks_forms_the_orders_journal_and_the_tool_bar) {
  // The old default layer goes first. If it stayed, the run below would leave it in place and the
  // checks would judge the old text instead of the generated one.
  KorvenaTest::RunDbScript({QStringLiteral("clear-default"),
                            KorvenaTest::TestDatabase().ConnectString, QStringLiteral("app_vimo")});
  // The child process inherits this environment. The database login is added through it, not
  // through the arguments, and the offscreen platform lets the program start without a display.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("KORVENA_DBUSER"), KorvenaTest::TestDatabase().User);
  env.insert(QStringLiteral("KORVENA_DBPASS"), KorvenaTest::TestDatabase().Password);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  const KorvenaTest::TProgramRun run = KorvenaTest::RunProgram(
      QStringLiteral("vimo"),
      {QStringLiteral("dbname=") + KorvenaTest::TestDatabase().ConnectString,
       QStringLiteral("genconfig=true")},
      env, 60000);
  // The time-out is checked before the exit code, since the code of a run that was stopped says
  // nothing. Both print the program's error output, the only hint at what went wrong in the other
  // process.
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
  // The window is made only now, after the generator has finished, and without the after-load
  // step, since it serves just to read the stored default block.
  Start(false);
  const auto defaults =
      TAppSettings::CreateFromString(Main->ReadSettingsBlock(QStringLiteral("default"), {}));
  // A missing form would not fail the generator itself, so each node is looked up by name and has
  // to be present in the stored block.
  for (const char* form : {"TfrmCashdesk", "TfrmDIOrders", "TdlgPassCash", "TdlgTakeMoney",
                           "TdlgShowCheck", "TdlgGuaranty"})
    EXPECT_FALSE(defaults->Root().Node(QLatin1String(form)).IsNil()) << form;
  const TSettingsNode panel = defaults->PanelNode();
  EXPECT_EQ(panel.Node(QStringLiteral("tbtPassCash")).GetStr(QStringLiteral("Title")),
            QStringLiteral("Здати касу"));
  // The generated default lets everyone use the orders button; the restricted list of rights in
  // the case above is an override of this value.
  EXPECT_EQ(panel.Node(QStringLiteral("tbtOrder")).GetStr(QStringLiteral("Allowed")),
            QStringLiteral("all"));
  EXPECT_EQ(defaults->BehaviourNode().GetStrByPath(QStringLiteral("takemoney.ctype")),
            QStringLiteral("2,3,4,5,6"));
}

}  // namespace
}  // namespace SaleTest

#include "test_vimocommands.moc"
