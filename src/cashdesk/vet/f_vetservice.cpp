/*
 * Runs a receipt window where today's receipts, the earlier receipts, a client card and one grid
 * of receipt lines follow each other. Its declaration is derived from the sale screen's, so it
 * depends on the order and the statement text found there. Build creates the datasets, widgets and
 * handlers; InitializeForm then sets the parameters and opens the data. Moving in the receipt list
 * ties the lines to the row and brings up its buyer, while scans and worker buttons settle pending
 * edits before they change a receipt. FLinesSource says which list the lines belong to, and
 * FInScroll keeps the program's own row moves from changing the client.
 */
#include "f_vetservice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "dialogs/d_login.h"
#include "f_cashdesk.h"
#include "forms/u_picklists.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_saledata.h"
#include "u_vetcodes.h"
#include "widgets/u_messages.h"

namespace {

// Matched as exact text, spaces and alias C included. The replacement starts with a comma because
// it continues the select list: "select C.ID from VW_OUT_CHECK C where" becomes "select C.ID,
// T.TYPE_ID as CHECK_TYPE from VW_OUT_CHECK C left join ... where". The left join keeps receipts
// that have no type.
const QString kFrom = QStringLiteral(" from VW_OUT_CHECK C ");
const QString kFromTyped = QStringLiteral(
    ", T.TYPE_ID as CHECK_TYPE from VW_OUT_CHECK C left join CR_VET_CHECKTYPES T on T.CHECK_ID = "
    "C.ID ");

// The sale screen's receipt statement with the receipt's type joined in.
QString WithCheckType(const QString& sql) {
  // replace() would silently return the text unchanged if the sale screen's statement were
  // reworded, and CHECK_TYPE would then be absent from the receipts. Throwing shows this as soon
  // as the declaration is built.
  if (!sql.contains(kFrom)) throw std::logic_error("receipt statement without its view");
  QString out = sql;
  return out.replace(kFrom, kFromTyped);
}

TColumnDecl Col(const char* field, const char* caption, int width, bool readOnly = true) {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.ReadOnly = readOnly;
  return c;
}

// The receipts' time reads to the minute, as on the sale screen.
TColumnDecl TimeCol(TColumnDecl c) {
  c.Format = QStringLiteral("hh:nn");
  return c;
}

TListWindowDecl MakeDeclaration() {
  const TListWindowDecl& sale = TfrmCashdesk::Declaration();
  TListWindowDecl d;
  d.Name = QStringLiteral("frmVetService");
  d.DocumentType = 3;
  d.Title = QStringLiteral("Ветслужба");

  // Taken by position: the sale declaration must keep its receipts at index 0 and its lines at
  // index 1, for the datasets here and for the lines grid below.
  TDataSetDecl h = sale.DataSets[0];
  h.SelectSQL = WithCheckType(h.SelectSQL);
  h.RefreshSQL = WithCheckType(h.RefreshSQL);

  // Earlier receipts: today's by default, or the client's (CLIENT bound) when a client is set.
  TDataSetDecl hist = h;
  hist.Name = QStringLiteral("fdsHistory");
  // Section 0 is the text before the first " where ", so the history keeps the receipt's columns
  // and joins, including CHECK_TYPE, and gets its own filter. The search is case-sensitive and
  // needs the spaces.
  hist.SelectSQL = h.RefreshSQL.section(QStringLiteral(" where "), 0, 0) +
                   QStringLiteral(
                       " where coalesce(C.DELETED, 0) = 0 and @@HISTORY%C.DOC_DATE = current_date@ "
                       "order by C.DOC_DATE desc, C.ID desc");

  TDataSetDecl lines = sale.DataSets[1];
  lines.Master.clear();  // tied by hand to the receipt list that has the focus

  TDataSetDecl card;
  card.Name = QStringLiteral("fdsCagent");
  const QString cardFields =
      QStringLiteral("ID, NAME, ALIAS, ADRESS, PHONE, PHOTO, MEM_DATE, NOTE, CTYPE");
  card.SelectSQL = QStringLiteral("select ") + cardFields +
                   QStringLiteral(" from R_CONTRAGENTS where ID = :CAGENT");
  card.RefreshSQL = QStringLiteral("select ") + cardFields +
                    QStringLiteral(" from R_CONTRAGENTS where ID = :OLD_ID");
  // A new card always gets CTYPE 9, whatever the CTYPE field holds; the update below writes the
  // field's own value.
  card.InsertSQL = QStringLiteral(
      "insert into R_CONTRAGENTS (ID, NAME, ALIAS, ADRESS, PHONE, PHOTO, MEM_DATE, NOTE, CTYPE) "
      "values (:ID, :NAME, :ALIAS, :ADRESS, :PHONE, :PHOTO, :MEM_DATE, :NOTE, 9)");
  card.UpdateSQL = QStringLiteral(
      "update R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, PHONE = :PHONE, "
      "PHOTO = :PHOTO, "
      "MEM_DATE = :MEM_DATE, NOTE = :NOTE, CTYPE = :CTYPE where ID = :OLD_ID");
  card.KeyField = QStringLiteral("ID");
  card.Generator = QStringLiteral("GEN_R_CONTRAGENTS_ID");

  TDataSetDecl predictions;
  predictions.Name = QStringLiteral("fdsPredictions");
  // IDs up to 3 are system counterparties and are never offered as clients. The text may stand
  // anywhere in the name, in either case, and the cast gives the parameter inside lower() a type.
  predictions.SelectSQL = QStringLiteral(
      "select ID, NAME from R_CONTRAGENTS where ID > 3 and coalesce(DELETED, 0) = 0 and "
      "lower(NAME) containing lower(cast(:SEARCH as varchar(256))) order by NAME, ID");
  predictions.KeyField = QStringLiteral("ID");

  // Build takes the datasets from this list by index, so a change of order here needs the same
  // change there.
  d.DataSets = {h, hist, lines, card, predictions};

  // Both receipt lists share these columns. CHECK_TYPE is the only one declared editable, and that
  // matters only in edbHeaders because the history grid is read-only as a whole.
  const QList<TColumnDecl> receipts = {Col("ID", "ІД", 50),
                                       Col("NUMBER", "Номер", 60),
                                       Col("DOC_DATE", "Дата", 70),
                                       TimeCol(Col("DOC_TIME", "Час", 45)),
                                       Col("EXT_CALIAS", "Покупець", 120),
                                       Col("SLL_SUMM", "Продажна сума", 70),
                                       Col("CHECK_TYPE", "Тип чека", 100, false),
                                       Col("PAY_FORM", "Форма оплати", 80),
                                       Col("CURRENCY", "Валюта", 60),
                                       Col("OPERATOR_NAME", "Оператор", 100),
                                       Col("NOTE", "Примітка", 100)};
  TGridDecl hg{QStringLiteral("edbHeaders"), h.Name, receipts, false};
  TGridDecl histg{QStringLiteral("edbHistory"), hist.Name, receipts, true};
  TGridDecl lg = sale.Grids[1];
  lg.DataSet = lines.Name;
  TGridDecl pg{
      QStringLiteral("edbPredictions"), predictions.Name, {Col("NAME", "Клієнт", 300)}, true};
  d.Grids = {hg, histg, lg, pg};
  return d;
}

}  // namespace

TResizingPanel::TResizingPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnlPredictions"));
  // A sub-window: the grip in the corner resizes this panel, not the program's window.
  setWindowFlags(Qt::SubWindow);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  auto* grip = new QSizeGrip(this);
  grip->setObjectName(QStringLiteral("gripPredictions"));
  layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
}

const TListWindowDecl& TfrmVetService::Declaration() {
  // Built on the first call and shared by all windows afterwards. If building throws, the static
  // stays unset and the next call tries again.
  static const TListWindowDecl decl = MakeDeclaration();
  return decl;
}

TfrmVetService::TfrmVetService(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Build();
}

TfrmVetService::~TfrmVetService() = default;

void TfrmVetService::Build() {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  // The indexes follow the order of d.DataSets in MakeDeclaration.
  fdsHeaders = MakeDataSet(decl.DataSets[0]);
  fdsHistory = MakeDataSet(decl.DataSets[1]);
  fdsContents = MakeDataSet(decl.DataSets[2]);
  fdsCagent = MakeDataSet(decl.DataSets[3]);
  fdsPredictions = MakeDataSet(decl.DataSets[4]);
  fdsHeaders->SetParam(QStringLiteral("SHOWDEL"), 0);
  fdsContents->SetParam(QStringLiteral("SHOWDEL"), 0);

  // The grid finds its dataset by object name among this window's children, so the datasets above
  // have to exist before the first grid is made.
  auto grid = [this, &decl](int index, QWidget* parent) {
    auto* g = new TDBGrid(parent);
    g->setObjectName(decl.Grids[index].Name);
    g->SetModel(new TFbDataSetModel(findChild<TFbDataSet*>(decl.Grids[index].DataSet), this));
    g->SetColumns(decl.Grids[index].Columns);
    g->SetReadOnly(decl.Grids[index].ReadOnly);
    return g;
  };

  auto* root = new QVBoxLayout(ContentArea());
  root->setContentsMargins(0, 0, 0, 0);
  auto* splMain = new QSplitter(Qt::Horizontal, ContentArea());
  splMain->setObjectName(QStringLiteral("splMain"));
  root->addWidget(splMain);
  pnlReceipts = new QWidget(splMain);
  pnlReceipts->setObjectName(QStringLiteral("pnlReceipts"));
  pnlReceipts->setMinimumWidth(150);
  auto* receiptsLayout = new QVBoxLayout(pnlReceipts);
  receiptsLayout->setContentsMargins(0, 0, 0, 0);
  splReceipts = new QSplitter(Qt::Vertical, pnlReceipts);
  splReceipts->setObjectName(QStringLiteral("splReceipts"));
  receiptsLayout->addWidget(splReceipts);
  edbHeaders = grid(0, splReceipts);
  edbHistory = grid(1, splReceipts);
  splReceipts->setChildrenCollapsible(true);
  SetFormFlag(splReceipts, TFormFlag::NeverLayoutPanel);

  auto* splRight = new QSplitter(Qt::Vertical, splMain);
  splRight->setObjectName(QStringLiteral("splRight"));
  pnlTop = new QWidget(splRight);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setMinimumHeight(120);
  // pnlTop has no layout object: LayoutTop sets the geometry of the grid, the sum and the worker
  // buttons by hand, called from eventFilter on each resize.
  edbContents = grid(2, pnlTop);
  lblCheckSumm = new QLabel(pnlTop);
  lblCheckSumm->setObjectName(QStringLiteral("lblCheckSumm"));
  QFont big = lblCheckSumm->font();
  big.setPixelSize(18);
  lblCheckSumm->setFont(big);
  pnlBottom = new QWidget(splRight);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setMinimumHeight(160);
  BuildCard();
  splMain->setSizes({300, 700});
  splRight->setSizes({450, 250});
  // The panels are watched for resizing. The grids are watched through their views, because
  // eventFilter compares the focused object with View().
  pnlTop->installEventFilter(this);
  pnlBottom->installEventFilter(this);
  edbHeaders->View()->installEventFilter(this);
  edbHistory->View()->installEventFilter(this);

  // Every posted receipt carries this desk.
  fdsHeaders->BeforePost.Add([this](TFbDataSet& ds) {
    TfrmParentMain* main = RequireHost().MainForm();
    ds.SetFieldValue(QStringLiteral("STORAGE"), main->Session().StorageID());
    ds.SetFieldValue(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
    // A changed receipt type is written first; its failure leaves the receipt as it is.
    const QVariant type = ds.FieldValue(QStringLiteral("CHECK_TYPE"));
    // The type is stored in its own table, one row per receipt thanks to "matching". It is written
    // only when an existing receipt is edited and its type was touched; an empty type is not
    // written, so the stored one remains.
    if (ds.State() == TFbDataSetState::Edit && FTypeChanged && !type.isNull()) {
      const TFbExecResult r = main->fdbMain()->Execute(
          QStringLiteral("update or insert into CR_VET_CHECKTYPES (CHECK_ID, TYPE_ID) values "
                         "(:CHECK_ID, :TYPE_ID) "
                         "matching (CHECK_ID)"),
          {{QStringLiteral("CHECK_ID"), ds.FieldValue(QStringLiteral("ID"))},
           {QStringLiteral("TYPE_ID"), type}});
      // A failed write is only logged and the post of the receipt goes on.
      if (!r) LogLine(llWarn, QStringLiteral("Receipt type not stored: ") + r.UserMessage());
    }
  });
  // Marks that the type was touched in the current edit. The flag is cleared only after a
  // successful post or a cancel, so a post that failed and is tried again still writes the type.
  fdsHeaders->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    if (ds.FieldName(field).compare(QLatin1String("CHECK_TYPE"), Qt::CaseInsensitive) == 0)
      FTypeChanged = true;
  });
  fdsHeaders->AfterPost.Add([this](TFbDataSet&) { FTypeChanged = false; });
  fdsHeaders->AfterCancel.Add([this](TFbDataSet&) { FTypeChanged = false; });
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { AfterHeaderScroll(); });
  // The history reloads the lines only while they belong to it; otherwise reopening it for another
  // client would take them away from the current receipt.
  fdsHistory->AfterScroll.Add([this](TFbDataSet& ds) {
    if (FLinesSource == &ds) TieLines(&ds);
  });
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("CHECK_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("CHECK_ID"), CheckID());
  });
  // The label shows SLL_SUMM from the receipt row, so the row has to be read again before the sum
  // is drawn. Deleting a line needs the same order.
  fdsContents->AfterPost.Add([this](TFbDataSet&) {
    if (HasCheck()) fdsHeaders->Refresh();
    DrawCheckSumm();
  });
  fdsContents->AfterDelete.Add([this](TFbDataSet&) {
    if (HasCheck()) fdsHeaders->Refresh();
    DrawCheckSumm();
  });
  connect(edbContents, &TDBGrid::DoubleClicked, this, [this](int) {
    if (edbContents->CurrentField().compare(QLatin1String("NOTE"), Qt::CaseInsensitive) == 0)
      EditLineNote();
  });

  // Uncommitted receipts in red text, deleted ones on light red.
  auto paint = [](TFbDataSet* ds) {
    // An empty COMMITED reads as 0 and so gives red text, although CheckClosed treats such a
    // receipt as closed. The colours have blue in the high byte: 7368959 is 0x7070FF, that is red
    // 255, green 112, blue 112.
    return [ds](int row, const QString&, TCellStyle& style) {
      if (ds->Value(row, ds->FieldIndex(QStringLiteral("COMMITED"))).toInt() != 1)
        style.Foreground = BgrColor(255);
      if (ds->Value(row, ds->FieldIndex(QStringLiteral("DELETED"))).toInt() == 1)
        style.Background = BgrColor(7368959);
    };
  };
  edbHeaders->SetCellStyleHandler(paint(fdsHeaders));
  edbHistory->SetCellStyleHandler(paint(fdsHistory));
}

void TfrmVetService::InitializeForm() {
  FDocumentType = 3;
  TfrmParentChild::InitializeForm();
  FDocumentName = QStringLiteral("Товарний чек");
  fConvertDocs = {2, 19, 9};
  TfrmParentMain* main = RequireHost().MainForm();
  const QDate today = QDate::currentDate();
  fdsHeaders->SetParam(QStringLiteral("START_DATE"), today);
  fdsHeaders->SetParam(QStringLiteral("STOP_DATE"), today.addDays(1));
  fdsHeaders->SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
  fdsHeaders->SetParam(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
  // The scroll handlers from Build are already attached, so moving to the last receipt can already
  // tie the lines and load a buyer. The calls after it put the history, the lines and the client
  // into their starting state.
  fdsHeaders->Open();
  fdsHeaders->Last();
  OpenHistory(-1);
  ShowHistory(false);
  TieLines(fdsHeaders, true);
  FillPickLists();
  MakeWorkerButtons();
  if (cmbClientCategory) {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral(
        "select id, name from r_contragents_subtypes where parent = 9 and coalesce(deleted, 0) = 0 "
        "order by name"));
    q.ExecQuery();
    // The name is shown and the id is kept as the item's data. Index -1 afterwards leaves no
    // category chosen, since filling a combo box selects its first item.
    for (; !q.Eof(); q.Next())
      cmbClientCategory->addItem(q.Field(1).AsString(), q.Field(0).Value());
    q.Close();
    cmbClientCategory->setCurrentIndex(-1);
  }
  SetClientID(-1);
  // The sale screen's client, when it has one, is where this window starts.
  if (TfrmCashdesk* sale = frmCashdesk(); sale && sale->ClientID() > 3)
    SetClientID(sale->ClientID());
  DrawCheckSumm();
}

void TfrmVetService::FillPickLists() {
  TfrmParentMain* main = RequireHost().MainForm();
  for (TDBGrid* g : {edbHeaders, edbHistory}) {
    FillPickList(main->fdbMain(), main->ftrRead(), g, QStringLiteral("CURRENCY"),
                 QStringLiteral("select id, name from r_currencies"));
    FillPickList(main->fdbMain(), main->ftrRead(), g, QStringLiteral("PAY_FORM"),
                 QStringLiteral("select id, name from r_payments"));
    FillPickList(main->fdbMain(), main->ftrRead(), g, QStringLiteral("CHECK_TYPE"),
                 QStringLiteral("select id, name from r_checktypes order by id"));
  }
}

// Adds one button per worker found; a worker whose work_to is today still gets one. The buttons
// are appended to FWorkerButtons, so a second call would add a second set.
void TfrmVetService::MakeWorkerButtons() {
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // Serving workers; a dismissed one has no button.
  q.SetSQL(
      QStringLiteral("select id, name from r_workers where rights = 3 and (work_to is null or "
                     "work_to >= current_date) order by id"));
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) {
    const int id = q.Field(0).Value().toInt();
    auto* b = new QPushButton(q.Field(1).AsString(), pnlTop);
    b->setObjectName(QStringLiteral("btnWorker%1").arg(id));
    // The id is captured by value because the loop variable is gone when the button is clicked.
    connect(b, &QPushButton::clicked, this, [this, id] { CloseCheckByWorker(id); });
    // A child added to a parent that is already visible stays hidden until it is shown.
    b->show();
    FWorkerButtons << b;
  }
  q.Close();
  LayoutTop();
}

// Leaves 60 pixels under the grid for the sum and one row of buttons, but keeps the grid at least
// 40 high. With a panel 300 high the grid takes 240, the label starts at 245 and the buttons at
// 272, ending at 296; the third button starts at x = 155.
void TfrmVetService::LayoutTop() {
  const int gridHeight = std::max(40, pnlTop->height() - 60);
  edbContents->setGeometry(0, 0, pnlTop->width(), gridHeight);
  const int labelHeight = 22;
  lblCheckSumm->setGeometry(5, gridHeight + 5, std::max(100, pnlTop->width() - 10), labelHeight);
  for (int i = 0; i < FWorkerButtons.size(); ++i)
    FWorkerButtons[i]->setGeometry(i * 75 + 5, gridHeight + labelHeight + 10, 70, 24);
}

bool TfrmVetService::HasCheck() const { return ReceiptCurrent(*fdsHeaders); }
bool TfrmVetService::CheckClosed() const {
  // A receipt whose commit flag is empty counts as closed: it takes no lines.
  return HasCheck() && (fdsHeaders->FieldValue(QStringLiteral("COMMITED")).isNull() ||
                        fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 1);
}
bool TfrmVetService::CheckDeleted() const { return CurrentReceiptDeleted(*fdsHeaders); }
qint64 TfrmVetService::CheckID() const { return CurrentReceiptID(*fdsHeaders); }

void TfrmVetService::PostOrCancel(TFbDataSet* ds) {
  try {
    ds->Post();
  } catch (...) {
    // A refused row goes back to what is stored; the error goes on to the handler.
    if (ds->State() != TFbDataSetState::Browse) ds->Cancel();
    throw;
  }
}

void TfrmVetService::HeaderPost() { PostPending(*fdsHeaders); }

void TfrmVetService::SettleLines() { SettleReceiptLine(*fdsContents); }

// Loads the lines of the source's current row, or of id 0 when the source is missing, closed or
// without a row. With the same source and id it returns early, without a new query and without
// setting read-only again. Callers pass force when the receipt's state or its lines may have
// changed under the same id, as after closing it.
void TfrmVetService::TieLines(TFbDataSet* source, bool force) {
  const bool changed = FLinesSource != source;
  FLinesSource = source;
  const qint64 id = source && source->Active() && source->RecNo() >= 0
                        ? source->FieldValue(QStringLiteral("ID")).toLongLong()
                        : 0;
  if (!force && !changed && fdsContents->Active() &&
      fdsContents->Param(QStringLiteral("MAS_ID")).toLongLong() == id)
    return;
  // The form settings are saved while the old lines are still open and read back only after the
  // new ones have been opened.
  if (changed) SaveFormSettings();
  if (fdsContents->Active()) {
    // A line still being edited is dropped here, not posted. CreateNewCheck and CloseCheckByWorker
    // therefore call SettleLines before they come to this point.
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    fdsContents->Close();
  }
  fdsContents->SetParam(QStringLiteral("MAS_ID"), id);
  fdsContents->Open();
  if (changed) ReloadFormSettings();
  // Lines can be edited only for an open receipt of the main list; those shown from the history
  // stay read-only.
  const bool open = source == fdsHeaders && CheckOpen();
  edbContents->SetReadOnly(!open);
}

void TfrmVetService::AfterHeaderScroll() {
  // Done before the guard, so the lines follow the row even during moves that must not touch the
  // client. Lines that belong to the history are left alone.
  if (FLinesSource == fdsHeaders || !FLinesSource) TieLines(fdsHeaders);
  if (FInScroll) return;
  // Stops a header move caused by the code below from entering this part again. The destructor
  // clears the flag on an exception too.
  FInScroll = true;
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FInScroll};
  const int buyer =
      HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt() : 0;
  // Ids 0 to 3 mean no client: 0 comes from having no receipt, 1 is the system buyer of a new one.
  // With buyer 25 and FClientID 12 client 25 is loaded; the next receipt of 25 leaves the card
  // untouched.
  if (buyer < 4) {
    OpenHistory(-1);
    ShowHistory(false);
    // A card being typed stays as it is (it is stored as a new client when it is left).
    if (FClientID != -1 && CardEditing())
      FClientID = -1;
    else if (FClientID != -1)
      SetClientID(-1);
  } else if (buyer != FClientID) {
    SetClientID(buyer);
  }
  DrawCheckSumm();
}

void TfrmVetService::DrawCheckSumm() {
  const QVariant summ =
      HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")) : QVariant();
  lblCheckSumm->setText(QStringLiteral("Всього по чеку: ") + UserCurrencyText(DecimalValue(summ)));
}

void TfrmVetService::CreateNewCheck() {
  TfrmParentMain* main = RequireHost().MainForm();
  // Append leaves the current row, so its pending line and then the receipt itself are stored
  // first.
  SettleLines();
  HeaderPost();
  // The new row's moves must not clear the client the receipt is made for.
  const bool wasInScroll = FInScroll;
  // The former value is put back on leaving, not simply false, so a call made from a guarded
  // section does not end that guard early.
  FInScroll = true;
  struct TReset {
    bool& Flag;
    bool Value;
    ~TReset() { Flag = Value; }
  } reset{FInScroll, wasInScroll};
  fdsHeaders->Append();
  // The id is taken from the generator before the post, so the row can be read again and its lines
  // tied by a known id.
  fdsHeaders->SetFieldValue(QStringLiteral("ID"),
                            fdsHeaders->Database()->GenId(QStringLiteral("GEN_OUT_CHECK_ID")));
  fdsHeaders->SetFieldValue(QStringLiteral("DOC_DATE"), QDate::currentDate());
  fdsHeaders->SetFieldValue(QStringLiteral("DOC_TIME"), QTime::currentTime());
  fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 0);
  fdsHeaders->SetFieldValue(QStringLiteral("DELETED"), 0);
  fdsHeaders->SetFieldValue(QStringLiteral("PAY_FORM"), 1);
  fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), 1);  // the system buyer
  if (main->Session().UserID() > 0)
    fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), main->Session().UserID());
  // A system counterparty is never the buyer of a receipt.
  if (FClientID > 3) fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), FClientID);
  if (main->Session().ContractorID() > 0)
    fdsHeaders->SetFieldValue(QStringLiteral("INT_CONTRAGENT"), main->Session().ContractorID());
  fdsHeaders->Post();
  fdsHeaders->Refresh();
  // Forced, so that the lines are reopened and their read-only state is set for the new receipt.
  TieLines(fdsHeaders, true);
  DrawCheckSumm();
}

// Closes the current receipt in the name of the worker whose button was pressed. Pending edits are
// stored first and the row is read again, so the checks below see what the database holds,
// including changes from another desk.
void TfrmVetService::CloseCheckByWorker(int workerId) {
  PostCard();
  if (!HasCheck()) return;
  SettleLines();
  HeaderPost();
  fdsHeaders->Refresh();
  // A worker closes only an open receipt with goods; a closed one keeps its worker.
  if (CheckDeleted()) ShowMessageAndAbort(QStringLiteral("Видалений чек закрити не можна."));
  if (CheckClosed()) ShowMessageAndAbort(QStringLiteral("Чек уже закрито."));
  TfrmParentMain* main = RequireHost().MainForm();
  // Counted in the database, so the grid's filters play no part, and the pending line had to be
  // settled before. A receipt with one deleted line and one line without goods counts 0 and is
  // refused.
  const int lines =
      TFbQuery::SelectValue(
          main->fdbMain(), main->ftrRead(),
          QStringLiteral("select count(*) from out_checkbody where check_id = :ID and "
                         "coalesce(deleted, 0) = 0 and tovar_id is not null"),
          {{QStringLiteral("ID"), CheckID()}})
          .toInt();
  if (lines == 0) ShowMessageAndAbort(QStringLiteral("Порожній чек закрити не можна."));
  fdsHeaders->Edit();
  // Worker and commit flag go in one post, so the receipt is not stored as closed without its
  // worker.
  fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), workerId);
  fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 1);
  PostOrCancel(fdsHeaders);
  fdsHeaders->Refresh();
  // The id is the same as before, so only a forced tie makes the lines read-only now.
  TieLines(fdsHeaders, true);
  SetClientID(-1);
  DrawCheckSumm();
}

// Acts by the receipt's state after a login: a closed one is reopened, a deleted one restored, an
// open one marked deleted. The closed state is tested first, so a receipt that is both closed and
// deleted is reopened and keeps its deleted mark.
void TfrmVetService::DeleteCheck() {
  if (!HasCheck()) return;
  if (!LoginAsProgramUser(Context())) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const qint64 id = CheckID();
  fdsHeaders->Refresh();
  if (CheckClosed()) {
    // Reopening unbooks the receipt's stock and money: only with rights, never a fiscal one.
    if (HasFiscalDocument(main->fdbMain(), main->ftrRead(), id))
      ShowMessageAndAbort(QStringLiteral("Фіскалізований чек не можна відкрити повторно."));
    if (main->Session().UserRights() <= 0)
      ShowMessageAndAbort(QStringLiteral("Недостатньо прав для відкриття закритого чека."));
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 0);
  } else if (CheckDeleted()) {
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("DELETED"), 0);
  } else {
    // An open receipt is cancelled as on the sale screen: marked deleted, with rights.
    if (main->Session().UserRights() <= 0)
      ShowMessageAndAbort(QStringLiteral("Недостатньо прав для видалення чека."));
    SettleLines();
    fdsHeaders->Delete();
    TieLines(fdsHeaders, true);
    DrawCheckSumm();
    // Delete has already done its work and no edit is pending, so this branch skips the common
    // post below.
    return;
  }
  PostOrCancel(fdsHeaders);
  fdsHeaders->Refresh();
  TieLines(fdsHeaders, true);
  DrawCheckSumm();
}

// The post runs the BeforePost handler from Build, which stores the type in CR_VET_CHECKTYPES; an
// empty typeId therefore leaves the stored type in place.
void TfrmVetService::SetCheckType(const QVariant& typeId) {
  if (!HasCheck()) return;
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("CHECK_TYPE"), typeId);
  fdsHeaders->Post();
}

void TfrmVetService::ScanBarcode(const QString& code) {
  const TVetCode kind = ClassifyVetCode(code);
  // A client's card only chooses the client and leaves the receipts and pending lines alone.
  if (kind.Kind == TVetCodeKind::Client) return SetClientByCard(kind.ClientID, code);
  // A column filter left on could hide the line about to be added.
  if (fdsContents->Active()) edbContents->ClearColumnFilters();
  SettleLines();
  // Read again first, because another desk may have closed or deleted the receipt. If no open
  // receipt remains, a new one is made for the current client; the second test stops the scan if
  // that one is not open either.
  if (HasCheck()) fdsHeaders->Refresh();
  if (!CheckOpen()) CreateNewCheck();
  if (!CheckOpen()) return;
  // After a look into the history the lines still belong to it. They must return to the current
  // receipt before a line is added.
  if (FLinesSource != fdsHeaders) TieLines(fdsHeaders);
  AppendScannedLine(fdsContents, CheckID(), code);
  edbContents->setFocus();
  // The cursor lands on the quantity, ready to be typed over.
  edbContents->SetCurrentField(QStringLiteral("AMOUNT"));
}

void TfrmVetService::SetClientByCard(int id, const QString& code) {
  TfrmParentMain* main = RequireHost().MainForm();
  const QVariant found =
      TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(),
                            QStringLiteral("select id from r_contragents where id = :ID and "
                                           "coalesce(deleted, 0) = 0"),
                            {{QStringLiteral("ID"), id}});
  // Ids up to 3 are refused even when found, since they are system counterparties. The message
  // shows the code as scanned, not the id taken from it.
  if (found.isNull() || id <= 3)
    ShowMessageAndAbort(QStringLiteral("Код картки ") + code +
                        QStringLiteral(" не зареєстровано у базі даних."));
  SetClientID(id);
}

void TfrmVetService::EditLineNote() {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  const QString note = fdsContents->FieldValue(QStringLiteral("NOTE")).toString();
  const std::optional<QString> answer = InputText(
      QStringLiteral("Korvena: ветслужба"), QStringLiteral("Редагування примітки"), note, this);
  // Cancelling, an empty answer and an unchanged text all leave the line as it is, so a note can
  // be replaced here but not emptied.
  if (!answer || answer->isEmpty() || *answer == note) return;
  fdsContents->Edit();
  fdsContents->SetFieldValue(QStringLiteral("NOTE"), *answer);
  PostOrCancel(fdsContents);
}

void TfrmVetService::PickGoods() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> r =
      SharedDialogs().PickGoods(Context(), TGoodsPickRequest{false, -1, {}});
  // The chosen code goes in as scanner input, so picked goods follow the same rules as scanned
  // ones.
  if (r && !r->TovarCode.isEmpty()) ScanInput(r->TovarCode);
}

void TfrmVetService::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  if (!fdsHeaders->Active() || !eventName.startsWith(QLatin1String("out_check_"))) return;
  // A full refresh would disturb a row being edited, so the event is passed over, not queued; a
  // later one brings the list up to date.
  if (fdsHeaders->State() != TFbDataSetState::Browse ||
      fdsContents->State() != TFbDataSetState::Browse)
    return;
  // The re-read returns to the same receipt: the client and a card being typed stay.
  const bool wasInScroll = FInScroll;
  FInScroll = true;
  struct TReset {
    bool& Flag;
    bool Value;
    ~TReset() { Flag = Value; }
  } reset{FInScroll, wasInScroll};
  // The id is remembered because the refresh may move the current row. It stays null without a
  // receipt, and then nothing is looked up.
  const QVariant header = HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("ID")) : QVariant();
  fdsHeaders->FullRefresh();
  if (!header.isNull()) fdsHeaders->Locate(QStringLiteral("ID"), header);
  // Ties to whichever list owns the lines now, forced because the lines may have changed under the
  // same receipt id.
  TieLines(FLinesSource, true);
  DrawCheckSumm();
}

QAbstractItemModel* TfrmVetService::PrintingDS() const { return edbContents->Model(); }
QAbstractItemModel* TfrmVetService::HeaderDS() const { return edbHeaders->Model(); }

bool TfrmVetService::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentChild::FormKeyUp(event)) return true;
  if (event->key() == Qt::Key_I && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    PickGoods();
    return true;
  }
  return false;
}

bool TfrmVetService::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == pnlTop)
        LayoutTop();
      else if (watched == pnlBottom)
        LayoutCard();
      break;
    case QEvent::FocusIn:
      // The list that gets the focus becomes the owner of the lines grid; going back to the same
      // list and row costs no query.
      if (watched == edbHeaders->View())
        TieLines(fdsHeaders);
      else if (watched == edbHistory->View())
        TieLines(fdsHistory);
      else if (watched == edtClientName || watched == edtClientAddress || watched == edtPhone ||
               watched == memNotes || watched == edeMemDate)
        CardFieldEntered();
      break;
    case QEvent::FocusOut:
      if (watched == edtClientName || watched == edtClientAddress || watched == edtPhone ||
          watched == memNotes)
        CardFieldLeft(static_cast<QWidget*>(watched));
      break;
    default:
      break;
  }
  // The events handled above are not consumed: the base class still receives them and decides the
  // result.
  return TfrmParentChild::eventFilter(watched, event);
}
