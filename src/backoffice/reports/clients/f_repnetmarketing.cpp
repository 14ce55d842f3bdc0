/*
 * Shows a list of distributors and, for the current one, the documents credited to it, and opens
 * the payment dialog for that distributor. The document list is a detail of the distributor list,
 * while its two dates come from OwnInput. They stay empty until PeriodChanged notes that the
 * period was changed in an open window. A changed period and a confirmed payment both end in
 * RereadReport, which refreshes the documents and leaves the distributor list alone.
 */
#include "f_repnetmarketing.h"

#include <QToolButton>

#include "cagents/d_payment.h"
#include "main/f_parentmain.h"
#include "u_clientreports.h"
#include "u_fbdataset.h"

namespace {

TColumnDecl NetMoney(const char* field, const char* caption) {
  return {
      .Field = QLatin1String(field), .Caption = QString::fromUtf8(caption), .Format = "#,##0.00"};
}

}  // namespace

// MAS_ID has no entry in Bindings, since fdsReport names fdsMarketers as its Master and takes the
// value from the current row there. In the distributor query coalesce makes a null DELETED count
// as 0; a bare "DELETED = 0" would drop those rows. The button btnGotoDoc works from DOC_ID and
// DOC_TYPE of edbReport, so both fields must stay in the query's result even though their columns
// are hidden at first.
const TReportDecl& TfrmRpNetMarketing::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpNetMarketing"),
           .DocumentType = 35,
           .Title = QStringLiteral("Звіт про мережевий маркетинг"),
           .DataSets =
               {{.Name = QStringLiteral("fdsMarketers"),
                 .SelectSQL = QStringLiteral(
                     "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL from R_CONTRAGENTS "
                     "where CTYPE = 8 and coalesce(DELETED, 0) = 0 order by ALIAS"),
                 .KeyField = QStringLiteral("ID")},
                {.Name = QStringLiteral("fdsReport"),
                 .SelectSQL = QStringLiteral(
                     "select * from GETINFO_BY_NETMARKET(:MAS_ID, :START_DATE, :STOP_DATE)"),
                 .Master = QStringLiteral("fdsMarketers")}},
           .Grids =
               {{.Name = QStringLiteral("edbMarketers"),
                 .DataSet = QStringLiteral("fdsMarketers"),
                 .Columns = {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
                             {.Field = "NAME", .Caption = "Назва", .DefaultVisible = false},
                             {.Field = "ALIAS", .Caption = "Скорочена назва", .Width = 160},
                             {.Field = "ADRESS", .Caption = "Адреса", .DefaultVisible = false},
                             {.Field = "PHONE", .Caption = "Телефон", .DefaultVisible = false},
                             {.Field = "PHAX", .Caption = "Факс", .DefaultVisible = false},
                             {.Field = "EMAIL", .Caption = "Е-пошта", .DefaultVisible = false}}},
                {.Name = QStringLiteral("edbReport"),
                 .DataSet = QStringLiteral("fdsReport"),
                 .Columns =
                     {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
                      {.Field = "MARKETER_ID",
                       .Caption =
                           "ІД дистриб'ютора",
                       .DefaultVisible = false},
                      {.Field = "MARKETER_NAME",
                       .Caption =
                           "Дистриб'ютор",
                       .DefaultVisible =
                           false},
                      {.Field = "CAGENT_ID", .Caption = "ІД клієнта", .DefaultVisible = false},
                      {.Field = "CAGENT_NAME", .Caption = "Клієнт", .Width = 160},
                      {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
                      {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
                      {.Field = "DOC_NAME", .Caption = "Документ", .Width = 140},
                      {.Field = "DOC_DATE", .Caption = "Дата документу"},
                      NetMoney("DOC_SUMM", "Сума по документу"),
                      NetMoney("DOC_REDUCE", "Знижка"),
                      NetMoney("MARKETER_SUMM", "Бонусна сума")}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsMarketers")},
                  {.DataSet = QStringLiteral("fdsReport"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::Own},
                                {QStringLiteral("STOP_DATE"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsReport")}},
      .Buttons = {{.Name = "btnGotoDoc",
                   .Caption = "Перейти до виділеного документу",
                   .Action = TReportAction::OpenDocument,
                   .Grid = "edbReport",
                   .IdField = "DOC_ID",
                   .TypeField = "DOC_TYPE"},
                  {.Name = "btnAddZeroDebet", .Caption = "Вирівняти до нуля"}},
      .ActionName = QStringLiteral("mniRepNetmarketing"),
      .Caption = QStringLiteral("Звіт по мережевому маркетингу")};
  return decl;
}

TfrmRpNetMarketing::TfrmRpNetMarketing(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsMarketers = DeclaredDataSet(QStringLiteral("fdsMarketers"));
  fdsReport = DeclaredDataSet(QStringLiteral("fdsReport"));
  edbMarketers = DeclaredGrid(QStringLiteral("edbMarketers"));
  edbReport = DeclaredGrid(QStringLiteral("edbReport"));
  // Both buttons work from the current row of fdsReport: one opens its document, the other pays
  // its MARKETER_ID. So they follow that data set and not the distributor list.
  EnableWithRows(Button(QStringLiteral("btnGotoDoc")), fdsReport);
  EnableWithRows(Button(QStringLiteral("btnAddZeroDebet")), fdsReport);
}

QVariant TfrmRpNetMarketing::OwnInput(const QString&, const QString& param) const {
  // An empty value for both dates means no limits. Once FPeriodSet is true, START_DATE gets the
  // start of the period and the other Own parameter, STOP_DATE, its end.
  if (!FPeriodSet) return {};
  return param == QLatin1String("START_DATE") ? StartDate() : StopDate();
}

void TfrmRpNetMarketing::PeriodChanged() {
  // A change that arrives before the window is open must not count as a chosen period; otherwise
  // the first reading would already be limited by dates. Nothing sets FPeriodSet back to false, so
  // the limits stay for the life of the window.
  if (!Opened()) return;
  FPeriodSet = true;
  RereadReport();
}

void TfrmRpNetMarketing::RereadReport() {
  // The report alone: the distributor chosen stays.
  if (fdsReport->Active()) SaveGridLayout(edbReport);
  // The dates are bound before SyncWithMaster, so that the detail is read for the current
  // distributor with the new values. The layout is saved before this step and loaded after it,
  // which carries the user's column settings over the reread.
  BindInputs(QStringLiteral("fdsReport"));
  fdsReport->SyncWithMaster();
  LoadGridLayout(edbReport);
}

void TfrmRpNetMarketing::ButtonClick(const QString& name) {
  // The button btnGotoDoc needs no branch, because the declaration gives it the OpenDocument
  // action.
  if (name == QLatin1String("btnAddZeroDebet")) btnAddZeroDebetClick();
}

void TfrmRpNetMarketing::btnAddZeroDebetClick() {
  // The method is public, so the check also covers a call that doesn't come from the button;
  // without a row there is no MARKETER_ID to pay.
  if (!fdsReport->Active() || fdsReport->IsEmpty()) return;
  const TfrmParentMain* main = Context().Main;
  TdlgPayment* dlg = dlgPayment(Context());
  // The dialog inserts the payment at the main window's storage and cash desk and books it in
  // one transaction: nothing is left unbooked or at another place when a step fails.
  dlg->SetPaymentID(-1);
  // The payment goes from IntCagent() to the distributor of the current report row, hence
  // SetIncoming(false) below.
  dlg->SetSenderID(IntCagent());
  dlg->SetReceiverID(fdsReport->FieldValue(QStringLiteral("MARKETER_ID")).toInt());
  dlg->SetIncoming(false);
  dlg->SetPayForm(2);
  dlg->SetPayType(1);
  // No amount is worked out from the bonuses listed; the dialog starts from a default TDecimal.
  dlg->SetSumm(TDecimal());
  dlg->SetReason(QStringLiteral("Оплата дистриб'ютору"));
  dlg->SetCource(TDecimal(1));
  dlg->SetCurrency(1);
  // Context().Main may be null, and then the user id is 0.
  dlg->SetUserID(main ? main->Session().UserID() : 0);
  if (dlg->ShowModal() != mrOk) return;
  // Reached only after mrOk; a cancelled dialog leaves the rows as they were.
  RereadReport();
}
