/*
 * Builds a counterparties window from a static declaration: its data set, its grid and the SQL
 * behind them. The constructor hands the declaration to the base class and then keeps pointers to
 * the objects made from it.
 */
#include "f_samplecagents.h"

const TListWindowDecl& TfrmSampleCagents::Decl() {
  // Shared by the list select and the one-row refresh, so a refreshed row has the same fields as
  // the list.
  static const QString fields = QStringLiteral("ID, NAME, ALIAS, ADRESS, PHONE, EMAIL, IPN, EDRPOU, CTYPE");
  // A null DELETED counts as not deleted through coalesce. CTYPE is shown through parallel lists:
  // key 0 gives the first caption, key 1 the second.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmSampleCagents"), .DocumentType = 7, .Title = QStringLiteral("Контрагенти"),
      .DataSets = {{.Name = QStringLiteral("fdsContents"),
                    .SelectSQL = "select " + fields + " from R_CONTRAGENTS where coalesce(DELETED, 0) = 0 order by NAME",
                    .RefreshSQL = "select " + fields + " from R_CONTRAGENTS where ID = :ID",
                    .KeyField = QStringLiteral("ID")}},
      .Grids = {{.Name = QStringLiteral("edbContents"), .DataSet = QStringLiteral("fdsContents"),
                 .Columns = {{.Field = "ID", .Caption = "ІД", .Width = 50},
                             {.Field = "NAME", .Caption = "Назва", .Width = 260},
                             {.Field = "ALIAS", .Caption = "Коротка назва", .Width = 160},
                             {.Field = "ADRESS", .Caption = "Адреса", .Width = 240},
                             {.Field = "PHONE", .Caption = "Телефон", .Width = 120},
                             {.Field = "EMAIL", .Caption = "Ел. пошта", .Width = 160},
                             {.Field = "IPN", .Caption = "ІПН", .Width = 100},
                             {.Field = "EDRPOU", .Caption = "ЄДРПОУ", .Width = 90},
                             {.Field = "CTYPE", .Caption = "Тип", .Width = 110,
                              .Keys = {"0", "1"}, .Picks = {"Зовнішній", "Внутрішній"}}}}}};
  return decl;
}

TfrmSampleCagents::TfrmSampleCagents(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Has to come before the lookups below, which find objects by their declared names.
  Declare(Decl());
  fdsContents = DeclaredDataSet(QStringLiteral("fdsContents"));
  edbContents = DeclaredGrid(QStringLiteral("edbContents"));
}
