// The document dialogs over the incoming deliveries: conversion through CONVERT_DOCUMENT, the
// change history with its change sets, the bank accounts of a counterparty and the values list.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "cagents/d_selaccount.h"
#include "dialogs/d_dochistory.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_valueslist.h"
#include "dialogs/u_commondialogs.h"
#include "registry/u_shareddialogs.h"
#include "test_forms_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using Conversion = TFormsTest;
using History = TFormsTest;
using Accounts = TFormsTest;
using ValuesList = TFormsTest;

// The SQL scripts below write these ids as plain literals, so a constant and its literal have to
// change together. The seed creates 9701 to 9704, while 9705 comes from the history test itself.
constexpr int kSource = 9701, kOpen = 9702, kOpenOfSystem = 9703, kCommitted = 9704, kEdited = 9705;
// The seed inserts 903 but not 902, nor the 901 it uses as INT_CONTRAGENT; those two have to be in
// the database beforehand.
constexpr int kBuyer = 903, kSystem = 902;

// keyClick takes a single Latin-1 character, so Cyrillic goes out as a key event that carries its
// own text. For 'к' (U+043A) the key code is that of 'К' (U+041A), while the text stays the
// lower-case letter, and the text is what an edit field inserts.
void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 128)
      QTest::keyClick(widget, ch.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(ch.toUpper().unicode()),
                          QString(ch), {});
  }
}

// Deliveries of two counterparties: the source with two lines, open ones and a committed one.
void SeedDocuments() {
  // The static makes the script run once per process, however many tests call this, so the fixed
  // ids are not inserted twice. It also means that a test may meet rows an earlier one has added
  // or changed, so counts should be taken relative to a baseline or to one document.
  static const bool seeded = [] {
    // The counterparty, storage and goods go in before the deliveries that name them. Delivery
    // 9704 is inserted open and only then marked as committed. The source's lines come to 2 × 10 +
    // 1 × 50 = 70, a sum the conversion test checks. The closing COMMIT makes the rows visible to
    // the transactions of the program.
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (903, "
                       "'Wholesaler', 'Гуртовик', 2, 0); "
                       "INSERT INTO R_STORAGES (ID, NAME) VALUES (9501, 'Склад конвертації'); "
                       "INSERT INTO R_TOVAR (ID, NAME) VALUES (9601, 'Батарейка'); "
                       "INSERT INTO R_TOVAR (ID, NAME) VALUES (9602, 'Зарядка'); "
                       "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
                       "DOC_DATE, STORAGE, NOTE) "
                       "  VALUES (9701, 901, 903, 'П-1', '2026-03-01', 9501, 'Джерело'); "
                       "INSERT INTO INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, "
                       "PRICE, SELL_PRICE) VALUES (9701, 9601, '4820000000011', 2, 10, 12); "
                       "INSERT INTO INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, "
                       "PRICE, SELL_PRICE) VALUES (9701, 9602, '4820000000028', 1, 50, 60); "
                       "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
                       "DOC_DATE, STORAGE, NOTE) "
                       "  VALUES (9702, 901, 903, 'П-2', '2026-03-02', 9501, 'Відкрита'); "
                       "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
                       "DOC_DATE, STORAGE) "
                       "  VALUES (9703, 901, 902, 'П-3', '2026-03-03', 9501); "
                       "INSERT INTO INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
                       "DOC_DATE, STORAGE) "
                       "  VALUES (9704, 901, 903, 'П-4', '2026-03-04', 9501); "
                       "UPDATE INC_DELIVERY SET COMMITED = 1 WHERE ID = 9704; "
                       "INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO) VALUES (9801, 903, "
                       "'Перший банк', 'UA00001', '300001'); "
                       "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Editors that exist but are hidden are passed over, so a widget left from another cell is not
// typed into.
QWidget* OpenEditor(TDBGrid* grid) {
  for (QWidget* w : grid->View()->findChildren<QWidget*>())
    if ((w->objectName() == u"gridEdit" || w->objectName() == u"gridCombo") && w->isVisible())
      return w;
  // Null means that no cell is being edited; the caller has to check for it before typing.
  return nullptr;
}

// Texts come in row order, so comparing the result with a list checks the sorting as well as the
// contents.
QStringList ListTexts(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Includes the leading entry for a new document, which the expected lists therefore have to name
// too.
QStringList ComboTexts(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

}  // namespace

// Both conversions go through the same dialog object on purpose: the first leaves a typed note and
// a user behind, and the second shows that neither leaks into the next call.
TEST_F(Conversion, ADeliveryBecomesANewDocumentOrFillsAnOpenOne) {
  SeedDocuments();
  TScriptedMessages messages;
  TTestMain* main = Main();
  // The session user differs from the 7 given to the dialog below, so an OPERATOR of 7 in the new
  // document proves that the dialog's own user wins.
  main->Session().SetUser(5, 4);
  TdlgSelConvert* dlg = dlgSelConvert(KorvenaTest::LivingContext());
  // The id alone does not tell which table to look in; the counterparty is checked only after the
  // type is set too.
  dlg->SetDocID(kSource);
  dlg->SetDocType(1);
  dlg->SetUserID(7);
  dlg->SetVisibled({1, 77, 8});  // 77 has no document type: left out
  EXPECT_EQ(dlg->ExtContragent(), kBuyer);
  // The names follow the order of the allowed types, 1 and then 8.
  EXPECT_EQ(ListTexts(dlg->lstDoctypes), (QStringList{"Прихідні накладні", "Платіжні документи"}));
  EXPECT_FALSE(dlg->chbGotoDoc->isEnabled());
  EXPECT_FALSE(dlg->chbPrintNewDoc->isEnabled());  // only at the cash desk

  // Someone else's work pending on the write transaction neither blocks nor joins the conversion.
  auto pending = std::make_unique<TFbTransactionScope>(*main->ftrWrite());
  {
    // The row stays uncommitted in the program's shared write transaction while the dialog works.
    // The query lives in an inner block so that it is gone before the transaction scope is reset.
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    q.SetSQL("insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('CONVERT_PENDING', 'x')");
    q.ExecQuery();
  }
  QStringList targets;
  // The steps are handed over before RunModal, because that call does not return until the dialog
  // closes. One of the steps therefore has to close it, here with OK.
  WhileModal(dlg, {[&] {
               EXPECT_EQ(dlg->NewDocType(), 1);
               // Open deliveries of the source's counterparty; not another's, not a committed one.
               targets = ComboTexts(dlg->cmbDocNumber);
               // The field opens with its hint as real text, so the text is selected first and the
               // typing replaces it instead of adding to it.
               EXPECT_EQ(dlg->edtNote->text(), QStringLiteral("Примітка"));
               dlg->edtNote->selectAll();
               Type(dlg->edtNote, "Копія");
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  // The scope ends without Commit. Had the conversion committed through the same transaction, the
  // CONVERT_PENDING row would survive this and the count further down would be 1.
  pending.reset();  // rolled back
  // Of the four seeded deliveries only 9702 qualifies: 9701 is the source itself, 9703 belongs to
  // another counterparty and 9704 is committed.
  EXPECT_EQ(targets, (QStringList{"Новий документ", "П-2"}));
  EXPECT_EQ(messages.Texts(), QStringList{"Перетворення документу завершено."});
  EXPECT_EQ(main->StatusText(0), QStringLiteral("Перетворення документу завершено."));
  // A zero id would mean that no document was made, and the queries below would then have nothing
  // to read, hence the ASSERT after it.
  const int made = dlg->NewDocID();
  ASSERT_GT(made, 0);
  EXPECT_TRUE(made != kSource && made != kOpen && made != kOpenOfSystem && made != kCommitted);
  // The user applies to one call only: it is cleared after OK, although the document made by that
  // call still carries 7.
  EXPECT_EQ(dlg->UserID(), 0);
  EXPECT_EQ(Scalar("select EXT_CONTRAGENT from INC_DELIVERY where ID = :I", {{"I", made}}).toInt(),
            kBuyer);
  EXPECT_EQ(Scalar("select OPERATOR from INC_DELIVERY where ID = :I", {{"I", made}}).toInt(), 7);
  EXPECT_EQ(Scalar("select NOTE from INC_DELIVERY where ID = :I", {{"I", made}}).toString(),
            QStringLiteral("Копія"));
  EXPECT_EQ(Scalar("select COMMITED from INC_DELIVERY where ID = :I", {{"I", made}}).toInt(), 0);
  EXPECT_EQ(Scalar("select STORAGE from INC_DELIVERY where ID = :I", {{"I", made}}).toInt(), 9501);
  // The inner select puts the lines in PAPER_POS order before list() joins them, so the order of
  // the source's lines is checked as well. The cast drops the decimals, giving 9601:2 rather than
  // a form that depends on the column's scale.
  EXPECT_EQ(Scalar("select list(TOVAR_ID || ':' || cast(AMOUNT as integer), ',') from "
                   "(select TOVAR_ID, AMOUNT from INC_DELIVERYBODY where DELIVERY_ID = :I order by "
                   "PAPER_POS)",
                   {{"I", made}})
                .toString(),
            QStringLiteral("9601:2,9602:1"));
  // The header's price is the sum of the copied lines: 2 × 10 + 1 × 50 = 70.
  EXPECT_EQ(Scalar("select cast(PRICE as integer) from INC_DELIVERY where ID = :I", {{"I", made}})
                .toInt(),
            70);
  EXPECT_EQ(Scalar("select count(*) from S_SETTINGS where KEY_NAME = 'CONVERT_PENDING'").toInt(),
            0);

  // Into the open delivery, the note left at its hint: the lines join it, its note stays; the
  // user unset after the last OK is the main window's.
  messages.Clear();
  // The reused dialog needs its source, type and allowed targets again. SetUserID is left out
  // deliberately, so this run falls back to the session's user.
  dlg->SetDocID(kSource);
  dlg->SetDocType(1);
  dlg->SetVisibled({1});
  WhileModal(dlg, {[&] {
               dlg->cmbDocNumber->setFocus();
               // The document just made is also an open delivery of this counterparty, so the
               // position of П-2 is not assumed. The loop is bounded by the item count: if the
               // entry is missing it ends, and the check after it reports the failure.
               for (int i = 0;
                    i < dlg->cmbDocNumber->count() && dlg->cmbDocNumber->currentText() != "П-2";
                    ++i)
                 QTest::keyClick(dlg->cmbDocNumber, Qt::Key_Down);
               EXPECT_EQ(dlg->cmbDocNumber->currentText(), QStringLiteral("П-2"));
               EXPECT_EQ(dlg->edtNote->text(),
                         QStringLiteral("Примітка"));  // the last call's note is gone
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(dlg->NewDocID(), kOpen);
  // Delivery 9702 was seeded without lines, so both of these came from the source.
  EXPECT_EQ(Scalar("select count(*) from INC_DELIVERYBODY where DELIVERY_ID = :I", {{"I", kOpen}})
                .toInt(),
            2);
  EXPECT_EQ(Scalar("select NOTE from INC_DELIVERY where ID = :I", {{"I", kOpen}}).toString(),
            QStringLiteral("Відкрита"));
  // Replaces the user set at the start, so that it does not carry over to whatever uses this
  // session next.
  main->Session().SetUser(-1, 0);
}

// A payment order (target 8) ends the call too: the user set for it does not outlive it.
TEST_F(Conversion, APaymentTargetUnsetsTheUserAfterOK) {
  SeedDocuments();
  TdlgSelConvert* dlg = dlgSelConvert(KorvenaTest::LivingContext());
  // The handler is a static member shared by the whole program, so it is kept here and put back
  // after the run.
  const auto program = TdlgSelConvert::ShowPayment;
  QList<TPaymentPrefill> shown;
  TdlgSelConvert::ShowPayment = [&](const TWindowContext&, const TPaymentPrefill& p) {
    shown << p;
  };
  dlg->SetDocID(kSource);
  dlg->SetDocType(1);
  // With 8 as the only allowed type it is already selected, and a bare click on OK is enough.
  dlg->SetVisibled({8});
  dlg->SetUserID(7);
  WhileModal(dlg, {[&] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); }});
  // EXPECT rather than ASSERT: an ASSERT would return at once on failure and skip the line that
  // restores the handler.
  EXPECT_EQ(RunModal(dlg), mrOk);
  TdlgSelConvert::ShowPayment = program;
  EXPECT_EQ(shown.size(), 1);
  EXPECT_EQ(dlg->UserID(), 0);
}

// State left by the first caller is the point here: the dialog is set up for 903, then given
// another document and type without being shown in between.
TEST_F(Conversion, ASecondCallFromAnotherTypeStartsAfresh) {
  SeedDocuments();
  TScriptedMessages messages;
  TTestMain* main = Main();
  TdlgSelConvert* dlg = dlgSelConvert(KorvenaTest::LivingContext());
  // A first caller: a delivery of the wholesaler.
  dlg->SetDocID(kSource);
  dlg->SetDocType(1);
  EXPECT_EQ(dlg->ExtContragent(), kBuyer);
  // The second: a type without a counterparty column gets the system counterparty's documents.
  dlg->SetDocID(4242);
  dlg->SetDocType(5);
  dlg->SetVisibled({1});
  EXPECT_EQ(dlg->ExtContragent(), kSystem);
  // A baseline instead of a fixed number, since other tests may have added deliveries.
  const int deliveries = Scalar("select count(*) from INC_DELIVERY").toInt();
  // No user anywhere: refused before the database, the dialog open.
  main->Session().SetUser(0, 0);
  QStringList targets;
  bool openAfterRefusal = false;
  // Both clicks on OK are refused, for different reasons, and leave the dialog running; the third
  // step is what closes it. The modal state is read at the start of the second step, once the
  // first refusal is over.
  WhileModal(dlg, {[&] {
                     targets = ComboTexts(dlg->cmbDocNumber);
                     QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   },
                   [&] {
                     openAfterRefusal = dlg->IsModalRunning();
                     // With a user the database refuses the pair it cannot convert.
                     dlg->SetUserID(7);
                     QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   },
                   [&] { dlg->CancelDialog(); }});
  EXPECT_EQ(RunModal(dlg), mrCancel);
  // П-3 is the open delivery of counterparty 902. П-2, which the first caller would have been
  // offered, is gone.
  EXPECT_EQ(targets, (QStringList{"Новий документ", "П-3"}));
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(messages.Texts(),
            (QStringList{
                "Не вказано користувача: документ не перетворено.",
                "Перетворення документу цього типу в документ обраного типу не підтримується."}));
  EXPECT_EQ(Scalar("select count(*) from INC_DELIVERY").toInt(), deliveries);
  EXPECT_EQ(dlg->NewDocID(), 0);
  // The refused conversion must not leave the write transaction open, or later work would run
  // inside it.
  EXPECT_FALSE(main->ftrWrite()->Active());
  main->Session().SetUser(-1, 0);
  // Without an allowed type nothing is selected and OK converts nothing.
  dlg->SetVisibled({});
  // OK still closes the dialog with mrOk when there is nothing to convert, so callers cannot take
  // mrOk alone as proof of a conversion.
  WhileModal(dlg, {[&] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); }});
  EXPECT_EQ(RunModal(dlg), mrOk);
  // Without a type even the entry for a new document is missing.
  EXPECT_EQ(dlg->cmbDocNumber->count(), 0);
  EXPECT_EQ(Scalar("select count(*) from INC_DELIVERY").toInt(), deliveries);
}

TEST_F(History, TwoSavesWithinOneSecondKeepTheirOwnLines) {
  SeedDocuments();
  TTestMain* main = Main();
  // One call is one transaction, so all its statements form one state in the history. If a
  // statement throws, Commit is not reached and the scope drops the whole save.
  auto save = [&](const QStringList& statements) {
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    for (const QString& sql : statements) {
      q.SetSQL(sql);
      q.ExecQuery();
    }
    scope.Commit();
  };
  // The first state: a single line with amount 1.
  save(
      {"insert into INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
       "STORAGE) "
       "values (9705, 901, 903, 'І-5', '2026-03-05', 9501)",
       "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE) values "
       "(9705, 9601, '4820000000011', 1, 10)"});
  // The second state: the first line goes from 1 to 3 and a second line is added, so the expected
  // amounts are 3 and 1 for the newest state and 1 for the older.
  save({"update INC_DELIVERYBODY set AMOUNT = 3 where DELIVERY_ID = 9705",
        "insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, PRICE) values "
        "(9705, 9602, '4820000000028', 1, 50)"});
  // Both saves in the same second, whatever the machine's speed; the history is append-only for
  // the programs, so the administrator's maintenance moves them.
  KorvenaTest::RunIsql(
      "update H_DOCUM set CHANGE_TIMESTAMP = '2026-03-05 10:00:00.2' where DOC_ID = 9705; "
      "update H_TOVAR set CHANGE_TIMESTAMP = '2026-03-05 10:00:00.2' where DOC_ID = 9705; "
      "commit;");

  // The dialog is opened below through SharedDialogs(), so the common dialogs are registered
  // first.
  RegisterCommonDialogs();
  // The steps and checks use this pointer while the shared call does the showing, so both have to
  // mean the same dialog object.
  TdlgDocHistory* dlg = dlgDocHistory(KorvenaTest::LivingContext());
  int states = 0;
  // Filled by the steps and compared after the dialog has closed.
  QList<int> newest, older;
  QString scanned, moment;
  // Reads the lines of whichever state is current in the headers grid. Amounts are decimals,
  // rounded here so that they compare as plain integers.
  auto amounts = [&] {
    QList<int> out;
    TFbDataSet* ds = dlg->fdsContentsHistory;
    for (int i = 0; i < ds->RecordCount(); ++i)
      out << qRound(ds->Value(i, ds->FieldIndex("AMOUNT")).value<TDecimal>().ToDouble());
    return out;
  };
  // Row 0 is the newest state and is current on opening, so its lines are read without a click.
  // After that, each click's effect is read in the following step: the older state in the second,
  // the newest again in the third.
  WhileModal(dlg, {[&] {
                     states = dlg->fdsHeadersHistory->RecordCount();
                     // Taken from the grid's view model, not the dataset, so it is the text the
                     // user sees: 10:00:00.2 is shown without its fraction.
                     moment = dlg->edbHeadersHistory->ViewModel()
                                  ->index(0, dlg->fdsHeadersHistory->FieldIndex("CHANGE_TIMESTAMP"))
                                  .data()
                                  .toString();
                     newest = amounts();
                     TDBGridView* view = dlg->edbHeadersHistory->View();
                     // From here to the end of the step this index hides the outer list of the
                     // same name, which the next step fills.
                     const QModelIndex older = dlg->edbHeadersHistory->ViewModel()->index(
                         1, dlg->fdsHeadersHistory->FieldIndex("DOC_NUMBER"));
                     QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                       view->visualRect(older).center());
                   },
                   [&] {
                     older = amounts();
                     TDBGridView* view = dlg->edbHeadersHistory->View();
                     // Hides the outer list in the same way; that list was already filled by the
                     // first step.
                     const QModelIndex newest = dlg->edbHeadersHistory->ViewModel()->index(
                         0, dlg->fdsHeadersHistory->FieldIndex("DOC_NUMBER"));
                     QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                       view->visualRect(newest).center());
                   },
                   [&] {
                     // This barcode belongs to the line added by the second save, so the newest
                     // state has to be current again: the older one has no such line to find. The
                     // scan enters through the main window and should move the contents to that
                     // line.
                     main->RouteScan(QStringLiteral("4820000000028"));
                     scanned = dlg->fdsContentsHistory->FieldValue("TOVAR_CODE").toString();
                     dlg->CancelDialog();
                   }});
  // Blocks until the last step cancels the dialog, so the steps have to be in place by now.
  SharedDialogs().DocumentHistory(KorvenaTest::LivingContext(), 1, kEdited);
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Історія змін документу"));
  // Two states despite equal timestamps: grouping the changes by time would have merged them into
  // one.
  EXPECT_EQ(states, 2);
  EXPECT_EQ(moment, QStringLiteral("2026.03.05 10:00:00"));
  EXPECT_EQ(newest, (QList<int>{3, 1}));
  EXPECT_EQ(older, (QList<int>{1}));
  EXPECT_EQ(scanned, QStringLiteral("4820000000028"));
}

TEST_F(Accounts, PickAnAccountOrAddANewOne) {
  SeedDocuments();
  TdlgSelAccount* dlg = dlgSelAccount(KorvenaTest::LivingContext());
  dlg->SetCAgentID(kBuyer);
  ASSERT_EQ(dlg->fdsAccounts->RecordCount(), 1);
  // Nothing is clicked in the grid: OK takes the current row, the only one there is.
  WhileModal(dlg, {[&] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(dlg->AccountID(), 9801);

  // A new account: added with the navigator, typed into the grid, taken on OK.
  dlg->SetCAgentID(kBuyer);
  // The cells are edited through real key presses, so the grid's editor and the dataset are both
  // exercised, not just the final insert.
  WhileModal(dlg, {[&] {
               QTest::mouseClick(dlg->btnInsert, Qt::LeftButton);
               TDBGrid* grid = dlg->edbAccounts;
               TFbDataSet* ds = dlg->fdsAccounts;
               for (const auto& [field, text] :
                    {std::pair{"NAME", "Другий банк"}, std::pair{"ACCOUNT", "UA00002"}}) {
                 // The row is looked up again for each field from the dataset's current record,
                 // which is the row just inserted. RecNo serves directly as the row index of the
                 // view model.
                 grid->View()->setCurrentIndex(
                     grid->ViewModel()->index(ds->RecNo(), ds->FieldIndex(field)));
                 grid->View()->setFocus();
                 QTest::keyClick(grid->View(), Qt::Key_F2);
                 QWidget* editor = OpenEditor(grid);
                 // Reports and leaves the loop instead of asserting: the click on OK still has to
                 // happen, or the dialog would stay open and the test would hang.
                 if (!editor) {
                   ADD_FAILURE() << "no editor for " << field;
                   break;
                 }
                 // The pairs hold UTF-8 literals, which have to be decoded before Type splits them
                 // into characters.
                 Type(editor, QString::fromUtf8(text));
                 // Return hands the text over to the cell before the next field is opened.
                 QTest::keyClick(editor, Qt::Key_Return);
               }
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  // The new id is not known in advance, so the row is found by its contents, which also proves
  // that both typed fields and the counterparty were stored. No match gives 0 and stops the test
  // at the next line.
  const int made = Scalar(
                       "select ID from R_BANKS where CAGENT = 903 and NAME = 'Другий банк' and "
                       "ACCOUNT = 'UA00002'")
                       .toInt();
  ASSERT_GT(made, 0);
  EXPECT_EQ(dlg->AccountID(), made);

  // No accounts: OK gives none; a row added and left blank is not stored.
  dlg->SetCAgentID(kSystem);
  // The inserted row is never filled in, so OK has to drop it: neither an id is returned nor a row
  // left in R_BANKS.
  WhileModal(dlg, {[&] {
               QTest::mouseClick(dlg->btnInsert, Qt::LeftButton);
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(dlg->AccountID(), 0);
  EXPECT_EQ(Scalar("select count(*) from R_BANKS where CAGENT = 902").toInt(), 0);
}

TEST_F(ValuesList, ValuesAreAddedOnceAndDeletedWhole) {
  // Inserted in the opposite order to the one expected below, so the list has to do its own
  // sorting.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TAKEMONEY_REASONS', 'Ремонт'); "
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('TAKEMONEY_REASONS', 'Інкасація'); "
      "COMMIT;"));
  // Counts in the table itself, independently of the list widget: 1 means stored once, 0 deleted
  // or never stored.
  auto rows = [](const char* value) {
    return Scalar(
               "select count(*) from S_SETTINGS where KEY_NAME = 'TAKEMONEY_REASONS' and KEY_VALUE "
               "= :V",
               {{"V", QString::fromUtf8(value)}})
        .toInt();
  };
  TScriptedMessages messages;
  TdlgValuesList* dlg = dlgValuesList(KorvenaTest::LivingContext());
  dlg->SetValueType("TAKEMONEY_REASONS");
  EXPECT_EQ(ListTexts(dlg->lstValues), (QStringList{"Інкасація", "Ремонт"}));
  EXPECT_EQ(dlg->lstValues->font().pixelSize(), 16);
  // Nothing is selected on opening, which the first click on Delete below depends on.
  EXPECT_FALSE(dlg->HasCurrentValue());

  // The answers are used up in order by the three clicks on Add, so their number and order have to
  // match those clicks.
  messages.Queue({TMsgAnswer::Ok, "Оренда"});
  messages.Queue({TMsgAnswer::Ok, "Оренда"});  // again: refused
  messages.Queue({TMsgAnswer::Ok, ""});        // empty: nothing
  WhileModal(dlg,
             {[&] {
                QTest::mouseClick(dlg->btnDel, Qt::LeftButton);  // nothing selected: nothing
                for (int i = 0; i < 3; ++i) QTest::mouseClick(dlg->btnAdd, Qt::LeftButton);
              },
              [&] {
                // The position is computed at the moment of the click, since adding and deleting
                // move the rows. The rectangle is in viewport coordinates, so the click goes to
                // the viewport and not to the list.
                const QRect line = dlg->lstValues->visualItemRect(
                    dlg->lstValues->findItems("Ремонт", Qt::MatchExactly).first());
                QTest::mouseClick(dlg->lstValues->viewport(), Qt::LeftButton, {}, line.center());
                QTest::mouseClick(dlg->btnDel, Qt::LeftButton);
              },
              [&] {
                const QRect line = dlg->lstValues->visualItemRect(
                    dlg->lstValues->findItems("Оренда", Qt::MatchExactly).first());
                QTest::mouseClick(dlg->lstValues->viewport(), Qt::LeftButton, {}, line.center());
                QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
              }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  EXPECT_EQ(dlg->CurrentValue(), QStringLiteral("Оренда"));
  // Three inputs, the warning after the second of them and the question before deleting make five.
  // The click on Delete with nothing selected adds none.
  ASSERT_EQ(messages.Shown().size(), 5u);
  EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Input);
  EXPECT_EQ(messages.Shown()[0].Caption, QStringLiteral("Нове значення"));
  EXPECT_EQ(messages.Shown()[0].Text, QStringLiteral("Вкажіть нове значення"));
  EXPECT_EQ(messages.Shown()[1].Kind, TMsgKind::Input);
  EXPECT_EQ(messages.Shown()[2].Kind, TMsgKind::Warning);
  EXPECT_EQ(messages.Shown()[2].Text, QStringLiteral("Значення 'Оренда' вже є в переліку."));
  EXPECT_EQ(messages.Shown()[4].Kind, TMsgKind::YesNo);
  EXPECT_EQ(messages.Shown()[4].Text, QStringLiteral("Видалити з переліку 'Ремонт'?"));
  EXPECT_EQ(rows("Оренда"), 1);
  EXPECT_EQ(rows("Ремонт"), 0);
  // The list and the table agree; a second caller of the key name sees the same list.
  EXPECT_EQ(ListTexts(dlg->lstValues), (QStringList{"Інкасація", "Оренда"}));
  // Values belong to their key name: another name shows an empty list, and returning to the first
  // brings its values back.
  dlg->SetValueType("OTHER_REASONS");
  EXPECT_TRUE(ListTexts(dlg->lstValues).isEmpty());
  dlg->SetValueType("TAKEMONEY_REASONS");
  EXPECT_EQ(ListTexts(dlg->lstValues), (QStringList{"Інкасація", "Оренда"}));
}
