/*
 * Declares the bills journal as data for the journal base and keeps a totals label for the current
 * bill. Decl() supplies the SQL, columns and key settings that the constructor hands to
 * TfrmJournal, so loading and saving run through the base. The class adds one behaviour of its
 * own: events from the header and line datasets lead to UpdateTotals(), which finds the bill
 * through the current line and has its totals read from the database.
 */
#include "f_dobill.h"

#include <QLabel>

#include "u_dbgrid.h"
#include "u_outdocs.h"

namespace {
// Column list shared by the select and refresh statements, so a refreshed row has the same fields
// as a loaded one. The sums, AMOUNT and DELETED are read here but are absent from the insert and
// update lists.
const QString kOutBillHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, OUT_SUMM, SLL_SUMM, NOTE, REASON, "
    "AMOUNT, PAYED, "
    "PAY_DATE, OPERATOR, COMMITED, INC_SUMM, STORAGE, DELETED");
// TOVAR_NAME and the three sums are read from the view and not written back; a line stores
// TOVAR_ID and TOVAR_CODE instead of the name.
const QString kOutBillLineFields = QStringLiteral(
    "ID, BILL_ID, PAPER_POS, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, AMOUNT, INC_PRICE, OUT_PRICE, "
    "SLL_PRICE, NOTE, "
    "INC_SUMM, OUT_SUMM, SLL_SUMM, PTYPE, DELETED");
}  // namespace

// Built once, on the first call, and returned by reference afterwards. The statics are initialised
// from top to bottom, so the lists and view names must stay above decl, which concatenates them.
const TJournalDecl& TfrmDOBill::Decl() {
  // ID must stay first: the update list is made with mid(1), which drops the first entry whatever
  // it is. The 12 names here give 11 updated columns.
  static const QStringList headerInsert = {
      "ID",     "INT_CONTRAGENT", "EXT_CONTRAGENT", "DOC_NUMBER", "DOC_DATE", "NOTE",
      "REASON", "PAYED",          "PAY_DATE",       "OPERATOR",   "COMMITED", "STORAGE"};
  // The same rule holds for lines: ID leads, and 11 inserted columns become 10 updated ones.
  static const QStringList lineInsert = {"ID",         "BILL_ID", "PAPER_POS", "TOVAR_ID",
                                         "TOVAR_CODE", "AMOUNT",  "INC_PRICE", "OUT_PRICE",
                                         "SLL_PRICE",  "NOTE",    "PTYPE"};
  static const QString headerView = QStringLiteral("VW_OUT_BILL"),
                       lineView = QStringLiteral("VW_OUT_BILLBODY");
  // The header select takes one counterparty exactly, with no "-1 means all" branch. Deleted rows
  // appear when SHOWDEL is 1, and ID desc settles the order of bills with the same date.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDOBill"),
           .DocumentType = 9,
           .Title = QStringLiteral("Рахунки-фактури"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5)"),
           .Headers = {.SelectSQL = "select " + kOutBillHeaderFields + " from " + headerView +
                                    " where EXT_CONTRAGENT = :MAS_ID and INT_CONTRAGENT = :INT_CA "
                                    "and DOC_DATE between :START_DATE and :STOP_DATE and (DELETED "
                                    "= 0 or :SHOWDEL = 1) "
                                    "order by DOC_DATE desc, ID desc",
                       .InsertSQL = OutDocs::InsertOf(headerView, headerInsert),
                       .UpdateSQL = OutDocs::UpdateOf(headerView, headerInsert.mid(1)),
                       .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                       .RefreshSQL = OutDocs::RefreshOf(headerView, kOutBillHeaderFields),
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_OUT_BILL_ID")},
           .Contents =
               {.SelectSQL =
                    "select " + kOutBillLineFields + " from " + lineView +
                    " where BILL_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by PAPER_POS",
                .InsertSQL = OutDocs::InsertOf(lineView, lineInsert),
                .UpdateSQL = OutDocs::UpdateOf(lineView, lineInsert.mid(1)),
                .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                .RefreshSQL = OutDocs::RefreshOf(lineView, kOutBillLineFields),
                .KeyField = QStringLiteral("ID"),
                .Generator = QStringLiteral("GEN_OUT_BILLBODY_ID")},
           .HeaderColumns =
               {OutDocs::Shown("DOC_NUMBER", "Номер документу"), OutDocs::Shown("DOC_DATE", "Дата"),
                OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                OutDocs::Shown("SLL_SUMM", "Продаж.сума", "0.00"),
                OutDocs::Shown("NOTE", "Примітка", "", 160), OutDocs::Hidden("ID", "ID"),
                OutDocs::Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                OutDocs::Hidden("EXT_CONTRAGENT", "EXT_CONTRAGENT"),
                OutDocs::Hidden("REASON", "Причина"),
                OutDocs::Hidden("AMOUNT", "Кількість", "0.###"),
                OutDocs::Hidden("PAYED", "Оплачено"), OutDocs::Hidden("PAY_DATE", "Дата оплати"),
                OutDocs::Hidden("OPERATOR", "Оператор"), OutDocs::Hidden("COMMITED", "Проведено"),
                OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00")},
           .ContentColumns = {OutDocs::Shown("PAPER_POS", "№ п/п", "", 50),
                              OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 220),
                              OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                              OutDocs::Shown("AMOUNT", "Кількість", "0.###"),
                              OutDocs::Shown("OUT_PRICE", "Відпуск.ціна", "0.00##"),
                              OutDocs::Shown("SLL_PRICE", "Продаж.ціна", "0.00##"),
                              OutDocs::Shown("NOTE", "Примітка", "", 160),
                              OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                              OutDocs::Shown("SLL_SUMM", "Продаж.сума", "0.00"),
                              OutDocs::Hidden("ID", "ID"), OutDocs::Hidden("BILL_ID", "ІД рахунку"),
                              OutDocs::Hidden("TOVAR_ID", "ІД товару"),
                              OutDocs::Hidden("PTYPE", "Тип позиції"),
                              OutDocs::Hidden("INC_PRICE", "Прихід.ціна", "0.00##"),
                              OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00")}},
      .ConvertTypes = {2},
      .LinkField = QStringLiteral("BILL_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOutBill"),
      .Caption = QStringLiteral("Рахунки-фактури")};
  return decl;
}

// The base is constructed from Decl() before the body runs, so both datasets already exist when
// the handlers are attached.
TfrmDOBill::TfrmDOBill(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOBill"));
  OutDocs::ContentsInfoLabel(this);
  // The label depends on the header row and on the lines, so both sides trigger it: a refreshed or
  // newly settled header, and lines just opened or posted. Dropping one would leave the totals of
  // an earlier state on screen.
  fdsHeaders->AfterRefresh.Add([this](TFbDataSet&) { UpdateTotals(); });
  connect(fdsHeaders, &TFbDataSet::MasterRowSettled, this, [this] { UpdateTotals(); });
  fdsContents->AfterOpen.Add([this](TFbDataSet&) { UpdateTotals(); });
  fdsContents->AfterPost.Add([this](TFbDataSet&) { UpdateTotals(); });
}

// The base goes first; the explicit update then gives the label a defined state even if no dataset
// event has fired.
void TfrmDOBill::InitializeForm() {
  TfrmJournal::InitializeForm();
  UpdateTotals();
}

void TfrmDOBill::UpdateTotals() {
  // The guards below can clear the label, so it is fetched before them.
  QLabel* label = OutDocs::ContentsInfoLabel(this);
  // The bill of the current line: a bill without lines shows no totals.
  const QVariant bill = fdsContents->Active() && fdsContents->RecNo() >= 0
                            ? fdsContents->FieldValue(QStringLiteral("BILL_ID"))
                            : QVariant();
  // A null bill covers closed lines, no current line and an empty BILL_ID. The PTYPE column is
  // required too, and without it the label is cleared rather than left with old text.
  if (!fdsHeaders->Active() || bill.isNull() || !edbContents->Column(QStringLiteral("PTYPE"))) {
    label->clear();
    return;
  }
  // Totals are asked for by key instead of being added up from the grid: with BILL_ID 15 the
  // lookup is out_billbody where bill_id is 15.
  label->setText(
      OutDocs::ReadPositionTotals(Context().Database, "out_billbody", "bill_id", bill.toLongLong())
          .LabelText());
}
