/*
 * Shows counterparties beside the goods handed to them on credit, as two linked lists. Decl
 * describes both data sets and both grids; the constructor passes it to the base class, then
 * fetches the resulting objects by name and puts the grids into a splitter. The current row of
 * fdsContragents is the master of fdsContents, so moving in the left list decides what the right
 * one holds. DocumentID and SetDocumentID read and move that same current row.
 */
#include "f_tovcredyt.h"

#include <QLayout>
#include <QSplitter>

#include "u_dbgrid.h"
#include "u_fbdataset.h"

namespace {

// Shared by the list query and the one-row refresh of fdsContents, which add their own where
// clause, so both return the same columns. The left joins keep a credit row that has no operator
// or storage. The coalesce calls are needed because a null part would make the whole concatenated
// name null, and trim removes the space left when one part is missing. The sums are price times
// amount: 2.500 at 10.20 gives 25.50.
const QString kContentsSelect = QStringLiteral(
    "select C.ID, C.CAGENT_ID, C.TOVAR_ID, C.TOVAR_CODE, T.NAME, C.TOVAR_AMOUNT, C.NOTE, "
    "trim(coalesce(W.NAME, '') || ' ' || coalesce(W.SURNAME, '')) as OPERATOR_NAME, C.TOVAR_DATE, C.MOVEOUT, "
    "C.TOVAR_INC, C.TOVAR_OUT, C.TOVAR_SLL, cast(C.TOVAR_OUT * C.TOVAR_AMOUNT as numeric(15, 2)) as OUT_SUMM, "
    "cast(C.TOVAR_SLL * C.TOVAR_AMOUNT as numeric(15, 2)) as SLL_SUMM, S.ALIAS as STORAGE_NAME "
    "from S_TOVARCREDYT C join R_TOVAR T on T.ID = C.TOVAR_ID left join R_WORKERS W on W.ID = C.OPERATOR "
    "left join R_STORAGES S on S.ID = C.STORAGE");

}  // namespace

// Built on the first call and reused afterwards. A null DELETED counts as not deleted. The Name
// strings are also the keys the constructor looks the objects up by, so the two must change
// together.
const TListWindowDecl& TfrmTovCredyt::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTovCredyt"),
      .DocumentType = 19,
      .Title = QStringLiteral("Товарний кредит"),
      .DataSets = {{.Name = QStringLiteral("fdsContragents"),
                    .SelectSQL = QStringLiteral(
                        "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, LICENSE, CTYPE "
                        "from VW_R_CONTRAGENTS where CTYPE in (0, 3, 4, 5, 6, 7, 8, 9) and coalesce(DELETED, 0) = 0 "
                        "order by ALIAS"),
                    .KeyField = QStringLiteral("ID")},
                   {.Name = QStringLiteral("fdsContents"),
                    .SelectSQL = kContentsSelect + QStringLiteral(" where C.CAGENT_ID = :MAS_ID order by C.TOVAR_DATE desc"),
                    .RefreshSQL = kContentsSelect + QStringLiteral(" where C.ID = :ID"),
                    .KeyField = QStringLiteral("ID"),
                    .Master = QStringLiteral("fdsContragents")}},
      .Grids = {{.Name = QStringLiteral("edbContragents"),
                 .DataSet = QStringLiteral("fdsContragents"),
                 .Columns = {{.Field = "ALIAS", .Caption = "Скорочена назва", .Width = 160},
                             {.Field = "NAME", .Caption = "Повна назва", .Width = 200, .DefaultVisible = false},
                             {.Field = "PHONE", .Caption = "Телефон", .Width = 100, .DefaultVisible = false}}},
                {.Name = QStringLiteral("edbContents"),
                 .DataSet = QStringLiteral("fdsContents"),
                 .Columns = {{.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                             {.Field = "NAME", .Caption = "Назва товару", .Width = 200},
                             {.Field = "TOVAR_AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.000"},
                             {.Field = "NOTE", .Caption = "Примітка", .Width = 120},
                             {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 120},
                             {.Field = "TOVAR_DATE", .Caption = "Дата видачі", .Width = 100, .Format = "dd.mm.yy hh:nn"},
                             {.Field = "MOVEOUT", .Caption = "В чергу", .Width = 50, .CheckBox = true},
                             {.Field = "STORAGE_NAME", .Caption = "Склад", .Width = 90},
                             {.Field = "TOVAR_INC", .Caption = "Вхідна ціна", .Width = 80, .DefaultVisible = false,
                              .Format = "0.00"},
                             {.Field = "TOVAR_OUT", .Caption = "Відпуск.ціна", .Width = 80, .Format = "0.00"},
                             {.Field = "TOVAR_SLL", .Caption = "Продаж.ціна", .Width = 80, .Format = "0.00"},
                             {.Field = "OUT_SUMM", .Caption = "Відпуск.сума", .Width = 80, .Format = "0.00"},
                             {.Field = "SLL_SUMM", .Caption = "Продаж.сума", .Width = 80, .Format = "0.00"}}}}};
  return decl;
}

TfrmTovCredyt::TfrmTovCredyt(const TWindowContext& context, QWidget* parent) : TfrmParentChild(context, parent) {
  // Must come first: the data sets and grids fetched below are looked up by the names declared
  // here.
  Declare(Decl());
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  fdsContents = DeclaredDataSet(QStringLiteral("fdsContents"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  edbContents = DeclaredGrid(QStringLiteral("edbContents"));
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splCredits"));
  split->addWidget(edbContragents);
  split->addWidget(edbContents);
  split->setStretchFactor(1, 3);
  ContentArea()->layout()->addWidget(split);
  // The handler runs per cell but tests the row, so the whole row turns yellow. A null MOVEOUT
  // converts to 0 and leaves the row plain.
  edbContents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    if (fdsContents->Value(row, fdsContents->FieldIndex(QStringLiteral("MOVEOUT"))).toInt() == 1)
      style.Background = QColor(Qt::yellow);
  });
}

void TfrmTovCredyt::InitializeForm() {
  TfrmParentChild::InitializeForm();
  fdsContragents->FetchAll();
  LoadFormSettings();
}

QAbstractItemModel* TfrmTovCredyt::PrintingDS() const { return edbContents->Model(); }
QAbstractItemModel* TfrmTovCredyt::ExtCAgentDS() const { return edbContragents->Model(); }

// Gives -1 both while the list is closed and when it has no current row, so the ID field is read
// from an existing row.
qint64 TfrmTovCredyt::DocumentID() const {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return -1;
  return fdsContragents->FieldValue(QStringLiteral("ID")).toInt();
}

// The goods are synchronised only after Locate has found the id. For 0, or an id the CTYPE and
// DELETED filter leaves out, neither list is touched.
void TfrmTovCredyt::SetDocumentID(int cagentId) {
  // No counterparty (-1) is not the all-counterparties row: the current row stays.
  if (cagentId > 0 && edbContragents->Locate(QStringLiteral("ID"), cagentId)) fdsContents->SyncWithMaster();
}
