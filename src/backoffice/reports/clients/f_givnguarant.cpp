/*
 * Lists the guarantee cards whose receipts fall in the period and lets the user add or edit one
 * through a shared dialog. Both buttons arrive in ButtonClick by name and work from the current
 * row: a new card borrows its goods and receipt, an edit takes its card id. The list is touched
 * afterwards only when the dialog ends with mrOk, by a full re-read for a new card and by a
 * refresh for an edited one.
 */
#include "f_givnguarant.h"

#include <QToolButton>

#include "goods/d_guaranty.h"
#include "u_clientreports.h"
#include "u_fbdataset.h"
#include "widgets/u_messages.h"

// The period tests the receipt's date, not GUARANTY_BEFORE. The inner join to OUT_CHECK leaves out
// a card without a matching receipt, while the left join to R_TOVAR keeps a card whose goods are
// missing, with a null NAME. DOC_DATE and NAME belong to the joined tables, so the insert and
// update statements do not write them. RefreshSQL repeats the column list of SelectSQL but looks
// for one ID without the period; change the two lists together.
const TReportDecl& TfrmGivenGuaranties::Decl() {
  // The two buttons name no Action and so get the default Own, which sends their clicks to
  // ButtonClick. Their names are repeated in the constructor and in ButtonClick and must agree in
  // all three places.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmGivenGuaranties"),
           .DocumentType = 55,
           .Title = QStringLiteral("Видані гарантійні талони"),
           .DataSets =
               {{.Name = QStringLiteral("fdsGivenGuaranties"),
                 .SelectSQL = QStringLiteral("select G.ID, G.TOVAR_ID, G.CHECK_ID, C.DOC_DATE, "
                                             "G.CHECK_POS, T.NAME, G.TOVAR_SERIAL, "
                                             "G.CLIENT_NAME, G.CLIENT_ADDRESS, G.CLIENT_ADDINFO, "
                                             "G.GUARANTY_BEFORE from S_GUARANTIES G "
                                             "join OUT_CHECK C on C.ID = G.CHECK_ID left join "
                                             "R_TOVAR T on T.ID = G.TOVAR_ID "
                                             "where C.DOC_DATE between :START_DATE and :STOP_DATE "
                                             "order by C.DOC_DATE, G.ID"),
                 .InsertSQL = QStringLiteral("insert into S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, "
                                             "CHECK_POS, TOVAR_SERIAL, CLIENT_NAME, "
                                             "CLIENT_ADDRESS, CLIENT_ADDINFO, GUARANTY_BEFORE) "
                                             "values (:ID, :TOVAR_ID, :CHECK_ID, :CHECK_POS, "
                                             ":TOVAR_SERIAL, :CLIENT_NAME, :CLIENT_ADDRESS, "
                                             ":CLIENT_ADDINFO, :GUARANTY_BEFORE)"),
                 .UpdateSQL = QStringLiteral("update S_GUARANTIES set TOVAR_ID = :TOVAR_ID, "
                                             "CHECK_ID = :CHECK_ID, CHECK_POS = :CHECK_POS, "
                                             "TOVAR_SERIAL = :TOVAR_SERIAL, CLIENT_NAME = "
                                             ":CLIENT_NAME, CLIENT_ADDRESS = :CLIENT_ADDRESS, "
                                             "CLIENT_ADDINFO = :CLIENT_ADDINFO, GUARANTY_BEFORE = "
                                             ":GUARANTY_BEFORE where ID = :OLD_ID"),
                 .DeleteSQL = QStringLiteral("delete from S_GUARANTIES where ID = :OLD_ID"),
                 .RefreshSQL = QStringLiteral("select G.ID, G.TOVAR_ID, G.CHECK_ID, C.DOC_DATE, "
                                              "G.CHECK_POS, T.NAME, G.TOVAR_SERIAL, "
                                              "G.CLIENT_NAME, G.CLIENT_ADDRESS, G.CLIENT_ADDINFO, "
                                              "G.GUARANTY_BEFORE from S_GUARANTIES G "
                                              "join OUT_CHECK C on C.ID = G.CHECK_ID left join "
                                              "R_TOVAR T on T.ID = G.TOVAR_ID "
                                              "where G.ID = :ID"),
                 .KeyField = QStringLiteral("ID"),
                 .Generator = QStringLiteral("GEN_S_GUARANTIES_ID")}},
           .Grids =
               {{.Name = QStringLiteral("edbGivenGuaranties"),
                 .DataSet = QStringLiteral("fdsGivenGuaranties"),
                 .Columns =
                     {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
                      {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                      {.Field = "CHECK_ID", .Caption = "ІД чеку"},
                      {.Field = "DOC_DATE", .Caption = "Дата"},
                      {.Field = "CHECK_POS", .Caption = "Позиція"},
                      {.Field = "NAME", .Caption = "Назва товару", .Width = 200},
                      {.Field = "TOVAR_SERIAL", .Caption = "Серійний номер", .Width = 140},
                      {.Field = "CLIENT_NAME", .Caption = "Покупець", .Width = 160},
                      {.Field = "CLIENT_ADDRESS", .Caption = "Адреса", .Width = 160},
                      {.Field = "CLIENT_ADDINFO", .Caption = "Додаткова інформація", .Width = 160},
                      {.Field = "GUARANTY_BEFORE", .Caption = "Гарантія до"}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsGivenGuaranties"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsGivenGuaranties")}},
      .Buttons = {{.Name = "btnNewGuaranty", .Caption = "Новий гарантійний талон"},
                  {.Name = "btnEditGuaranty", .Caption = "Редагувати гарантійний талон"}},
      .ActionName = QStringLiteral("mniGivenGuaranties"),
      .Caption = QStringLiteral("Видані гарантійні талони")};
  return decl;
}

TfrmGivenGuaranties::TfrmGivenGuaranties(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsGivenGuaranties = DeclaredDataSet(QStringLiteral("fdsGivenGuaranties"));
  edbGivenGuaranties = DeclaredGrid(QStringLiteral("edbGivenGuaranties"));
  // Editing needs an existing card, so this button is tied to the rows of the list. The button for
  // a new card is not: with no usable row it answers with a warning that tells the user what to
  // select.
  EnableWithRows(Button(QStringLiteral("btnEditGuaranty")), fdsGivenGuaranties);
}

// Names are compared exactly, and a name that matches neither button is ignored without being
// passed to the base.
void TfrmGivenGuaranties::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnNewGuaranty"))
    btnNewGuarantyClick();
  else if (name == QLatin1String("btnEditGuaranty"))
    btnEditGuarantyClick();
}

void TfrmGivenGuaranties::btnNewGuarantyClick() {
  // A card is for goods sold on a receipt, both taken from the current row: without one the
  // card would name neither and never be listed (the list goes by the receipt's date).
  const bool row = fdsGivenGuaranties->Active() && !fdsGivenGuaranties->IsEmpty();
  // A null field converts to 0, the same value as for an empty list, so a single test below covers
  // both cases.
  const int tovar = row ? fdsGivenGuaranties->FieldValue(QStringLiteral("TOVAR_ID")).toInt() : 0;
  const int check = row ? fdsGivenGuaranties->FieldValue(QStringLiteral("CHECK_ID")).toInt() : 0;
  // Both ids are required. A row with receipt 120 but a null TOVAR_ID gives tovar 0 and stops
  // here, before the dialog is touched.
  if (tovar <= 0 || check <= 0) {
    ShowWarning(QStringLiteral("Новий гарантійний талон видається на товар проданого чеку: "
                               "оберіть у списку талон з цим чеком і товаром."),
                this);
    return;
  }
  TdlgGuaranty* dlg = dlgGuaranty(Context());
  // A new card each time, for the goods and receipt of the current row: the dialog keeps the
  // card of a cancelled edit, which "new" would otherwise write over.
  dlg->SetGuarantyID(-1);
  dlg->SetTovarID(tovar);
  dlg->SetCheckID(check);
  // The name comes from the joined goods table and is empty when the goods are missing there; the
  // card itself stores only the goods id.
  dlg->SetTovarName(fdsGivenGuaranties->FieldValue(QStringLiteral("NAME")).toString());
  // The new card is not among the rows already read, so the statement has to run again. It shares
  // the receipt of the row it was made from, and so falls under the same date.
  if (dlg->ShowModal() == mrOk) Reread();
}

void TfrmGivenGuaranties::btnEditGuarantyClick() {
  // This repeats the condition behind the button's state, so that a direct call with a closed or
  // empty list does nothing either.
  if (!fdsGivenGuaranties->Active() || fdsGivenGuaranties->IsEmpty()) return;
  TdlgGuaranty* dlg = dlgGuaranty(Context());
  // Only the id is handed over. Goods, receipt and name are not set as they are for a new card,
  // because this card already exists under its ID.
  dlg->SetGuarantyID(fdsGivenGuaranties->FieldValue(QStringLiteral("ID")).toInt());
  // An edited card is already in the list, so a refresh is enough and the whole period need not be
  // read again. After a cancel the list stays as it was.
  if (dlg->ShowModal() == mrOk) fdsGivenGuaranties->Refresh();
}
