/*
 * Lists the payments of one bank account over the chosen period, with the account picked in a
 * combo box added to the bottom panel. The box carries the bank record's ID as item data, and
 * OwnInput hands it to the query as ACCOUNT. OpenDeclared must fill the box before the base class
 * opens the list; later a change of account re-reads it.
 */
#include "f_rpaccountstate.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "u_fbdataset.h"
#include "u_fbquery.h"

namespace {
// Joining with || gives null as soon as one part is null, so coalesce keeps a missing bank name or
// account number from wiping out the whole label.
const QString kAccounts = QStringLiteral(
    "select B.ID, C.ALIAS || '. ' || coalesce(B.NAME, '') || ', рах. ' || coalesce(B.ACCOUNT, '') "
    "from R_BANKS B join R_CONTRAGENTS C on C.ID = B.CAGENT where C.CTYPE = 1 order by B.ID");

// The last argument sets whether the column starts out visible: INC_SUMM and OUT_SUMM are declared
// hidden, PAY_SUMM and PAY_REST shown.
TColumnDecl PayMoney(const char* field, const char* caption, bool shown) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = "#,##0.00"};
}
}  // namespace

// PAY_ID is hidden in the grid but must stay declared as a field of the query, because
// btnGoDocument opens the document by it.
const TReportDecl& TfrmRpAccountState::Decl() {
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpAccountState"),
           .DocumentType = 48,
           .Title = QStringLiteral("Стан банківських рахунків"),
           .DataSets = {{.Name = QStringLiteral("fdsAccountInfo"),
                         .SelectSQL = QStringLiteral(
                             "select * from GET_ACCINFO(:START_DATE, :STOP_DATE, :ACCOUNT)")},
                        StatementDecl("fdsAccounts", kAccounts)},
           .Grids =
               {{.Name = QStringLiteral("edbAccountInfo"),
                 .DataSet = QStringLiteral("fdsAccountInfo"),
                 .Columns =
                     {{.Field = "PAY_ID", .Caption = "ІД оплати", .DefaultVisible = false},
                      {.Field = "PAY_DATE", .Caption = "Дата оплати"},
                      {.Field = "PAY_CID", .Caption = "ІД контрагента", .DefaultVisible = false},
                      {.Field = "PAY_CNAME", .Caption = "Контрагент", .Width = 200},
                      {.Field = "PAY_NUMBER", .Caption = "Номер оплати", .Width = 120},
                      PayMoney("PAY_SUMM", "Сума оплати", true),
                      PayMoney("INC_SUMM", "Прихід", false),
                      PayMoney("OUT_SUMM", "Розхід", false),
                      PayMoney("PAY_REST", "Залишок", true),
                      {.Field = "PAY_INC", .Caption = "Напрямок", .Width = 100},
                      {.Field = "PAY_REASON", .Caption = "Причина", .Width = 260}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsAccountInfo"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("ACCOUNT"), TReportInput::Own}}}},
      .Buttons = {{.Name = "btnGoDocument",
                   .Caption = "Перейти до обраного документу",
                   .Action = TReportAction::OpenDocument,
                   .IdField = "PAY_ID",
                   .DocumentType = 8},
                  {.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last}},
      .ActionName = QStringLiteral("mniRepAccountState"),
      .Caption = QStringLiteral("Стан банківського рахунку")};
  return decl;
}

TfrmRpAccountState::TfrmRpAccountState(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsAccountInfo = DeclaredDataSet(QStringLiteral("fdsAccountInfo"));
  cmbAccount = new QComboBox(pnlBottom);
  cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
  cmbAccount->setEditable(false);
  // The index count() - 1 places the box just before the last item of the bottom layout, which
  // stays at the end.
  BottomLayout->insertWidget(BottomLayout->count() - 1, cmbAccount);
  connect(cmbAccount, &QComboBox::currentIndexChanged, this, [this] {
    // A choice made before the list was opened needs no read, as opening asks for the account
    // anyway.
    if (Opened()) Reread();
  });
}

// Refills the accounts on each opening, so the choice returns to the first one.
void TfrmRpAccountState::OpenDeclared() {
  {
    // Clearing the box and adding its first item both change the current index, and each change
    // could start a re-read with the box half filled. The inner braces release the signals before
    // the list is opened.
    const QSignalBlocker block(cmbAccount);
    cmbAccount->clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kAccounts);
    for (q.ExecQuery(); !q.Eof(); q.Next())
      cmbAccount->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
    q.Close();
    // With no accounts the index is -1, which shows the placeholder and makes OwnInput return
    // null.
    cmbAccount->setCurrentIndex(cmbAccount->count() > 0 ? 0 : -1);
    // An empty list is no fault of the period: the user is told there is no account to show.
    cmbAccount->setPlaceholderText(
        QStringLiteral("Немає банківського рахунку власної організації"));
    cmbAccount->setEnabled(cmbAccount->count() > 0);
  }
  TfrmReport::OpenDeclared();
}

// Without an account of an internal counterparty the list asks for none and stays empty.
QVariant TfrmRpAccountState::OwnInput(const QString&, const QString&) const {
  // The parameter name is not looked at, because ACCOUNT is the one binding declared as Own.
  return cmbAccount->currentIndex() >= 0 ? cmbAccount->currentData() : QVariant();
}
