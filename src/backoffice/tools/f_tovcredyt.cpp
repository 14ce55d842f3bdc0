/*
 * Keeps the goods handed out to counterparties on credit: counterparties in the left grid, the
 * goods lines of the current one in the right, joined as master and detail. A typed, scanned or
 * picked code ends in AddCode, which posts one line of S_TOVARCREDYT, and the dataset events fill
 * in the owner, operator and storage and redraw the totals. The MOVEOUT mark picks out lines as
 * queued; it is set line by line through the dataset, or for many lines by a direct update
 * followed by ReloadForm. Almost every action starts from DocumentID, and a value of zero or less
 * means there is no single counterparty to work on.
 */
#include "f_tovcredyt.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "d_paycredyt.h"
#include "f_barcodes.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_outdocs.h"
#include "u_tools.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Shared by the SelectSQL and RefreshSQL of fdsContents, so a line read again after a change has
// the same columns as the full list. Both append their own condition, which must begin with a
// space. The left joins keep a line whose goods, worker or storage has no matching row. The sums
// are computed here and cast to two decimals: 1.500 at 10.25 is 15.375 and shows as 15.38.
const QString kContentsSelect = QStringLiteral(
    "select C.ID, C.CAGENT_ID, C.TOVAR_ID, C.TOVAR_CODE, T.NAME, C.TOVAR_AMOUNT, C.NOTE, "
    "C.OPERATOR, "
    "trim(coalesce(W.NAME, '') || ' ' || coalesce(W.SURNAME, '')) as OPERATOR_NAME, C.TOVAR_DATE, "
    "C.MOVEOUT, "
    "C.TOVAR_INC, C.TOVAR_OUT, C.TOVAR_SLL, cast(C.TOVAR_INC * C.TOVAR_AMOUNT as numeric(15, 2)) "
    "as INC_SUMM, "
    "cast(C.TOVAR_OUT * C.TOVAR_AMOUNT as numeric(15, 2)) as OUT_SUMM, "
    "cast(C.TOVAR_SLL * C.TOVAR_AMOUNT as numeric(15, 2)) as SLL_SUMM, C.STORAGE, S.ALIAS as "
    "STORAGE_NAME "
    "from S_TOVARCREDYT C left join R_TOVAR T on T.ID = C.TOVAR_ID left join R_WORKERS W on W.ID = "
    "C.OPERATOR "
    "left join R_STORAGES S on S.ID = C.STORAGE");

// Turns a database value into a decimal. A null or text that does not parse gives a default
// TDecimal instead of an error, so the totals can still be worked out.
TDecimal Money(const QVariant& v) {
  TDecimal d;
  if (v.isNull() || !TDecimal::TryParse(v.toString(), d)) return TDecimal();
  return d;
}

}  // namespace

// Declares both datasets and grids. VAL_PERCENT is taken from a single rule, the first by PRIORITY
// and then ID among those of the counterparty with no goods and no group. In fdsContents neither
// the insert nor the update writes TOVAR_ID, TOVAR_DATE or the prices, so the form only displays
// what the table holds for them. STORAGE is in the insert alone: editing a line later does not
// move it to another storage. Notes are trimmed and blank ones stored as null, which
// SetQueuedByNote relies on when it compares them.
const TListWindowDecl& TfrmTovCredyt::Decl() {
  // Built once, on the first call, and shared by every window of this class, hence const.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTovCredyt"),
      .DocumentType = 19,
      .Title = QStringLiteral("Товарний кредит"),
      .DataSets =
          {{.Name = QStringLiteral("fdsContragents"),
            .SelectSQL = QStringLiteral("select C.ID, C.NAME, C.ALIAS, C.ADRESS, C.PHONE, C.PHAX, "
                                        "C.EMAIL, C.IPN, C.EDRPOU, C.CERTIFICATE, "
                                        "C.LICENSE, C.CTYPE, (select first 1 R.PERCENT_VALUE from "
                                        "S_REDUCESYSTEM R where R.CONTRAGENT_ID = C.ID "
                                        "and R.TOVAR_ID is null and R.GROUP_ID is null order by "
                                        "R.PRIORITY, R.ID) as VAL_PERCENT "
                                        "from VW_R_CONTRAGENTS C where C.CTYPE in (0, 3, 4, 5, 6, "
                                        "7, 8, 9) and coalesce(C.DELETED, 0) = 0 "
                                        "order by C.ALIAS"),
            .KeyField = QStringLiteral("ID")},
           {.Name = QStringLiteral("fdsContents"),
            .SelectSQL = kContentsSelect +
                         QStringLiteral(
                             " where C.CAGENT_ID = :MAS_ID order by C.TOVAR_DATE desc, C.ID desc"),
            .InsertSQL = QStringLiteral(
                "insert into S_TOVARCREDYT (ID, CAGENT_ID, TOVAR_CODE, TOVAR_AMOUNT, NOTE, "
                "OPERATOR, MOVEOUT, STORAGE) values (:ID, :CAGENT_ID, :TOVAR_CODE, :TOVAR_AMOUNT, "
                "nullif(trim(:NOTE), ''), :OPERATOR, coalesce(:MOVEOUT, 0), :STORAGE)"),
            .UpdateSQL = QStringLiteral(
                "update S_TOVARCREDYT set CAGENT_ID = :CAGENT_ID, TOVAR_CODE = :TOVAR_CODE, "
                "TOVAR_AMOUNT = :TOVAR_AMOUNT, NOTE = nullif(trim(:NOTE), ''), "
                "OPERATOR = :OPERATOR, MOVEOUT = coalesce(:MOVEOUT, 0) where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from S_TOVARCREDYT where ID = :OLD_ID"),
            .RefreshSQL = kContentsSelect + QStringLiteral(" where C.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_TOVARCREDYT_ID"),
            .Master = QStringLiteral("fdsContragents")}},
      .Grids = {
          {.Name = QStringLiteral("edbContragents"),
           .DataSet = QStringLiteral("fdsContragents"),
           .Columns =
               {{.Field = "ALIAS", .Caption = "Скорочена назва", .Width = 160},
                {.Field = "VAL_PERCENT", .Caption = "Знижка", .Width = 60},
                {.Field = "NAME", .Caption = "Повна назва", .Width = 200, .DefaultVisible = false},
                {.Field = "PHONE", .Caption = "Телефон", .Width = 100, .DefaultVisible = false}}},
          {.Name = QStringLiteral("edbContents"),
           .DataSet = QStringLiteral("fdsContents"),
           .Columns =
               {{.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110, .ReadOnly = true},
                {.Field = "NAME", .Caption = "Назва товару", .Width = 200, .ReadOnly = true},
                {.Field = "TOVAR_AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.000"},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 120},
                {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 120, .ReadOnly = true},
                {.Field = "TOVAR_DATE",
                 .Caption = "Дата видачі",
                 .Width = 100,
                 .Format = "dd.mm.yy hh:nn",
                 .ReadOnly = true},
                {.Field = "MOVEOUT", .Caption = "В чергу", .Width = 50, .CheckBox = true},
                {.Field = "STORAGE_NAME", .Caption = "Склад", .Width = 90, .ReadOnly = true},
                {.Field = "TOVAR_INC",
                 .Caption = "Вхідна ціна",
                 .Width = 80,
                 .DefaultVisible = false,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "TOVAR_OUT",
                 .Caption = "Відпуск.ціна",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "TOVAR_SLL",
                 .Caption = "Продаж.ціна",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "OUT_SUMM",
                 .Caption = "Відпуск.сума",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "SLL_SUMM",
                 .Caption = "Продаж.сума",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true}},
           .ReadOnly = false}}};
  return decl;
}

TfrmTovCredyt::TfrmTovCredyt(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Must come before the lookups below, which fetch by name the datasets and grids that the
  // declaration describes. The names have to match those in Decl().
  Declare(Decl());
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  fdsContents = DeclaredDataSet(QStringLiteral("fdsContents"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  edbContents = DeclaredGrid(QStringLiteral("edbContents"));
  auto* right = new QWidget(ContentArea());
  auto* box = new QVBoxLayout(right);
  auto* row = new QHBoxLayout;
  edtTovarCode = new QLineEdit(right);
  edtTovarCode->setObjectName(QStringLiteral("edtTovarCode"));
  edtTovarCode->setPlaceholderText(QStringLiteral("Код товару"));
  using C = TCommand<TfrmTovCredyt>;
  // Each entry ties a button to its handler and to the member that receives the button pointer.
  static const C kContentCommands[] = {
      {.Name = "btnPickTovar",
       .Hint = "Вибрати товар зі списку",
       .Click = &TfrmTovCredyt::btnPickTovarClick,
       .Button = &TfrmTovCredyt::btnPickTovar},
      {.Name = "btnSelectAll",
       .Hint = "Вибрати все",
       .Click = &TfrmTovCredyt::btnSelectAllClick,
       .Button = &TfrmTovCredyt::btnSelectAll},
      {.Name = "btnDelete",
       .Hint = "Видалити товар",
       .Click = &TfrmTovCredyt::btnDeleteClick,
       .Button = &TfrmTovCredyt::btnDelete},
      {.Name = "btnConvert",
       .Hint = "Перетворити в накладну",
       .Click = &TfrmTovCredyt::btnConvertClick,
       .Button = &TfrmTovCredyt::btnConvert},
      {.Name = "btnHistory",
       .Hint = "Історія руху товару",
       .Click = &TfrmTovCredyt::btnHistoryClick,
       .Button = &TfrmTovCredyt::btnHistory},
      {.Name = "btnPost",
       .Hint = "Підтвердити",
       .Click = &TfrmTovCredyt::btnPostClick,
       .Button = &TfrmTovCredyt::btnPost},
      {.Name = "btnTovarFirst",
       .Hint = "Перший запис",
       .Click = &TfrmTovCredyt::btnTovarFirstClick,
       .Button = &TfrmTovCredyt::btnTovarFirst},
      {.Name = "btnTovarLast",
       .Hint = "Останній запис",
       .Click = &TfrmTovCredyt::btnTovarLastClick,
       .Button = &TfrmTovCredyt::btnTovarLast},
  };
  // Has to run before the layouts are filled: the loop below and the navigation row read
  // btnPickTovar, btnTovarFirst and the others, which are set through the Button members of the
  // table.
  AddCommandButtons<TfrmTovCredyt>(this, right, nullptr, kContentCommands);
  for (QWidget* w : std::initializer_list<QWidget*>{edtTovarCode, btnPickTovar, btnSelectAll,
                                                    btnDelete, btnConvert, btnHistory, btnPost})
    row->addWidget(w);
  box->addLayout(row);
  box->addWidget(edbContents);
  auto* tovarNav = new QHBoxLayout;
  tovarNav->addWidget(btnTovarFirst);
  tovarNav->addWidget(btnTovarLast);
  tovarNav->addStretch();
  box->addLayout(tovarNav);
  lblTotals = new QLabel(right);
  lblTotals->setObjectName(QStringLiteral("lblTotals"));
  box->addWidget(lblTotals);
  auto* left = new QWidget(ContentArea());
  auto* leftBox = new QVBoxLayout(left);
  leftBox->setContentsMargins(0, 0, 0, 0);
  static const C kCagentCommands[] = {
      {.Name = "btnAddCagent",
       .Hint = "Додати контрагента",
       .Click = &TfrmTovCredyt::btnAddCagentClick,
       .Button = &TfrmTovCredyt::btnAddCagent},
      {.Name = "btnCagentFirst",
       .Hint = "Перший запис",
       .Click = &TfrmTovCredyt::btnCagentFirstClick,
       .Button = &TfrmTovCredyt::btnCagentFirst},
      {.Name = "btnCagentLast",
       .Hint = "Останній запис",
       .Click = &TfrmTovCredyt::btnCagentLastClick,
       .Button = &TfrmTovCredyt::btnCagentLast},
  };
  AddCommandButtons<TfrmTovCredyt>(this, left, nullptr, kCagentCommands);
  leftBox->addWidget(btnAddCagent);
  leftBox->addWidget(edbContragents);
  auto* cagentNav = new QHBoxLayout;
  cagentNav->addWidget(btnCagentFirst);
  cagentNav->addWidget(btnCagentLast);
  cagentNav->addStretch();
  leftBox->addLayout(cagentNav);
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splCredits"));
  split->addWidget(left);
  split->addWidget(right);
  // Index 1 is the goods pane, so extra width goes to the goods lines rather than to the list of
  // counterparties.
  split->setStretchFactor(1, 3);
  ContentArea()->layout()->addWidget(split);
  // Lines marked for the queue are yellow. The value is read by the row being painted, not from
  // the current record, since the two usually differ.
  edbContents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    if (fdsContents->Value(row, fdsContents->FieldIndex(QStringLiteral("MOVEOUT"))).toInt() == 1)
      style.Background = QColor(Qt::yellow);
  });
  // Runs before every post, so a line gets its owner and operator however it was entered. The
  // operator is set on edits too: correcting a quantity puts the current user in place of the one
  // who added the line. The storage is filled only for a new line that has none, and only if the
  // session has a storage number above zero.
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    ds.SetFieldValue(QStringLiteral("CAGENT_ID"), DocumentID());
    ds.SetFieldValue(QStringLiteral("OPERATOR"), Context().Main->Session().UserID());
    // Goods handed out here leave this program's storage; the database cannot tell which
    // storage a connection works for.
    if (ds.State() == TFbDataSetState::Insert &&
        ds.FieldValue(QStringLiteral("STORAGE")).isNull() &&
        Context().Main->Session().StorageID() > 0)
      ds.SetFieldValue(QStringLiteral("STORAGE"), Context().Main->Session().StorageID());
  });
  fdsContents->AfterPost.Add([this](TFbDataSet&) { RefreshTotals(); });
  // A changed quantity posts at once; a mark ticked with Ctrl held marks every row with the
  // same note instead.
  fdsContents->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    const QString name = ds.FieldName(field);
    if (name == QLatin1String("MOVEOUT") &&
        (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)) {
      // The mark is copied now and the work put off to the event loop, because SetQueuedByNote
      // cancels the edit and reloads the form, which must not happen while the dataset is still
      // reporting the change.
      const int queued = ds.FieldValue(name).toInt();
      QTimer::singleShot(0, this, [this, queued] { SetQueuedByNote(queued); });
    } else if (name == QLatin1String("TOVAR_AMOUNT") || name == QLatin1String("MOVEOUT")) {
      // Posting waits until the field change has been fully handled. The state is tested again
      // when the timer fires, as the line may be posted by then: AddCode, for one, sets the
      // quantity and calls Post itself.
      QTimer::singleShot(0, this, [this] {
        if (fdsContents->State() == TFbDataSetState::Edit ||
            fdsContents->State() == TFbDataSetState::Insert)
          fdsContents->Post();
      });
    }
  });
  fdsContents->AfterDelete.Add([this](TFbDataSet&) { RefreshTotals(); });
  // Another counterparty means other sums, so the totals follow each change of the current row on
  // the left.
  connect(fdsContragents, &TFbDataSet::CurrentChanged, this, [this] { RefreshTotals(); });
  // Enter adds the typed code. One that expands to nothing is just cleared from the field.
  connect(edtTovarCode, &QLineEdit::returnPressed, this, [this] {
    const QString code = ExpandTypedCode(edtTovarCode->text());
    // A code refused for want of a client stays typed, to be entered once one is chosen.
    if (!code.isEmpty() && !AddCode(code)) return;
    edtTovarCode->clear();
  });
}

// Adds the goods chosen in the shared dialog through the same path as a typed code. Closing the
// dialog without a choice, or a choice with an empty code, adds nothing.
void TfrmTovCredyt::btnPickTovarClick() {
  edbContents->setFocus();
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(Context(), TGoodsPickRequest{.AllowEdits = true});
  if (pick && !pick->TovarCode.isEmpty()) AddCode(pick->TovarCode);
}

void TfrmTovCredyt::InitializeForm() {
  TfrmParentChild::InitializeForm();
  fdsContragents->FetchAll();
  RefreshTotals();
}

// Reads both lists again and puts the user back on the same counterparty and line. Both IDs are
// taken before the refresh, which may move the current row. They are restored in order,
// counterparty first, because the goods line can be found only once its owner's lines are loaded.
// The grid settings are saved before the refresh and applied again at the end.
void TfrmTovCredyt::ReloadForm() {
  const qint64 cagent = DocumentID();
  const QVariant row =
      fdsContents->RecNo() >= 0 ? fdsContents->FieldValue(QStringLiteral("ID")) : QVariant();
  SaveFormSettings();
  fdsContragents->FullRefresh();
  fdsContragents->FetchAll();
  if (cagent > 0) SetDocumentID(int(cagent));
  // Needed apart from the call inside SetDocumentID, which does nothing when no counterparty was
  // current or the former one is no longer in the list.
  fdsContents->SyncWithMaster();
  if (!row.isNull()) fdsContents->Locate(QStringLiteral("ID"), row);
  RefreshTotals();
  ReloadFormSettings();
}

QAbstractItemModel* TfrmTovCredyt::PrintingDS() const { return edbContents->Model(); }
QAbstractItemModel* TfrmTovCredyt::ExtCAgentDS() const { return edbContragents->Model(); }

// The ID of the current counterparty, or -1 while the list is closed or has no current row.
// Callers that need one counterparty must test for a value above zero, not just for -1.
qint64 TfrmTovCredyt::DocumentID() const {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return -1;
  return fdsContragents->FieldValue(QStringLiteral("ID")).toInt();
}

// Loads the goods lines at once, so a caller can look for a line straight after this returns. An
// ID that is not in the list changes nothing.
void TfrmTovCredyt::SetDocumentID(int cagentId) {
  // No counterparty (-1) is not the all-counterparties row: the current row stays.
  if (cagentId > 0 && edbContragents->Locate(QStringLiteral("ID"), cagentId))
    fdsContents->SyncWithMaster();
}

// A scanned code is only trimmed; unlike a typed one it does not pass through ExpandTypedCode. The
// result can be ignored because AddCode itself warns when there is no counterparty.
void TfrmTovCredyt::ScanBarcode(const QString& code) { AddCode(code.trimmed()); }

// Adds one line with quantity 1 for the current counterparty. Returns false, with nothing written,
// for an empty code or when no single counterparty is chosen; the Enter handler uses this to
// decide whether to clear its field.
bool TfrmTovCredyt::AddCode(const QString& code) {
  if (code.isEmpty()) return false;
  // The all-counterparties row (and an empty list) has no one to hand the goods to.
  if (DocumentID() <= 0 || !fdsContents->Active()) {
    LogLine(llWarn, QStringLiteral("Goods credit: code %1 not added, no single counterparty "
                                   "is chosen")
                        .arg(code));
    ShowWarning(QStringLiteral("Виберіть у списку контрагента, якому товар видається в кредит."),
                this);
    return false;
  }
  const bool editing = fdsContents->State() == TFbDataSetState::Edit ||
                       fdsContents->State() == TFbDataSetState::Insert;
  // A line that is open but has no quantity yet is taken over instead of leaving a blank one
  // behind. In any other case an open line is posted first and a new one appended. So scanning the
  // same code twice appends two lines of 1, not one line of 2.
  if (!(editing && fdsContents->FieldValue(QStringLiteral("TOVAR_AMOUNT")).isNull())) {
    if (editing) fdsContents->Post();
    fdsContents->Append();
  }
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_AMOUNT"), 1);
  fdsContents->Post();
  // Leaves the cursor on the quantity of the new line, so that a number other than 1 can be typed
  // at once.
  edbContents->SetCurrentSourceRow(fdsContents->RecNo());
  edbContents->SetCurrentField(QStringLiteral("TOVAR_AMOUNT"));
  return true;
}

// Works out the text under the goods grid from the database, not from the loaded rows, so it must
// be called after a change has been written. Without a single counterparty the label is emptied.
void TfrmTovCredyt::RefreshTotals() {
  const qint64 cagent = DocumentID();
  if (cagent <= 0) {
    lblTotals->clear();
    return;
  }
  TFbQuery q(Context().Database, Context().Read);
  // Splits the credit by the mark at the sale price TOVAR_SLL. A marked line of 2 at 10.50 and an
  // unmarked one of 1 at 5.25 give QUEUED 21.00 and REST 5.25, shown as a credit of 26.25 with
  // 21.00 queued. A null mark counts as unmarked, and coalesce gives 0 when there are no lines. An
  // aggregate without grouping returns exactly one row, so Eof is not tested.
  q.SetSQL(QStringLiteral(
      "select coalesce(sum(iif(MOVEOUT = 1, TOVAR_AMOUNT * TOVAR_SLL, 0)), 0) as QUEUED, "
      "coalesce(sum(iif(MOVEOUT = 1, 0, TOVAR_AMOUNT * TOVAR_SLL)), 0) as REST "
      "from S_TOVARCREDYT where CAGENT_ID = :CAGENT"));
  q.SetParam(QStringLiteral("CAGENT"), cagent);
  q.ExecQuery();
  const TDecimal queued = Money(q.Value(QStringLiteral("QUEUED"))).Rescaled(2);
  const TDecimal rest = Money(q.Value(QStringLiteral("REST"))).Rescaled(2);
  q.Close();
  TFbQuery d(Context().Database, Context().Read);
  d.SetSQL(QStringLiteral(
      "select SALDO_OUTFIN, SALDO_INCFIN from GETCALCS_CAGENT1(null, :CAGENT, null, null)"));
  d.SetParam(QStringLiteral("CAGENT"), cagent);
  d.ExecQuery();
  // The procedure, unlike the aggregate above, may return no row, and the debt is then a default
  // TDecimal. Otherwise it is the difference of the two balances: 500.00 in SALDO_OUTFIN and
  // 120.00 in SALDO_INCFIN give 380.00, and the reverse gives -380.00.
  const TDecimal debt = d.Eof() ? TDecimal()
                                : (Money(d.Value(QStringLiteral("SALDO_OUTFIN"))) -
                                   Money(d.Value(QStringLiteral("SALDO_INCFIN"))))
                                      .Rescaled(2);
  d.Close();
  // The money text ends with its own full stop ("грн."), which closes the sentence too.
  QString credit = OutDocs::MoneyText(queued + rest);
  if (!credit.endsWith(QLatin1Char('.'))) credit += QLatin1Char('.');
  lblTotals->setText(QStringLiteral("Сума товарного кредиту: ") + credit +
                     QStringLiteral(" Поточний борг: ") + OutDocs::MoneyText(debt) +
                     QStringLiteral("\r\nВибрано в чергу: ") + OutDocs::MoneyText(queued));
}

void TfrmTovCredyt::btnSelectAllClick() {
  if (fdsContents->RecNo() < 0 || DocumentID() <= 0) return;
  // The current line decides the direction for all: if it is marked, every line of the
  // counterparty is unmarked, otherwise every line is marked. A null mark reads as 0 and so leads
  // to marking.
  const int queued = fdsContents->FieldValue(QStringLiteral("MOVEOUT")).toInt() == 1 ? 0 : 1;
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("update S_TOVARCREDYT set MOVEOUT = :MOVEOUT where CAGENT_ID = :CAGENT"),
      {{QStringLiteral("MOVEOUT"), queued}, {QStringLiteral("CAGENT"), DocumentID()}});
  if (!result.Ok())
    ShowError(QStringLiteral("Позначки не змінено.\n") + result.UserMessage(), this);
  // The update bypasses the dataset, so the grid shows the new marks only after this. It runs
  // after a failure as well, to display what is really stored.
  ReloadForm();
}

// Gives the mark to all lines of the counterparty whose note equals that of the current line;
// called when a mark is ticked with Ctrl held.
void TfrmTovCredyt::SetQueuedByNote(int queued) {
  if (fdsContents->RecNo() < 0 || DocumentID() <= 0) return;
  // "is not distinct from" treats two nulls as equal, so a line without a note marks all the other
  // lines without one; a plain "=" would match none of them. The parameter is trimmed and blanked
  // to null in the same way as notes are when stored.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("update S_TOVARCREDYT set MOVEOUT = :MOVEOUT where CAGENT_ID = :CAGENT "
                     "and NOTE is not distinct from nullif(trim(:NOTE), '')"),
      {{QStringLiteral("MOVEOUT"), queued},
       {QStringLiteral("CAGENT"), DocumentID()},
       {QStringLiteral("NOTE"), fdsContents->FieldValue(QStringLiteral("NOTE"))}});
  if (!result.Ok())
    ShowError(QStringLiteral("Позначки не змінено.\n") + result.UserMessage(), this);
  // The tick left the line in edit state. It is dropped, since the update above has already
  // covered the matching lines, and the note had to be read from the line before this.
  if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
  ReloadForm();
}

// The totals need no call here: the AfterDelete handler set in the constructor refreshes them.
void TfrmTovCredyt::btnDeleteClick() {
  if (fdsContents->RecNo() < 0 || fdsContents->RecordCount() == 0) return;
  fdsContents->Delete();
}

void TfrmTovCredyt::btnConvertClick() {
  if (DocumentID() <= 0) return;
  // An unfinished line is written before the dialog opens, so that the table holds the latest
  // quantity and mark.
  if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Post();
  TdlgPayCredyt* dialog = dlgPayCredyt(Context());
  dialog->SetExtContragent(int(DocumentID()));
  // The lists are read again only when the dialog ends with mrOk; after a cancel the window stays
  // as it was.
  if (dialog->ShowModal() != mrOk) return;
  ReloadForm();
}

// Posts only a line that is being edited or inserted; in browse state the button does nothing.
void TfrmTovCredyt::btnPostClick() {
  if (fdsContents->State() == TFbDataSetState::Edit ||
      fdsContents->State() == TFbDataSetState::Insert)
    fdsContents->Post();
}

// This and the three navigation handlers below do nothing while their dataset is closed.
void TfrmTovCredyt::btnCagentFirstClick() {
  if (fdsContragents->Active()) fdsContragents->First();
}

void TfrmTovCredyt::btnCagentLastClick() {
  if (fdsContragents->Active()) fdsContragents->Last();
}

void TfrmTovCredyt::btnTovarFirstClick() {
  if (fdsContents->Active()) fdsContents->First();
}

void TfrmTovCredyt::btnTovarLastClick() {
  if (fdsContents->Active()) fdsContents->Last();
}

void TfrmTovCredyt::btnHistoryClick() {
  if (fdsContents->RecNo() < 0 || fdsContents->RecordCount() == 0) return;
  // The history is looked up by the goods ID, not by the code, so a line whose code has no goods
  // behind it has no history to show.
  const QVariant tovar = fdsContents->FieldValue(QStringLiteral("TOVAR_ID"));
  if (tovar.isNull()) return;
  if (!SharedDialogs().GoodsHistory)
    return TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
  SharedDialogs().GoodsHistory(Context(), tovar.toInt(),
                               fdsContents->FieldValue(QStringLiteral("NAME")).toString(),
                               QString());
}

void TfrmTovCredyt::btnAddCagentClick() {
  if (!SharedDialogs().EditCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Додати контрагента"));
  // A new client (type 4); the list is read again so that the new row is in it.
  const std::optional<int> id = SharedDialogs().EditCagent(Context(), -1, 4);
  if (!id || *id <= 0) return;
  // Type 4 is among the CTYPE values that fdsContragents selects, so a full read brings in the new
  // client. Only then can SetDocumentID find it and make it current, ready to receive goods.
  fdsContragents->FullRefresh();
  fdsContragents->FetchAll();
  SetDocumentID(*id);
  RefreshTotals();
}
