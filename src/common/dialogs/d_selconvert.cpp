/*
 * Turns a document into one of another type, either by the procedure CONVERT_DOCUMENT or, for a
 * payment, by handing prefilled values to the ShowPayment hook. The caller sets FDocID, then
 * SetDocType, which looks up the source's counterparty, and SetVisibled for the types on offer.
 * Choosing a type refills the combo with open documents that could take the content, the first
 * entry meaning a new one. OK works on that choice and closes the dialog on success.
 */
#include "dialogs/d_selconvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "forms/f_parentdoc.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// Serves as the placeholder and as the field's starting text. RunConversion compares with it to
// tell an untouched note from a typed one, so all three uses must share this constant.
const QString kNoteHint = QStringLiteral("Примітка");
const QString kDone = QStringLiteral("Перетворення документу завершено.");

// Table and Column are spliced into SQL text by SetDocType, which can't pass names as parameters,
// so they must stay literals from this table.
struct TSourceColumn {
  int Type;
  const char* Table;
  const char* Column;
};
// The counterparty of a source document.
constexpr TSourceColumn kSources[] = {
    {1, "INC_DELIVERY", "EXT_CONTRAGENT"}, {2, "OUT_DELIVERY", "EXT_CONTRAGENT"},
    {3, "OUT_CHECK", "EXT_CONTRAGENT"},    {4, "INT_REVISION", "INT_CONTRAGENT"},
    {6, "OUT_ORDER", "EXT_CONTRAGENT"},    {9, "OUT_BILL", "EXT_CONTRAGENT"},
    {10, "INT_MOVE", "RCV_CAGENT"},        {11, "INC_RETURN", "EXT_CONTRAGENT"},
    {12, "OUT_RETURN", "EXT_CONTRAGENT"},  {14, "INC_ORDER", "EXT_CONTRAGENT"},
    {16, "INT_OFF", "INT_CONTRAGENT"},     {18, "INC_PRICE", "EXT_CONTRAGENT"},
};

// AddOpenDocuments reads the columns by position, id first and number second, and appends further
// "and" conditions. Each Select must therefore end inside its where clause, without an order by.
// ByContragent may be true just where the table has an ext_contragent column.
struct TTargetTable {
  int Type;
  const char* Select;  // id and number of the kind's open documents; the statement test reads it
  bool ByContragent;
};
// The open documents a conversion may fill.
constexpr TTargetTable kTargets[] = {
    {1,
     "select id, DOC_NUMBER from INC_DELIVERY where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {2,
     "select id, DOC_NUMBER from OUT_DELIVERY where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {3,
     "select id, NUMBER from OUT_CHECK where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {4,
     "select id, DOC_NUMBER from INT_REVISION where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     false},
    {6,
     "select id, DOC_NUMBER from OUT_ORDER where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {9,
     "select id, DOC_NUMBER from OUT_BILL where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {10,
     "select id, DOC_NUMBER from INT_MOVE where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     false},
    {11,
     "select id, DOC_NUMBER from INC_RETURN where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {12,
     "select id, DOC_NUMBER from OUT_RETURN where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {14,
     "select id, DOC_NUMBER from INC_ORDER where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
    {16,
     "select id, DOC_NUMBER from INT_OFF where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     false},
    {18,
     "select id, DOC_NUMBER from INC_PRICE where coalesce(commited, 0) = 0 and "
     "coalesce(deleted, 0) = 0",
     true},
};

// The sender, receiver, number and sum of the delivery a payment is prepared from.
constexpr const char* kIncDeliveryPayment =
    "select int_contragent, ext_contragent, doc_number, PRICE from INC_DELIVERY where id = :ID";
constexpr const char* kOutDeliveryPayment =
    "select int_contragent, ext_contragent, doc_number, SLL_SUMM from OUT_DELIVERY where id = "
    ":ID";

// A linear search over a table whose size is deduced from the array. Null means the type has no
// row, as with 8, the payment; callers must test for it. The pointer refers to the table itself
// and is not to be freed.
template <class T, size_t N>
const T* FindType(const T (&rows)[N], int type) {
  for (const T& r : rows)
    if (r.Type == type) return &r;
  return nullptr;
}

}  // namespace

// Lets callers skip a query on a table that this database lacks, which would fail. Firebird stores
// unquoted names in upper case, hence toUpper.
bool DatabaseHasTable(const TWindowHost& main, const QString& table) {
  TFbQuery q(main.fdbMain(), main.ftrRead());
  q.SetSQL(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"));
  q.SetParam(QStringLiteral("NAME"), table.toUpper());
  q.ExecQuery();
  // A count gives one row even when nothing matches, so no end-of-data test is needed.
  const bool found = q.Field(0).Value().toInt() > 0;
  q.Close();
  return found;
}

// Appends to the combo without clearing it. For type 1, cagent 5 and except 42 the statement gains
// "and ext_contragent = :CAGENT and id <> :SELF"; for type 4 without an exception it gains just
// the order. An unknown type adds nothing.
void AddOpenDocuments(TFbDatabase* database, TFbTransaction* read, QComboBox* combo, int docType,
                      int cagent, qint64 except) {
  const TTargetTable* target = FindType(kTargets, docType);
  if (!target) return;
  TFbQuery q(database, read);
  QString sql = QString::fromLatin1(target->Select);
  if (target->ByContragent) sql += QStringLiteral(" and ext_contragent = :CAGENT");
  if (except > 0) sql += QStringLiteral(" and id <> :SELF");
  q.SetSQL(sql + QStringLiteral(" order by id"));
  // Parameters are set under the same conditions that added them to the text, so none is set that
  // the statement doesn't have.
  if (target->ByContragent) q.SetParam(QStringLiteral("CAGENT"), cagent);
  if (except > 0) q.SetParam(QStringLiteral("SELF"), except);
  // The document number is what the user sees; the id travels as item data and is what
  // RunConversion reads.
  for (q.ExecQuery(); !q.Eof(); q.Next())
    combo->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
  q.Close();
}

TdlgSelConvert::TdlgSelConvert(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelConvert"));
  setWindowTitle(QStringLiteral("Вибір типу документу"));
  lstDoctypes = new QListWidget(ClientArea());
  lstDoctypes->setObjectName(QStringLiteral("lstDoctypes"));
  edtNote = new QLineEdit(ClientArea());
  edtNote->setObjectName(QStringLiteral("edtNote"));
  edtNote->setPlaceholderText(kNoteHint);
  edtNote->setText(kNoteHint);
  edtNote->setMaxLength(1024);
  cmbDocNumber = new QComboBox(ClientArea());
  cmbDocNumber->setObjectName(QStringLiteral("cmbDocNumber"));
  chbGotoDoc = new QCheckBox(QStringLiteral("Перейти до новоствореного документу"), ClientArea());
  chbGotoDoc->setObjectName(QStringLiteral("chbGotoDoc"));
  chbGotoDoc->setEnabled(false);
  chbPrintNewDoc =
      new QCheckBox(QStringLiteral("Надрукувати новостворений документ"), ClientArea());
  chbPrintNewDoc->setObjectName(QStringLiteral("chbPrintNewDoc"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lstDoctypes, 1);
  layout->addWidget(edtNote);
  layout->addWidget(cmbDocNumber);
  layout->addWidget(chbGotoDoc);
  layout->addWidget(chbPrintNewDoc);
  resize(360, 360);
  // Moving through the list by keyboard refills the combo just as a click does.
  connect(lstDoctypes, &QListWidget::currentRowChanged, this, [this] { lstDoctypesClick(); });

  TWindowHost* main = &RequireHost();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // Type names are read once, when the dialog is made. SetVisibled leaves out any type that has no
  // name here.
  q.SetSQL(QStringLiteral("select ID, NAME from R_DOCTYPES"));
  for (q.ExecQuery(); !q.Eof(); q.Next())
    DocTypes.insert(q.Value(QStringLiteral("ID")).toInt(),
                    q.Value(QStringLiteral("NAME")).toString());
  q.Close();
  fExtContragent = SystemContragent();
  chbPrintNewDoc->setEnabled(main->IsCashDesk());
}

// Gives 0 when the database names no system counterparty, so callers can store the result as a
// plain id.
int TdlgSelConvert::SystemContragent() {
  TWindowHost* main = &RequireHost();
  const QVariant id = TfrmParentDoc::SystemCagent(main->fdbMain(), main->ftrRead());
  return id.isNull() ? 0 : id.toInt();
}

// Keeps the caller's order. The type is stored with the item because skipped types make row
// numbers differ from positions in the passed list.
void TdlgSelConvert::SetVisibled(const QList<int>& types) {
  FVisibled = types;
  lstDoctypes->clear();
  for (int type : types) {
    if (!DocTypes.contains(type)) continue;
    auto* item = new QListWidgetItem(DocTypes.value(type), lstDoctypes);
    item->setData(Qt::UserRole, type);
  }
}

// FDocID must be set before this call, as the counterparty is read from that document. For type 4
// the query is "select INT_CONTRAGENT from INT_REVISION where id = :ID". Each early return leaves
// the system counterparty in place.
void TdlgSelConvert::SetDocType(int type) {
  FDocType = type;
  // A type without a counterparty column offers the system counterparty's documents, never the
  // previous caller's.
  fExtContragent = SystemContragent();
  if (type <= 0 || FDocID <= 0) return;
  const TSourceColumn* source = FindType(kSources, type);
  TWindowHost* main = &RequireHost();
  if (!source || !DatabaseHasTable(*main, QLatin1String(source->Table))) return;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select %1 from %2 where id = :ID")
               .arg(QLatin1String(source->Column), QLatin1String(source->Table)));
  q.SetParam(QStringLiteral("ID"), FDocID);
  q.ExecQuery();
  // A missing document or an empty counterparty also keeps the system one.
  if (!q.Eof() && !q.Field(0).Value().isNull()) fExtContragent = q.Field(0).Value().toInt();
  q.Close();
}

// Gives 0 without a selection; callers treat anything not above 0 as nothing chosen.
int TdlgSelConvert::NewDocType() const {
  QListWidgetItem* item = lstDoctypes->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

// A tick counts only while the box is enabled, which the constructor decides by whether the
// program is a cash desk.
bool TdlgSelConvert::PrintNewDoc() const {
  return chbPrintNewDoc->isEnabled() && chbPrintNewDoc->isChecked();
}

void TdlgSelConvert::FormShow() {
  TfrmParentDlg::FormShow();
  // Without this reset a cancelled dialog would still report the document made by the previous
  // conversion.
  fNewDocID = 0;
  // A note belongs to one conversion.
  edtNote->setText(kNoteHint);
  lstDoctypes->setFocus();
  if (lstDoctypes->count() > 0) lstDoctypes->setCurrentRow(0);
  // Called directly, because setCurrentRow sends no signal when row 0 is already current, and the
  // combo would keep the previous counterparty's documents. A second run does no harm, as the
  // combo is cleared first.
  lstDoctypesClick();
}

void TdlgSelConvert::lstDoctypesClick() {
  cmbDocNumber->clear();
  const int type = NewDocType();
  if (type <= 0) return;
  // The value 0 stands for a new document. It must stay the first entry, since RunConversion takes
  // index 0 to mean the same.
  cmbDocNumber->addItem(QStringLiteral("Новий документ"), 0);
  TWindowHost* main = &RequireHost();
  // The source can't be its own target. With source 42 of type 1, listing type 1 leaves out 42;
  // listing type 2 leaves out nothing, as an equal id there is another document.
  AddOpenDocuments(main->fdbMain(), main->ftrRead(), cmbDocNumber, type, fExtContragent,
                   type == FDocType ? FDocID : 0);
  cmbDocNumber->setCurrentIndex(0);
}

void TdlgSelConvert::btnOKClick() {
  const int target = NewDocType();
  if (target <= 0) {
    TfrmParentDlg::btnOKClick();  // nothing to convert to
    return;
  }
  // Type 8 is the payment, which is not converted in the database but passed on for another window
  // to complete.
  if (target == 8) {
    SaveFormSettings();
    if (!PreparePayment()) return;
    // A payment is a conversion's OK too: the next one starts with the program's user.
    FUserID = 0;
    TfrmParentDlg::btnOKClick();
    return;
  }
  if (!RunConversion()) return;  // the dialog stays open
  // FUserID is a one-time override of the session's user. It is dropped after success, while a
  // failed attempt keeps it so that the user can try again under the same name.
  FUserID = 0;
  TfrmParentDlg::btnOKClick();
}

// Runs the conversion and reports it to the log and the user. False means nothing was committed by
// this call, and btnOKClick then leaves the dialog open.
bool TdlgSelConvert::RunConversion() {
  TWindowHost* main = &RequireHost();
  // The caller's FUserID goes first, then the session's user. With neither, the conversion is
  // refused, since the procedure is given a user id for the document.
  const int user = FUserID > 0 ? FUserID : main->Session().UserID();
  if (user <= 0) {
    LogLine(
        llWarn,
        QStringLiteral("Document %1 of type %2 not converted: no user").arg(FDocID).arg(FDocType));
    ShowError(QStringLiteral("Не вказано користувача: документ не перетворено."), this);
    return false;
  }
  // A combo with fewer than two entries holds at most the "new document" line, so the target is 0,
  // as it is when that line is selected.
  const int targetId = cmbDocNumber->count() < 2 || cmbDocNumber->currentIndex() <= 0
                           ? 0
                           : cmbDocNumber->currentData().toInt();
  const QString note = edtNote->text();
  // A transaction of its own: the write transaction may hold someone else's pending work.
  TFbTransaction transaction(main->fdbMain(), TFbTransactionKind::Write);
  try {
    TFbTransactionScope scope(transaction);
    TFbQuery q(main->fdbMain(), &transaction);
    q.setObjectName(QStringLiteral("fspConvertDoc"));
    q.SetSQL(
        QStringLiteral("execute procedure CONVERT_DOCUMENT (:DOC_ID, :INC_TYPE, :OUT_TYPE, "
                       ":USER_ID, :OUT_ID, :OUT_NOTE)"));
    q.SetParam(QStringLiteral("DOC_ID"), FDocID);
    q.SetParam(QStringLiteral("INC_TYPE"), FDocType);
    q.SetParam(QStringLiteral("OUT_TYPE"), NewDocType());
    q.SetParam(QStringLiteral("USER_ID"), user);
    q.SetParam(QStringLiteral("OUT_ID"), targetId);
    // An empty note and the untouched hint both go in as null, so the hint never becomes a
    // document's note.
    q.SetParam(QStringLiteral("OUT_NOTE"),
               note.isEmpty() || note == kNoteHint ? QVariant() : QVariant(note));
    q.ExecQuery();
    // The new id is read before the query closes. Commit comes last in the block, so an error
    // raised by the procedure skips it.
    fNewDocID = q.Value(QStringLiteral("DOC_NEWID")).toInt();
    q.Close();
    scope.Commit();
  } catch (const EFbError& e) {
    // The log gets the full database message together with the document's id and types; the user
    // sees the shorter form made for them.
    LogLine(llError, QStringLiteral("Document %1 of type %2 not converted to type %3: %4")
                         .arg(FDocID)
                         .arg(FDocType)
                         .arg(NewDocType())
                         .arg(e.Message()));
    ShowError(e.ForUser(), this);
    return false;
  }
  LogLine(llInfo, QStringLiteral("Document %1 of type %2 converted into %3 of type %4")
                      .arg(FDocID)
                      .arg(FDocType)
                      .arg(fNewDocID)
                      .arg(NewDocType()));
  main->DrawStatusMessage(kDone);
  ShowInformation(kDone, this);
  return true;
}

// Collects what is known about the payment and passes it to ShowPayment. Sources other than types
// 1 and 2 give no parties, reason or sum, just the direction and the user. False means no payment
// window is connected.
bool TdlgSelConvert::PreparePayment() {
  TWindowHost* main = &RequireHost();
  TPaymentPrefill p;
  // Types 2 and 3 are marked as incoming payments, the others as outgoing.
  p.Incoming = FDocType == 2 || FDocType == 3;
  const char* table = FDocType == 1 ? "INC_DELIVERY" : FDocType == 2 ? "OUT_DELIVERY" : nullptr;
  if (table && DatabaseHasTable(*main, QLatin1String(table))) {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QString::fromLatin1(FDocType == 1 ? kIncDeliveryPayment : kOutDeliveryPayment));
    q.SetParam(QStringLiteral("ID"), FDocID);
    q.ExecQuery();
    if (!q.Eof()) {
      p.SenderID = q.Field(0).Value().toInt();
      p.ReceiverID = q.Field(1).Value().toInt();
      const QString number = q.Field(2).Value().toString();
      // A document without a number gives an empty reason.
      if (!number.isEmpty())
        p.Reason = QStringLiteral("Оплата за товар згідно накладної №") + number;
      const QVariant s = q.Field(3).Value();
      // The sum is taken just when the field arrives as a TDecimal; a null or another type leaves
      // the prefill's default.
      if (s.metaType() == QMetaType::fromType<TDecimal>()) p.Summ = s.value<TDecimal>();
    }
    q.Close();
  }
  p.UserID = main->Session().UserID();
  // At a cash desk the payment goes to the operator of the newest committed check at this storage
  // and desk, not to the session's user. Checks from the last 10 days count: on the 20th, those
  // since the 10th. Without one the session's user stays.
  if (main->IsCashDesk() && DatabaseHasTable(*main, QStringLiteral("OUT_CHECK"))) {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral(
        "select first 1 operator from out_check where commited = 1 and doc_date >= :SINCE "
        "and storage = :STORAGE and cachedesk = :CASHDESK order by id desc"));
    q.SetParam(QStringLiteral("SINCE"), QDate::currentDate().addDays(-10));
    q.SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
    q.SetParam(QStringLiteral("CASHDESK"), main->Session().CachedeskID());
    q.ExecQuery();
    if (!q.Eof() && !q.Field(0).Value().isNull()) p.UserID = q.Field(0).Value().toInt();
    q.Close();
  }
  // ShowPayment is a hook that may be unset. The user is then told the payment document is not
  // available, and the false result keeps this dialog open.
  if (!ShowPayment) {
    TSharedDialogs::NotAvailable(QStringLiteral("Платіжний документ"));
    return false;
  }
  ShowPayment(Context(), p);
  return true;
}

// The instance is shared, so the document, type and list of the previous caller remain until the
// next caller sets its own.
TdlgSelConvert* dlgSelConvert(const TWindowContext& context) {
  return SingleDialog<TdlgSelConvert>(context);
}
