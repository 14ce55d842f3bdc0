/*
 * Keeps stock-taking documents: a revision is filled from the stock on its date, counted by
 * scanning, split into named parts and checked by a stored procedure. Scanned goods and serials
 * end in the base's scan when a new line is needed, and FreshLineOf then decides whether the
 * current line may take the count. The parts box follows the current line through ShowLinePart and
 * supplies the part of a line that has none when it is posted. A settled header refills the parts,
 * and a group picked in the tree reopens the lines. Pending edits are posted or dropped before the
 * lines are reloaded.
 */
#include "f_direvision.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QToolButton>
#include <QTreeWidget>

#include "core/u_logger.h"
#include "d_codeslist.h"
#include "d_printlabels.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_decimal.h"
#include "u_decimaledit.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
// A field's value as an exact decimal, 0 for null.
TDecimal Amount(const QVariant& v) {
  TDecimal d;
  DecimalOf(v, &d);
  return d;
}
}  // namespace

// Builds the buttons, the parts box and the links between the datasets, the group tree and the
// grid. The commands are added in two goes so that the "+" button comes after the parts box it
// belongs to.
TfrmDIRevision::TfrmDIRevision(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIRevision"));
  QWidget* p = pnlDocButtons;
  using C = TCommand<TfrmDIRevision>;
  static const C kCommands[] = {
      {.Name = "btnGenerateRevision",
       .Hint = "Сформувати порожній інвентаризаційний акт",
       .Click = &TfrmDIRevision::btnGenerateRevisionClick,
       .Button = &TfrmDIRevision::btnGenerateRevision},
      {.Name = "btnCheckRevision",
       .Hint = "Перевірити інвентаризацію",
       .Click = &TfrmDIRevision::btnCheckRevisionClick,
       .Button = &TfrmDIRevision::btnCheckRevision},
      {.Name = "btnAddLabel",
       .Hint = "Додати етикетку в чергу друку",
       .Click = &TfrmDIRevision::btnAddLabelClick,
       .Button = &TfrmDIRevision::btnAddLabel},
      {.Name = "btnAllOneMode",
       .Caption = "1",
       .Hint = "Режим \"Все по одному\"",
       .Click = &TfrmDIRevision::btnAllOneModeClick,
       .Button = &TfrmDIRevision::btnAllOneMode},
  };
  AddDocCommands<TfrmDIRevision>(this, kCommands);
  cmbParts = new QComboBox(p);
  cmbParts->setObjectName(QStringLiteral("cmbParts"));
  cmbParts->setPlaceholderText(QStringLiteral("Вкажіть частину"));
  cmbParts->setMinimumWidth(140);
  p->layout()->addWidget(cmbParts);
  // The part's "+" has no hint.
  static const C kPartCommands[] = {
      {.Name = "btnAddPart",
       .Caption = "+",
       .Click = &TfrmDIRevision::btnAddPartClick,
       .Button = &TfrmDIRevision::btnAddPart},
  };
  AddDocCommands<TfrmDIRevision>(this, kPartCommands);
  chbOnePart = new QCheckBox(QStringLiteral("Показувати лише одну частину"), p);
  chbOnePart->setObjectName(QStringLiteral("chbOnePart"));
  p->layout()->addWidget(chbOnePart);
  // The clicked signal comes from the user's action only; ticking the box from code would not set
  // the filter.
  connect(chbOnePart, &QCheckBox::clicked, this, &TfrmDIRevision::chbOnePartClick);

  fdsContents->AfterScroll.Add([this](TFbDataSet&) { ShowLinePart(); });
  connect(fdsHeaders, &TFbDataSet::MasterRowSettled, this, [this] { RefillParts(); });
  connect(edbGroupTree, &QTreeWidget::currentItemChanged, this, [this] { GroupSelected(); });
  // Shortages red, surpluses in the highlight colour; deleted lines as the base shows them.
  edbContents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    const int del = fdsContents->FieldIndex(QStringLiteral("DELETED"));
    if (del >= 0 && fdsContents->Value(row, del).toInt() != 0)
      style.Background = QColor(0xFF, 0x70, 0x70);
    const int off = fdsContents->FieldIndex(QStringLiteral("OFFSET_AMOUNT"));
    if (off < 0) return;
    const int sign = Amount(fdsContents->Value(row, off)).Sign();
    style.Foreground = sign < 0   ? QColor(Qt::red)
                       : sign > 0 ? palette().color(QPalette::Highlight)
                                  : palette().color(QPalette::WindowText);
  });
}

// The document type and the GROUP_ID parameter are set before the base's part runs, so that they
// are in place for whatever it opens. GROUP_ID 0 stands for no chosen group, as in GroupSelected.
void TfrmDIRevision::InitializeForm() {
  FDocumentType = 4;
  fdsContents->SetParam(QStringLiteral("GROUP_ID"), 0);
  TfrmJournal::InitializeForm();
  FAllOneMode = false;
  RefillParts();
}

void TfrmDIRevision::FillHeaderPickLists() {
  // Calls TfrmParentDoc directly and so passes over the version of TfrmJournal.
  TfrmParentDoc::FillHeaderPickLists();
  TDBGridColumn* column = edbHeaders->Column(QStringLiteral("GROUP_ID"));
  if (!column) return;
  // KeyList and PickList are parallel, one label for each key. Both are emptied first, or a second
  // call would add the groups again.
  column->KeyList.clear();
  column->PickList.clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select oid, oname from generate_groupstree(0)"));
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) {
    column->KeyList << q.Value(QStringLiteral("OID")).toString();
    column->PickList << q.Value(QStringLiteral("ONAME")).toString();
  }
  q.Close();
  edbHeaders->ApplyColumns();
}

// --- parts -----------------------------------------------------------------------------------

int TfrmDIRevision::ChosenPart() const {
  // 0 means no part is chosen; callers test for more than 0 before using the result as an ID.
  return cmbParts->currentIndex() < 0 ? 0 : cmbParts->currentData().toInt();
}

// Loads the current revision's parts into the box and into the pick list of the REVISION_PART
// column from one query, so both show the same names. Without a stored revision both end up empty,
// which removes the parts of the previous one.
void TfrmDIRevision::RefillParts() {
  // The flag turns a nested call into a no-op while the lists are half built.
  if (FRefillingParts) return;
  FRefillingParts = true;
  const QSignalBlocker block(cmbParts);
  cmbParts->clear();
  TDBGridColumn* column = edbContents->Column(QStringLiteral("REVISION_PART"));
  QStringList keys, names;
  const qint64 revision = DocumentID();
  if (revision > 0) {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select id, part_name from int_revisionparts where revision_id = :RID order by id"));
    q.SetParam(QStringLiteral("RID"), revision);
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      keys << q.Value(QStringLiteral("ID")).toString();
      names << q.Value(QStringLiteral("PART_NAME")).toString();
      cmbParts->addItem(names.last(), q.Value(QStringLiteral("ID")).toInt());
    }
    q.Close();
  }
  if (column) {
    column->KeyList = keys;
    column->PickList = names;
    edbContents->ApplyColumns();
  }
  // The first part is chosen by default; a caller that wants another one selects it after this
  // method, as btnAddPartClick does.
  cmbParts->setCurrentIndex(cmbParts->count() > 0 ? 0 : -1);
  FRefillingParts = false;
}

// Makes the box show the part of the current line. A line without an ID or a part leaves the box
// without a choice, and so does a part not in the list, for which findData returns -1.
void TfrmDIRevision::ShowLinePart() {
  if (cmbParts->count() == 0 || !fdsContents->Active() || fdsContents->RecNo() < 0) return;
  const QVariant part = LnValue(TLnCol::ID).isNull()
                            ? QVariant()
                            : fdsContents->FieldValue(QStringLiteral("REVISION_PART"));
  // Signals are blocked because this change follows the line and is not a choice by the user.
  const QSignalBlocker block(cmbParts);
  cmbParts->setCurrentIndex(part.isNull() ? -1 : cmbParts->findData(part.toInt()));
}

void TfrmDIRevision::btnAddPartClick() {
  const qint64 revision = DocumentID();
  if (revision < 0) return;
  const std::optional<QString> name =
      InputText(QStringLiteral("Нова частина"), QStringLiteral("Введіть назву для нової частини"),
                QString(), this);
  // A cancelled input gives no value and a name of blanks is empty after trimming; neither creates
  // a part.
  if (!name || name->trimmed().isEmpty()) return;
  int id = 0;
  {
    // Its own transaction: the part exists whatever the window does next.
    TFbTransaction tr(Context().Database, TFbTransactionKind::Write);
    TFbTransactionScope scope(tr);
    TFbQuery q(Context().Database, &tr);
    q.SetSQL(QStringLiteral(
        "insert into int_revisionparts(revision_id,part_name)values(:RID, :PNAME) returning id"));
    q.SetParam(QStringLiteral("RID"), revision);
    q.SetParam(QStringLiteral("PNAME"), name->trimmed());
    q.ExecQuery();
    id = q.Value(QStringLiteral("ID")).toInt();
    q.Close();
    // Committed before RefillParts, which reads the parts through a different transaction.
    scope.Commit();
  }
  SaveFormSettings();
  PostPending(fdsContents);
  // The lines are reloaded between saving and reloading the form settings, so that the reload does
  // not cost the user the grid's layout.
  fdsContents->SyncWithMaster();
  ReloadFormSettings();
  RefillParts();
  // RefillParts has just chosen the first part, so the new one is selected last and receives the
  // lines counted next.
  cmbParts->setCurrentIndex(cmbParts->findData(id));
}

// Also called by ScanBarcode to put the filter back. With the box ticked but no part chosen, the
// lines are not limited to a part.
void TfrmDIRevision::chbOnePartClick() {
  // The grid filters a pick-list column by the label it shows.
  if (chbOnePart->isChecked() && ChosenPart() > 0)
    edbContents->SetColumnFilter(QStringLiteral("REVISION_PART"),
                                 QStringLiteral("=") + cmbParts->currentText());
  else
    edbContents->SetColumnFilter(QStringLiteral("REVISION_PART"), QString());
}

// Shows the lines of the group picked in the tree. The pending line is posted first, and the
// dataset is closed while GROUP_ID changes, so that SyncWithMaster opens it with the new value.
void TfrmDIRevision::GroupSelected() {
  if (!fdsContents->Active()) return;
  SaveFormSettings();
  PostPending(fdsContents);
  fdsContents->Close();
  fdsContents->SetParam(QStringLiteral("GROUP_ID"), SelectedGroupID() > 0 ? SelectedGroupID() : 0);
  fdsContents->SyncWithMaster();
  fdsContents->FetchAll();
  ReloadFormSettings();
}

void TfrmDIRevision::fdsContentsBeforePost() {
  TfrmJournal::fdsContentsBeforePost();
  // Only a line without a part gets the chosen one; a part already set is not overwritten, even if
  // the box shows another.
  if (cmbParts->count() > 0 && fdsContents->FieldValue(QStringLiteral("REVISION_PART")).isNull() &&
      ChosenPart() > 0)
    fdsContents->SetFieldValue(QStringLiteral("REVISION_PART"), ChosenPart());
}

// --- preparing and checking
// ------------------------------------------------------------------------

void TfrmDIRevision::btnGenerateRevisionClick() {
  // Posting first makes the test below see the real state: a line still being typed would
  // otherwise be missed.
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  // An empty open revision is reused; anything else gets a new one.
  if (DocumentID() < 0 || HeaderCommitted() || !fdsContents->IsEmpty()) {
    fdsHeaders->Insert();
    PostPending(fdsHeaders);
  }
  // If there is still no document after the insert, there is no ID to put on the lines.
  if (DocumentID() < 0) return;
  // The statement below takes its group, storage and date from the header, so the stored values
  // are read back first.
  fdsHeaders->Refresh();
  // Copies the goods in stock on the document's date straight into the line table; goods with no
  // positive amount get no line. A null group is passed as 0.
  const TFbExecResult r = ExecSingle(
      QStringLiteral(
          "insert into int_revisionbody (revision_id, tovar_id, tovar_code, amount, inc_price, "
          "price) "
          "select :RID, tovar_id, tovar_code, tovar_amount, inc_price, out_price "
          "from select_rests_ondate(:GROUP_ID, '', :STORAGE, :DOC_DATE) where tovar_amount > 0"),
      {{QStringLiteral("RID"), DocumentID()},
       {QStringLiteral("GROUP_ID"),
        HdrValue(THdrCol::GROUP_ID).isNull() ? 0 : HdrValue(THdrCol::GROUP_ID).toInt()},
       {QStringLiteral("STORAGE"), HdrValue(THdrCol::STORAGE)},
       {QStringLiteral("DOC_DATE"), HdrValue(THdrCol::DOC_DATE)}});
  if (!r) {
    ShowError(QStringLiteral("Не вдалось сформувати інвентаризаційний акт.\n") + r.UserMessage(),
              this);
    return;
  }
  fdsHeaders->Refresh();
  // The lines were inserted by SQL and not through fdsContents, so they appear only after this
  // reload.
  fdsContents->SyncWithMaster();
}

void TfrmDIRevision::btnCheckRevisionClick() {
  if (DocumentID() < 0) return;
  // The procedure works on the stored rows, so edits still in the window have to be posted before
  // it is called.
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  const TFbExecResult r = ExecSingle(QStringLiteral("execute procedure check_revision(:ID)"),
                                     {{QStringLiteral("ID"), DocumentID()}});
  if (!r) {
    LogLine(llError, QStringLiteral("Revision check failed: ") + r.UserMessage());
    ShowError(QStringLiteral("Не вдалось провести звірку інвентаризації."), this);
    return;
  }
  fdsHeaders->Refresh();
  fdsContents->SyncWithMaster();
}

// --- counting
// --------------------------------------------------------------------------------------

void TfrmDIRevision::btnAllOneModeClick() {
  // Switches one-by-one counting, in which ScanBarcode adds a piece per scan. The red caption is
  // the sign that the mode is on.
  FAllOneMode = !FAllOneMode;
  QPalette pal = btnAllOneMode->palette();
  pal.setColor(QPalette::ButtonText,
               FAllOneMode ? QColor(Qt::red) : palette().color(QPalette::WindowText));
  btnAllOneMode->setPalette(pal);
}

// Clears the way for moving to another row: a new line without goods is dropped, and any other
// pending edit is posted. A drop may leave no current row, so callers check again before using
// one.
void TfrmDIRevision::SettlePendingLine() {
  if (fdsContents->State() == TFbDataSetState::Insert && LnValue(TLnCol::TOVAR_ID).isNull())
    fdsContents->Cancel();
  else
    PostPending(fdsContents);
}

// Tells whether the current line can take a new count of these goods: same code, no serial, and an
// amount that is null or zero. A line with amount 0 passes; once it holds 1 it does not, so a
// counted line is not overwritten.
bool TfrmDIRevision::FreshLineOf(const QString& code) const {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return false;
  if (fdsContents->FieldValue(QStringLiteral("TOVAR_CODE")).toString() != code) return false;
  if (!fdsContents->FieldValue(QStringLiteral("SERIAL")).toString().isEmpty()) return false;
  const QVariant amount = fdsContents->FieldValue(QStringLiteral("AMOUNT"));
  return amount.isNull() || Amount(amount).IsZero();
}

// Handles a scanned goods code. In one-by-one mode a matching line of an open revision goes from,
// say, 4 to 5 and the method ends there; otherwise the base looks up the goods, and a line it adds
// gets amount 1 in this mode or waits for the user's figure.
void TfrmDIRevision::ScanBarcode(const QString& code) {
  if (FAllOneMode && DocumentID() > 0 && !HeaderCommitted() && fdsContents->Active()) {
    SettlePendingLine();
    // The goods' counting line (no serial, the chosen part) takes one more piece.
    const int codeField = fdsContents->FieldIndex(QStringLiteral("TOVAR_CODE"));
    const int serialField = fdsContents->FieldIndex(QStringLiteral("SERIAL"));
    const int partField = fdsContents->FieldIndex(QStringLiteral("REVISION_PART"));
    const int part = cmbParts->count() > 0 ? ChosenPart() : 0;
    // All lines must be loaded before the search, or a counting line not yet fetched would be
    // missed and the goods would get a second one.
    fdsContents->FetchAll();
    for (int row = 0; row < fdsContents->RecordCount(); ++row) {
      if (fdsContents->Value(row, codeField).toString() != code ||
          !fdsContents->IsNull(row, serialField))
        continue;
      // With part 0 the part is not compared, and the first line with the code and no serial is
      // taken.
      if (part > 0 && fdsContents->Value(row, partField).toInt() != part) continue;
      fdsContents->SetRecNo(row);
      // Dataset and grid are moved together, so the line the user sees as current is the one being
      // counted.
      edbContents->SetCurrentSourceRow(row);
      fdsContents->Edit();
      fdsContents->SetFieldValue(
          QStringLiteral("AMOUNT"),
          QVariant::fromValue(Amount(fdsContents->FieldValue(QStringLiteral("AMOUNT"))) + 1));
      fdsContents->Post();
      ShowBookAmount(code);
      return;
    }
  }
  const int before = fdsContents->Active() ? fdsContents->RecordCount() : 0;
  TfrmParentDoc::ScanBarcode(code);
  if (!fdsContents->Active()) return;
  // More records alone do not prove success; the current line must also be an uncounted one of
  // this code, or the 1 could land on other goods.
  const bool added = fdsContents->RecordCount() > before && FreshLineOf(code);
  if (FAllOneMode && added && !HeaderCommitted()) {
    // The base may leave the new line already in edit or insert state, and Edit is needed only
    // from browse.
    if (fdsContents->State() == TFbDataSetState::Browse) fdsContents->Edit();
    fdsContents->SetFieldValue(QStringLiteral("AMOUNT"), 1);
    fdsContents->Post();
  }
  if (added || HeaderCommitted()) ShowBookAmount(code);
  if (chbOnePart->isChecked()) chbOnePartClick();  // the base's scan clears the grid's filters
}

// Shows in the status line how much of the goods the books hold in the document's storage. The
// name comes from the current line and not from the code, so callers leave the scanned line
// current.
void TfrmDIRevision::ShowBookAmount(const QString& code) {
  TfrmParentMain* main = Context().Main;
  if (!main) return;
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(
        QStringLiteral("select count(*), coalesce(sum(tovar_amount), 0) from m_tovar_agg "
                       "where tovar_code = :CODE and storage_id = :STORAGE"));
    q.SetParam(QStringLiteral("CODE"), code);
    q.SetParam(QStringLiteral("STORAGE"), HdrValue(THdrCol::STORAGE));
    q.ExecQuery();
    // The aggregate query returns a row even when nothing matches, so the count tells the cases
    // apart: count 0 means the goods are not held, while count 2 with sum 0 is reported as a zero
    // amount.
    const bool held = q.Field(0).Value().toInt() > 0;
    const TDecimal amount = Amount(q.Field(1).Value());
    q.Close();
    if (!held) {
      main->DrawStatusMessage(QStringLiteral("Товару немає на залишку."));
      return;
    }
    const QString name = fdsContents->RecNo() >= 0
                             ? fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString()
                             : QString();
    // Padded on the left to eight characters, so a figure of five characters gets three blanks; a
    // longer one is not cut.
    const QString figure =
        amount.ToString(3, QLocale().decimalPoint().at(0)).rightJustified(8, QLatin1Char(' '));
    main->DrawStatusMessage(QStringLiteral("На даний момент на залишку є ") + figure +
                            QStringLiteral(" одиниць товару '") + name + QStringLiteral("'."));
  } catch (const EFbError& e) {
    // A failed read is no fact about the stock.
    LogLine(llError,
            QStringLiteral("Reading the book amount of %1 failed: %2").arg(code, e.Message()));
    main->DrawStatusMessage(QStringLiteral("Не вдалось прочитати залишок товару: ") + e.ForUser());
  }
}

// Handles a scanned serial in three steps: go to the line that has it, find its goods, then put it
// on a line with amount 1. Scanning the same serial again therefore only selects its line and adds
// nothing.
void TfrmDIRevision::ScanOtherCode(const QString& serial) {
  TfrmParentChild::ScanOtherCode(serial);
  if (!fdsHeaders->Active() || !fdsContents->Active()) return;
  SettlePendingLine();
  // 1. The serial is counted already: its line becomes current.
  const int found = FindRow(fdsContents, QStringLiteral("SERIAL"), serial);
  if (found >= 0) {
    fdsContents->SetRecNo(found);
    edbContents->SetCurrentSourceRow(found);
    return;
  }
  // In a committed revision a scan may find a counted serial but creates no line.
  if (HeaderCommitted()) return;
  // 2. The goods of the serial; an unknown serial goes with the goods in hand.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      // Lines made by conversions keep the goods code in CODE alone.
      QStringLiteral("select first 1 coalesce(ean13, code) as EAN13 from c_eanserial where "
                     "serial = :SERIAL and coalesce(ean13, code) is not null order by id"));
  q.SetParam(QStringLiteral("SERIAL"), serial);
  q.ExecQuery();
  QString code = q.Eof() ? QString() : q.Value(QStringLiteral("EAN13")).toString();
  q.Close();
  if (code.isEmpty()) {
    if (fdsContents->RecNo() < 0 || LnValue(TLnCol::TOVAR_CODE).toString().isEmpty())
      Refuse(QStringLiteral("Виберіть товар перш ніж задавати серійний номер."));
    // Reached only with a current line that has a goods code, since Refuse has to leave the method
    // otherwise.
    code = LnValue(TLnCol::TOVAR_CODE).toString();
  }
  // 3. One line per serial: a fresh line of the goods takes it, else a new line is made.
  if (!FreshLineOf(code)) {
    // Calls the base version on purpose: in one-by-one mode this class's own ScanBarcode would set
    // the amount to 1, and FreshLineOf would then reject the line.
    TfrmParentDoc::ScanBarcode(code);
    // If the scan made no suitable line, writing on would put the serial on whatever line is
    // current.
    if (!FreshLineOf(code)) return;  // refused or unknown goods
  }
  if (fdsContents->State() == TFbDataSetState::Browse) fdsContents->Edit();
  fdsContents->SetFieldValue(QStringLiteral("SERIAL"), serial);
  fdsContents->SetFieldValue(QStringLiteral("AMOUNT"), 1);
  fdsContents->Post();
  ShowBookAmount(code);
}

void TfrmDIRevision::UnknownCodeScanned(const QString& code) {
  // Collected for the window's list, which Ctrl+U opens and OK empties.
  FUnknownCodes << code;
  if (TfrmParentMain* main = Context().Main)
    main->DrawStatusMessage(QStringLiteral("Невідомий код: ") + code);
}

// --- labels and the unknown codes
// --------------------------------------------------------------------

void TfrmDIRevision::btnAddLabelClick() {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  SettlePendingLine();
  // Checked a second time because SettlePendingLine may have dropped the only line.
  if (fdsContents->RecNo() < 0) return;
  TdlgPrintLabels* dlg = dlgPrintLabels(Context());
  dlg->SetTovarCode(LnValue(TLnCol::TOVAR_CODE).toString());
  dlg->SetTovarName(LnValue(TLnCol::TOVAR_NAME).toString());
  dlg->SetTovarPrice(LnValue(TLnCol::PRICE));
  dlg->SetTovarAmount(Amount(LnValue(TLnCol::AMOUNT)).ToInt64Truncated());
  if (dlg->ShowModal() != mrOk) return;
  QString error;
  const int queued =
      QueueLabels(RequireHost(), dlg->TovarCode(), dlg->TovarAmount(), dlg->LabelType(), &error);
  // Only what was queued is reported as queued.
  if (queued < 0)
    return ShowError(QStringLiteral("Не вдалось додати в чергу друку: ") + error, this);
  // Zero is no error but is still told apart from success, so the user does not wait for labels
  // that were not queued.
  if (queued == 0) return ShowInformation(QStringLiteral("Нічого не додано в чергу друку."), this);
  if (TfrmParentMain* main = Context().Main)
    main->DrawStatusMessage(QStringLiteral("В чергу друку додано %1 шт етикеток %2")
                                .arg(dlg->TovarAmount())
                                .arg(dlg->TovarCode()));
}

void TfrmDIRevision::ShowUnknownCodes() {
  TdlgCodesList* dlg = dlgCodesList(Context());
  dlg->SetCodesList(FUnknownCodes);
  // OK confirms the codes were seen: the list starts again.
  if (dlg->ShowModal() == mrOk) FUnknownCodes.clear();
}

bool TfrmDIRevision::FormKeyUp(QKeyEvent* event) {
  // The modifiers must be exactly Ctrl; with Shift or Alt added the key goes on to the base class.
  if (event->key() == Qt::Key_U && event->modifiers() == Qt::ControlModifier) {
    ShowUnknownCodes();
    return true;
  }
  return TfrmJournal::FormKeyUp(event);
}
