/*
 * Declares the receipts journal and publishes the selected receipt's fiscal details to records
 * held by the main window. When a header row settles, UpdateFiscalData() takes its ORDERTAXNUM,
 * looks up the matching fiscal document with its register and shift, and either fills the shared
 * records or has ClearFiscalData() reset them. Posting a header or a line re-reads the lines. A
 * separate cash report dataset is opened with the form and exposed as a model through
 * FilteredDS().
 */
#include "f_docheck.h"

#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_outdocs.h"

namespace {
// The journal's own columns of the sale's receipt view: the change count and the change.
const QString kCheckHeaderFields = QStringLiteral(
    "C.ID, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.NUMBER, C.DOC_DATE, C.DOC_TIME, C.STORAGE, "
    "C.CACHEDESK, C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.PAY_SUMM, CAST(C.PAY_SUMM - C.SLL_SUMM AS NUMERIC(15, "
    "2)) AS RST_SUMM, "
    "C.NOTE, C.OPERATOR, C.OPERATOR_NAME, C.COMMITED, "
    "(SELECT COUNT(*) FROM H_DOCUM H WHERE H.DOC_ID = C.ID AND H.DOC_TYPE = 3) AS CLOSECOUNT, "
    "C.CURRENCY, C.COURSE, C.AVGREDUCE, C.AVGADDON, C.PAY_FORM, C.DELETED, C.ORDERTAXNUM");
// Read by both the select and the refresh of a line. TOVAR_NAME, the sums and DELETED are not in
// lineWritten, so edits to them would not reach the database through this declaration.
const QString kCheckLineFields = QStringLiteral(
    "ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, AMOUNT, INC_PRICE, OUT_PRICE, "
    "SLL_PRICE, NOTE, "
    "INC_SUMM, OUT_SUMM, SLL_SUMM, PTYPE, SER_NUMB, WARRANTY_MONTHS, DELETED");
}  // namespace

// The result is a function-local static, created on the first call and shared by later ones. The
// lists above decl are statics as well and must be initialised before it.
const TJournalDecl& TfrmDOCheck::Decl() {
  // ID has to be the first entry, because the update list removes it by position.
  static const QStringList headerInsert = {
      "ID",     "INT_CONTRAGENT", "EXT_CONTRAGENT", "NUMBER",    "DOC_DATE", "DOC_TIME",
      "AMOUNT", "INC_SUMM",       "OUT_SUMM",       "SLL_SUMM",  "CURRENCY", "COURSE",
      "NOTE",   "OPERATOR",       "COMMITED",       "CACHEDESK", "STORAGE"};
  // Runs once, when the static is initialised. The lambda needs no capture because headerInsert is
  // itself static.
  static const QStringList headerUpdate = [] {
    QStringList fields = headerInsert.mid(1);
    // DOC_TIME is written on insert and left out of updates, so correcting a receipt does not
    // rewrite its time through this statement.
    fields.removeAll(QStringLiteral("DOC_TIME"));
    // These three are written on update but not on insert. Counted out: 17 inserted names, less ID
    // and DOC_TIME, plus three, make 18 updated columns.
    return fields + QStringList{"AVGREDUCE", "AVGADDON", "PAY_FORM"};
  }();
  // One list serves both statements: 13 columns on insert and, through mid(1), 12 on update. ID
  // must therefore stay in front.
  static const QStringList lineWritten = {
      "ID",     "CHECK_ID",  "PAPER_POS",      "TOVAR_ID",  "TOVAR_CODE",
      "AMOUNT", "INC_PRICE", "OUT_PRICE",      "SLL_PRICE", "NOTE",
      "PTYPE",  "SER_NUMB",  "WARRANTY_MONTHS"};
  static const QString headerView = QStringLiteral("VW_OUT_CHECK"),
                       lineView = QStringLiteral("VW_OUT_CHECKBODY");
  // The header fields carry the prefix C., so the select and the refresh both have to alias the
  // view as C; that is why RefreshSQL is spelled out here while the lines use RefreshOf. MAS_ID -1
  // lifts the counterparty filter. RST_SUMM is computed in the query: 100.00 paid on a sale of
  // 87.50 gives 12.50. CLOSECOUNT counts the H_DOCUM rows of the receipt with DOC_TYPE 3, the same
  // number as DocumentType, so the two must change together.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDOCheck"),
              .DocumentType = 3,
              .Title = QStringLiteral("Товарні чеки"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8, 9)"),
              .Headers = {.SelectSQL = "select " + kCheckHeaderFields + " from " + headerView +
                                       " C where (C.EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and "
                                       "C.INT_CONTRAGENT = :INT_CA "
                                       "and C.DOC_DATE between :START_DATE and :STOP_DATE and "
                                       "(C.DELETED = 0 or :SHOWDEL = 1) "
                                       "order by C.DOC_DATE desc, C.DOC_TIME desc",
                          .InsertSQL = OutDocs::InsertOf(headerView, headerInsert),
                          .UpdateSQL = OutDocs::UpdateOf(headerView, headerUpdate),
                          .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                          .RefreshSQL = "select " + kCheckHeaderFields + " from " + headerView +
                                        " C where C.ID = :ID",
                          .KeyField = QStringLiteral("ID"),
                          .Generator = QStringLiteral("GEN_OUT_CHECK_ID")},
              .Contents = {.SelectSQL = "select " + kCheckLineFields + " from " + lineView +
                                        " where CHECK_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = "
                                        "1) order by PAPER_POS",
                           .InsertSQL = OutDocs::InsertOf(lineView, lineWritten),
                           .UpdateSQL = OutDocs::UpdateOf(lineView, lineWritten.mid(1)),
                           .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                           .RefreshSQL = OutDocs::RefreshOf(lineView, kCheckLineFields),
                           .KeyField = QStringLiteral("ID"),
                           .Generator = QStringLiteral("GEN_OUT_CHECKBODY_ID")},
              .HeaderColumns = {OutDocs::Shown("NUMBER", "Номер"),
                                OutDocs::Shown("DOC_DATE", "Дата"),
                                OutDocs::Shown("DOC_TIME", "Час", "hh:mm"),
                                OutDocs::Shown("STORAGE", "Склад"),
                                OutDocs::Shown("CACHEDESK", "Каса"),
                                OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                OutDocs::Shown("SLL_SUMM", "Продаж.сума", "0.00"),
                                OutDocs::Shown("NOTE", "Примітка", "", 160),
                                OutDocs::Shown("OPERATOR_NAME", "Оператор", "", 140),
                                OutDocs::Shown("CLOSECOUNT", "К-ть редагувань"),
                                OutDocs::Shown("AVGREDUCE", "Знижка"),
                                OutDocs::Hidden("ID", "ID"),
                                OutDocs::Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                                OutDocs::Hidden("EXT_CONTRAGENT", "EXT_CONTRAGENT"),
                                OutDocs::Hidden("AMOUNT", "AMOUNT", "0.###"),
                                OutDocs::Hidden("OPERATOR", "ІД оператора"),
                                OutDocs::Hidden("COMMITED", "Проведено"),
                                OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00"),
                                OutDocs::Hidden("PAY_SUMM", "Оплачено", "0.00"),
                                OutDocs::Hidden("RST_SUMM", "Здача", "0.00"),
                                OutDocs::Hidden("CURRENCY", "Валюта"),
                                OutDocs::Hidden("COURSE", "Курс", "0.00##"),
                                OutDocs::Hidden("AVGADDON", "Націнка", "0.00"),
                                OutDocs::Hidden("PAY_FORM", "Форма оплати"),
                                OutDocs::Hidden("ORDERTAXNUM", "Фіскальний номер")},
              .ContentColumns = {OutDocs::Shown("PAPER_POS", "No п/п", "", 50),
                                 OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 220),
                                 OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                                 OutDocs::Shown("AMOUNT", "Кількість", "0.###"),
                                 OutDocs::Shown("OUT_PRICE", "Відпуск.ціна", "0.00##"),
                                 OutDocs::Shown("SLL_PRICE", "Ціна продажу", "0.00##"),
                                 OutDocs::Shown("NOTE", "Примітка", "", 160),
                                 OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                 OutDocs::Shown("SLL_SUMM", "Сума продажу", "0.00"),
                                 OutDocs::Hidden("ID", "ID"),
                                 OutDocs::Hidden("CHECK_ID", "ІД чеку"),
                                 OutDocs::Hidden("TOVAR_ID", "TOVAR_ID"),
                                 OutDocs::Hidden("PTYPE", "Тип позиції"),
                                 OutDocs::Hidden("SER_NUMB", "Серійний номер"),
                                 OutDocs::Hidden("WARRANTY_MONTHS", "Гарантія, місяців"),
                                 OutDocs::Hidden("INC_PRICE", "Прихід.ціна", "0.00##"),
                                 OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00")}},
      .ConvertTypes = {2, 19},
      .LinkField = QStringLiteral("CHECK_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOutChecks"),
      .Caption = QStringLiteral("Товарні чеки")};
  return decl;
}

// The cash report dataset and its model take this form as parent, so Qt deletes them with it.
// Context() comes from the base, which is already constructed here.
TfrmDOCheck::TfrmDOCheck(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOCheck"));
  fdsCashReport = new TFbDataSet(Context().Database, this);
  fdsCashReport->setObjectName(QStringLiteral("fdsCashReport"));
  // Selects from a stored procedure with fixed arguments; the dataset takes nothing from the
  // selected receipt and is not re-read when the row changes.
  fdsCashReport->SetSelectSQL(
      QStringLiteral("select TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_PRICE, TOVAR_AMOUNT, "
                     "TOVAR_SUMM, TOVAR_STORAGE "
                     "from GET_CASHREPORT_UNION (0, 0, '')"));
  // Templates read it by field name; it has no grid of its own.
  FCashReportModel = new TFbDataSetModel(fdsCashReport, this);
  // A saved receipt or line: the lines are re-read (the database recomputes the receipt).
  fdsHeaders->AfterPost.Add([this](TFbDataSet&) {
    // A header can be posted while the lines are closed; then there is nothing to re-read.
    if (fdsContents->Active()) fdsContents->SyncWithMaster();
  });
  fdsContents->AfterPost.Add([this](TFbDataSet& ds) {
    // The key is taken before the re-read, because afterwards the current row may be another one.
    // Locate then puts the user back on the line just saved, and a null key skips that step.
    const QVariant line = ds.FieldValue(QStringLiteral("ID"));
    ds.SyncWithMaster();
    if (!line.isNull()) ds.Locate(QStringLiteral("ID"), line);
  });
  // Reacts to the settled row, so the fiscal lookup, which runs a query, follows the row the user
  // stays on.
  connect(fdsHeaders, &TFbDataSet::MasterRowSettled, this, [this] { UpdateFiscalData(); });
}

// The Active() test keeps a repeated call from opening the cash report twice. The last step sets
// the fiscal records for whatever receipt is current after the base has initialised.
void TfrmDOCheck::InitializeForm() {
  TfrmJournal::InitializeForm();
  if (!fdsCashReport->Active()) fdsCashReport->Open();
  UpdateFiscalData();
}

// The base fills its own lists first; the two added here let the header grid show names for the
// ids stored in CACHEDESK and PAY_FORM. Both queries give the id first and the name second.
void TfrmDOCheck::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  FillPickList(edbHeaders, QStringLiteral("CACHEDESK"),
               QStringLiteral("select id, name from R_CACHEDESKS"));
  FillPickList(edbHeaders, QStringLiteral("PAY_FORM"),
               QStringLiteral("select id, name from r_payments"));
}

// The model is created in the constructor and stays owned by the form, so callers must not delete
// it or keep it after the form is gone.
QAbstractItemModel* TfrmDOCheck::FilteredDS() const { return FCashReportModel; }

// Replaces the whole receipt record with a default one and marks the register and its shift as
// unavailable, so that the previous receipt's data is not taken for the current one. Without a
// main window there are no records to reset.
void TfrmDOCheck::ClearFiscalData() {
  TfrmParentMain* main = Context().Main;
  if (!main) return;
  main->RequireFiscalFields().Receipt = TFiscalReceiptParams{};
  TPRROStatus& status = main->RequireFiscalFields().Register;
  status.SetActiveShiftID(0);
  status.SetActiveShiftStatus(0);
  status.SetActiveShiftCachier(QString());
  status.SetIsActiveShift(false);
  status.SetAvailable(false);
}

// Works in three stages: find the fiscal number, read its document into locals, then write the
// register and receipt records. Both failed lookups, no number and no document, end in
// ClearFiscalData().
void TfrmDOCheck::UpdateFiscalData() {
  TfrmParentMain* main = Context().Main;
  // With closed headers the records are left as they are; clearing starts once there is an open
  // journal to judge by.
  if (!main || !fdsHeaders->Active()) return;
  const qint64 id = DocumentID();
  // A negative id means there is no current document, so the field is not read and the empty
  // number leads to clearing.
  const QString taxNumber =
      id < 0 ? QString() : fdsHeaders->FieldValue(QStringLiteral("ORDERTAXNUM")).toString();
  if (taxNumber.isEmpty()) return ClearFiscalData();
  TFbQuery q(Context().Database, Context().Read);
  // The same fiscal number may occur in several documents; the one with the highest id wins. The
  // register is an inner join, so a document without its register counts as not found, while the
  // left join on shifts still returns a document that has no shift row.
  q.SetSQL(
      QStringLiteral("select first 1 d.shift_id, d.ordertaxnum, d.doc_timestamp, d.doc_sum, "
                     "r.cashregisternum, r.orgnm, s.cashier, "
                     "s.shift_start, s.shift_end from rro_docs d join r_rro r on r.id = d.rro_id "
                     "left join rro_shifts s on s.id = d.shift_id where d.ordertaxnum = :TAXNUM "
                     "order by d.id desc"));
  q.SetParam(QStringLiteral("TAXNUM"), taxNumber);
  q.ExecQuery();
  // A fiscal number the register's records do not have is not vouched for by them.
  if (q.Eof()) {
    q.Close();
    return ClearFiscalData();
  }
  const QDateTime stamp = q.Value(QStringLiteral("DOC_TIMESTAMP")).toDateTime();
  // A null DOC_SUM is told apart from a zero sum: null falls back to the receipt's SLL_SUMM, while
  // a stored 0.00 is used as it is.
  const bool hasSum = !q.Value(QStringLiteral("DOC_SUM")).isNull();
  const TDecimal sum = hasSum ? q.FieldByName(QStringLiteral("DOC_SUM")).AsDecimal()
                              : fdsHeaders->FieldByName(QStringLiteral("SLL_SUMM")).AsDecimal();
  // Used twice below: as the register's fiscal number and as part of the check address. Holding it
  // in a local lets it outlive the query.
  const QString registrar = q.Value(QStringLiteral("CASHREGISTERNUM")).toString();
  const bool closed = !q.Value(QStringLiteral("SHIFT_END")).isNull();
  // A reference into the main window's records, so each setter takes effect there at once.
  TPRROStatus& status = main->RequireFiscalFields().Register;
  status.SetOrgName(q.Value(QStringLiteral("ORGNM")).toString());
  status.SetFiscalNum(registrar);
  status.SetActiveShiftID(q.Value(QStringLiteral("SHIFT_ID")).toInt());
  // Follows SHIFT_END: a filled value gives status 1 and no active shift, a null gives status 2
  // and an active one.
  status.SetActiveShiftStatus(closed ? 1 : 2);
  status.SetActiveShiftCachier(q.Value(QStringLiteral("CASHIER")).toString());
  status.SetActiveShiftStarted(q.Value(QStringLiteral("SHIFT_START")).toDateTime());
  // A closed shift is no active shift.
  status.SetIsActiveShift(!closed);
  status.SetAvailable(true);
  // The last query column has been read by now; what follows uses the locals.
  q.Close();
  // The check address is the tax record's: its date, time and sum, not the receipt's own.
  TFiscalReceiptParams& receipt = main->RequireFiscalFields().Receipt;
  // Set only after a document was found; the clearing path replaces the record with its default
  // instead.
  receipt.Available = true;
  receipt.FiscalNumber = taxNumber;
  receipt.FiscalDate = stamp.date();
  receipt.FiscalTime = stamp.time();
  receipt.Summ = sum;
  QString url;
  // The address comes back through the url argument. Its template belongs to the Pellix object,
  // and an empty template is passed when that object does not exist.
  FormatRROQRCodeURL(main->Pellix() ? main->Pellix()->RROQRCodeURL() : QString(), taxNumber,
                     registrar, url, sum, stamp.time(), stamp.date());
  receipt.CheckURL = url;
}
