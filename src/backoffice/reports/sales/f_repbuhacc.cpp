/*
 * Shows the entries of one account over a period, with a running total, and opens a dialog on the
 * current entry. The account is held in fAccID, which OwnInput passes to the query; the account
 * box only mirrors it. Both a choice in the box and a call from outside end in SetAccID, which
 * stores the ID, moves the box and re-reads the entries. OpenDeclared fills the box and restores
 * the choice from fAccID before the base class goes on.
 */
#include "f_repbuhacc.h"

#include <QComboBox>
#include <QHBoxLayout>

#include "d_editentry.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_reportsql.h"

const TReportDecl& TfrmRpBuhAccState::Decl() {
  // The entries are declared with OpenOnStart = false, as fAccID is 0 until an account has been
  // set. The buttons with an Action need no code in this class.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpBuhAccState"),
           .DocumentType = 70,
           .Title = QStringLiteral("Проводки по бухгалтерському рахунку"),
           .DataSets =
               {{.Name = QStringLiteral("fdsAccEntries"),
                 .SelectSQL = QStringLiteral(
                     "select * from SELECT_ACCOUNT_REPORT(:DATE_START, :DATE_STOP, :ACC_ID)")},
                StatementDecl("fdsAccounts", AccountTreeSQL())},
           .Grids =
               {{.Name = QStringLiteral("edbAccEntries"),
                 .DataSet = QStringLiteral("fdsAccEntries"),
                 .Columns =
                     {{.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
                      {.Field = "DOC_NAME", .Caption = "Назва документу", .Width = 200},
                      {.Field = "DATE_OP", .Caption = "Дата операції"},
                      {.Field = "DT_ID", .Caption = "ІД дебету", .DefaultVisible = false},
                      {.Field = "DT_CODE", .Caption = "Дебет"},
                      {.Field = "KT_ID", .Caption = "ІД кредиту", .DefaultVisible = false},
                      {.Field = "KT_CODE", .Caption = "Кредит"},
                      {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
                      {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
                      {.Field = "A_SUMM", .Caption = "Сума", .Width = 110, .Format = "#,##0.00"},
                      {.Field = "R_SUMM",
                       .Caption = "Наростаючий підсумок",
                       .Width = 130,
                       .Format = "#,##0.00"}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsAccEntries"),
                   .Bindings = {{QStringLiteral("DATE_START"), TReportInput::StartDate},
                                {QStringLiteral("DATE_STOP"), TReportInput::StopDate},
                                {QStringLiteral("ACC_ID"), TReportInput::Own}},
                   .OpenOnStart = false}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsAccEntries")}},
      .Buttons = {{.Name = "btnGotoDoc",
                   .Caption = "Перейти до обраного документу",
                   .Action = TReportAction::OpenDocument,
                   .IdField = "DOC_ID",
                   .TypeField = "DOC_TYPE"},
                  {.Name = "btnEditEntry", .Caption = "Редагувати проводку"},
                  {.Name = "btnFirst", .Caption = "Перший запис", .Action = TReportAction::First},
                  {.Name = "btnLast", .Caption = "Останній запис", .Action = TReportAction::Last}},
      .ActionName = QStringLiteral("mniRepBuhAccState"),
      .Caption = QStringLiteral("Проводки по бухгалтерському рахунку")};
  return decl;
}

TfrmRpBuhAccState::TfrmRpBuhAccState(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsAccEntries = DeclaredDataSet(QStringLiteral("fdsAccEntries"));
  edbAccEntries = DeclaredGrid(QStringLiteral("edbAccEntries"));
  cmbAccount = new QComboBox(pnlBottom);
  cmbAccount->setObjectName(QStringLiteral("cmbAccount"));
  cmbAccount->setEditable(false);
  BottomLayout->insertWidget(0, cmbAccount);
  // An index of -1 carries no data and would turn into account 0, so it is ignored, as are changes
  // before the window has opened.
  connect(cmbAccount, &QComboBox::currentIndexChanged, this, [this] {
    if (Opened() && cmbAccount->currentIndex() >= 0) SetAccID(cmbAccount->currentData().toInt());
  });
}

void TfrmRpBuhAccState::OpenDeclared() {
  {
    // Refilling moves the current index several times; unblocked, the handler could overwrite
    // fAccID with whichever account happened to be current.
    const QSignalBlocker block(cmbAccount);
    cmbAccount->clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(AccountTreeSQL());
    for (q.ExecQuery(); !q.Eof(); q.Next())
      cmbAccount->addItem(AccountText(q.Value(QStringLiteral("CODE")).toString(),
                                      q.Value(QStringLiteral("NAME")).toString()),
                          q.Value(QStringLiteral("ID")).toInt());
    q.Close();
    // Brings back the account set earlier. If it is not in the list, findData gives -1 and the box
    // stays blank, but fAccID keeps its value.
    cmbAccount->setCurrentIndex(cmbAccount->findData(fAccID));
  }
  TfrmReport::OpenDeclared();
}

QVariant TfrmRpBuhAccState::OwnInput(const QString&, const QString&) const { return fAccID; }

void TfrmRpBuhAccState::SetAccID(int id) {
  // Stored before the re-read, because OwnInput hands out fAccID when the parameters are bound.
  fAccID = id;
  {
    // Moving the box would otherwise call the handler, which calls SetAccID again and reads the
    // same entries twice. With an ID not in the list the box goes blank and the entries are still
    // read for that ID.
    const QSignalBlocker block(cmbAccount);
    cmbAccount->setCurrentIndex(cmbAccount->findData(id));
  }
  Reread({QStringLiteral("fdsAccEntries")});
}

void TfrmRpBuhAccState::ButtonClick(const QString& name) {
  // The other buttons are handled by the action given in Decl().
  if (name == QLatin1String("btnEditEntry")) EditEntry();
}

void TfrmRpBuhAccState::EditEntry() {
  // The dialog needs a current entry with a debit account; a row whose DT_ID is NULL opens
  // nothing.
  if (CurrentRow(edbAccEntries) < 0 || fdsAccEntries->FieldValue(QStringLiteral("DT_ID")).isNull())
    return;
  TdlgEditEntry* dlg = dlgEditEntry(Context());
  // All three values are copied from the current row before the dialog is shown. A NULL KT_ID
  // arrives as 0.
  dlg->SetDtID(fdsAccEntries->FieldValue(QStringLiteral("DT_ID")).toInt());
  dlg->SetKtID(fdsAccEntries->FieldValue(QStringLiteral("KT_ID")).toInt());
  dlg->SetAccSumm(DecimalOf(fdsAccEntries->FieldValue(QStringLiteral("A_SUMM"))));
  dlg->ShowModal();
}
