/*
 * Fills one window with three views of a desk's day: a grid of goods sold, a block of named
 * figures and the sales per cashier. Everything passes through RefreshReport, which takes the cash
 * day once, reopens the grid's dataset with it and then runs two queries on the main window's read
 * transaction, writing names and values as parallel lines in pairs of labels. The constructor only
 * builds the window, so nothing is read before the first refresh. Both scan handlers end in a
 * search of the rows the grid already holds.
 */
#include "d_cashreport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "cash/u_cashday.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_dbgrid.h"
#include "u_dlgscreen.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

// Pads the text with spaces on the left to 20 characters; a longer text is kept whole, not cut.
QString Digits(const TDecimal& v, int decimals = 2) {
  return QStringLiteral("%1").arg(UserNumberText(v, decimals), 20);
}

// The figures that count things rather than money: shown without decimals.
bool IsCountFigure(const QString& desc) { return desc.trimmed() == QStringLiteral("Чеків"); }

// Top alignment matters: the labels share one grid row, and a label centred vertically would no
// longer have its first line level with its neighbour's.
QLabel* ReportLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

}  // namespace

TdlgCashReport::TdlgCashReport(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCashReport"));
  setWindowTitle(QStringLiteral("Звіт по касі за день"));
  fdsGoods = new TFbDataSet(Context().Database, this);
  fdsGoods->setObjectName(QStringLiteral("fdsGoods"));
  // The day report's rows come per cash desk and cashier too; the desk's own report shows one
  // row per goods item, price, storage and currency.
  fdsGoods->SetSelectSQL(QStringLiteral(
      "select TOVAR_ID, max(TOVAR_CODE) as TOVAR_CODE, max(TOVAR_NAME) as TOVAR_NAME, TOVAR_PRICE, "
      "sum(TOVAR_AMOUNT) as TOVAR_AMOUNT, sum(TOVAR_SUMM) as TOVAR_SUMM, CURRENCY_NAME "
      "from GET_CASHREPORT_UNION(:CACHEDESK, :STORAGE, :PDATE) "
      "group by TOVAR_ID, TOVAR_PRICE, TOVAR_STORAGE, CURRENCY_NAME order by 3"));
  edbGoods = new TDBGrid(ClientArea());
  edbGoods->setObjectName(QStringLiteral("edbGoods"));
  edbGoods->SetModel(new TFbDataSetModel(fdsGoods, this));
  const struct {
    const char* Field;
    const char* Title;
    int Width;
  } columns[] = {{"TOVAR_CODE", "Код товару", 120},    {"TOVAR_NAME", "Назва товару", 300},
                 {"TOVAR_PRICE", "Продажна ціна", 90}, {"TOVAR_AMOUNT", "Кількість", 80},
                 {"TOVAR_SUMM", "Сума", 100},          {"CURRENCY_NAME", "Валюта", 70}};
  // The titles are narrow literals with Cyrillic text, hence fromUtf8; the field names are plain
  // ASCII, for which Latin-1 is enough.
  for (const auto& c : columns)
    edbGoods->AddColumn(QLatin1String(c.Field), QString::fromUtf8(c.Title), c.Width);
  edbGoods->SetReadOnly(true);
  lblResults = ReportLabel(ClientArea(), "lblResults");
  lblDigits = ReportLabel(ClientArea(), "lblDigits");
  lblSurname = ReportLabel(ClientArea(), "lblSurname");
  lblSumPerWorker = ReportLabel(ClientArea(), "lblSumPerWorker");
  // The figures in their labels' font, right-aligned, so that each value stays on its label's
  // line (another font has another line height, and the values drift).
  for (QLabel* l : {lblDigits, lblSumPerWorker}) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
  btnRefresh = new QPushButton(QStringLiteral("Оновити звіт"), ClientArea());
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  connect(btnRefresh, &QPushButton::clicked, this, &TdlgCashReport::RefreshReport);
  auto* grid = new QGridLayout(ClientArea());
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(edbGoods, 0, 0, 1, 4);
  grid->addWidget(lblResults, 1, 0);
  grid->addWidget(lblDigits, 1, 1);
  grid->addWidget(lblSurname, 1, 2);
  grid->addWidget(lblSumPerWorker, 1, 3);
  grid->addWidget(btnRefresh, 2, 0, Qt::AlignLeft);
  grid->setHorizontalSpacing(10);
  grid->setRowStretch(0, 1);
  ResizeToMainMonitor(this, 0.9);
}

void TdlgCashReport::FormShow() {
  // The report's data first, so that the stored layout meets its columns.
  RefreshReport();
  TfrmParentDlg::FormShow();
}

// Safe to repeat while the window is open: the dataset is closed before its parameters change, and
// FDay, read once here, feeds all three queries, so a refresh that runs past midnight still shows
// a single day.
void TdlgCashReport::RefreshReport() {
  TfrmParentMain* main = RequireHost().MainForm();
  FDay = CurrentCashDay(RequireHost());
  if (fdsGoods->Active()) fdsGoods->Close();
  fdsGoods->SetParam(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
  fdsGoods->SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
  fdsGoods->SetParam(QStringLiteral("PDATE"), FDay.toString(Qt::ISODate));
  fdsGoods->Open();
  // The cashier labels are filled further down only when there are several cashiers, so without
  // this clearing the names of an earlier report would stay on screen.
  for (QLabel* l : {lblResults, lblDigits, lblSurname, lblSumPerWorker}) l->clear();
  QString results, digits;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select OUT_VALUE, OUT_DESC from GET_CASHREPORT_SHORT(:S, :C, :D)"));
  q.SetParam(QStringLiteral("S"), main->Session().StorageID());
  q.SetParam(QStringLiteral("C"), main->Session().CachedeskID());
  q.SetParam(QStringLiteral("D"), FDay);
  // Each row adds exactly one line to both texts, which keeps the nth value beside the nth name. A
  // count row such as "Чеків" asks for 0 decimals, the others for 2.
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const QString desc = q.FieldByName(QStringLiteral("OUT_DESC")).AsString();
    results += desc + QLatin1Char('\n');
    digits += Digits(q.FieldByName(QStringLiteral("OUT_VALUE")).AsDecimal(),
                     IsCountFigure(desc) ? 0 : 2) +
              QLatin1Char('\n');
  }
  q.Close();
  lblResults->setText(results);
  lblDigits->setText(digits);
  // Sales per cashier, when more than one sold that day.
  TFbQuery w(main->fdbMain(), main->ftrRead());
  // Grouping goes by operator id, not by name, so two cashiers with the same name keep separate
  // sums; max() is there only because the name is not a grouping column. The left join keeps sales
  // whose operator has no R_WORKERS row, with an empty name. Order 3 is the name.
  w.SetSQL(QStringLiteral(
      "select C.OPERATOR, coalesce(sum(C.SLL_SUMM), 0) as SUMM, max(trim(coalesce(W.NAME, '') || ' "
      "' || "
      "coalesce(W.SURNAME, ''))) as WORKER from OUT_CHECK C left join R_WORKERS W on W.ID = "
      "C.OPERATOR "
      "where C.DOC_DATE = :D and C.STORAGE = :S and C.CACHEDESK = :C and C.COMMITED = 1 and "
      "coalesce(C.DELETED, 0) = 0 group by C.OPERATOR order by 3"));
  w.SetParam(QStringLiteral("S"), main->Session().StorageID());
  w.SetParam(QStringLiteral("C"), main->Session().CachedeskID());
  w.SetParam(QStringLiteral("D"), FDay);
  QStringList names, sums;
  for (w.ExecQuery(); !w.Eof(); w.Next()) {
    names << w.FieldByName(QStringLiteral("WORKER")).AsString();
    sums << Digits(w.FieldByName(QStringLiteral("SUMM")).AsDecimal());
  }
  w.Close();
  // With one cashier, or none, both labels stay empty.
  if (names.size() > 1) {
    lblSurname->setText(names.join(QLatin1Char('\n')));
    lblSumPerWorker->setText(sums.join(QLatin1Char('\n')));
  }
  ReloadFormSettings();
}

// Moves the grid to the goods row whose code matches. The Active() test comes first so that Locate
// is not called on a closed dataset; a closed report and an unknown code give the same warning.
void TdlgCashReport::ScanBarcode(const QString& code) {
  if (!fdsGoods->Active() || !fdsGoods->Locate(QStringLiteral("TOVAR_CODE"), code))
    ShowWarning(QStringLiteral("Не вдалось знайти товар з штрих-кодом ") + code, this);
}

// Turns a serial number into a barcode and lets ScanBarcode do the search. Where a serial number
// is registered twice, say under ids 10 and 25, the row with id 25 wins.
void TdlgCashReport::ScanOtherCode(const QString& code) {
  const QString barcode =
      CashScalar(
          RequireHost().ftrRead(),
          QStringLiteral("select first 1 EAN13 from C_EANSN where SER_NUMB = :S order by ID desc"),
          {{QStringLiteral("S"), code}})
          .toString();
  // Stops here so that the warning names the serial number that was scanned instead of an empty
  // barcode.
  if (barcode.isEmpty()) {
    ShowWarning(QStringLiteral("Не вдалось знайти товар з серійним номером ") + code, this);
    return;
  }
  ScanBarcode(barcode);
}

TdlgCashReport* dlgCashReport(const TWindowContext& context) {
  return SingleDialog<TdlgCashReport>(context);
}
