/*
 * Describes the journal of orders to suppliers and adds two ways of generating an order, the
 * price-history dialog and a stock message after a line is stored. Decl supplies the SQL, columns
 * and key rules for the TfrmJournal base. Both generation buttons lead to Generate, which checks
 * the supplier, runs the procedure it was given and then brings the headers up to date. The stock
 * message uses CURRENT_AMOUNT, which is read with the line but is not among the written columns.
 */
#include "f_doorders.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "d_pospriceinfo.h"
#include "main/f_parentmain.h"
#include "u_decimal.h"
#include "u_fbquery.h"
#include "u_outdocs.h"
#include "widgets/u_messages.h"

namespace {
// Used for the list and for re-reading one header, so both deliver the same fields. REDUCED_PRICE
// and DELETED are read here but missing from headerWritten.
const QString kOutOrderHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, AMOUNT, PRICE, REDUCE, "
    "REDUCED_PRICE, FINISHED, "
    "ACCEPTED, BILL_NUMBER, PAYED, PAY_DATE, OPERATOR, NOTE, COMMITED, DELETED");
// CURRENT_REST is delivered under the alias CURRENT_AMOUNT. The column declaration and the
// AfterPost handler look the field up by that alias, so a change of the name has to be made in all
// three places.
const QString kOutOrderLineFields = QStringLiteral(
    "ID, ORDER_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SECNAME, TOVAR_SHORTDESC, "
    "PRICE, AMOUNT, NOTE, "
    "CURRENT_REST as CURRENT_AMOUNT, DELETED");
}  // namespace

// Built once, on the first call, and kept until the program ends; the base constructor receives a
// reference to it.
const TJournalDecl& TfrmDOOrders::Decl() {
  // ID has to come first because the update uses mid(1) to leave the key out of the columns it
  // sets. COMMITED is in the list itself, so here the insert writes it as well as the update.
  static const QStringList headerWritten = {
      "ID",       "INT_CONTRAGENT", "EXT_CONTRAGENT", "DOC_NUMBER", "DOC_DATE",    "AMOUNT",
      "PRICE",    "REDUCE",         "FINISHED",       "ACCEPTED",   "BILL_NUMBER", "PAYED",
      "PAY_DATE", "OPERATOR",       "NOTE",           "COMMITED"};
  // The same rule for ID. TOVAR_SECNAME, TOVAR_SHORTDESC and the current rest are shown with a
  // line but not written.
  static const QStringList lineWritten = {"ID",       "ORDER_ID",   "PAPER_POS",
                                          "TOVAR_ID", "TOVAR_CODE", "TOVAR_NAME",
                                          "PRICE",    "AMOUNT",     "NOTE"};
  // Selects and writes both go through these views. In the header select, MAS_ID = -1 turns the
  // supplier condition off: 12 lists the orders of supplier 12, -1 those of all suppliers. The
  // conditions on INT_CONTRAGENT, the dates and DELETED hold in both cases.
  static const QString headerView = QStringLiteral("VW_OUT_ORDER"),
                       lineView = QStringLiteral("VW_OUT_ORDERBODY");
  // The header asks for its key as soon as the record is new, a line only before it is posted.
  // Lines refer to their header through ORDER_ID, the field named in LinkField.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDOOrders"),
           .DocumentType = 6,
           .Title = QStringLiteral("Замовлення у постачальників"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 2, 5)"),
           .Headers = {.SelectSQL = "select " + kOutOrderHeaderFields + " from " + headerView +
                                    " where (EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and "
                                    "INT_CONTRAGENT = :INT_CA "
                                    "and DOC_DATE between :START_DATE and :STOP_DATE and (DELETED "
                                    "= 0 or :SHOWDEL = 1) "
                                    "order by DOC_DATE desc, ID desc",
                       .InsertSQL = OutDocs::InsertOf(headerView, headerWritten),
                       .UpdateSQL = OutDocs::UpdateOf(headerView, headerWritten.mid(1)),
                       .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                       .RefreshSQL = OutDocs::RefreshOf(headerView, kOutOrderHeaderFields),
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_OUT_ORDER_ID")},
           .Contents = {.SelectSQL = "select " + kOutOrderLineFields + " from " + lineView +
                                     " where ORDER_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) "
                                     "order by PAPER_POS",
                        .InsertSQL = OutDocs::InsertOf(lineView, lineWritten),
                        .UpdateSQL = OutDocs::UpdateOf(lineView, lineWritten.mid(1)),
                        .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                        .RefreshSQL = OutDocs::RefreshOf(lineView, kOutOrderLineFields),
                        .KeyField = QStringLiteral("ID"),
                        .Generator = QStringLiteral("GEN_OUT_ORDERBODY_ID")},
           .HeaderColumns =
               {OutDocs::Shown("DOC_NUMBER", "Номер"), OutDocs::Shown("DOC_DATE", "Дата"),
                OutDocs::Shown("REDUCE", "Знижка"),
                OutDocs::Shown("REDUCED_PRICE", "Сума зі знижкою", "0.00"),
                OutDocs::Shown("ACCEPTED", "Зарезервовано"), OutDocs::Shown("PAYED", "Оплачено"),
                OutDocs::Shown("PAY_DATE", "Дата оплати"), OutDocs::Hidden("ID", "Ідентиіфкатор"),
                OutDocs::Hidden("INT_CONTRAGENT", "Вн. контрагент"),
                OutDocs::Hidden("EXT_CONTRAGENT", "Зовн. контрагент"),
                OutDocs::Hidden("AMOUNT", "Кількість", "0.###"),
                OutDocs::Hidden("PRICE", "Сума", "0.00"),
                OutDocs::Hidden("BILL_NUMBER", "Номер рахунку"),
                OutDocs::Hidden("OPERATOR", "Оператор"), OutDocs::Hidden("COMMITED", "Проведено"),
                OutDocs::Hidden("FINISHED", ""), OutDocs::Hidden("NOTE", "Примітка")},
           .ContentColumns = {OutDocs::Shown("PAPER_POS", "№ п/п", "", 50),
                              OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                              OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 220),
                              OutDocs::Shown("PRICE", "Ціна закупки", "0.00"),
                              OutDocs::Shown("AMOUNT", "Кількість", "0.###"),
                              OutDocs::Shown("NOTE", "Примітка", "", 160),
                              OutDocs::Hidden("ID", "ІД"),
                              OutDocs::Hidden("ORDER_ID", "ІД замовлення"),
                              OutDocs::Hidden("TOVAR_ID", "ІД товару"),
                              OutDocs::Hidden("TOVAR_SECNAME", "Додаткова назва"),
                              OutDocs::Hidden("TOVAR_SHORTDESC", "Короткий опис"),
                              OutDocs::Hidden("CURRENT_AMOUNT", "Залишок", "0.###")}},
      .ConvertTypes = {1},
      .LinkField = QStringLiteral("ORDER_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOutOrder"),
      .Caption = QStringLiteral("Замовлення у постачальників")};
  return decl;
}

TfrmDOOrders::TfrmDOOrders(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOOrders"));
  // Ties each button's name and hint to its click method and its member. Pointers to members let
  // one static table serve every instance of the form.
  static const TCommand<TfrmDOOrders> kCommands[] = {
      {.Name = "btnGenerateAuto",
       .Hint = "Згенерувати замовлення автоматично",
       .Click = &TfrmDOOrders::btnGenerateAutoClick,
       .Button = &TfrmDOOrders::btnGenerateAuto},
      {.Name = "btnGenerateBlank",
       .Hint = "Згенерувати бланк замовлення",
       .Click = &TfrmDOOrders::btnGenerateBlankClick,
       .Button = &TfrmDOOrders::btnGenerateBlank},
      {.Name = "btnPosInfo",
       .Hint = "Показати додаткову інформацію",
       .Click = &TfrmDOOrders::btnPosInfoClick,
       .Button = &TfrmDOOrders::btnPosInfo},
  };
  AddDocCommands<TfrmDOOrders>(this, kCommands);
  // Runs once the line has been posted and reads from that same row. The rest is taken as a
  // decimal, not as a floating-point number, so that the zero test in StockMessage is exact.
  fdsContents->AfterPost.Add([this](TFbDataSet& ds) {
    OutDocs::StatusMessage(
        this, StockMessage(ds.FieldByName(QStringLiteral("CURRENT_AMOUNT")).AsDecimal(),
                           ds.FieldValue(QStringLiteral("TOVAR_NAME")).toString()));
  });
}

// Chooses between two texts by whether the rest is exactly zero. In the second text both values go
// into a single arg call, which fills %1 and %2 in one pass, so a goods name that itself contains
// "%1" is kept as it stands.
QString TfrmDOOrders::StockMessage(const TDecimal& rest, const QString& goodsName) {
  // The exact stock decides: 0.4 of a piece is stock, not "none".
  if (rest.IsZero())
    return QStringLiteral("На даний момент немає товару '") + goodsName + QLatin1Char('\'');
  // The message as users know it, its doubled word included.
  return QStringLiteral("На даний момент є %1 одиниць товару товару '%2'")
      .arg(OutDocs::GeneralNumberText(rest), goodsName);
}

void TfrmDOOrders::btnGenerateAutoClick() { Generate("generate_outorder"); }
void TfrmDOOrders::btnGenerateBlankClick() { Generate("generate_blankorder"); }

// Common path of both generation buttons. SQL takes no parameter for a procedure's name, so the
// name is put into the text, and both callers pass a fixed literal. The values travel as
// parameters; each procedure given here must accept supplier, INT_CA and user in that order.
void TfrmDOOrders::Generate(const char* procedure) {
  // With no current row the supplier is a null QVariant. The test below refuses it along with IDs
  // of 0 or less, such as the -1 that stands for all suppliers in the header select; 12 would
  // pass.
  const QVariant supplier =
      fdsContragents->RecNo() >= 0 ? fdsContragents->FieldValue(QStringLiteral("ID")) : QVariant();
  // "All counterparties" is no supplier to order from.
  if (supplier.isNull() || supplier.toInt() <= 0) {
    ShowWarning(QStringLiteral("Оберіть постачальника, для якого потрібно сформувати замовлення."),
                this);
    return;
  }
  // Without a main window USER_ID is sent as null.
  TfrmParentMain* main = Context().Main;
  const TFbExecResult r = ExecSingle(
      QStringLiteral("execute procedure %1 (:CAGENT, :INT_CA, :USER_ID)")
          .arg(QLatin1String(procedure)),
      {{QStringLiteral("CAGENT"), supplier},
       {QStringLiteral("INT_CA"), IntCagent()},
       {QStringLiteral("USER_ID"), main ? QVariant(main->Session().UserID()) : QVariant()}});
  // On failure the headers are neither closed nor read again, so the user stays where they were.
  if (!r) {
    ShowError(QStringLiteral("Замовлення не сформовано: ") + r.UserMessage(), this);
    return;
  }
  // The order matters: the settings are saved while the headers are still open, Close drops the
  // old rows, SyncWithMaster brings the headers back for the selected supplier, and only then are
  // the settings loaded again. The generated order would not show without this re-read.
  SaveFormSettings();
  fdsHeaders->Close();
  fdsHeaders->SyncWithMaster();
  ReloadFormSettings();
  OutDocs::StatusMessage(this,
                         QStringLiteral("Формування замовлення для постачальника завершено."));
}

void TfrmDOOrders::btnPosInfoClick() {
  // The dialog needs the goods item of a current line, so without one the click does nothing. A
  // null TOVAR_ID would be passed on as 0.
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  ShowPosPriceInfo(Context(), this, fdsContents->FieldValue(QStringLiteral("TOVAR_ID")).toInt(),
                   fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString());
}
