/*
 * Declares the client-order journal as data (SQL, key generators, grid columns) and adds the hooks
 * that fill in what the user leaves blank. The declaration goes to the base constructor;
 * InitializeForm then completes the grid and the buttons. Adding goods runs through both datasets:
 * the header is posted first, then the line, because the line's before-post hook copies the id and
 * operator of the current header. Both before-post hooks fill missing values only, so what a row
 * already holds survives later edits.
 */
#include "documents/f_incorders.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>

#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"

// Everything here is a function-local static, built on the first call, so the returned reference
// stays valid for the whole run. The two field lists stand before the declaration because its
// initialisers read them.
const TDocWindowDecl& IncOrdersDecl() {
  // Used by both SelectSQL and RefreshSQL, so a refreshed row has the same columns as the opened
  // journal. A new field that must also be stored has to be added to InsertSQL and UpdateSQL by
  // hand.
  static const QString headerFields = QStringLiteral(
      "ID, INT_CONTRAGENT, EXT_CONTRAGENT, TOVAR_ID, TOVAR_NAME, DOC_NUMBER, DOC_DATE, ORDER_DATE, "
      "SURNAME, NOTE, "
      "AMOUNT, PRICE, CHARGE, PAYED, PAY_DATE, OPERATOR, COMMITED, ORDER_TYPE, STORAGE, CASHDESK, "
      "DELETED");
  // TOVAR_NAME, SUMM and WORKER_NAME are read from the view and appear in neither the insert nor
  // the update, which is why their grid columns are read-only.
  static const QString lineFields = QStringLiteral(
      "ID, ORDER_ID, PAPER_POS, TOVAR_ID, TOVAR_NAME, AMOUNT, PRICE, SUMM, PROCESS, NOTE, "
      "WORKER_ID, WORKER_NAME, "
      "DELETED");
  // MAS_ID means two things: in the header query it is the counterparty, with -1 selecting all of
  // them; in the line query it is the order's id. SHOWDEL = 1 adds the rows marked DELETED to
  // either list. DELETED is written by the updates but not by the inserts. Updates and deletes
  // find their row by OLD_ID. Headers come newest first, with ID deciding between orders of the
  // same date; lines follow PAPER_POS.
  static const TDocWindowDecl decl{
      .Name = QStringLiteral("frmDIOrders"),
      .DocumentType = 14,
      .Title = QStringLiteral("Клієнтські замовлення"),
      .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8)"),
      .Headers =
          {.SelectSQL =
               "select " + headerFields +
               " from VW_INC_ORDER "
               "where (EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and INT_CONTRAGENT = :INT_CA "
               "and DOC_DATE between :START_DATE and :STOP_DATE and (DELETED = 0 or :SHOWDEL = 1) "
               "order by DOC_DATE desc, ID desc",
           .InsertSQL = QStringLiteral("insert into VW_INC_ORDER (ID, INT_CONTRAGENT, "
                                       "EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, ORDER_DATE, "
                                       "SURNAME, NOTE, CHARGE, PAYED, PAY_DATE, OPERATOR, "
                                       "COMMITED, ORDER_TYPE, STORAGE, CASHDESK) "
                                       "values (:ID, :INT_CONTRAGENT, :EXT_CONTRAGENT, "
                                       ":DOC_NUMBER, :DOC_DATE, :ORDER_DATE, :SURNAME, "
                                       ":NOTE, :CHARGE, :PAYED, :PAY_DATE, :OPERATOR, :COMMITED, "
                                       ":ORDER_TYPE, :STORAGE, :CASHDESK)"),
           .UpdateSQL = QStringLiteral("update VW_INC_ORDER set INT_CONTRAGENT = :INT_CONTRAGENT, "
                                       "EXT_CONTRAGENT = :EXT_CONTRAGENT, "
                                       "DOC_NUMBER = :DOC_NUMBER, DOC_DATE = :DOC_DATE, ORDER_DATE "
                                       "= :ORDER_DATE, SURNAME = :SURNAME, "
                                       "NOTE = :NOTE, CHARGE = :CHARGE, PAYED = :PAYED, PAY_DATE = "
                                       ":PAY_DATE, OPERATOR = :OPERATOR, "
                                       "COMMITED = :COMMITED, ORDER_TYPE = :ORDER_TYPE, STORAGE = "
                                       ":STORAGE, CASHDESK = :CASHDESK, "
                                       "DELETED = :DELETED where ID = :OLD_ID"),
           .DeleteSQL = QStringLiteral("delete from VW_INC_ORDER where ID = :OLD_ID"),
           .RefreshSQL = "select " + headerFields + " from VW_INC_ORDER where ID = :ID",
           .KeyField = QStringLiteral("ID"),
           .Generator = QStringLiteral("GEN_INC_ORDER_ID")},
      .Contents =
          {.SelectSQL =
               "select " + lineFields +
               " from VW_INC_ORDERBODY "
               "where ORDER_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by PAPER_POS",
           .InsertSQL = QStringLiteral("insert into VW_INC_ORDERBODY (ID, ORDER_ID, PAPER_POS, "
                                       "TOVAR_ID, AMOUNT, PRICE, PROCESS, NOTE, "
                                       "WORKER_ID) values (:ID, :ORDER_ID, :PAPER_POS, :TOVAR_ID, "
                                       ":AMOUNT, :PRICE, :PROCESS, :NOTE, "
                                       ":WORKER_ID)"),
           .UpdateSQL = QStringLiteral("update VW_INC_ORDERBODY set ORDER_ID = :ORDER_ID, "
                                       "PAPER_POS = :PAPER_POS, TOVAR_ID = :TOVAR_ID, "
                                       "AMOUNT = :AMOUNT, PRICE = :PRICE, PROCESS = :PROCESS, NOTE "
                                       "= :NOTE, WORKER_ID = :WORKER_ID, "
                                       "DELETED = :DELETED where ID = :OLD_ID"),
           .DeleteSQL = QStringLiteral("delete from VW_INC_ORDERBODY where ID = :OLD_ID"),
           .RefreshSQL = "select " + lineFields + " from VW_INC_ORDERBODY where ID = :ID",
           .KeyField = QStringLiteral("ID"),
           .Generator = QStringLiteral("GEN_INC_ORDERBODY_ID")},
      .HeaderColumns =
          {{.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
           {.Field = "INT_CONTRAGENT", .Caption = "ІД вн.контрагента", .DefaultVisible = false},
           {.Field = "EXT_CONTRAGENT", .Caption = "ІД зовн.контрагента", .DefaultVisible = false},
           {.Field = "DOC_NUMBER", .Caption = "Номер замовлення"},
           {.Field = "DOC_DATE", .Caption = "Дата замовлення"},
           {.Field = "ORDER_DATE", .Caption = "Термін замовлення"},
           {.Field = "SURNAME", .Caption = "Прізвище", .Width = 140},
           {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
           {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.000"},
           {.Field = "PRICE", .Caption = "Вартість", .Format = "0.00"},
           {.Field = "CHARGE", .Caption = "Завдаток", .Format = "0.00"},
           {.Field = "PAYED", .Caption = "Оплачено", .CheckBox = true},
           {.Field = "PAY_DATE", .Caption = "Дата оплати"},
           {.Field = "OPERATOR", .Caption = "Оператр", .DefaultVisible = false},
           {.Field = "COMMITED", .Caption = "Проведено", .CheckBox = true},
           {.Field = "ORDER_TYPE", .Caption = "Тип замовлення", .DefaultVisible = false},
           {.Field = "STORAGE", .Caption = "Слад", .DefaultVisible = false},
           {.Field = "CASHDESK", .Caption = "Каса", .DefaultVisible = false}},
      .ContentColumns = {
          {.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
          {.Field = "ORDER_ID", .Caption = "ІД замовленя", .DefaultVisible = false},
          {.Field = "PAPER_POS", .Caption = "№ п/п", .Width = 50, .ReadOnly = true},
          {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
          {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
          {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.###"},
          {.Field = "PRICE", .Caption = "Вартість", .Format = "0.00"},
          {.Field = "SUMM", .Caption = "Сума", .Format = "0.00", .ReadOnly = true},
          {.Field = "PROCESS", .Caption = "Стан виконання", .Width = 160},
          {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
          {.Field = "WORKER_ID", .Caption = "ІД виконавця", .DefaultVisible = false},
          {.Field = "WORKER_NAME", .Caption = "Виконавець", .Width = 140, .ReadOnly = true}}};
  return decl;
}

// Derived from the document declaration rather than written out again, so the two cannot drift
// apart. The static gives the returned reference something that outlives the call.
const TListWindowDecl& TfrmDIOrders::Decl() {
  static const TListWindowDecl decl = IncOrdersDecl().ListDecl();
  return decl;
}

// The base constructor has to run first: the code below rewires a button and a dataset that it
// uses as already existing.
TfrmDIOrders::TfrmDIOrders(const TWindowContext& context)
    : TfrmParentDoc(IncOrdersDecl(), context) {
  setObjectName(QStringLiteral("frmDIOrders"));
  // The entry names the member that belongs to the button. InitializeForm uses btnOK without a
  // null test, so the entry and that use must be kept or removed together.
  static const TCommand<TfrmDIOrders> kCommands[] = {
      {.Name = "btnOK",
       .Hint = "Застосувати",
       .Click = &TfrmDIOrders::btnOKClick,
       .Button = &TfrmDIOrders::btnOK},
  };
  AddDocCommands<TfrmDIOrders>(this, kCommands);
  // The journal's own goods button: the base's handler is not wired to it.
  disconnect(btnSelectTovar, nullptr, this, nullptr);
  // Must follow the disconnect, which drops every connection from the button to this window and
  // would take this one with it if the order were swapped.
  connect(btnSelectTovar, &QToolButton::clicked, this, &TfrmDIOrders::btnSelectTovarClick);
  // The lines' hook is attached as a handler, while the headers' hook is an override of the base's
  // method. The dataset argument is ignored because the hook works on fdsContents directly.
  fdsContents->BeforePost.Add([this](TFbDataSet&) { fdsContentsBeforePost(); });
}

void TfrmDIOrders::InitializeForm() {
  TfrmParentDoc::InitializeForm();
  fConvertDocs << 2 << 3;
  // Keys and captions are paired by position, so both lists must keep the same length and order: a
  // stored 2 is shown as the third caption, "Є на складі". A grid without the column is left
  // alone. ApplyColumns comes after both lists are set, so the grid takes them together.
  if (TDBGridColumn* c = edbContents->Column(QStringLiteral("PROCESS"))) {
    c->KeyList = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                  QStringLiteral("3"), QStringLiteral("4")};
    c->PickList = {QStringLiteral("Ще ніхто не дивився"),
                   QStringLiteral("Замовлено у постачальника"), QStringLiteral("Є на складі"),
                   QStringLiteral("Виконано"), QStringLiteral("Виконано з заміною товару")};
    edbContents->ApplyColumns();
  }
  // Without a host the test stops at the null pointer and the button is hidden, as it is outside
  // the cash desk.
  btnOK->setVisible(Host() && Host()->IsCashDesk());
}

// Picks goods and adds them as a line of an open order, creating the order when needed. The same
// goods picked twice give two lines, as no existing line is looked up.
void TfrmDIOrders::btnSelectTovarClick() {
  // Orders pick from the goods selection list (groups, tag filter, offers and pictures).
  if (!SharedDialogs().SelectGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Підбір товару"));
    return;
  }
  const std::optional<int> pick = SharedDialogs().SelectGoods(Context(), 0);
  // No pick, or an id of 0 or below, ends here before either dataset is touched.
  if (!pick || *pick <= 0) return;
  // A header still being edited is posted before the test below, so that the decision and the new
  // line rest on a finished row.
  PostPending(fdsHeaders);
  // A committed order is never changed: the goods start a new one.
  if (fdsHeaders->IsEmpty() || HeaderCommitted()) {
    // No field is set here: fdsHeadersBeforePost supplies storage, cash desk and operator. The
    // post cannot wait, because the line takes its ORDER_ID from this row. With committed order 50
    // current, a new order, say 51, is made and the line goes to 51.
    fdsHeaders->Append();
    fdsHeaders->Post();
  }
  PostPending(fdsContents);
  // Only the goods id is set; ORDER_ID and WORKER_ID are filled by fdsContentsBeforePost during
  // the post.
  fdsContents->Append();
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_ID"), *pick);
  fdsContents->Post();
}

void TfrmDIOrders::btnOKClick() { close(); }

// Links a line to the current header. With header 120 and operator 7, a new line gets ORDER_ID 120
// and WORKER_ID 7; if the worker is later changed to 9, the next post keeps 9. When the header has
// no operator, the worker stays null.
void TfrmDIOrders::fdsContentsBeforePost() {
  if (fdsContents->FieldValue(QStringLiteral("ORDER_ID")).isNull())
    fdsContents->SetFieldValue(QStringLiteral("ORDER_ID"),
                               fdsHeaders->FieldValue(QStringLiteral("ID")));
  if (fdsContents->FieldValue(QStringLiteral("WORKER_ID")).isNull())
    fdsContents->SetFieldValue(QStringLiteral("WORKER_ID"),
                               fdsHeaders->FieldValue(QStringLiteral("OPERATOR")));
}

// Runs the base's step, then fills the header's gaps from the main window's session. Without a
// host there is no session to ask, so the fields stay as they are.
void TfrmDIOrders::fdsHeadersBeforePost() {
  TfrmParentDoc::fdsHeadersBeforePost();
  TWindowHost* main = Host();
  if (!main) return;
  if (fdsHeaders->FieldValue(QStringLiteral("CASHDESK")).isNull())
    fdsHeaders->SetFieldValue(QStringLiteral("CASHDESK"), main->Session().CachedeskID());
  if (fdsHeaders->FieldValue(QStringLiteral("STORAGE")).isNull())
    fdsHeaders->SetFieldValue(QStringLiteral("STORAGE"), main->Session().StorageID());
  // Outside the cash desk the operator is left as it is, null included.
  if (!main->IsCashDesk()) return;
  const QVariant op = fdsHeaders->FieldValue(QStringLiteral("OPERATOR"));
  // Null and -1 both count as "no operator"; any other value is kept and saves the query.
  if (!op.isNull() && op.toInt() != -1) return;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // Takes the operator of the newest committed check of this storage and desk; ID decides between
  // checks with equal DOC_DATE. If checks 310 (operator 4) and 312 (operator 9) share that date,
  // the order gets 9. The session's storage and desk are used, even when the header already
  // carries others.
  q.SetSQL(QStringLiteral(
      "select first 1 OPERATOR from OUT_CHECK where STORAGE = :S and CACHEDESK = :C and "
      "COMMITED = 1 order by DOC_DATE desc, ID desc"));
  q.SetParam(QStringLiteral("S"), main->Session().StorageID());
  q.SetParam(QStringLiteral("C"), main->Session().CachedeskID());
  q.ExecQuery();
  // A desk without a committed check yields no row, and the operator stays null or -1.
  if (!q.Eof()) fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), q.Value("OPERATOR"));
  q.Close();
}
