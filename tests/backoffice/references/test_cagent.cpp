// The counterparties reference against the real server: the one opener behind the menu,
// ShowDocument and a scanned code; hidden and restored deleted counterparties; the editor
// panel's checks and its history; accounts of a counterparty being typed; card codes that stay
// unique; bonus sums and the reported failures.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include "core/u_settings.h"
#include "d_addbonus.h"
#include "d_cagenthistory.h"
#include "f_cagent.h"
#include "refs_fixture.h"
#include "testgrid.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"

using namespace RefsTest;
using KorvenaTest::OnNextDialog;

namespace {

QList<TfrmRCagent*> Opened() { return Main()->findChildren<TfrmRCagent*>(); }

// Starts a test with no other child window and an empty message log, so later counts and texts
// belong to this window alone. The result is null when the active window is not a TfrmRCagent,
// hence the assertion after each call.
TfrmRCagent* OpenCagents() {
  CloseAll();
  Messages()->Clear();
  return OpenFromMenu<TfrmRCagent>("mniRefCagents");
}

QList<int> Listed(TfrmRCagent* w) { return Ids(w->fdsContragents, QStringLiteral("ID")); }

// Cancels the login dialog each time it is shown and remembers what it asked.
struct TLoginRefusal {
  // The call that opens the login blocks in the dialog's modal loop, where timer events are still
  // delivered; the tick every 10 ms cancels the dialog and lets that call return. The object must
  // therefore exist before the call, and its timer stops with it.
  TLoginRefusal() {
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      TdlgLogin* login = KorvenaTest::MadeDialog<TdlgLogin>();
      // The dialog object can exist without being on screen. Only a running one is recorded and
      // cancelled, so that one refused login leaves one message.
      if (!login || !login->IsModalRunning()) return;
      Messages << login->MessageInfo();
      login->CancelDialog();
    });
    Timer.start(10);
  }
  QTimer Timer;
  QStringList Messages;
};

// Replaces the text through key events, as a user would, so the field's handlers for typed input
// run; setText would not raise textEdited.
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  KorvenaTest::TypeText(edit, text);
}

// All tests share one main window, so each closes its child windows at the end and leaves none for
// the next.
class CagentsReference : public ::testing::Test {
 protected:
  void TearDown() override { CloseAll(); }
};

}  // namespace

TEST_F(CagentsReference,
       menu_document_type_and_scanned_code_open_it_through_one_rights_check_with_its_layout) {
  TSettingsNode root = Main()->CurrentSettings()->Root();
  // The item is allowed for "~3~" only: user 701, set below with 3, passes, while user 702, set
  // with 2, is asked for another login.
  root.AddOrSetMapping("Menu")
      .AddOrSetMapping("mniReferences")
      .AddOrSetMapping("mniRefCagents")
      .SetValue("Allowed", "~3~");
  // This caption differs from the usual one, which is put back at the end. Finding it in an opened
  // window proves that the window read its saved layout on that path.
  root.AddOrSetMapping("TfrmRCagent")
      .AddOrSetMapping("edbContragents")
      .AddOrSetMapping("NAME")
      .SetValue("Title", "Найменування");
  const QString scan = Main()->Session().DatabaseUUID8() + QStringLiteral("070");
  const struct {
    const char* Path;
    std::function<void()> Open;
  } paths[] = {
      {"menu", [] { Main()->findChild<QAction*>(QStringLiteral("mniRefCagents"))->trigger(); }},
      {"ShowDocument", [] { Main()->ShowDocument(0, 7, QDate(), QDate(), 0); }},
      {"scanned code", [scan] { Main()->RouteScan(scan); }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.Path);
    CloseAll();
    // Set anew in each pass, because the previous pass ended with the user who is refused.
    Main()->Session().SetUser(701, 3);
    // What a login's rights effects show this user: opening by type asks the menu item.
    Main()->findChild<QAction*>(QStringLiteral("mniRefCagents"))->setVisible(true);
    Main()->findChild<QMenu*>(QStringLiteral("mniReferences"))->menuAction()->setVisible(true);
    // This path begins with one list window already open, so the scan is tried while such a window
    // is active. The count must then go from 1 to 2, while the other paths go from 0 to 1.
    if (QLatin1String(p.Path) == QLatin1String("scanned code")) {
      ASSERT_NE(OpenFromMenu<TfrmRCagent>("mniRefCagents"), nullptr);
    }
    const auto before = Opened().size();
    p.Open();
    QCoreApplication::processEvents();
    ASSERT_EQ(Opened().size(), before + 1);
    auto* w = qobject_cast<TfrmRCagent*>(Main()->ActiveMDIChild());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Довідник контрагентів"));
    EXPECT_EQ(w->edbContragents->Column("NAME")->Caption(), QStringLiteral("Найменування"))
        << "the layout was loaded";

    Main()->Session().SetUser(702, 2);
    // Has to be created before p.Open(), which otherwise would wait in the login dialog with
    // nothing to cancel it.
    TLoginRefusal refusal;
    p.Open();
    QCoreApplication::processEvents();
    EXPECT_EQ(Opened().size(), before + 1) << "the refused login opens nothing";
    EXPECT_EQ(refusal.Messages, QStringList{QStringLiteral("Доступ до меню \"Контрагенти\"")});
  }
  // The settings and the session belong to the shared main window and outlive this test, so both
  // are put back. The next test relies on nobody being logged in.
  root.NodeByPath("Menu.mniReferences.mniRefCagents").SetValue("Allowed", "all");
  root.NodeByPath("TfrmRCagent.edbContragents.NAME").SetValue("Title", "Офіційна назва");
  Main()->Session().SetUser(-1, -1);
}

TEST_F(CagentsReference,
       types_out_of_the_table_do_nothing_and_a_type_in_it_asks_for_a_login_first) {
  // Clears the status text first, so that an empty text after each call shows that the call wrote
  // nothing there.
  Main()->DrawStatusMessage(QString());
  for (int type : {0, -3, 71}) {
    SCOPED_TRACE(type);
    Main()->ShowDocument(5, type, QDate(), QDate(), 0);
    EXPECT_TRUE(Main()->MDIChildren().isEmpty());
    EXPECT_EQ(Main()->StatusText(0), QString());
  }
  // Type 35 (the network marketing report) is in the table: nobody is logged in, so the rights
  // check of its item asks for a login first and opens nothing.
  Main()->ShowDocument(5, 35, QDate(), QDate(), 0);
  EXPECT_TRUE(Main()->MDIChildren().isEmpty());
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral(
                "Щоб відкрити вікно \"Звіт про мережевий маркетинг\", спочатку зареєструйтесь"));
}

TEST_F(CagentsReference, type_22_opens_nothing_but_gives_the_active_list_window_the_period) {
  // The list has to be open and active beforehand, since the call is expected to hand its dates to
  // that window and to leave the count of windows at 1.
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  Main()->ShowDocument(0, 22, QDate(2026, 5, 1), QDate(2026, 5, 31), 0);
  EXPECT_EQ(Opened().size(), 1);
  EXPECT_EQ(w->StartDate(), QDate(2026, 5, 1));
  EXPECT_EQ(w->StopDate(), QDate(2026, 5, 31));
}

TEST_F(CagentsReference, its_panes_stand_where_they_did_and_the_saved_split_comes_back) {
  // The fractions are stored before the window opens, so that it finds them as a saved layout.
  // They are thousandths of the splitter's width: 250 and 750 make up the whole.
  TSettingsNode layout =
      Main()->CurrentSettings()->Root().AddOrSetMapping("TfrmRCagent").AddOrSetMapping("Layout");
  layout.AddOrSetMapping("pnlList").SetValue("Fraction", 250);
  layout.AddOrSetMapping("pnlDetails").SetValue("Fraction", 750);
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->findChild<QSplitter*>("splContents"), nullptr);
  auto* split = w->findChild<QSplitter*>("splCagents");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->orientation(), Qt::Horizontal);
  const struct {
    const char* Name;
    const char* Parent;
  } placed[] = {
      {"pnlList", "splCagents"},
      {"pnlDetails", "splCagents"},
      {"dnvContragents", "pnlList"},
      {"btnContragentHistory", "pnlList"},
      {"btnUndelCAgent", "pnlList"},
      {"btnShowDel", "pnlList"},
      {"edbContragents", "pnlList"},
      {"pnlEditor", "pnlDetails"},
      {"btnPostChanges", "pnlEditor"},
      {"btnCancelChanges", "pnlEditor"},
      {"edbAccounts", "pnlDetails"},
      {"pnlAccountsButtons", "pnlDetails"},
      {"dnvAccounts", "pnlAccountsButtons"},
      {"edbDiscountInfo", "pnlDetails"},
      {"pnlDiscountButtons", "pnlDetails"},
      {"dnvDiscountInfo", "pnlDiscountButtons"},
      {"btnAddBonus", "pnlDiscountButtons"},
  };
  for (const auto& p : placed) {
    SCOPED_TRACE(p.Name);
    auto* made = w->findChild<QWidget*>(QLatin1String(p.Name));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->parentWidget(), nullptr);
    EXPECT_EQ(made->parentWidget()->objectName(), QLatin1String(p.Parent));
  }
  EXPECT_EQ(split->widget(0)->objectName(), QStringLiteral("pnlList"));
  EXPECT_EQ(w->pnlEditor->objectName(), QStringLiteral("pnlEditor"));
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Показати видалених контрагентів"));

  // Tab goes through the list's row, the editor and the details' rows in that order.
  QStringList chain;
  // The focus chain is a ring, so the walk starts after the window and ends on reaching it again.
  // Only buttons and edtName inside the splitter are kept; other widgets may join the chain
  // without changing the expected list.
  for (QWidget* f = w->nextInFocusChain(); f != w; f = f->nextInFocusChain())
    if (split->isAncestorOf(f) &&
        (f->objectName().startsWith("btn") || f->objectName() == "edtName"))
      chain << f->objectName();
  EXPECT_EQ(chain, (QStringList{"btnContragentHistory", "btnUndelCAgent", "btnShowDel", "edtName",
                                "btnPostChanges", "btnCancelChanges", "btnAddBonus"}));

  // The navigator's post button runs the editor's checks.
  w->fdsContragents->Append();
  w->dnvContragents->Button(TDBNavigator::nbPost)->click();
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("Заповніть поле \"Назва\"")});
  w->btnCancelChanges->click();

  split->resize(3000, 600);  // wider than the list's row of named buttons
  // Applies the saved fractions to the new width: a quarter of 3000 is about 750 pixels for the
  // list. The tolerance of 3 thousandths leaves room for the splitter handle and rounding.
  w->ApplyLayout();
  const QList<int> sizes = split->sizes();
  EXPECT_NEAR(sizes.value(0) * 1000.0 / (sizes.value(0) + sizes.value(1)), 250, 3);
  split->setSizes({1800, 1200});
  // Saving turns the pixel sizes back into thousandths: 1800 of 3000 gives 600 and 1200 of 3000
  // gives 400.
  w->SaveFormSettings();
  EXPECT_NEAR(layout.Node("pnlList").GetInt("Fraction"), 600, 3);
  EXPECT_NEAR(layout.Node("pnlDetails").GetInt("Fraction"), 400, 3);
  // Removes the saved split from the shared settings, so that later tests do not open the window
  // with it.
  layout.Clear();
}

TEST_F(CagentsReference,
       deleted_counterparties_are_hidden_until_shown_and_restore_makes_them_normal) {
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(Listed(w).contains(903));
  EXPECT_FALSE(Listed(w).contains(-904)) << "negative ids are never listed";
  w->btnShowDel->click();
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Не показувати видалених контрагентів"));
  ASSERT_TRUE(Listed(w).contains(903));
  EXPECT_FALSE(Listed(w).contains(-904));

  ASSERT_TRUE(w->fdsContragents->Locate("ID", 903));
  // The trigger refuses only the change of DELETED from 1 to 0, which is the restore itself. Its
  // text has an "ERROR_" line, a line break and the message for the user; only that last part
  // appears in the expected dialog. It is dropped right after the click because the second restore
  // has to succeed.
  KorvenaTest::RunIsql(
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_RESTORE FOR R_CONTRAGENTS BEFORE UPDATE AS BEGIN "
      "IF (NEW.DELETED = 0 AND OLD.DELETED = 1) THEN EXCEPTION E_USER 'ERROR_TEST' || "
      "ASCII_CHAR(13) || "
      "ASCII_CHAR(10) || 'Відновлення заборонено.'; END^ SET TERM ; ^ COMMIT;");
  w->btnUndelCAgent->click();
  KorvenaTest::RunIsql("DROP TRIGGER T_REFUSE_RESTORE; COMMIT;");
  EXPECT_EQ(
      Texts(),
      QStringList{QStringLiteral("Не вдалося відновити контрагента:\r\nВідновлення заборонено.")});
  EXPECT_EQ(w->fdsContragents->FieldValue("DELETED").toInt(), 1);

  w->btnUndelCAgent->click();
  EXPECT_EQ(w->fdsContragents->FieldValue("DELETED").toInt(), 0) << "the row is read again";
  EXPECT_EQ(Scalar("select DELETED from R_CONTRAGENTS where ID = 903").toInt(), 0);

  // Deleting marks it again; hidden once the list hides deleted rows.
  w->fdsContragents->Locate("ID", 903);
  // The row stays in the table with DELETED set to 1. This also returns 903 to its seeded state,
  // and the card code test needs it as a holder that is not listed.
  w->fdsContragents->Delete();
  EXPECT_EQ(Scalar("select DELETED from R_CONTRAGENTS where ID = 903").toInt(), 1);
  w->btnShowDel->click();
  EXPECT_FALSE(Listed(w).contains(903));
}

TEST_F(CagentsReference,
       the_editor_panel_refuses_blank_names_and_stores_a_new_counterparty_with_its_history) {
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  w->dnvContragents->Button(TDBNavigator::nbInsert)->click();
  ASSERT_EQ(w->fdsContragents->State(), TFbDataSetState::Insert);
  // Each case breaks one rule and fills in the fields checked before it, so exactly one message is
  // expected. Names of spaces only count as blank, and index -1 leaves the type unchosen.
  const struct {
    const char* Name;
    const char* Alias;
    int Type;
    const char* Message;
  } checks[] = {
      {"   ", "Аліас", 4, "Заповніть поле \"Назва\""},
      {"Нова фірма", "  ", 4, "Заповніть поле \"Скорочено\""},
      {"Нова фірма", "Нова", -1, "Задайте тип контрагента"},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.Message);
    Type(w->edtName, QString::fromUtf8(c.Name));
    Type(w->edtAlias, QString::fromUtf8(c.Alias));
    w->cmbType->setCurrentIndex(c.Type);
    Messages()->Clear();
    w->btnPostChanges->click();
    EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(w->fdsContragents->State(), TFbDataSetState::Insert)
        << "the row stays in its edit state";
  }
  w->cmbType->setCurrentIndex(4);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. The
  // test emits it so that the panel takes the type as if it had been picked from the list.
  emit w->cmbType->activated(4);
  Messages()->Clear();
  w->btnPostChanges->click();
  EXPECT_TRUE(Texts().isEmpty()) << Texts().join('|').toStdString();
  ASSERT_EQ(w->fdsContragents->State(), TFbDataSetState::Browse);
  const int id = w->fdsContragents->FieldValue("ID").toInt();
  // The seed puts the generator at 1000, so a larger id shows that the row got a generated one.
  EXPECT_GT(id, 1000);
  EXPECT_EQ(Scalar("select ALIAS || '/' || CTYPE from R_CONTRAGENTS where ID = :ID", {{"ID", id}})
                .toString(),
            QStringLiteral("Нова/4"));

  // The database refuses blank names from any writer.
  const TFbExecResult blank = Main()->fdbMain()->Execute(
      "update R_CONTRAGENTS set NAME = '  ' where ID = :ID", {{"ID", id}});
  EXPECT_FALSE(blank.Ok());
  EXPECT_EQ(blank.UserMessage(), QStringLiteral("Назва контрагента не може бути порожньою."));

  Type(w->edtAlias, QStringLiteral("Нова2"));
  w->btnPostChanges->click();
  TdlgCagentHistory* history = dlgCagentHistory(KorvenaTest::LivingContext());
  history->SetContragentID(id);
  history->fdsHistory->FetchAll();
  // One entry comes from the insert with alias "Нова" and one from the change to "Нова2". The
  // blank name refused by the database in between leaves no entry.
  ASSERT_EQ(history->fdsHistory->RecordCount(), 2);
  EXPECT_EQ(history->lblCagentName->text(), QStringLiteral("Нова фірма"));
  EXPECT_EQ(history->fdsHistory->Value(1, history->fdsHistory->FieldIndex("ALIAS")).toString(),
            QStringLiteral("Нова2"));
}

TEST_F(CagentsReference,
       an_account_added_to_a_counterparty_being_typed_posts_it_first_and_takes_its_id) {
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  w->dnvContragents->Button(TDBNavigator::nbInsert)->click();
  Type(w->edtName, QStringLiteral("Банківський клієнт"));
  Type(w->edtAlias, QStringLiteral("БК"));
  w->cmbType->setCurrentIndex(3);
  emit w->cmbType->activated(3);
  // The counterparty is still in its insert state here, and an account row needs its id. Inserting
  // the account therefore posts the counterparty first: it must be in Browse afterwards, while the
  // account itself is in Insert.
  w->dnvAccounts->Button(TDBNavigator::nbInsert)->click();
  ASSERT_EQ(w->fdsContragents->State(), TFbDataSetState::Browse);
  const int cagent = w->fdsContragents->FieldValue("ID").toInt();
  ASSERT_GT(cagent, 0);
  ASSERT_EQ(w->fdsAccounts->State(), TFbDataSetState::Insert);
  w->fdsAccounts->SetFieldValue("NAME", QStringLiteral("Банк"));
  w->fdsAccounts->SetFieldValue("ACCOUNT", QStringLiteral("UA001"));
  Messages()->Clear();
  w->dnvAccounts->Button(TDBNavigator::nbPost)->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Texts().isEmpty()) << Texts().join('|').toStdString();
  EXPECT_EQ(w->fdsAccounts->State(), TFbDataSetState::Browse);
  EXPECT_EQ(Scalar("select count(*) from R_BANKS where CAGENT = :C and ACCOUNT = 'UA001'",
                   {{"C", cagent}})
                .toInt(),
            1);
  EXPECT_EQ(Ids(w->fdsAccounts, "CAGENT"), QList<int>{cagent});
}

TEST_F(CagentsReference, scanned_card_codes_find_their_holder_and_never_make_a_duplicate) {
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  // Starts on a row other than the holder, so that the move to 902 can be seen.
  ASSERT_TRUE(w->fdsContragents->Locate("ID", 901));
  w->ScanBarcode(QStringLiteral("2222"));
  EXPECT_EQ(w->fdsContragents->FieldValue("ID").toInt(), 902) << "a listed holder becomes current";
  EXPECT_TRUE(Texts().isEmpty());

  // Code 1111 belongs to 903, which is deleted and not listed, so the scan cannot make its holder
  // current. It names the holder by alias instead, and 905 keeps its empty code.
  ASSERT_TRUE(w->fdsContragents->Locate("ID", 905));
  w->ScanBarcode(QStringLiteral("1111"));
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("Код картки 1111 вже належить контрагенту Закр.")});
  EXPECT_TRUE(Scalar("select CODE_EAN8 from R_CONTRAGENTS where ID = 905").isNull());

  Messages()->Clear();
  // The queued No answers only the first scan's question, and nothing is stored. The second scan
  // finds no queued answer, the question is accepted by default, and 5555 is written to 905.
  Messages()->Queue({TMsgAnswer::No, {}});
  w->ScanBarcode(QStringLiteral("5555"));
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("Ви справді хочете замінити код контрагента?")});
  EXPECT_TRUE(Scalar("select CODE_EAN8 from R_CONTRAGENTS where ID = 905").isNull());
  w->ScanBarcode(QStringLiteral("5555"));
  EXPECT_EQ(Scalar("select CODE_EAN8 from R_CONTRAGENTS where ID = 905").toString(),
            QStringLiteral("5555"));

  // Another writer gets the same refusal from the database.
  const TFbExecResult dup =
      Main()->fdbMain()->Execute("update R_CONTRAGENTS set CODE_EAN8 = '5555' where ID = 901");
  EXPECT_FALSE(dup.Ok());
  EXPECT_EQ(dup.UserMessage(), QStringLiteral("Код картки 5555 вже належить контрагенту Кл."));
  // Takes the code away again, so that 905 is left without a card as in the seed.
  Exec("update R_CONTRAGENTS set CODE_EAN8 = null where ID = 905");
}

TEST_F(CagentsReference, bonus_sums_are_refused_when_zero_stored_otherwise_and_failures_are_shown) {
  TfrmRCagent* w = OpenCagents();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsContragents->Locate("ID", 905));
  // Zero and text that is no number are refused alike, while a negative sum is valid. "12,5" is
  // typed with a decimal comma and must be read as 12.5.
  const struct {
    const char* Summ;
    const char* Reason;
    bool Stored;
  } cases[] = {{"0", "нуль", false},
               {"abc", "текст", false},
               {"-5", "штраф", true},
               {"12,5", "подарунок", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Summ);
    const int before = Scalar("select count(*) from S_DISCOUNTS where CAGENT_ID = 905").toInt();
    // Registered before the click, since the dialog opens and is answered inside it. The sum must
    // read "0" each time, so nothing typed in an earlier case may remain in the dialog.
    OnNextDialog<TdlgAddBonus>({[&c](TdlgAddBonus* d) {
      EXPECT_EQ(d->lblCagentAlias->text(), QStringLiteral("Кл"));
      EXPECT_EQ(d->edtSumm->text(), QStringLiteral("0"));
      Type(d->edtSumm, QString::fromUtf8(c.Summ));
      d->edtReason->setText(QString::fromUtf8(c.Reason));
      d->btnOK->click();
    }});
    Messages()->Clear();
    w->btnAddBonus->click();
    const int after = Scalar("select count(*) from S_DISCOUNTS where CAGENT_ID = 905").toInt();
    EXPECT_EQ(after, before + (c.Stored ? 1 : 0));
    EXPECT_EQ(Texts(), c.Stored ? QStringList{}
                                : QStringList{QStringLiteral("Сума бонусу вказана невірно")});
    if (c.Stored) {
      // The reread list must match the table's count, and its current row must be the bonus just
      // added, recognised by its reason.
      EXPECT_EQ(w->fdsDiscountInfo->RecordCount(), after) << "the discounts were read again";
      EXPECT_EQ(w->fdsDiscountInfo->FieldValue("RD_NOTE").toString(), QString::fromUtf8(c.Reason));
    }
  }
  // Only the two accepted sums count: -5 + 12.5 = 7.50. The cast compares decimal text, so no
  // floating-point rounding gets in.
  EXPECT_EQ(
      Scalar(
          "select cast(sum(DISCOUNT_SUMM) as varchar(20)) from S_DISCOUNTS where CAGENT_ID = 905")
          .toString(),
      QStringLiteral("7.50"));

  // Makes the server refuse any new bonus, so a valid sum of 3 reaches the database and fails
  // there. The trigger goes as soon as the click returns, so that it cannot affect later tests.
  KorvenaTest::RunIsql(
      "SET TERM ^ ; CREATE TRIGGER T_REFUSE_BONUS FOR S_DISCOUNTS BEFORE INSERT AS BEGIN "
      "EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Бонуси закрито.'; "
      "END^ SET TERM ; ^ COMMIT;");
  OnNextDialog<TdlgAddBonus>({[](TdlgAddBonus* d) {
    Type(d->edtSumm, QStringLiteral("3"));
    d->btnOK->click();
  }});
  Messages()->Clear();
  w->btnAddBonus->click();
  KorvenaTest::RunIsql("DROP TRIGGER T_REFUSE_BONUS; COMMIT;");
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("Не вдалося додати бонус:\r\nБонуси закрито.")});
  // Still the two bonuses stored by the loop: the refused one must not show up in the list either.
  EXPECT_EQ(w->fdsDiscountInfo->RecordCount(), 2);
}
