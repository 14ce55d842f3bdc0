/*
 * Shows one customer's purchases in three grids: history, lines of the current history row, and
 * discount rules. SetClientID drives it all: it checks the customer, reopens the history and the
 * rules with the new id, then has ShowSums total the loaded rows. The lines are not opened by hand
 * but follow the history as its detail dataset. A card scan goes back through SetClientID, while
 * receipt and goods scans only move the history's current row, and the lines follow.
 */
#include "d_checkshistory.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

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

// Receipts (ROW_KIND 1) and bonus grants (ROW_KIND 2, keyed by the grant's id below zero so
// that they never take a receipt's id and have no lines).
const char* const kHistorySQL =
    "select ID, ROW_KIND, INT_CONTRAGENT, EXT_CONTRAGENT, NUMBER, DOC_DATE, DOC_TIME, AMOUNT, "
    "INC_SUMM, OUT_SUMM, "
    "SLL_SUMM, OPERATOR, COMMITED, STORAGE, STORAGE_NAME from ("
    "select C.ID, 1 as ROW_KIND, C.INT_CONTRAGENT, C.EXT_CONTRAGENT, C.NUMBER, C.DOC_DATE, "
    "C.DOC_TIME, C.AMOUNT, "
    "C.INC_SUMM, C.OUT_SUMM, C.SLL_SUMM, C.OPERATOR, C.COMMITED, C.STORAGE, S.NAME as STORAGE_NAME "
    "from OUT_CHECK C left join R_STORAGES S on S.ID = C.STORAGE "
    "where C.EXT_CONTRAGENT = :CLIENT_ID and C.DELETED = 0 and C.COMMITED = 1 "
    "union all "
    "select -D.ID, 2, null, D.CAGENT_ID, coalesce(D.DISCOUNT_NOTE, 'Бонус'), cast(D.DISCOUNT_DATE "
    "as date), "
    "cast(D.DISCOUNT_DATE as time), 1, D.DISCOUNT_SUMM, D.DISCOUNT_SUMM, D.DISCOUNT_SUMM, null, 1, "
    "null, null "
    "from S_DISCOUNTS D where D.CAGENT_ID = :CLIENT_ID) "
    "order by DOC_DATE, DOC_TIME, ID";

// Builds a read-only grid over a dataset. The grid belongs to parent (here the splitter, which
// stacks the grids in the order they are created), while the model belongs to owner, the dialog.
TDBGrid* Grid(QWidget* parent, const char* name, TFbDataSet* ds, QObject* owner,
              const QList<TColumnDecl>& columns) {
  auto* grid = new TDBGrid(parent);
  grid->setObjectName(QLatin1String(name));
  grid->SetModel(new TFbDataSetModel(ds, owner));
  grid->SetColumns(columns);
  grid->SetReadOnly(true);
  return grid;
}

}  // namespace

// Builds the window and the three datasets but opens none of them: the history and the rules wait
// for the :CLIENT_ID that SetClientID supplies.
TdlgChecksHistory::TdlgChecksHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgChecksHistory"));
  setWindowTitle(QStringLiteral("Список покупок постійного клієнта"));
  fdsHistory = new TFbDataSet(Context().Database, this);
  fdsHistory->setObjectName(QStringLiteral("fdsHistory"));
  fdsHistory->SetSelectSQL(QString::fromUtf8(kHistorySQL));
  // Receipt ids are positive and grant ids are negated, so ID is unique across both kinds of row
  // and can serve as the key that the scans search by.
  fdsHistory->SetKeyField(QStringLiteral("ID"));
  fdsLines = new TFbDataSet(Context().Database, this);
  fdsLines->setObjectName(QStringLiteral("fdsLines"));
  fdsLines->SetSelectSQL(
      QStringLiteral("select ID, CHECK_ID, PAPER_POS, TOVAR_CODE, TOVAR_NAME, OUT_PRICE, "
                     "SLL_PRICE, AMOUNT, OUT_SUMM, SLL_SUMM, "
                     "RDC_SUMM from VW_OUT_CHECKBODY where CHECK_ID = :MAS_ID and DELETED = 0 "
                     "order by PAPER_POS, ID"));
  // Ties the lines to the current history row, whose ID the query receives as :MAS_ID. On a bonus
  // row that ID is negative, so no receipt lines match and the lower grid is empty.
  fdsLines->SetMaster(fdsHistory);
  fdsReduce = new TFbDataSet(Context().Database, this);
  fdsReduce->setObjectName(QStringLiteral("fdsReduce"));
  fdsReduce->SetSelectSQL(
      QStringLiteral("select RD_NUMBER, RD_SUMM, RD_PERCENT, RD_NOTE, RD_FORWHAT, RD_FORWHOM from "
                     "GET_REDUCE_SYSTEM_FOR_CAGENT(:CLIENT_ID)"));

  lblClientInfo = new QLabel(ClientArea());
  lblClientInfo->setObjectName(QStringLiteral("lblClientInfo"));
  lblSumm = new QLabel(ClientArea());
  lblSumm->setObjectName(QStringLiteral("lblSumm"));
  auto* split = new QSplitter(Qt::Vertical, ClientArea());
  split->setObjectName(QStringLiteral("splHistory"));
  edbHistory =
      Grid(split, "edbHistory", fdsHistory, this,
           {{.Field = "NUMBER", .Caption = "Номер чеку", .Width = 110},
            {.Field = "DOC_DATE", .Caption = "Дата", .Width = 80},
            {.Field = "DOC_TIME", .Caption = "Час", .Width = 70, .Format = "hh:mm:ss"},
            {.Field = "AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.###"},
            {.Field = "INC_SUMM",
             .Caption = "Прихідна сума",
             .Width = 90,
             .DefaultVisible = false,
             .Format = "0.00"},
            {.Field = "OUT_SUMM", .Caption = "Сума", .Width = 90, .Format = "0.00"},
            {.Field = "SLL_SUMM", .Caption = "Сума зі знижкою", .Width = 90, .Format = "0.00"},
            {.Field = "STORAGE_NAME", .Caption = "Місце продажу", .Width = 150}});
  edbLines =
      Grid(split, "edbLines", fdsLines, this,
           {{.Field = "PAPER_POS", .Caption = "No п/п", .Width = 50},
            {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
            {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 250},
            {.Field = "OUT_PRICE", .Caption = "Ціна", .Width = 80, .Format = "0.00"},
            {.Field = "AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.###"},
            {.Field = "OUT_SUMM", .Caption = "Сума", .Width = 90, .Format = "0.00"},
            {.Field = "SLL_SUMM", .Caption = "Сума зі знижкою", .Width = 90, .Format = "0.00"},
            {.Field = "RDC_SUMM", .Caption = "Знижка", .Width = 80, .Format = "0.00"}});
  edbReduce =
      Grid(split, "edbReduce", fdsReduce, this,
           {{.Field = "RD_NUMBER", .Caption = "Пріоритет", .Width = 70},
            {.Field = "RD_SUMM", .Caption = "Мінімальна сума", .Width = 90, .Format = "0.00"},
            {.Field = "RD_PERCENT", .Caption = "Відсоток знижки", .Width = 80, .Format = "0.##"},
            {.Field = "RD_NOTE", .Caption = "Примітка", .Width = 150},
            {.Field = "RD_FORWHAT", .Caption = "На що знижка", .Width = 150},
            {.Field = "RD_FORWHOM", .Caption = "Отримувач знижки", .Width = 150}});
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblClientInfo);
  layout->addWidget(split, 1);
  layout->addWidget(lblSumm);
  ResizeToMainMonitor(this, 0.8);
}

// Checks the customer first, and only then touches the datasets. FClientID is set before the
// check, so ClientID() returns the requested id even when the customer turns out to be missing or
// of type 0.
void TdlgChecksHistory::SetClientID(int id) {
  FClientID = id;
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select CTYPE, NAME from R_CONTRAGENTS where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  // The type and name are copied out before q.Close(), as the fields belong to the open query.
  const bool found = !q.Eof();
  const int ctype = found ? q.Field(0).Value().toInt() : 0;
  const QString name = found ? q.Field(1).AsString() : QString();
  q.Close();
  // Both refusals close the history and the rules, so that the previous customer's rows do not
  // stay under a new name. An unknown id leaves the caption empty; a customer of type 0 is named
  // in it.
  if (!found || ctype == 0) {
    if (fdsHistory->Active()) fdsHistory->Close();
    if (fdsReduce->Active()) fdsReduce->Close();
    lblClientInfo->setText(found ? name + QStringLiteral(" не є постійним клієнтом") : QString());
    lblSumm->clear();
    return;
  }
  // Saves the layout while the previous customer's grids are still open, so that
  // ReloadFormSettings at the end brings back what the user had just arranged.
  if (fdsHistory->Active()) {
    SaveFormSettings();
    fdsHistory->Close();
  }
  fdsHistory->SetParam(QStringLiteral("CLIENT_ID"), id);
  fdsHistory->Open();
  // ShowSums walks the dataset up to RecordCount(), so every row has to be loaded before it runs,
  // or the totals would cover only a part.
  fdsHistory->FetchAll();
  if (fdsReduce->Active()) fdsReduce->Close();
  fdsReduce->SetParam(QStringLiteral("CLIENT_ID"), id);
  fdsReduce->Open();
  lblClientInfo->setText(name);
  ShowSums();
  ReloadFormSettings();
}

// Adds up the discounted sums (paid) and the sums before discount (full); the discount is their
// difference. Receipts of 100.00 sold for 90.00 and 50.00 sold for 50.00 give 140.00 paid and
// 10.00 of discounts.
void TdlgChecksHistory::ShowSums() {
  TDecimal paid, full;
  const int kind = fdsHistory->FieldIndex(QStringLiteral("ROW_KIND"));
  const int sll = fdsHistory->FieldIndex(QStringLiteral("SLL_SUMM"));
  const int out = fdsHistory->FieldIndex(QStringLiteral("OUT_SUMM"));
  for (int row = 0; row < fdsHistory->RecordCount(); ++row) {
    // A grant carries the same DISCOUNT_SUMM in both columns: counted, it would raise the paid
    // total by its full sum while leaving the discount figure as it was.
    if (fdsHistory->Value(row, kind).toInt() != 1) continue;
    paid = paid + CashDecimal(fdsHistory->Value(row, sll));
    full = full + CashDecimal(fdsHistory->Value(row, out));
  }
  lblSumm->setText(QStringLiteral("Оплачено клієнтом: %1, надано знижок: %2")
                       .arg(UserCurrencyText(paid), UserCurrencyText(full - paid)));
}

// Type 7 switches the customer, type 3 looks for a receipt in the loaded history, and other code
// types are ignored without a message.
void TdlgChecksHistory::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType == 7) {
    SetClientID(int(id));
  } else if (codeType == 3) {
    // The id test has to stay: grants sit in the same list under negative ids, so an id of -5
    // would otherwise find grant 5 and pass for a receipt.
    if (id <= 0 || !fdsHistory->Active() || !fdsHistory->Locate(QStringLiteral("ID"), id))
      ShowWarning(QStringLiteral("Клієнт не отримував даний чек."), this);
  }
}

// The history rows hold no goods codes, so the database is asked for the receipt. The query
// repeats the history's own conditions (customer, not deleted, committed), so the id it finds is
// one the history can show. The highest ID stands for the newest receipt.
void TdlgChecksHistory::ScanBarcode(const QString& code) {
  TfrmParentMain* main = RequireHost().MainForm();
  const QVariant check = TFbQuery::SelectValue(
      main->fdbMain(), main->ftrRead(),
      QStringLiteral("select max(C.ID) from OUT_CHECK C join OUT_CHECKBODY B on B.CHECK_ID = C.ID "
                     "where C.EXT_CONTRAGENT = :CLIENT_ID and C.DELETED = 0 and C.COMMITED = 1 "
                     "and B.TOVAR_CODE = :CODE and coalesce(B.DELETED, 0) = 0"),
      {{QStringLiteral("CLIENT_ID"), FClientID}, {QStringLiteral("CODE"), code}});
  // max() over no rows still returns one row, holding null, so "never bought" arrives as a null
  // value and not as an empty result.
  if (check.isNull() || !fdsHistory->Active() ||
      !fdsHistory->Locate(QStringLiteral("ID"), check.toInt()))
    ShowWarning(QStringLiteral("Клієнт не купував даний товар."), this);
}

TdlgChecksHistory* dlgChecksHistory(const TWindowContext& context) {
  return SingleDialog<TdlgChecksHistory>(context);
}
