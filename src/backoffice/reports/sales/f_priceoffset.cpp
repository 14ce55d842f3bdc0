/*
 * Lists the mark-ups that GET_PRICE_OFFSETS returns for a period and one storage, and opens two
 * dialogs about the goods of the current row. Decl() describes the window, its SQL, the grid and
 * the source of each parameter; the constructor fetches the declared objects by name and adds the
 * storage box. OpenDeclared fills that box before the base class opens the data, because OwnInput
 * takes the STORAGE parameter from it. A later choice in the box re-reads the report. Rows
 * identify goods by code, so MoreInfo first has to find an ID.
 */
#include "f_priceoffset.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "d_pricehistory.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {
const QString kOffsetStorages =
    QStringLiteral("select ID, coalesce(ALIAS, NAME) from R_STORAGES order by ID");
// Turns a goods code into a goods ID through the delivery lines. Deleted lines and lines of
// deleted deliveries do not count; if one code was used for several goods, the line with the
// highest ID decides.
const QString kGoodsOfCode = QStringLiteral(
    "select first 1 B.TOVAR_ID from INC_DELIVERYBODY B join INC_DELIVERY D on D.ID = B.DELIVERY_ID "
    "where B.INT_EAN13 = :CODE and B.DELETED = 0 and D.DELETED = 0 order by B.ID desc");

TColumnDecl OffsetMoney(const char* field, const char* caption, bool shown) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = "#,##0.00"};
}
}  // namespace

const TReportDecl& TfrmRpPriceOffset::Decl() {
  // Built on the first call and shared by every window of this class, so it must not depend on a
  // window's context.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpPriceOffset"),
           .DocumentType = 30,
           .Title = QStringLiteral("Звіт по дооцінці товару"),
           .DataSets = {{.Name = QStringLiteral("fdsPriceOffset"),
                         .SelectSQL = QStringLiteral(
                             "select * from GET_PRICE_OFFSETS(:START_DATE, :STOP_DATE, :STORAGE)")},
                        StatementDecl("fdsStorages", kOffsetStorages),
                        StatementDecl("fdsGoodsOfCode", kGoodsOfCode),
                        PriceHistoryDataSetDecl(),
                        StatementDecl("fspPriceHistory", PriceHistoryInsertSQL())},
           .Grids =
               {{.Name = QStringLiteral("edbPriceOffset"),
                 .DataSet = QStringLiteral("fdsPriceOffset"),
                 .Columns = {{.Field = "ORD_NUMBER", .Caption = "№ п/п", .Width = 50},
                             {.Field = "T_NAME", .Caption = "Назва товару", .Width = 240},
                             {.Field = "D_DATE", .Caption = "Дата"},
                             {.Field = "T_CODE", .Caption = "Код товару", .Width = 110},
                             {.Field = "T_AMOUNT", .Caption = "Кількість", .Format = "#,##0.00"},
                             {.Field = "T_TOTAMNT",
                              .Caption = "Заг.к-ть",
                              .DefaultVisible = false,
                              .Format = "#,##0.000"},
                             OffsetMoney("T_SUPPRICE", "Дооцінка", false),
                             {.Field = "D_CAGENT", .Caption = "Постачальник", .Width = 180},
                             OffsetMoney("T_OUTP", "Нова ціна", true),
                             OffsetMoney("TH_OUT", "Стара ціна", true),
                             OffsetMoney("T_INCP", "Нова вартість", false),
                             OffsetMoney("TH_INC", "Стара вартість", false)}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsPriceOffset"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("STORAGE"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsPriceOffset")}},
      .Buttons = {{.Name = "btnMoreInfo", .Caption = "Історія руху товару"},
                  {.Name = "ptnPriceHistory", .Caption = "Історія зміни цін"}},
      .ActionName = QStringLiteral("mniRepPriceOffset"),
      .Caption = QStringLiteral("Звіт по автоматичній дооцінці")};
  return decl;
}

TfrmRpPriceOffset::TfrmRpPriceOffset(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The names must match those in Decl(), since the lookup goes by string.
  fdsPriceOffset = DeclaredDataSet(QStringLiteral("fdsPriceOffset"));
  edbPriceOffset = DeclaredGrid(QStringLiteral("edbPriceOffset"));
  cmbStorage = new QComboBox(pnlBottom);
  cmbStorage->setObjectName(QStringLiteral("cmbStorage"));
  cmbStorage->setEditable(false);
  BottomLayout->insertWidget(0, cmbStorage);
  // Until the window has opened its data there is nothing to re-read; the first read comes from
  // OpenDeclared.
  connect(cmbStorage, &QComboBox::currentIndexChanged, this, [this] {
    if (Opened()) Reread({QStringLiteral("fdsPriceOffset")});
  });
}

void TfrmRpPriceOffset::OpenDeclared() {
  {
    // Clearing and filling the box changes its current index. The blocker keeps those changes from
    // starting a re-read with a half-filled box, and its scope ends before the base class opens
    // the data.
    const QSignalBlocker block(cmbStorage);
    cmbStorage->clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kOffsetStorages);
    // The ID travels as item data and comes back through currentData() and findData(). The text is
    // the alias, or the name where the alias is NULL.
    for (q.ExecQuery(); !q.Eof(); q.Next())
      cmbStorage->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
    q.Close();
    // The lowest storage ID is chosen at first; with no storages the index is -1 and OwnInput
    // returns an invalid value.
    cmbStorage->setCurrentIndex(cmbStorage->count() > 0 ? 0 : -1);
  }
  TfrmReport::OpenDeclared();
}

int TfrmRpPriceOffset::GetStorage() {
  // -1 stands for no storage chosen.
  return cmbStorage->currentIndex() >= 0 ? cmbStorage->currentData().toInt() : -1;
}

void TfrmRpPriceOffset::SetStorage(int id) {
  // An ID that is not in the box leaves the choice as it was. A real change of index goes through
  // the box's handler, so an opened report is re-read.
  const int at = cmbStorage->findData(id);
  if (at >= 0) cmbStorage->setCurrentIndex(at);
}

QVariant TfrmRpPriceOffset::OwnInput(const QString&, const QString&) const {
  // STORAGE is the one parameter bound as Own in Decl(), so the names passed in need no check.
  return cmbStorage->currentIndex() >= 0 ? cmbStorage->currentData() : QVariant();
}

void TfrmRpPriceOffset::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnMoreInfo"))
    MoreInfo();
  else if (name == QLatin1String("ptnPriceHistory"))
    PriceHistory();
}

void TfrmRpPriceOffset::MoreInfo() {
  if (CurrentRow(edbPriceOffset) < 0) return;
  const QString code = fdsPriceOffset->FieldValue(QStringLiteral("T_CODE")).toString();
  const QString name = fdsPriceOffset->FieldValue(QStringLiteral("T_NAME")).toString();
  const QVariant id = TFbQuery::SelectValue(Context().Database, Context().Read, kGoodsOfCode,
                                            {{QStringLiteral("CODE"), code}});
  // No matching delivery line means no ID to show a history for, so the user is told which code
  // was searched.
  if (id.isNull() || id.toInt() <= 0) {
    ShowInformation(
        QStringLiteral("Жодна прихідна накладна не містить товару з кодом %1.").arg(code), this);
    return;
  }
  // The history dialog is reached through a hook that may be unset, so it is tested before the
  // call.
  if (!SharedDialogs().GoodsHistory) {
    TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
    return;
  }
  SharedDialogs().GoodsHistory(Context(), id.toInt(), name, QString());
  edbPriceOffset->setFocus();
}

void TfrmRpPriceOffset::PriceHistory() {
  if (CurrentRow(edbPriceOffset) < 0) return;
  TdlgPriceHistory* dlg = dlgPriceHistory(Context());
  dlg->SetTovarName(fdsPriceOffset->FieldValue(QStringLiteral("T_NAME")).toString());
  // A false result means the dialog has nothing to show for this code, and it stays closed. Name
  // and code are both set before it is shown.
  if (!dlg->SetTovarCode(fdsPriceOffset->FieldValue(QStringLiteral("T_CODE")).toString())) return;
  dlg->ShowModal();
}
