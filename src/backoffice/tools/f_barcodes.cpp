/*
 * Keeps the print queue held in S_PRINTING and prepares two row sets for printing: barcode labels
 * (PRINT_ID 1) and price tags (PRINT_ID 2). Scans, picked goods and grid edits go through
 * fdsBarcodes, whose post and delete hooks recount the queue. Adding groups, clearing, loading a
 * saved queue and converting the kind run SQL straight on the database, so those commands must
 * refresh the dataset and recount themselves. RecountLabels also reopens the print sets, which
 * keeps them in step with the queue.
 */
#include "f_barcodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "groups/d_grouplist.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowcontext.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_tools.h"
#include "ui/u_commands.h"
#include "widgets/u_flowlayout.h"
#include "widgets/u_messages.h"

namespace {

const QString kListSelect = QStringLiteral(
    "select ID, PRINT_ORDER, TOVAR_ID, TOVAR_CODE, AMOUNT, SELL_PRICE, NAME, SEC_NAME, ALIAS, "
    "PRINT_ID, GROUP_NAME, "
    "PARENT_NAME from SELECT_PRINTLIST");
// Has no argument list yet: Decl appends (1, :EMPTYCNT, :SKIPHOLES) for labels and (2) for price
// tags, so both sets share one column list.
const QString kLabelsSelect = QStringLiteral(
    "select TOVAR_ID, TOVAR_NAME, TOVAR_SECNAME, TOVAR_CODE, TOVAR_PRICE from SELECT_PRINTLABELS");
// Price tags have this fixed number per sheet, while labels per sheet come from the chosen label
// size.
constexpr int kTagsPerSheet = 20;

}  // namespace

// Builds the text of the queue counter; size is the number of labels on a sheet. With 45 labels,
// 30 tags and size 20 it tells of 3 label sheets with 5 labels on the last, and of 2 tag sheets. A
// size of 0 or less gives an empty string, which also keeps the divisions below from dividing by
// zero.
QString LabelCountLine(int labels, int tags, int size) {
  if (size <= 0) return {};
  const int sheets = labels / size + (labels % size != 0 ? 1 : 0);
  QString line;
  if (sheets == 1) {
    line = QStringLiteral("В черзі %1 етикеток на %2 листі").arg(labels).arg(1);
  } else {
    const int rest = labels % size;
    // A remainder of 0 means a full last sheet: 40 labels at 20 a sheet give 2 sheets with 20 on
    // the last. An empty queue gives 0 sheets with 0 on the last.
    const int last = rest != 0 ? rest : (labels > 0 ? size : 0);
    line = QStringLiteral("В черзі %1 етикеток на %2 листах; %3 етикеток на останньому листі.")
               .arg(labels)
               .arg(sheets)
               .arg(last);
  }
  // Rounded up in the same way; 0 tags give 0 sheets, and then nothing is appended to the line.
  const int tagSheets = tags / kTagsPerSheet + (tags % kTagsPerSheet != 0 ? 1 : 0);
  if (tagSheets == 1)
    line += QStringLiteral("; %1 цінників на 1 листі").arg(tags);
  else if (tagSheets > 1)
    line += QStringLiteral("; %1 цінників на %2 листах").arg(tags).arg(tagSheets);
  return line;
}

// Turns a short typed number into a 13-character code: a leading 2, then the number padded with
// zeros to 12 places, so 123 becomes 2000000000123. Codes of 13 or more characters, and codes with
// a character that is not a digit, come back merely trimmed. No check digit is calculated.
QString ExpandTypedCode(const QString& typed) {
  const QString code = typed.trimmed();
  if (code.isEmpty() || code.size() >= 13) return code;
  for (const QChar ch : code)
    if (!ch.isDigit()) return code;
  return QLatin1Char('2') + code.rightJustified(12, QLatin1Char('0'));
}

const TListWindowDecl& TfrmBarcodes::Decl() {
  // Built once, on the first call, and shared by later ones. The names must match those that the
  // constructor and FillSavedQueues look up. The grid works with SELL_PRICE while the table column
  // is PRICE, so the insert and the update map one to the other. The name, supplier and group
  // columns come from SELECT_PRINTLIST and are not written back, which is why they are read-only.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmBarcodes"),
      .DocumentType = 5,
      .Title = QStringLiteral("Штрих-коди"),
      .DataSets =
          {{.Name = QStringLiteral("fdsBarcodes"),
            .SelectSQL = kListSelect,
            .InsertSQL = QStringLiteral(
                "insert into S_PRINTING (ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, PRINT_ID) "
                "values (:ID, :TOVAR_ID, :TOVAR_CODE, :AMOUNT, :SELL_PRICE, :PRINT_ID)"),
            .UpdateSQL = QStringLiteral(
                "update S_PRINTING set TOVAR_CODE = :TOVAR_CODE, AMOUNT = :AMOUNT, "
                "PRICE = :SELL_PRICE, PRINT_ID = :PRINT_ID, PRINT_ORDER = :PRINT_ORDER "
                "where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from S_PRINTING where ID = :OLD_ID"),
            .RefreshSQL = kListSelect + QStringLiteral(" where ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_PRINTING_ID")},
           {.Name = QStringLiteral("fdsPrintLabels"),
            .SelectSQL = kLabelsSelect + QStringLiteral("(1, :EMPTYCNT, :SKIPHOLES)")},
           {.Name = QStringLiteral("fdsPrintPrices"),
            .SelectSQL = kLabelsSelect + QStringLiteral("(2)")},
           {.Name = QStringLiteral("fdsSavedQueues"),
            .SelectSQL =
                QStringLiteral("select ID, QUEUE_NAME from S_PRINT_NAMES where DELETED = 0 "
                               "order by QUEUE_NAME")}},
      .Grids = {{.Name = QStringLiteral("edbBarcodes"),
                 .DataSet = QStringLiteral("fdsBarcodes"),
                 .Columns =
                     {{.Field = "ID",
                       .Caption = "Ідентифікатор",
                       .DefaultVisible = false,
                       .Visible = false},
                      {.Field = "PRINT_ORDER",
                       .Caption = "Порядок друку",
                       .DefaultVisible = false,
                       .Visible = false},
                      {.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 70},
                      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                      {.Field = "AMOUNT", .Caption = "Кількість", .Width = 70},
                      {.Field = "SELL_PRICE", .Caption = "Ціна", .Width = 80, .Format = "0.00"},
                      {.Field = "NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
                      {.Field = "SEC_NAME",
                       .Caption = "Додаткова назва товару",
                       .Width = 160,
                       .ReadOnly = true},
                      {.Field = "ALIAS", .Caption = "Постачальник", .Width = 120, .ReadOnly = true},
                      {.Field = "PRINT_ID",
                       .Caption = "Тип друку",
                       .Width = 90,
                       .Keys = {"1", "2"},
                       .Picks = {"Штрих-код", "Цінник"}},
                      {.Field = "GROUP_NAME",
                       .Caption = "Батьківська група",
                       .Width = 120,
                       .DefaultVisible = false,
                       .Visible = false,
                       .ReadOnly = true},
                      {.Field = "PARENT_NAME",
                       .Caption = "Основна група",
                       .Width = 120,
                       .DefaultVisible = false,
                       .Visible = false,
                       .ReadOnly = true}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmBarcodes::TfrmBarcodes(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Has to come first: the lookups by name below find what is declared here.
  Declare(Decl());
  fdsBarcodes = DeclaredDataSet(QStringLiteral("fdsBarcodes"));
  fdsPrintLabels = DeclaredDataSet(QStringLiteral("fdsPrintLabels"));
  fdsPrintPrices = DeclaredDataSet(QStringLiteral("fdsPrintPrices"));
  edbBarcodes = DeclaredGrid(QStringLiteral("edbBarcodes"));
  FLabelsModel = new TFbDataSetModel(fdsPrintLabels, this);
  FPricesModel = new TFbDataSetModel(fdsPrintPrices, this);

  auto* panel = new QWidget(ContentArea());
  panel->setObjectName(QStringLiteral("pnlControls"));
  static const TCommand<TfrmBarcodes> kCommands[] = {
      {.Name = "btnAddGroup",
       .Hint = "Додати групу товару",
       .Click = &TfrmBarcodes::btnAddGroupClick,
       .Button = &TfrmBarcodes::btnAddGroup},
      {.Name = "btnAddTovar",
       .Hint = "Додати товар",
       .Click = &TfrmBarcodes::btnAddTovarClick,
       .Key = "Ctrl+I",
       .Button = &TfrmBarcodes::btnAddTovar},
      {.Name = "btnHistory",
       .Hint = "Історія документів",
       .Click = &TfrmBarcodes::btnHistoryClick,
       .Button = &TfrmBarcodes::btnHistory},
      {.Name = "btnClear",
       .Hint = "Очистити список етикеток",
       .Click = &TfrmBarcodes::btnClearClick,
       .Button = &TfrmBarcodes::btnClear},
      {.Name = "btnSaveQueue",
       .Hint = "Зберегти поточну чергу друку",
       .Click = &TfrmBarcodes::btnSaveQueueClick,
       .Button = &TfrmBarcodes::btnSaveQueue},
      {.Name = "btnLoadQueue",
       .Hint = "Завантажити чергу друку",
       .Click = &TfrmBarcodes::btnLoadQueueClick,
       .Button = &TfrmBarcodes::btnLoadQueue},
      {.Name = "btnAddQueue",
       .Hint = "Додати чергу до поточної",
       .Click = &TfrmBarcodes::btnAddQueueClick,
       .Button = &TfrmBarcodes::btnAddQueue},
  };
  // Must run before the layout code below, which places the button members that kCommands refers
  // to.
  AddCommandButtons<TfrmBarcodes>(this, panel, nullptr, kCommands);
  cmbSavedQueues = new QComboBox(panel);
  cmbSavedQueues->setObjectName(QStringLiteral("cmbSavedQueues"));
  lblCount = new QLabel(QStringLiteral("Всього етикеток"), panel);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  cmbPrintType = new QComboBox(panel);
  cmbPrintType->setObjectName(QStringLiteral("cmbPrintType"));
  cmbLabelSize = new QComboBox(panel);
  cmbLabelSize->setObjectName(QStringLiteral("cmbLabelSize"));
  cmbLabelSize->setMaxVisibleItems(13);
  speEmpty = new QSpinBox(panel);
  speEmpty->setObjectName(QStringLiteral("speEmpty"));
  speEmpty->setRange(0, 999);
  chbSkipHoles = new QCheckBox(QStringLiteral("Дозволяти прогалини між етикетками"), panel);
  chbSkipHoles->setObjectName(QStringLiteral("chbSkipHoles"));
  edtTovarCode = new QLineEdit(panel);
  edtTovarCode->setObjectName(QStringLiteral("edtTovarCode"));
  edtTovarCode->setPlaceholderText(QStringLiteral("Код товару"));
  // The commands wrap onto further rows on a narrow screen; each setting keeps its caption.
  auto* rows = new QVBoxLayout(panel);
  auto* commands = new TFlowLayout(nullptr);
  rows->addLayout(commands);
  for (QWidget* w :
       std::initializer_list<QWidget*>{edtTovarCode, btnAddGroup, btnAddTovar, btnHistory, btnClear,
                                       btnSaveQueue, cmbSavedQueues, btnLoadQueue, btnAddQueue})
    commands->addWidget(w);
  auto* print = new QHBoxLayout;
  rows->addLayout(print);
  print->addWidget(lblCount);
  print->addSpacing(16);
  print->addWidget(new QLabel(QStringLiteral("Тип друку"), panel));
  print->addWidget(cmbPrintType);
  print->addStretch(1);
  auto* sheet = new QHBoxLayout;
  rows->addLayout(sheet);
  sheet->addWidget(new QLabel(QStringLiteral("Розмір етикетки"), panel));
  sheet->addWidget(cmbLabelSize);
  sheet->addSpacing(16);
  sheet->addWidget(new QLabel(QStringLiteral("Пропустити спочатку"), panel));
  sheet->addWidget(speEmpty);
  sheet->addWidget(new QLabel(QStringLiteral("етикеток"), panel));
  sheet->addSpacing(16);
  sheet->addWidget(chbSkipHoles);
  sheet->addStretch(1);
  ContentArea()->layout()->addWidget(panel);

  // activated fires for a choice made by the user and not for setCurrentIndex, so InitializeForm
  // can set the kind without PrintTypeChosen asking to convert the queue.
  connect(cmbPrintType, &QComboBox::activated, this, [this](int index) { PrintTypeChosen(index); });
  connect(cmbLabelSize, &QComboBox::currentIndexChanged, this, [this] { RecountLabels(); });
  // The skipped places and the gap flag are parameters of the label query and do not change what
  // is queued, so the print sets are reopened without a new count.
  connect(speEmpty, &QSpinBox::valueChanged, this, [this] { ReopenPrintSets(); });
  connect(chbSkipHoles, &QCheckBox::clicked, this, [this] { ReopenPrintSets(); });
  connect(edtTovarCode, &QLineEdit::returnPressed, this, [this] {
    const QString code = ExpandTypedCode(edtTovarCode->text());
    if (code.isEmpty()) return;
    edtTovarCode->clear();
    ScanInput(code);
  });

  // These two hooks cover changes made through the dataset; statements run directly on S_PRINTING
  // do not reach them.
  fdsBarcodes->AfterPost.Add([this](TFbDataSet&) { RecountLabels(); });
  fdsBarcodes->AfterDelete.Add([this](TFbDataSet&) { RecountLabels(); });
  fdsBarcodes->OnNewRecord.Add([this](TFbDataSet& ds) {
    // A kind that the row already has is kept; the combo's kind is just the default.
    if (ds.FieldValue(QStringLiteral("PRINT_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("PRINT_ID"), PrintType());
  });
  // A goods id typed into a row makes it a row of the chosen kind with one copy (and posts it);
  // a changed amount posts at once.
  fdsBarcodes->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    const QString name = ds.FieldName(field);
    if (name == QLatin1String("TOVAR_ID") && !ds.FieldValue(name).isNull()) {
      ds.SetFieldValue(QStringLiteral("PRINT_ID"), PrintType());
      ds.SetFieldValue(QStringLiteral("AMOUNT"), 1);
    } else if (name != QLatin1String("AMOUNT")) {
      // Other fields wait for the row's normal post, and so does a TOVAR_ID that was cleared to
      // null.
      return;
    }
    // The post waits until control is back in the event loop, so it does not run in the middle of
    // the field change. By then the row may have been posted or cancelled, hence the state check;
    // if the window is destroyed meanwhile, the call is dropped.
    QTimer::singleShot(0, this, [this] {
      if (fdsBarcodes->State() == TFbDataSetState::Edit ||
          fdsBarcodes->State() == TFbDataSetState::Insert)
        fdsBarcodes->Post();
    });
  });
  edbBarcodes->OnConfirmDelete = [](int) {
    return AskYesNo(QStringLiteral("Видалити товар з черги друку?"));
  };
}

void TfrmBarcodes::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // Kinds are added to an empty combo only, so a repeated call does not double them. Their order
  // matters, because PrintType and PrintTypeChosen work from the row number.
  if (cmbPrintType->count() == 0) {
    cmbPrintType->addItem(QStringLiteral("Штрих-код"), 1);
    cmbPrintType->addItem(QStringLiteral("Цінник"), 2);
  }
  cmbPrintType->setCurrentIndex(0);
  // The sizes have to be filled before the recount at the end, since RecountLabels does nothing
  // without a selected size.
  FillLabelSizes();
  FillSavedQueues();
  RecountLabels();
}

void TfrmBarcodes::ReloadForm() {
  // The form settings are saved before the refresh and loaded back after it, so the order of these
  // calls matters.
  SaveFormSettings();
  fdsBarcodes->FullRefresh();
  ReloadFormSettings();
  FillSavedQueues();
  RecountLabels();
}

void TfrmBarcodes::FormActivate() {
  TfrmParentChild::FormActivate();
  // The queue may have changed while this window was inactive, so the count is read again. Until
  // the dataset is open there is no list on show to count for.
  if (fdsBarcodes->Active()) RecountLabels();
}

// The names do not tell which is which: PrintingDS gives the barcode labels and FilteredDS the
// price tags.
QAbstractItemModel* TfrmBarcodes::PrintingDS() const { return FLabelsModel; }
QAbstractItemModel* TfrmBarcodes::FilteredDS() const { return FPricesModel; }

// Row 1 is kind 2; any other state, a combo with no selection included, counts as kind 1.
int TfrmBarcodes::PrintType() const { return cmbPrintType->currentIndex() == 1 ? 2 : 1; }

// Reads the sizes from printer/LabelSizes in the settings, where an entry of Labels has a size and
// a description. When the settings or the list are missing, the combo keeps what it had.
void TfrmBarcodes::FillLabelSizes() {
  TAppSettings* settings = Context().Settings();
  if (!settings) return;
  const TSettingsNode sizes =
      settings->BehaviourNode().Node(QStringLiteral("printer")).Node(QStringLiteral("LabelSizes"));
  const TSettingsNode labels = sizes.Node(QStringLiteral("Labels"));
  if (labels.IsNil() || labels.Count() == 0) return;
  // Without the blocker, clearing and refilling would fire currentIndexChanged and run
  // RecountLabels on a half-filled combo. The caller recounts afterwards.
  const QSignalBlocker block(cmbLabelSize);
  cmbLabelSize->clear();
  for (int i = 0; i < labels.Count(); ++i) {
    const TSettingsNode entry = labels.NodeAt(i);
    const int size = entry.GetInt(QStringLiteral("size"));
    // A size that is not positive is left out, since LabelCountLine divides by it.
    if (size > 0) cmbLabelSize->addItem(entry.GetStr(QStringLiteral("description")), size);
  }
  if (cmbLabelSize->count() == 0) return;
  // The setting holds a size, not a row number: with sizes 24 and 40 listed and 40 selected, the
  // second row is chosen. A size that is not listed falls back to the first row.
  const int selected = cmbLabelSize->findData(sizes.GetInt(QStringLiteral("selected")));
  cmbLabelSize->setCurrentIndex(selected >= 0 ? selected : 0);
}

void TfrmBarcodes::FillSavedQueues() {
  TFbDataSet* saved = DeclaredDataSet(QStringLiteral("fdsSavedQueues"));
  // Closing and opening again runs the query anew, so a queue saved a moment ago appears, and
  // FetchAll brings in the remaining rows before the loop goes by their count. With no saved
  // queues the combo has no current row, a case LoadQueue checks for.
  saved->Close();
  saved->Open();
  saved->FetchAll();
  cmbSavedQueues->clear();
  for (int row = 0; row < saved->RecordCount(); ++row)
    cmbSavedQueues->addItem(
        saved->Value(row, saved->FieldIndex(QStringLiteral("QUEUE_NAME"))).toString(),
        saved->Value(row, saved->FieldIndex(QStringLiteral("ID"))));
}

// Runs both print queries again so that the models over them hold the queue as it now is. The
// parameters belong to the label query alone and are set between Close and Open, so that the new
// run uses them.
void TfrmBarcodes::ReopenPrintSets() {
  fdsPrintLabels->Close();
  fdsPrintLabels->SetParam(QStringLiteral("EMPTYCNT"), speEmpty->value());
  fdsPrintLabels->SetParam(QStringLiteral("SKIPHOLES"), chbSkipHoles->isChecked() ? 1 : 0);
  fdsPrintLabels->Open();
  fdsPrintLabels->FetchAll();
  fdsPrintPrices->Close();
  fdsPrintPrices->Open();
  fdsPrintPrices->FetchAll();
}

// Reopens the print sets and writes the counter text. Without settings or a selected label size it
// returns before doing either.
void TfrmBarcodes::RecountLabels() {
  if (!Context().Settings() || cmbLabelSize->currentIndex() < 0) return;
  ReopenPrintSets();
  // Copies are summed, not rows: label rows with amounts 3 and 4 and a tag row with 5 give LABELS
  // 7 and TAGS 5. A sum over an empty table is null, which coalesce turns into 0.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select coalesce(sum(iif(PRINT_ID = 1, AMOUNT, 0)), 0) as LABELS, "
                     "coalesce(sum(iif(PRINT_ID = 2, AMOUNT, 0)), 0) as TAGS from S_PRINTING"));
  q.ExecQuery();
  const int labels = q.Value(QStringLiteral("LABELS")).toInt();
  const int tags = q.Value(QStringLiteral("TAGS")).toInt();
  q.Close();
  const QString line = LabelCountLine(labels, tags, cmbLabelSize->currentData().toInt());
  if (!line.isEmpty()) lblCount->setText(line);
}

// Brings the grid to the dataset's current row and puts the cursor on the amount, so that the
// number of copies can be typed right after an item is added.
void TfrmBarcodes::FocusAmount() {
  edbBarcodes->SetCurrentSourceRow(fdsBarcodes->RecNo());
  edbBarcodes->SetCurrentField(QStringLiteral("AMOUNT"));
  edbBarcodes->View()->setFocus();
}

// Fills a new row with one copy but leaves it unposted; the callers post it. An id of 0 or less
// leaves TOVAR_ID unset. NAME is set for display, as the insert statement does not store it.
void TfrmBarcodes::AppendRow(const QString& code, const QString& name, const QVariant& price,
                             int tovarId) {
  fdsBarcodes->Append();
  if (tovarId > 0) fdsBarcodes->SetFieldValue(QStringLiteral("TOVAR_ID"), tovarId);
  fdsBarcodes->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
  fdsBarcodes->SetFieldValue(QStringLiteral("PRINT_ID"), PrintType());
  fdsBarcodes->SetFieldValue(QStringLiteral("NAME"), name);
  fdsBarcodes->SetFieldValue(QStringLiteral("SELL_PRICE"), price);
  fdsBarcodes->SetFieldValue(QStringLiteral("AMOUNT"), 1);
}

void TfrmBarcodes::ScanBarcode(const QString& code) { AddByCode(code); }

// Queues one copy of the goods with this code, or just moves the grid to the row when the code is
// already queued, without raising its amount. The search goes by the code alone, so a code queued
// as a label is not added again as a price tag.
void TfrmBarcodes::AddByCode(const QString& code) {
  if (code.trimmed().isEmpty() || !fdsBarcodes->Active()) return;
  // A row being edited is finished first, so the search below sees it and a scan never adds
  // the same code twice.
  const bool wasEditing = fdsBarcodes->State() != TFbDataSetState::Browse;
  if (wasEditing) fdsBarcodes->Post();
  if (fdsBarcodes->Locate(QStringLiteral("TOVAR_CODE"), code)) {
    edbBarcodes->SetCurrentSourceRow(fdsBarcodes->RecNo());
    return;
  }
  // The name comes from the first C_AGGRTOVAR entry with this code, the price from
  // LAST_SELL_PRICE. A code that is not found is still queued, with an empty name and a null
  // price.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select first 1 T.NAME as TOVAR_NAME, (select SELL_PRICE from LAST_SELL_PRICE(:EAN13)) "
      "as SELL_PRICE from C_AGGRTOVAR A join R_TOVAR T on T.ID = A.TOVAR_ID "
      "where A.TOVAR_CODE = :EAN13 order by A.ID"));
  q.SetParam(QStringLiteral("EAN13"), code);
  q.ExecQuery();
  const QString name = q.Eof() ? QString() : q.Value(QStringLiteral("TOVAR_NAME")).toString();
  const QVariant price = q.Eof() ? QVariant() : q.Value(QStringLiteral("SELL_PRICE"));
  q.Close();
  AppendRow(code, name, price);
  fdsBarcodes->Post();
  FocusAmount();
  // The status line is left alone when the scan came in while a row was being edited.
  if (!wasEditing) Context().Main->DrawStatusRest(code, name);
}

void TfrmBarcodes::btnAddTovarClick() {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(Context(), TGoodsPickRequest{.AllowEdits = true});
  // A pick without a code is ignored, because the price lookup and the queued row are built on the
  // code. Unlike AddByCode, this path adds a row even when the code is already queued.
  if (pick && !pick->TovarCode.isEmpty()) {
    // A row still being edited is posted before the new one is appended.
    if (fdsBarcodes->State() != TFbDataSetState::Browse) fdsBarcodes->Post();
    // The row carries the item's price as the picker showed it, as a scanned row does.
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral("select SELL_PRICE from LAST_SELL_PRICE(:EAN13)"));
    q.SetParam(QStringLiteral("EAN13"), pick->TovarCode);
    q.ExecQuery();
    const QVariant price = q.Eof() ? QVariant() : q.Value(QStringLiteral("SELL_PRICE"));
    q.Close();
    AppendRow(pick->TovarCode, pick->TovarName, price, pick->TovarID);
    fdsBarcodes->Post();
    FocusAmount();
  }
  // Reached after a cancelled pick too; the status line then shows the row that is current.
  if (fdsBarcodes->RecNo() >= 0)
    Context().Main->DrawStatusRest(fdsBarcodes->FieldValue(QStringLiteral("TOVAR_CODE")).toString(),
                                   fdsBarcodes->FieldValue(QStringLiteral("NAME")).toString());
}

void TfrmBarcodes::btnAddGroupClick() {
  TdlgGroupList* dialog = dlgGroupList(Context());
  if (dialog->ShowModal() != mrOk) return;
  QStringList failed;
  qint64 added = 0;
  for (int group : dialog->GroupList()) {
    // Each group is inserted by its own call, so a failing group does not stop those after it.
    // Goods without a code are left out. The distinct also compares the price, so one code with
    // two prices gives two rows.
    const TFbExecResult result = Context().Database->Execute(
        QStringLiteral("insert into S_PRINTING (TOVAR_ID, TOVAR_CODE, PRINT_ID, AMOUNT, PRICE) "
                       "select distinct TOVAR_ID, TOVAR_CODE, :PRINT_ID, 1, OUT_PRICE from "
                       "GENERATE_GROUPTOVAR(:GROUP_ID, null, 0) "
                       "where TOVAR_CODE is not null"),
        {{QStringLiteral("PRINT_ID"), PrintType()}, {QStringLiteral("GROUP_ID"), group}});
    if (result.Ok()) {
      added += result.RowsAffected();
      continue;
    }
    // The name is looked up for the message; when none is found, the group's id is shown in its
    // place.
    const QVariant name =
        TFbQuery::SelectValue(Context().Database, Context().Read,
                              QStringLiteral("select NAME from R_GROUPS where ID = :ID"),
                              {{QStringLiteral("ID"), group}});
    failed << (name.isNull() ? QString::number(group) : name.toString()) + QStringLiteral(": ") +
                  result.UserMessage();
  }
  // The rows were inserted past the dataset, so they are read back and counted here. This happens
  // after a failure as well, since other groups may have been added.
  fdsBarcodes->FullRefresh();
  fdsBarcodes->FetchAll();
  RecountLabels();
  LogLine(llInfo, QStringLiteral("Print queue: %1 goods added from groups, %2 groups failed")
                      .arg(added)
                      .arg(failed.size()));
  // Told, not passed over in silence: a user would otherwise print a sheet that lacks a group.
  if (!failed.isEmpty())
    ShowError(QStringLiteral("Не вдалося додати до черги друку товари груп:\n") +
                  failed.join(QLatin1Char('\n')),
              this);
}

void TfrmBarcodes::btnHistoryClick() {
  if (fdsBarcodes->RecNo() < 0) return;
  // The item is found through the first INC_DELIVERYBODY line with this code, not through the
  // row's TOVAR_ID. A code without such a line ends the command with no message.
  const QVariant id = TFbQuery::SelectValue(
      Context().Database, Context().Read,
      QStringLiteral(
          "select first 1 TOVAR_ID from INC_DELIVERYBODY where INT_EAN13 = :CODE order by ID"),
      {{QStringLiteral("CODE"), fdsBarcodes->FieldValue(QStringLiteral("TOVAR_CODE"))}});
  if (id.isNull()) return;
  if (!SharedDialogs().GoodsHistory) {
    TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
    return;
  }
  SharedDialogs().GoodsHistory(
      Context(), id.toInt(), fdsBarcodes->FieldValue(QStringLiteral("NAME")).toString(), QString());
}

void TfrmBarcodes::btnClearClick() {
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити ВСІ етикетки з черги?"), this)) return;
  // The delete has no condition, so it empties the whole table, labels and price tags alike,
  // whichever kind is selected in the combo.
  const TFbExecResult result =
      Context().Database->Execute(QStringLiteral("delete from S_PRINTING"));
  if (!result.Ok()) {
    // Told: the labels still queued would otherwise be printed again with the next sheet.
    ShowError(QStringLiteral("Не вдалося очистити чергу друку.\n") + result.UserMessage(), this);
    return;
  }
  ReloadForm();
}

void TfrmBarcodes::btnSaveQueueClick() {
  const std::optional<QString> name = InputText(
      QStringLiteral("Зберігання"), QStringLiteral("Введіть назву черги друку"), QString(), this);
  // A cancelled prompt and a blank name are treated alike.
  if (!name || name->trimmed().isEmpty()) return;
  TfrmParentMain* main = Context().Main;
  // The procedure is given the name and the session's ids but no rows, so what it saves comes from
  // the database and not from the grid.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral(
          "execute procedure SAVE_CURRENT_QUEUE(:NAME, :USER_ID, :STORAGE_ID, :CACHEDESK_ID)"),
      {{QStringLiteral("NAME"), name->trimmed()},
       {QStringLiteral("USER_ID"), main->Session().UserID()},
       {QStringLiteral("STORAGE_ID"), main->Session().StorageID()},
       {QStringLiteral("CACHEDESK_ID"), main->Session().CachedeskID()}});
  if (!result.Ok()) {
    ShowError(QStringLiteral("Не вдається зберегти чергу друку"), this);
    return;
  }
  // Read again so that the new name can be chosen at once.
  FillSavedQueues();
}

void TfrmBarcodes::btnLoadQueueClick() { LoadQueue(true); }
void TfrmBarcodes::btnAddQueueClick() { LoadQueue(false); }

void TfrmBarcodes::LoadQueue(bool replace) {
  if (cmbSavedQueues->currentIndex() < 0) {
    ShowWarning(QStringLiteral("Виберіть збережену чергу друку."), this);
    return;
  }
  // The question is asked when a replacement would discard queued rows. Adding to the queue, or
  // loading into an empty one, goes straight on.
  if (replace && fdsBarcodes->RecordCount() > 0 &&
      !AskYesNo(
          QStringLiteral("Ви справді хочете очистити поточну чергу друку і завантажити нову?"),
          this))
    return;
  // One call: the queue is replaced whole or left as it was.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("execute procedure LOAD_PRINT_QUEUE(:QUEUE_ID, :REPLACE_CURRENT)"),
      {{QStringLiteral("QUEUE_ID"), cmbSavedQueues->currentData()},
       {QStringLiteral("REPLACE_CURRENT"), replace ? 1 : 0}});
  if (!result.Ok()) {
    ShowError(QStringLiteral("Не вдалося завантажити чергу друку.\n") + result.UserMessage(), this);
    return;
  }
  fdsBarcodes->FullRefresh();
  RecountLabels();
}

// Offers to convert the queued rows of the other kind once the user has picked a kind. With 3
// labels queued and price tags chosen, other is 3, and a yes turns the three into tags. After a no
// the combo still keeps the new kind, which then applies to rows added later.
void TfrmBarcodes::PrintTypeChosen(int index) {
  if (index < 0 || !fdsBarcodes->Active() || fdsBarcodes->RecordCount() == 0) return;
  const int chosen = index == 1 ? 2 : 1;
  const QVariant other = TFbQuery::SelectValue(
      Context().Database, Context().Read,
      QStringLiteral("select count(*) from S_PRINTING where PRINT_ID <> :KIND"),
      {{QStringLiteral("KIND"), chosen}});
  // With the whole queue already of the chosen kind there is nothing to convert, so no question is
  // asked.
  if (other.toInt() == 0) return;
  const QString question =
      chosen == 1
          ? QStringLiteral("Ви хочете також перетворити всі цінники на штрих-коди в черзі друку?")
          : QStringLiteral("Ви хочете також перетворити всі штрих-коди на цінники в черзі друку?");
  if (!AskYesNo(question, this)) return;
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("update S_PRINTING set PRINT_ID = :KIND where PRINT_ID <> :KIND"),
      {{QStringLiteral("KIND"), chosen}});
  if (!result.Ok()) {
    ShowError(QStringLiteral("Не вдалося змінити тип друку.\n") + result.UserMessage(), this);
    return;
  }
  fdsBarcodes->FullRefresh();
  RecountLabels();
}
