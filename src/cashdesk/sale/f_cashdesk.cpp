/*
 * Runs the till's sale screen: the receipts of a period on the left, the lines of the current one
 * on the right, and the steps that open, pay, close, return and delete a receipt. The current row
 * of fdsHeaders is the receipt that the methods act on. SyncLines ties fdsContents to it through
 * the MAS_ID parameter, so code that moves or reopens the headers must end with the lines in step.
 * Typed codes, amounts and prices run only after the grid's editor has ended. Closing a receipt
 * writes its payment and its COMMITED flag in one transaction. The screen must be built, then
 * initialised, before its methods are used.
 */
#include "f_cashdesk.h"

#include <algorithm>
#include <functional>

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "cash/u_cashday.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "d_birthdays.h"
#include "d_showcheck.h"
#include "dialogs/d_login.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_prrodrain.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

namespace {

// Clears itself when the screen is destroyed, so frmCashdesk() then returns null instead of a
// dangling pointer. The constructor sets it before Build, so the screen can be found while its
// widgets are still being made. A second screen would take the place of the first.
QPointer<TfrmCashdesk> GSaleScreen;

// Shared by SelectSQL and RefreshSQL, so that a single receipt read again has the same columns in
// the same order as the list. A field added here reaches both, but has to be added to the insert
// and update statements by hand.
const QString kHeaderFields = QStringLiteral(
    "C.ID, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.EXT_CALIAS, C.NUMBER, C.DOC_DATE, C.DOC_TIME, "
    "C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.RDC_SUMM, C.AVGREDUCE, C.CURRENCY, C.COURSE, "
    "C.OPERATOR, "
    "C.OPERATOR_NAME, C.COMMITED, C.DELETED, C.STORAGE, C.CACHEDESK, C.NOTE, C.PAY_SUMM, "
    "C.PAY_FORM, "
    "C.ORDERTAXNUM");
const QString kLineFields = QStringLiteral(
    "ID, CHECK_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SECNAME, AMOUNT, INC_PRICE, "
    "OUT_PRICE, "
    "SLL_PRICE, INC_SUMM, OUT_SUMM, SLL_SUMM, RDC_SUMM, SER_NUMB, EXCISE_MARK, WARRANTY_MONTHS, "
    "PTYPE, NOTE, "
    "DELETED, PERCREDUCE");

// One flag sets both the default and the current visibility, so a column declared without it
// starts hidden.
TColumnDecl Col(const char* field, const char* caption, int width, bool byDefault = false) {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.DefaultVisible = byDefault;
  c.Visible = byDefault;
  return c;
}

// A receipt's time reads to the minute.
TColumnDecl TimeCol(TColumnDecl c) {
  c.Format = QStringLiteral("hh:nn");
  return c;
}

// Declares the two data sets and their grids in one place. Build picks them by position, headers
// at index 0 and lines at index 1, so the order in DataSets and Grids must not change.
TListWindowDecl MakeDeclaration() {
  TListWindowDecl d;
  d.Name = QStringLiteral("frmCashdesk");
  d.DocumentType = 3;
  d.Title = QStringLiteral("Чеки");
  TDataSetDecl h;
  h.Name = QStringLiteral("fdsHeaders");
  // The SHOWDEL condition works as a switch: with 0 both halves ask for DELETED = 0, with 1 the
  // deleted receipts join the others. The lines use the same condition.
  h.SelectSQL = QStringLiteral("select ") + kHeaderFields +
                QStringLiteral(
                    " from VW_OUT_CHECK C where C.DOC_DATE between :START_DATE and :STOP_DATE and "
                    "C.STORAGE = :STORAGE and C.CACHEDESK = :CACHEDESK and "
                    "(C.DELETED = :SHOWDEL or C.DELETED = 0) order by c.id");
  h.RefreshSQL = QStringLiteral("select ") + kHeaderFields +
                 QStringLiteral(" from VW_OUT_CHECK C where C.ID = :OLD_ID");
  h.InsertSQL = QStringLiteral(
      "insert into VW_OUT_CHECK (ID, INT_CONTRAGENT, EXT_CONTRAGENT, NUMBER, DOC_DATE, DOC_TIME, "
      "AMOUNT, INC_SUMM, "
      "OUT_SUMM, SLL_SUMM, CURRENCY, COURSE, OPERATOR, \"COMMITED\", DELETED, STORAGE, CACHEDESK, "
      "NOTE, PAY_SUMM, "
      "PAY_FORM) values (:ID, :INT_CONTRAGENT, :EXT_CONTRAGENT, :NUMBER, :DOC_DATE, :DOC_TIME, "
      ":AMOUNT, :INC_SUMM, "
      ":OUT_SUMM, :SLL_SUMM, :CURRENCY, :COURSE, :OPERATOR, :COMMITED, :DELETED, :STORAGE, "
      ":CACHEDESK, :NOTE, "
      ":PAY_SUMM, :PAY_FORM)");
  // DOC_TIME is set by the insert but left out here, so a receipt keeps its opening time through
  // later posts. RDC_SUMM and AVGREDUCE are the other way round: updated, but not inserted.
  h.UpdateSQL = QStringLiteral(
      "update VW_OUT_CHECK set ID = :ID, INT_CONTRAGENT = :INT_CONTRAGENT, EXT_CONTRAGENT = "
      ":EXT_CONTRAGENT, "
      "NUMBER = :NUMBER, DOC_DATE = :DOC_DATE, AMOUNT = :AMOUNT, INC_SUMM = :INC_SUMM, OUT_SUMM = "
      ":OUT_SUMM, "
      "SLL_SUMM = :SLL_SUMM, RDC_SUMM = :RDC_SUMM, AVGREDUCE = :AVGREDUCE, CURRENCY = :CURRENCY, "
      "COURSE = :COURSE, "
      "OPERATOR = :OPERATOR, \"COMMITED\" = :COMMITED, DELETED = :DELETED, STORAGE = :STORAGE, "
      "CACHEDESK = :CACHEDESK, NOTE = :NOTE, PAY_SUMM = :PAY_SUMM, PAY_FORM = :PAY_FORM where ID = "
      ":OLD_ID");
  h.DeleteSQL = QStringLiteral("delete from VW_OUT_CHECK where ID = :OLD_ID");
  h.KeyField = QStringLiteral("ID");
  TDataSetDecl l;
  l.Name = QStringLiteral("fdsContents");
  l.Master = h.Name;
  l.SelectSQL =
      QStringLiteral("select ") + kLineFields +
      QStringLiteral(
          " from VW_OUT_CHECKBODY where check_id = :MAS_ID and (DELETED = :SHOWDEL or DELETED = 0) "
          "order by PAPER_POS, ID");
  l.RefreshSQL = QStringLiteral("select ") + kLineFields +
                 QStringLiteral(" from VW_OUT_CHECKBODY where VW_OUT_CHECKBODY.ID = :OLD_ID");
  // Neither this insert nor the update below writes the four sum fields or TOVAR_SECNAME. After a
  // change of amount or price their new values come only from reading the line again.
  l.InsertSQL = QStringLiteral(
      "insert into VW_OUT_CHECKBODY (ID, CHECK_ID, PAPER_POS, TOVAR_CODE, TOVAR_ID, TOVAR_NAME, "
      "INC_PRICE, OUT_PRICE, "
      "SLL_PRICE, AMOUNT, SER_NUMB, EXCISE_MARK, WARRANTY_MONTHS, PTYPE, NOTE, DELETED) values "
      "(:ID, :CHECK_ID, "
      ":PAPER_POS, :TOVAR_CODE, :TOVAR_ID, :TOVAR_NAME, :INC_PRICE, :OUT_PRICE, :SLL_PRICE, "
      ":AMOUNT, :SER_NUMB, "
      ":EXCISE_MARK, :WARRANTY_MONTHS, :PTYPE, :NOTE, :DELETED)");
  l.UpdateSQL = QStringLiteral(
      "update VW_OUT_CHECKBODY set ID = :ID, CHECK_ID = :CHECK_ID, PAPER_POS = :PAPER_POS, "
      "TOVAR_CODE = :TOVAR_CODE, "
      "TOVAR_ID = :TOVAR_ID, TOVAR_NAME = :TOVAR_NAME, INC_PRICE = :INC_PRICE, OUT_PRICE = "
      ":OUT_PRICE, "
      "SLL_PRICE = :SLL_PRICE, AMOUNT = :AMOUNT, SER_NUMB = :SER_NUMB, EXCISE_MARK = :EXCISE_MARK, "
      "WARRANTY_MONTHS = :WARRANTY_MONTHS, PTYPE = :PTYPE, NOTE = :NOTE, DELETED = :DELETED, "
      "PERCREDUCE = :PERCREDUCE where ID = :OLD_ID");
  l.DeleteSQL = QStringLiteral("delete from VW_OUT_CHECKBODY where ID = :OLD_ID");
  l.KeyField = QStringLiteral("ID");
  // Only the lines name a generator. A receipt gets its ID in CreateNewCheck, before it is posted.
  l.Generator = QStringLiteral("GEN_OUT_CHECKBODY_ID");
  d.DataSets = {h, l};
  TGridDecl hg;
  hg.Name = QStringLiteral("edbHeaders");
  hg.DataSet = h.Name;
  hg.Columns = {Col("ID", "ІД", 50),
                Col("NUMBER", "Номер", 60, true),
                Col("DOC_DATE", "Дата", 70),
                TimeCol(Col("DOC_TIME", "Час", 45, true)),
                Col("EXT_CALIAS", "Покупець", 100),
                Col("SLL_SUMM", "Продажна сума", 70, true),
                Col("RDC_SUMM", "Знижка", 60, true),
                Col("OUT_SUMM", "Відпускна сума", 70),
                Col("AVGREDUCE", "% знижки", 40),
                Col("OPERATOR_NAME", "Оператор", 100),
                Col("PAY_SUMM", "Оплачено", 60),
                Col("PAY_FORM", "Форма оплати", 80),
                Col("ORDERTAXNUM", "Фіскальний номер", 100),
                Col("NOTE", "Примітка", 100)};
  TGridDecl lg;
  lg.Name = QStringLiteral("edbContents");
  lg.DataSet = l.Name;
  lg.ReadOnly = false;
  lg.Columns = {Col("PAPER_POS", "No п/п", 40, true), Col("TOVAR_CODE", "Код товару", 110, true),
                // Widened by its contents where the screen has room: at 1366 px a wider
                // start would cut the codes beside the receipts.
                Col("TOVAR_NAME", "Назва товару", 250, true), Col("AMOUNT", "Кількість", 70, true),
                Col("OUT_PRICE", "Відпускна ціна", 80, true),
                Col("SLL_PRICE", "Продажна ціна", 80, true),
                Col("OUT_SUMM", "Відпускна сума", 80, true), Col("SLL_SUMM", "Продажна сума", 80),
                Col("RDC_SUMM", "Знижка", 60), Col("SER_NUMB", "Серійний номер", 100),
                Col("PTYPE", "Тип позиції", 80), Col("PERCREDUCE", "Знижка", 50),
                Col("NOTE", "Примітка", 110, true), Col("TOVAR_ID", "ІД товару", 60)};
  d.Grids = {hg, lg};
  return d;
}

// Calls back on each resize of the widget it watches (and goes with it).
class TResizeWatch : public QObject {
 public:
  // The watched widget is the parent and deletes the filter, so the caller keeps no pointer. The
  // callback must not use anything that goes before that widget.
  TResizeWatch(QWidget* watched, std::function<void()> onResize)
      : QObject(watched), FOnResize(std::move(onResize)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) FOnResize();
    // False lets the event go on to the widget; true would swallow its resize.
    return false;
  }

 private:
  std::function<void()> FOnResize;
};

}  // namespace

TfrmCashdesk* frmCashdesk() { return GSaleScreen.data(); }

// Built on the first call and kept for the whole run, so references to it stay valid.
const TListWindowDecl& TfrmCashdesk::Declaration() {
  static const TListWindowDecl decl = MakeDeclaration();
  return decl;
}

TfrmCashdesk::TfrmCashdesk(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  GSaleScreen = this;
  Build();
}

void TfrmCashdesk::FitReceiptsPanel() {
  // Never narrower than its grid's shown columns need, within a fifth of the screen (past
  // it the titles wrap and the contents give way), which leaves the receipt's lines the rest.
  // A laptop's 1366 px give the four default columns their declared widths whole.
  const QScreen* shown = screen();
  const int most = shown ? shown->availableGeometry().width() / 5 : 0;
  // The inner max keeps the upper bound from falling below 150, which std::clamp requires. A
  // screen 1366 px wide gives a bound of 273: columns needing 235 get 235, columns needing 400 get
  // 273. With no screen the result is 150.
  const int needed = std::clamp(edbHeaders->ColumnsWidth(), 150, std::max(150, most));
  // This runs on each resize of a header section, so an unchanged width is not set again and
  // starts no new layout.
  if (pnlLeft->minimumWidth() != needed) pnlLeft->setMinimumWidth(needed);
}

TfrmCashdesk::~TfrmCashdesk() {
  // The fiscal module's threads end before the widgets they refresh go.
  FFiscal.reset();
  // Reset by hand, while the child widgets still exist: those are deleted by the base class only
  // after this body has run.
  FBookmarks.reset();
  FPaid.reset();
}

void TfrmCashdesk::Build() {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsHeaders = MakeDataSet(decl.DataSets[0]);
  fdsContents = MakeDataSet(decl.DataSets[1]);
  // The lines follow the current receipt by hand (SyncLines), not as a detail: a re-read of
  // the header after each posted line must not re-read every line of the receipt.
  fdsContents->SetParam(QStringLiteral("SHOWDEL"), 0);
  fdsHeaders->SetParam(QStringLiteral("SHOWDEL"), 0);

  auto* root = new QVBoxLayout(ContentArea());
  root->setContentsMargins(0, 0, 0, 0);
  splVertical = new QSplitter(Qt::Horizontal, ContentArea());
  splVertical->setObjectName(QStringLiteral("splVertical"));
  root->addWidget(splVertical);
  pnlLeft = new QWidget(splVertical);
  pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
  pnlLeft->setMinimumWidth(150);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  edbHeaders = new TDBGrid(pnlLeft);
  edbHeaders->setObjectName(decl.Grids[0].Name);
  // The saved fonts before the columns: the titles are measured once, with the shown fonts.
  ApplyGridFonts(edbHeaders);
  edbHeaders->SetModel(new TFbDataSetModel(fdsHeaders, this));
  edbHeaders->SetReadOnly(true);
  edbHeaders->SetColumns(decl.Grids[0].Columns);
  leftLayout->addWidget(edbHeaders);

  pnlRight = new QWidget(splVertical);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  auto* rightLayout = new QVBoxLayout(pnlRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* splHorisontal = new QSplitter(Qt::Vertical, pnlRight);
  splHorisontal->setObjectName(QStringLiteral("splHorisontal"));
  rightLayout->addWidget(splHorisontal);
  auto* pnlContents = new QWidget(splHorisontal);
  pnlContents->setObjectName(QStringLiteral("pnlContents"));
  auto* contentsLayout = new QVBoxLayout(pnlContents);
  contentsLayout->setContentsMargins(0, 0, 0, 0);
  edbContents = new TDBGrid(pnlContents);
  edbContents->setObjectName(decl.Grids[1].Name);
  ApplyGridFonts(edbContents);
  edbContents->SetModel(new TFbDataSetModel(fdsContents, this));
  edbContents->SetColumns(decl.Grids[1].Columns);
  edbContents->SetReadOnly(false);
  contentsLayout->addWidget(edbContents);
  // Typed codes are scanned (after the grid's own edit has ended); typed amounts and prices
  // are expressions, refused for fractions of indivisible goods or a read-only price.
  auto later = [this](const char* field, auto handler, bool number) {
    if (TDBGridColumn* col = edbContents->Column(QString::fromLatin1(field)))
      col->OnTextEntry = [this, handler, number](const QString& text, const QVariant& current,
                                                 QVariant* value, QString*) {
        *value = current;
        // The grid may hand one edit over twice (commit and close of the editor).
        if (FTypedQueued) return true;
        // One flag serves all four columns and is lowered when the queued call starts. A repeat
        // that arrives before then is dropped, so one typed code does not add its goods twice.
        FTypedQueued = true;
        // A delay of 0 runs the handler from the event loop, once the grid has finished with its
        // editor. Passing this as the context cancels the call if the screen is destroyed first.
        QTimer::singleShot(0, this, [this, handler, text, number] {
          FTypedQueued = false;
          // A scanner that types into an amount or a price cell types a code: no amount or
          // price has 8 digits or more.
          if (number && IsTypedGoodsCode(text)) return ScanInput(text.trimmed());
          (this->*handler)(text);
        });
        return true;
      };
  };
  later("TOVAR_CODE", &TfrmCashdesk::TypeGoodsCode, false);
  later("TOVAR_ID", &TfrmCashdesk::TypeGoodsID, false);
  later("AMOUNT", &TfrmCashdesk::EnterAmount, true);
  later("SLL_PRICE", &TfrmCashdesk::EnterPrice, true);
  if (TDBGridColumn* col = edbContents->Column(QStringLiteral("TOVAR_CODE"))) {
    col->ButtonStyle = TColumnButton::Ellipsis;
    col->OnEditButtonClick = [this](TDBGridColumn&, int) { CorrectLineCode(); };
  }
  BuildBottomPanel();
  // BuildBottomPanel has to run before this line, which moves its panel into the splitter between
  // the lines and the favourites.
  pnlBottom->setParent(splHorisontal);
  splHorisontal->addWidget(pnlBottom);
  pnlFavourites = new QWidget(splHorisontal);
  pnlFavourites->setObjectName(QStringLiteral("pnlFavourites"));
  pnlFavourites->setMinimumHeight(40);
  FBookmarks = std::make_unique<TSaleBookmarks>(Context(), this, pnlFavourites,
                                                [this](const QString& code) { ScanBarcode(code); });
  splVertical->setSizes({150, 800});
  connect(splVertical, &QSplitter::splitterMoved, this, [this] { FBookmarks->FavRestore(); });
  QHeaderView* receipts = edbHeaders->View()->horizontalHeader();
  // The needed width follows the shown columns, so it is worked out again when a column is resized
  // and, below, when the number of columns changes.
  connect(receipts, &QHeaderView::sectionResized, this, [this] { FitReceiptsPanel(); });
  connect(receipts, &QHeaderView::sectionCountChanged, this, [this] { FitReceiptsPanel(); });
  // Both grids' contents give way (and their titles wrap) before they scroll sideways.
  for (TDBGrid* grid : {edbHeaders, edbContents})
    new TResizeWatch(grid->View()->viewport(),
                     [grid] { grid->SetFitWidth(grid->View()->viewport()->width()); });
  FitReceiptsPanel();

  tmrCashdeskClock = new QTimer(this);
  tmrCashdeskClock->setObjectName(QStringLiteral("tmrCashdeskClock"));
  tmrCashdeskClock->setInterval(10000);
  connect(tmrCashdeskClock, &QTimer::timeout, this, [this] { tmrCashdeskClockTimer(); });

  // Receipt handlers: every posted header carries this desk; scrolling settles the lines.
  fdsHeaders->BeforePost.Add([this](TFbDataSet& ds) {
    TfrmParentMain* main = RequireHost().MainForm();
    ds.SetFieldValue(QStringLiteral("STORAGE"), main->Session().StorageID());
    ds.SetFieldValue(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
    // Without a contractor in the session the field keeps what it had, so a 0 does not overwrite a
    // valid contractor.
    if (main->Session().ContractorID() >= 1)
      ds.SetFieldValue(QStringLiteral("INT_CONTRAGENT"), main->Session().ContractorID());
  });
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { AfterHeaderScroll(); });
  // Checks a line before it is written. The amount is required only when an existing line is
  // edited, and it is rounded to three places first: 0,0004 counts as 0 and is refused. Cancel
  // comes before the message in both refusals, so the line has left its edit state when the post
  // is broken off.
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.State() == TFbDataSetState::Edit) {
      const QVariant a = ds.FieldValue(QStringLiteral("AMOUNT"));
      if (a.isNull() || DecimalValue(a).Round(3).IsZero()) {
        ds.Cancel();
        ShowMessageAndAbort(QStringLiteral("Ви повинні вказати кількість товару."));
      }
    }
    // A line needs at least one of goods ID, code or serial number; it is refused only when all
    // three are missing.
    if (ds.FieldValue(QStringLiteral("TOVAR_ID")).isNull() &&
        ds.FieldValue(QStringLiteral("TOVAR_CODE")).toString().isEmpty() &&
        ds.FieldValue(QStringLiteral("SER_NUMB")).toString().isEmpty()) {
      ds.Cancel();
      ShowMessageAndAbort(QStringLiteral("Ви не вибрали ніякий товар"));
    }
    // Fills in the current receipt only where none is set, so a line that already belongs to a
    // receipt is not moved.
    if (ds.FieldValue(QStringLiteral("CHECK_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("CHECK_ID"), CheckID());
  });
  fdsContents->AfterPost.Add([this](TFbDataSet&) { AfterLinePost(); });
  fdsContents->AfterDelete.Add([this](TFbDataSet&) { AfterLineDelete(); });
  fdsContents->AfterCancel.Add([this](TFbDataSet&) { ShowCheckTotals(); });
  fdsContents->AfterScroll.Add([this](TFbDataSet&) { PrevSerial.clear(); });
  InstallTypedScans();
}

// Opens the cash day first, then applies the settings to the fields and buttons, and asks last
// whether the cash was handed over. The last step may replace the list just opened with
// tomorrow's, so nothing before it should rely on the period staying as it is.
void TfrmCashdesk::InitializeForm() {
  FDocumentType = 3;
  TfrmParentChild::InitializeForm();
  TfrmParentMain* main = RequireHost().MainForm();
  txtClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
  fConvertDocs = {2, 19, 16, 9};

  const QDate day = CurrentCashDay(RequireHost());
  // The period is inclusive at both ends, so it covers two days: the cash day and the day after,
  // to which receipts made after the handover are dated.
  OpenHeaders(day, day.addDays(1));
  // The list is ordered by id, so the last row is the newest receipt.
  fdsHeaders->Last();
  SyncLines();
  FillPickLists();
  ShowCheckTotals();

  // Without a settings tree an empty node stands in, and the defaults in the calls below decide.
  TSettingsNode behaviour =
      main->CurrentSettings() ? main->CurrentSettings()->BehaviourNode() : TSettingsNode();
  // One default for both the discount fields and the typed selling price (the default layer's).
  const bool readonlyReduce =
      behaviour.GetBoolByPath(QStringLiteral("cashdesk.readonly_reduce"), false);
  edtReduce->setReadOnly(readonlyReduce);
  edePercReduce->setReadOnly(readonlyReduce);
  edtReduce->setVisible(
      behaviour.GetBoolByPath(QStringLiteral("cashdesk.visible_summ_reduce"), true));
  edePercReduce->setVisible(
      behaviour.GetBoolByPath(QStringLiteral("cashdesk.visible_percent_reduce"), true));
  lblRestNow->setVisible(behaviour.GetBoolByPath(QStringLiteral("cashdesk.visible_rests"), true));
  btnPayWithBonus->setVisible(
      behaviour.GetBoolByPath(QStringLiteral("cashdesk.visible_bonus_button"), true));
  const TPellixSettings* pellix = main->Pellix();
  btnRefreshWeight->setVisible(pellix && pellix->ScalesEnabled());
  btnPrintFiscalCheck->setVisible(pellix && pellix->Enabled() && pellix->RROEnabled());
  btnFiscalQueue->setVisible(false);
  FFiscal->Setup();
  if (behaviour.GetBoolByPath(QStringLiteral("cashdesk.buttonclosecheck.visible"), false)) {
    btnCloseCheck = new QPushButton(QStringLiteral("Закрити чек"), pnlBottom);
    btnCloseCheck->setObjectName(QStringLiteral("btnCloseCheck"));
    btnCloseCheck->setGeometry(lblCheckSumm->x() + lblCheckSumm->width(),
                               lblCheckSumm->geometry().bottom() + 50, 200, 80);
    // The id is read once and captured by value, so a later change of the setting does not reach
    // this button. Without the setting it is -1, which CloseCheckByWorker refuses unless r_workers
    // has such an id.
    const int worker =
        behaviour.GetIntByPath(QStringLiteral("cashdesk.buttonclosecheck.userid"), -1);
    connect(btnCloseCheck, &QPushButton::clicked, this,
            [this, worker] { CloseCheckByWorker(worker); });
  }
  // Drawing: open receipts red, deleted ones on light red, operators' colours, bold fiscal or
  // non-cash receipts; the lines of an open receipt red, of a deleted one on light red.
  const TReceiptPaint paint = ReadReceiptPaint(behaviour.Node(QStringLiteral("cashdesk")));
  edbHeaders->SetCellStyleHandler([this, paint](int row, const QString&, TCellStyle& style) {
    // Reads the fields of the row being drawn. FieldValue would give those of the current receipt
    // and colour every row alike.
    auto v = [&](const char* f) {
      return fdsHeaders->Value(row, fdsHeaders->FieldIndex(QString::fromLatin1(f)));
    };
    StyleReceiptRow(paint,
                    {v("COMMITED").toInt() == 1, v("DELETED").toInt() == 1, v("OPERATOR").toInt(),
                     !v("ORDERTAXNUM").toString().isEmpty(), v("PAY_FORM").toInt()},
                    style);
  });
  // The lines all belong to the current receipt, so its state decides their colours and the row
  // number is not needed.
  edbContents->SetCellStyleHandler([this](int, const QString&, TCellStyle& style) {
    if (HasCheck() && !CheckClosed()) style.Foreground = BgrColor(255);
    if (CheckDeleted()) style.Background = BgrColor(7368959);
  });
  tmrCashdeskClock->start();
  UpdateLinesReadOnly();

  // FormShow: has today's cash been handed over, and whom to congratulate tomorrow: one
  // statement for both counts, a round trip less before the first screen.
  TFbParamList counts = MemorableTomorrowParams(Clock().Now().date());
  counts << TFbParamList{{QStringLiteral("PDATE"), QDate::currentDate()},
                         {QStringLiteral("S"), main->Session().StorageID()},
                         {QStringLiteral("C"), main->Session().CachedeskID()}};
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // RDB$DATABASE holds exactly one row, so the query always returns one and both counts can be
  // read without testing Eof.
  q.SetSQL(QStringLiteral("select (select count(*) from s_cash where p_date = :PDATE and "
                          "p_storage = :S and p_cachedesk = :C), (select count(*) from "
                          "R_CONTRAGENTS where ") +
           QString::fromLatin1(kMemorableTomorrowCondition) +
           QStringLiteral(") from RDB$DATABASE"));
  for (const auto& [name, value] : counts) q.SetParam(name, value);
  q.ExecQuery();
  const int handovers = q.Field(0).AsInteger();
  const int memorable = q.Field(1).AsInteger();
  q.Close();
  ShowBirthdayReminder(memorable);
  // Comes after the pick lists, settings and cell styles are in place, because it reopens the
  // receipts for tomorrow.
  if (handovers > 0) SetCashPassed(true);
  FFiscal->RefreshShiftInfo();
}

// Closes the list, sets its parameters and opens it again for an inclusive range of dates. The
// range is remembered, so ReloadForm can open the same one later.
void TfrmCashdesk::OpenHeaders(const QDate& start, const QDate& stop) {
  TfrmParentMain* main = RequireHost().MainForm();
  FPeriodStart = start;
  FPeriodStop = stop;
  if (fdsHeaders->Active()) fdsHeaders->Close();
  fdsHeaders->SetParam(QStringLiteral("START_DATE"), start);
  fdsHeaders->SetParam(QStringLiteral("STOP_DATE"), stop);
  fdsHeaders->SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
  fdsHeaders->SetParam(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
  fdsHeaders->SetParam(QStringLiteral("SHOWDEL"), FShowDeleted ? 1 : 0);
  // Must be read before Open: the scroll that Open causes can already move MAS_ID to the new
  // receipt.
  const QVariant linesOf =
      fdsContents->Active() ? fdsContents->Param(QStringLiteral("MAS_ID")) : QVariant();
  fdsHeaders->Open();
  // The headers' first scroll reads the current receipt's lines, unless they were open on it
  // already: only then are they read again here.
  const qint64 id = CheckID();
  // True when the scroll has just read these lines. Example: the lines were on receipt 41 and the
  // list opens on 57: the scroll reads them and a second query is saved. If it opens on 41 again,
  // SyncLines sees the same id during the scroll and does nothing, so the forced call below reads
  // them.
  const bool fresh = fdsContents->Active() &&
                     fdsContents->Param(QStringLiteral("MAS_ID")).toLongLong() == id &&
                     !(linesOf.isValid() && linesOf.toLongLong() == id);
  if (!fresh) SyncLines(true);
}

void TfrmCashdesk::FillPickLists() {
  TfrmParentMain* main = RequireHost().MainForm();
  // Keys and labels are matched by position, so both lists are filled from the same row and
  // assigned together. A column that the grid does not have is skipped without running its query.
  auto fill = [&](const QString& field, const QString& sql) {
    TDBGridColumn* col = edbHeaders->Column(field);
    if (!col) return;
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(sql);
    q.ExecQuery();
    QStringList keys, labels;
    for (; !q.Eof(); q.Next()) {
      keys << q.Field(0).AsString();
      labels << q.Field(1).AsString();
    }
    q.Close();
    col->KeyList = keys;
    col->PickList = labels;
  };
  fill(QStringLiteral("CURRENCY"), QStringLiteral("select id, name from r_currencies"));
  fill(QStringLiteral("PAY_FORM"), QStringLiteral("select id, name from r_payments"));
  if (TDBGridColumn* t = edbContents->Column(QStringLiteral("PTYPE"))) {
    t->KeyList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    t->PickList = {QStringLiteral("Стандартна позиція"),
                   QStringLiteral("Віртуальна позиція"),
                   QStringLiteral("Реальна позиція"),
                   QStringLiteral("Недоотримана позиція"),
                   QStringLiteral("Тара"),
                   QStringLiteral("Комплект")};
  }
}

bool TfrmCashdesk::HasCheck() const { return ReceiptCurrent(*fdsHeaders); }
// False also when there is no current receipt, so its negation alone does not prove that an open
// receipt exists. Callers test HasCheck() beside it.
bool TfrmCashdesk::CheckClosed() const {
  return HasCheck() && fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 1;
}
bool TfrmCashdesk::CheckDeleted() const { return CurrentReceiptDeleted(*fdsHeaders); }
qint64 TfrmCashdesk::CheckID() const { return CurrentReceiptID(*fdsHeaders); }

void TfrmCashdesk::SettleLines() { SettleReceiptLine(*fdsContents); }

void TfrmCashdesk::HeaderPost() { PostPending(*fdsHeaders); }

TSettingsNode TfrmCashdesk::Behaviour() const {
  TfrmParentMain* main = RequireHost().MainForm();
  return main->CurrentSettings() ? main->CurrentSettings()->BehaviourNode() : TSettingsNode();
}

QString TfrmCashdesk::Money(const QVariant& v) { return UserCurrencyText(DecimalValue(v)); }

QVariant TfrmCashdesk::Value1(const QString& sql, const TFbParamList& params) const {
  TfrmParentMain* main = RequireHost().MainForm();
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

bool TfrmCashdesk::StrictNewCheck() const {
  // A missing key asks for the login: the generated default layer writes it off, so only a
  // settings tree without that layer meets this default.
  return Behaviour().GetBoolByPath(QStringLiteral("cashdesk.strict_new_check"), true);
}

// Appends an empty cash receipt and makes it the current one. In strict mode a cancelled login
// returns without an error and with nothing changed, so a caller that needs the new receipt must
// compare CheckID() before and after, as MakeReturnCheck does.
void TfrmCashdesk::CreateNewCheck() {
  const bool strict = StrictNewCheck();
  if (strict && !LoginAsProgramUser(Context())) return;
  SettleLines();
  fdsHeaders->FullRefresh();
  fdsHeaders->Append();
  // The ID is drawn before the post, so the row can be read again by its key and its lines can
  // refer to it at once.
  fdsHeaders->SetFieldValue(QStringLiteral("ID"),
                            fdsHeaders->Database()->GenId(QStringLiteral("GEN_OUT_CHECK_ID")));
  // After today's handover the list shows tomorrow only: a receipt made now counts tomorrow,
  // where the list shows it and today's closed cash does not take it.
  fdsHeaders->SetFieldValue(QStringLiteral("DOC_DATE"),
                            QDate::currentDate().addDays(FCashPassed ? 1 : 0));
  fdsHeaders->SetFieldValue(QStringLiteral("DOC_TIME"), QTime::currentTime());
  fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 0);
  fdsHeaders->SetFieldValue(QStringLiteral("DELETED"), 0);
  fdsHeaders->SetFieldValue(QStringLiteral("PAY_FORM"), 1);
  // Strict mode has just had a login, so the session's user is written as it is. Otherwise nobody
  // may be logged in, and null is stored instead of a user 0.
  if (strict)
    fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), RequireHost().Session().UserID());
  else
    fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"),
                              RequireHost().Session().UserID() > 0
                                  ? QVariant(RequireHost().Session().UserID())
                                  : QVariant());
  fdsHeaders->Post();
  // Brings in the columns of the view that the insert does not write, such as OPERATOR_NAME.
  fdsHeaders->Refresh();
  SyncLines();
  FSettingTotals = true;
  FPaid->Forget();
  edtReduce->setText(QStringLiteral("0,00"));
  edtPayed->clear();
  lblRest->clear();
  edePercReduce->setValue(0);
  FSettingTotals = false;
  edbContents->setFocus();
}

// Closes the current open receipt; without one it does nothing. The payment questions, the check
// of the paid sum and the login all come before the transaction is opened, so cancelling any of
// them leaves the receipt open with nothing booked. Printing follows the commit, so trouble with a
// printer cannot undo the sale.
void TfrmCashdesk::CommitCheck() {
  if (!HasCheck() || CheckClosed()) return;
  TSettingsNode b = Behaviour();
  const std::optional<TPayStepChoice> payment = AskCommitPayment();
  const bool strictNew = StrictNewCheck();
  if (b.GetBoolByPath(QStringLiteral("cashdesk.strict_close_check"), false)) {
    // The typed amount goes before the stored one, and PAY_SUMM counts only when the field holds
    // no number. The sum is rounded before the test, so 0,004 is refused like 0.
    const std::optional<TDecimal> paid = ParseTypedSum(edtPayed->text());
    const TDecimal sum =
        paid ? *paid : DecimalValue(fdsHeaders->FieldValue(QStringLiteral("PAY_SUMM")));
    if (sum.Round(2) <= TDecimal()) {
      edtPayed->setFocus();
      ShowMessageAndAbort(QStringLiteral("Необхідно вказати суму оплачену покупцем."));
    }
  }
  if (strictNew) {
    // If the receipt belongs to worker 7 and the session to worker 4, a login is asked for, and
    // only worker 7 gets past it. Any other login returns without closing the receipt.
    const int op = fdsHeaders->FieldValue(QStringLiteral("OPERATOR")).toInt();
    // The receipt's operator must be the worker of the session (the last one logged in).
    if (op != RequireHost().Session().UserID()) {
      if (!LoginAsProgramUser(Context()) || RequireHost().Session().UserID() != op) return;
    }
  }
  // A line still being edited and a header change not yet posted are finished first, so that the
  // transaction below starts from stored data and handles only the payment and the closing.
  SettleLines();
  HeaderPost();
  try {
    // The payment's rows and the receipt's booking are one transaction: both or neither.
    TFbTransactionScope scope(*fdsHeaders->WriteTransaction());
    fdsHeaders->Edit();
    if (payment) WriteCommitPayment(*payment);
    // Outside strict mode the receipt passes to the worker who closes it; in strict mode the check
    // above has already made the two the same.
    if (!strictNew)
      fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), RequireHost().Session().UserID());
    fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 1);
    // Text that is no number leaves the receipt's PAY_SUMM as it was, so an empty field does not
    // wipe a stored amount.
    if (const std::optional<TDecimal> paid = ParseTypedSum(edtPayed->text()))
      fdsHeaders->SetFieldValue(QStringLiteral("PAY_SUMM"), QVariant::fromValue(paid->Round(2)));
    fdsHeaders->Post();
    scope.Commit();
    FPaid->Forget();
  } catch (const EFbError& e) {
    // The receipt stays as it was, open, and the cashier is told and may close it again (the
    // customer has paid: a close that fails silently loses the sale).
    if (fdsHeaders->State() != TFbDataSetState::Browse) fdsHeaders->Cancel();
    // Passed on before the Refresh below, which needs the connection that was just lost.
    if (dynamic_cast<const EFbConnectionLost*>(&e)) throw;
    fdsHeaders->Refresh();
    const qint64 id = CheckID();
    LogLine(llWarn, QStringLiteral("Receipt %1 not closed: %2").arg(id).arg(e.Message()));
    QString reason = dynamic_cast<const EFbLockConflict*>(&e)
                         ? QStringLiteral("інша каса саме змінює ті самі дані")
                         : e.ForUser();
    reason = reason.trimmed();
    if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
    ShowError(QStringLiteral("Чек не закрито: %1\nЧек залишився відкритим; закрийте його ще раз.")
                  .arg(reason),
              this);
    throw EAbort();
  } catch (...) {
    // Any other exception, EAbort included, gets the same clean-up: the edit is dropped and the
    // row is read again. No message is added here, and the exception goes on to the caller.
    if (fdsHeaders->State() != TFbDataSetState::Browse) fdsHeaders->Cancel();
    fdsHeaders->Refresh();
    throw;
  }
  fdsHeaders->Refresh();
  fdsContents->FullRefresh();
  // The receipt is now committed, so this locks its lines against typing.
  UpdateLinesReadOnly();
  ShowCheckTotals();
  {
    // The number the receipts grid shows (the id of a receipt left unnumbered).
    QString number = fdsHeaders->FieldValue(QStringLiteral("NUMBER")).toString().trimmed();
    if (number.isEmpty()) number = QString::number(CheckID());
    RequireHost().DrawStatusMessage(QStringLiteral("Чек №%1 закрито").arg(number));
  }
  if (b.GetBoolByPath(QStringLiteral("printer.autoprint_plain_check.enabled"), false)) {
    const TPellixSettings* pellix = RequireHost().MainForm()->Pellix();
    // The Pellix printer is used when it is set up; otherwise the configured report of document
    // type 3 is printed.
    if (pellix && pellix->PrinterEnabled())
      FFiscal->PrintCheckToPellix(static_cast<int>(CheckID()));
    else
      RequireHost().MainForm()->Reports().PrintDocument(
          3, b.GetIntByPath(QStringLiteral("printer.autoprint_plain_check.report_id"), -1));
  }
}

// Closes the current receipt in the name of a given worker, without a password. The worker must
// exist and must not have left: a work_to of yesterday is refused, one of today still passes, and
// an empty one sets no end.
void TfrmCashdesk::CloseCheckByWorker(int WorkerID) {
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select name, surname, work_to from r_workers where id = :ID"));
  q.SetParam(QStringLiteral("ID"), WorkerID);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    ShowMessageAndAbort(QStringLiteral("Отримано код невідомого працівника; обробку перервано."));
  }
  const QString name = q.Field(0).AsString(), surname = q.Field(1).AsString();
  const QVariant workTo = q.Field(2).Value();
  q.Close();
  if (!workTo.isNull() && workTo.toDate() < QDate::currentDate())
    ShowMessageAndAbort(QStringLiteral("Працівника %1 %2 звільнено.").arg(name, surname));
  SettleLines();
  HeaderPost();
  // The session remembers the worker, so that the next receipt of theirs needs no login.
  main->Session().SetUser(WorkerID, main->Session().UserRights());
  CommitCheck();
  edtPayed->setFocus();
  edtPayed->selectAll();
}

// One command with three effects, chosen by the state of the receipt: a closed one is reopened, a
// deleted one is restored, and an open one is deleted. Closed is tested first, so a receipt that
// is both closed and deleted is reopened and keeps its deleted mark until the next call.
void TfrmCashdesk::DeleteCheck() {
  TfrmParentMain* main = RequireHost().MainForm();
  const bool strict = StrictNewCheck();
  if (strict && !LoginAsProgramUser(Context())) return;
  if (!HasCheck()) return;
  const qint64 id = CheckID();
  if (CheckClosed()) {
    // A closed receipt is reopened, but never one that is fiscalised or waits in the fiscal
    // queue (the database refuses too), and only with a login of rights above 0.
    if (HasFiscalDocument(main->fdbMain(), main->ftrRead(), id))
      ShowMessageAndAbort(QStringLiteral("Фіскалізований чек не можна відкрити повторно."));
    if (!strict && main->Session().UserRights() <= 0 && !LoginAsProgramUser(Context())) return;
    // Tested again after the login, because a login can succeed for a worker whose rights are 0.
    if (main->Session().UserRights() <= 0)
      ShowMessageAndAbort(QStringLiteral("Недостатньо прав для відкриття закритого чека."));
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("COMMITED"), 0);
    // The worker who reopens the receipt becomes its operator, so the strict check in CommitCheck
    // lets the same worker close it again.
    if (strict) fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), main->Session().UserID());
    fdsHeaders->Post();
    fdsHeaders->Refresh();
    fdsContents->FullRefresh();
    UpdateLinesReadOnly();
    return;
  }
  if (CheckDeleted()) {
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("DELETED"), 0);
    fdsHeaders->Post();
    UpdateLinesReadOnly();
    return;
  }
  SettleLines();
  if (strict) {
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("OPERATOR"), main->Session().UserID());
    fdsHeaders->Post();
  }
  // Deleting asks for a login again: only rights above 0 delete a receipt.
  if (!LoginAsProgramUser(Context()) || main->Session().UserRights() <= 0) throw EAbort();
  fdsHeaders->Delete();
  SyncLines();
  // Rights of -1 fail each test for rights above 0, so the next action that needs them asks for a
  // login again.
  main->Session().SetUser(0, -1);
  // The database forgets the confirming login as well: the till keeps no one's rights.
  TFbQuery logout(main->fdbMain(), main->ftrRead());
  logout.SetSQL(QStringLiteral("execute procedure LOGOUT_SESSION"));
  logout.ExecQuery();
  ShowCheckTotals();
}

void TfrmCashdesk::SetCheckID(qint64 id) {
  // The receipt view: a past receipt is only looked at, or returned.
  TdlgShowCheck* dlg = dlgShowCheck(Context());
  dlg->SetCheckID(static_cast<int>(id));
  if (dlg->ShowModal() == mrReturn) MakeReturnCheck(id);
}

void TfrmCashdesk::MakeReturnCheck(qint64 sourceId) {
  TfrmParentMain* main = RequireHost().MainForm();
  // Kept because CreateNewCheck may return without making a receipt. The id is then unchanged, and
  // without the comparison the negative lines would go into whatever receipt was current.
  const qint64 before = CheckID();
  CreateNewCheck();
  const qint64 target = CheckID();
  // A return goes only into the receipt just made: when none was made, nothing is returned.
  if (target == 0 || target == before || CheckClosed())
    ShowMessageAndAbort(QStringLiteral("Не вдалося створити чек повернення."));
  // Copies the lines in one statement with the amount negated: 3 pieces sold at 25 become -3 at
  // 25. Deleted lines are left out. PAPER_POS is not copied; the lines are only inserted in its
  // order.
  const TFbExecResult r = main->fdbMain()->Execute(
      // The sold price sticks (a typed price): the return refunds what was paid, discount
      // included, whatever discount rule the new receipt would take.
      QStringLiteral("insert into out_checkbody (check_id, tovar_id, tovar_code, inc_price, "
                     "out_price, sll_price, amount, "
                     "manual_price) select :NEW_ID, tovar_id, tovar_code, inc_price, out_price, "
                     "sll_price, -amount, 1 "
                     "from out_checkbody where check_id = :OLD_ID and coalesce(deleted, 0) = 0 "
                     "order by paper_pos"),
      {{QStringLiteral("NEW_ID"), target}, {QStringLiteral("OLD_ID"), sourceId}});
  if (!r) ShowMessageAndAbort(r.UserMessage());
  // The lines went in past the data set, so neither its checks nor its events ran. It has to be
  // read again, and the header with it, before the totals are shown.
  fdsContents->FullRefresh();
  fdsHeaders->Refresh();
  ShowCheckTotals();
}

// Marks whether today's cash has been handed over. True also moves the list to tomorrow, the date
// that CreateNewCheck then gives to new receipts. False only restores the flag and the clock's
// colour and leaves the list on the period it shows.
void TfrmCashdesk::SetCashPassed(bool value) {
  FCashPassed = value;
  QPalette p = txtClock->palette();
  p.setColor(QPalette::WindowText,
             value ? QColor(0, 0, 255) : palette().color(QPalette::ButtonText));
  txtClock->setPalette(p);
  if (!value) return;
  // The form's settings are saved before the list is reopened and loaded again after it, the same
  // sequence as in ReloadForm.
  SaveFormSettings();
  const QDate tomorrow = QDate::currentDate().addDays(1);
  // Reset before OpenHeaders, which passes the flag to the query.
  FShowDeleted = false;
  OpenHeaders(tomorrow, tomorrow);
  ReloadFormSettings();
  FillPickLists();
}

void TfrmCashdesk::SetVisiblity(bool visiblity) {
  FShowDeleted = visiblity;
  const QVariant pos = HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("ID")) : QVariant();
  fdsHeaders->SetParam(QStringLiteral("SHOWDEL"), visiblity ? 1 : 0);
  fdsContents->SetParam(QStringLiteral("SHOWDEL"), visiblity ? 1 : 0);
  fdsHeaders->FullRefresh();
  if (!pos.isNull()) fdsHeaders->Locate(QStringLiteral("ID"), pos);
  // Forced, because the receipt is usually the same one: an unforced call would see an unchanged
  // MAS_ID and keep the lines read with the old SHOWDEL.
  SyncLines(true);
}

// Points the lines at the current receipt and reads them. If they are already open on it nothing
// happens, which spares a query each time the header is merely read again; force is for changed
// data or parameters under the same id.
void TfrmCashdesk::SyncLines(bool force) {
  const qint64 id = CheckID();
  if (!force && fdsContents->Active() &&
      fdsContents->Param(QStringLiteral("MAS_ID")).toLongLong() == id)
    return;
  // A line still being edited is dropped here, not saved. Code that leads to another receipt and
  // wants to keep it must call SettleLines first.
  if (fdsContents->State() != TFbDataSetState::Browse && fdsContents->Active())
    fdsContents->Cancel();
  if (fdsContents->Active()) fdsContents->Close();
  fdsContents->SetParam(QStringLiteral("MAS_ID"), id);
  fdsContents->Open();
  UpdateLinesReadOnly();
}

void TfrmCashdesk::AfterHeaderScroll() {
  SyncLines();
  ShowCheckTotals();
  FFiscal->UpdateFiscalReceiptParams();
  // The change text belongs to the receipt just left, but it stays while the cashier is typing in
  // the paid field.
  if (lblRest && !FPaid->Typing()) lblRest->clear();
  // Needed here as well, because SyncLines returns before its own call when the lines were already
  // on this receipt, whose state may have changed.
  UpdateLinesReadOnly();
}

void TfrmCashdesk::UpdateLinesReadOnly() {
  if (edbContents) edbContents->SetReadOnly(!HasCheck() || CheckClosed() || CheckDeleted());
}

void TfrmCashdesk::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  if (!fdsHeaders->Active() || !eventName.startsWith(QLatin1String("out_check_"))) return;
  // While a receipt or a line is being edited the event is skipped, so that reading the lists
  // again does not throw away the cashier's input. It is not queued: the change shows at the next
  // refresh.
  if (fdsHeaders->State() != TFbDataSetState::Browse ||
      fdsContents->State() != TFbDataSetState::Browse)
    return;
  // Both positions are remembered by ID, since row numbers can shift when the lists are read
  // again. The header is found first, and the line only after SyncLines has read that receipt's
  // lines.
  const QVariant header = HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("ID")) : QVariant();
  const QVariant line = fdsContents->Active() && fdsContents->RecNo() >= 0
                            ? fdsContents->FieldValue(QStringLiteral("ID"))
                            : QVariant();
  fdsHeaders->FullRefresh();
  if (!header.isNull()) fdsHeaders->Locate(QStringLiteral("ID"), header);
  SyncLines(true);
  if (!line.isNull()) fdsContents->Locate(QStringLiteral("ID"), line);
}

void TfrmCashdesk::ReloadForm() {
  SaveFormSettings();
  const QVariant header = HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("ID")) : QVariant();
  // OpenHeaders leaves the lines matching whichever receipt it lands on. The SyncLines at the end
  // therefore needs no force and reads again only if Locate has moved to another receipt.
  OpenHeaders(FPeriodStart, FPeriodStop);
  ReloadFormSettings();
  FillPickLists();
  if (!header.isNull()) fdsHeaders->Locate(QStringLiteral("ID"), header);
  SyncLines();
}

void TfrmCashdesk::DocSavePos() {
  // 0 stands for no position, and DocLoadPos skips it.
  PosHeader = CheckID();
  PosContent = fdsContents->Active() && fdsContents->RecNo() >= 0
                   ? fdsContents->FieldValue(QStringLiteral("ID")).toLongLong()
                   : 0;
}

void TfrmCashdesk::DocLoadPos() {
  // The receipt has to come first: the scroll to it loads its lines, and only then can the line be
  // found.
  if (PosHeader) fdsHeaders->Locate(QStringLiteral("ID"), PosHeader);
  if (PosContent) fdsContents->Locate(QStringLiteral("ID"), PosContent);
}

QAbstractItemModel* TfrmCashdesk::PrintingDS() const { return edbContents->Model(); }
QAbstractItemModel* TfrmCashdesk::HeaderDS() const { return edbHeaders->Model(); }

bool TfrmCashdesk::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentChild::FormKeyUp(event)) return true;
  const bool ctrlOrAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
  auto pick = [this] {
    if (!SharedDialogs().PickGoods)
      return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    const std::optional<TGoodsPick> r =
        SharedDialogs().PickGoods(Context(), TGoodsPickRequest{false, TovarID(), {}});
    // The picked code takes the same path as a scanned one. A cancelled pick, or goods without a
    // code, changes nothing.
    if (r && !r->TovarCode.isEmpty()) ScanInput(r->TovarCode);
  };
  // Changes only the form in the header and books no money rows. On a closed receipt, or with
  // none, the key does nothing but still counts as handled.
  auto payForm = [this](int form) {
    if (!HasCheck() || CheckClosed()) return;
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("PAY_FORM"), form);
    fdsHeaders->Post();
  };
  switch (event->key()) {
    case Qt::Key_I:
      // Without Ctrl or Alt the key is an ordinary letter and is left to whatever has the focus.
      if (!ctrlOrAlt) return false;
      pick();
      return true;
    case Qt::Key_F3:
      payForm(1);
      return true;
    case Qt::Key_F6:
      payForm(3);
      return true;
    case Qt::Key_F7:
      pick();
      return true;
    case Qt::Key_F8:
      edtPayed->setFocus();
      return true;
    case Qt::Key_F9:
      CreateNewCheck();
      return true;
    default:
      return false;
  }
}
