/*
 * Shows the cafe's structure as four linked lists: the cafes, the halls of the current cafe, and
 * the tables and products of the current hall. The first three are levels of one table,
 * CBR_PLACES, tied together by PLACE_PARENT, while the products have a table of their own. Moving
 * in an upper list changes the :MAS_ID by which the lists below it are read. Places are typed
 * straight into the grids, and BeforePost handlers fill in the missing parent, and for some levels
 * the type, just before a row is stored. Products are added through the shared goods dialog.
 */
#include "f_cabareplaces.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "registry/u_shareddialogs.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

namespace {

const QString kPlaceFields = QStringLiteral("ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_DESC");

// Builds the dataset for one level of the place tree; the levels differ in name, where clause and
// master, and the other statements are common. With "PLACE_PARENT = :MAS_ID" and fdsCaffee as
// master, a current cafe with ID 4 lists the places whose parent is 4. An empty master makes a
// list that stands alone, as the cafes do.
TDataSetDecl PlacesOf(const QString& name, const QString& where, const QString& master) {
  return {.Name = name,
          .SelectSQL = "select " + kPlaceFields + " from CBR_PLACES where " + where,
          .InsertSQL = QStringLiteral(
              "insert into CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, PLACE_DESC) "
              "values (:ID, :PLACE_TYPE, :PLACE_PARENT, :PLACE_NAME, :PLACE_DESC)"),
          .UpdateSQL = QStringLiteral(
              "update CBR_PLACES set PLACE_TYPE = :PLACE_TYPE, PLACE_PARENT = :PLACE_PARENT, "
              "PLACE_NAME = :PLACE_NAME, PLACE_DESC = :PLACE_DESC where ID = :OLD_ID"),
          .DeleteSQL = QStringLiteral("delete from CBR_PLACES where ID = :OLD_ID"),
          .RefreshSQL = "select " + kPlaceFields + " from CBR_PLACES where ID = :ID",
          .KeyField = QStringLiteral("ID"),
          .Generator = QStringLiteral("GEN_CBR_PLACES_ID"),
          .Master = master};
}

// The three place grids differ in the types they offer. The two lists pair by position and must
// have equal length: in the halls grid key "4" is shown as "Кухня". ID and PLACE_PARENT are kept
// out of sight because the key comes from the generator and the parent from the BeforePost
// handlers.
QList<TColumnDecl> PlaceColumns(const QStringList& keys, const QStringList& picks) {
  return {{.Field = "ID",
           .Caption = "ІД",
           .Width = 50,
           .DefaultVisible = false,
           .Visible = false,
           .ReadOnly = true},
          {.Field = "PLACE_TYPE",
           .Caption = "Тип",
           .Width = 110,
           .DefaultVisible = false,
           .Keys = keys,
           .Picks = picks},
          {.Field = "PLACE_PARENT",
           .Caption = "Предок",
           .Width = 60,
           .DefaultVisible = false,
           .Visible = false},
          {.Field = "PLACE_NAME", .Caption = "Назва", .Width = 200},
          {.Field = "PLACE_DESC", .Caption = "Опис", .Width = 240}};
}

// The grid is taken out of its present parent, so a caller that needs the old parent must read it
// before this call. The stretch of 1 gives the grid the height the title leaves over.
QWidget* Titled(QWidget* parent, const char* name, const QString& title, QWidget* grid) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(title, panel);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  grid->setParent(panel);
  layout->addWidget(grid, 1);
  return panel;
}

}  // namespace

const TListWindowDecl& TfrmCabarePlaces::Decl() {
  const QString productFields = QStringLiteral("P.ID, P.PLACE_ID, P.PRODUCT_ID, T.NAME");
  // Tables and products both have fdsHalls as master, so a kitchen or a bar chosen in that list
  // can have products as well. The product refresh also asks for the current :MAS_ID, so it does
  // not find a row that belongs to another place. Place types are split by level: 1 for cafes, 2,
  // 4 and 6 for halls, 3 and 5 for tables.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmCabarePlaces"),
      .DocumentType = 39,
      .Title = QStringLiteral("Кав’ярня: структруа"),
      .DataSets =
          {PlacesOf(QStringLiteral("fdsCaffee"), QStringLiteral("PLACE_PARENT = 0"), {}),
           PlacesOf(QStringLiteral("fdsHalls"), QStringLiteral("PLACE_PARENT = :MAS_ID"),
                    QStringLiteral("fdsCaffee")),
           PlacesOf(QStringLiteral("fdsTables"), QStringLiteral("PLACE_PARENT = :MAS_ID"),
                    QStringLiteral("fdsHalls")),
           {.Name = QStringLiteral("fdsReceipts"),
            .SelectSQL = "select " + productFields +
                         " from CBR_PRODUCTION_PLACES P left join R_TOVAR T on T.ID = P.PRODUCT_ID "
                         "where P.PLACE_ID = :MAS_ID",
            .InsertSQL =
                QStringLiteral("insert into CBR_PRODUCTION_PLACES (ID, PLACE_ID, PRODUCT_ID) "
                               "values (:ID, :PLACE_ID, :PRODUCT_ID)"),
            .UpdateSQL = QStringLiteral("update CBR_PRODUCTION_PLACES set PLACE_ID = :PLACE_ID, "
                                        "PRODUCT_ID = :PRODUCT_ID where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from CBR_PRODUCTION_PLACES where ID = :OLD_ID"),
            .RefreshSQL =
                "select " + productFields +
                " from CBR_PRODUCTION_PLACES P left join R_TOVAR T on T.ID = P.PRODUCT_ID "
                "where P.ID = :ID and P.PLACE_ID = :MAS_ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_CBR_PRODUCTION_PLACES_ID"),
            .Master = QStringLiteral("fdsHalls")}},
      .Grids = {{.Name = QStringLiteral("edbCaffee"),
                 .DataSet = QStringLiteral("fdsCaffee"),
                 .Columns = PlaceColumns({"1"}, {"Кафе"}),
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbHalls"),
                 .DataSet = QStringLiteral("fdsHalls"),
                 .Columns = PlaceColumns({"2", "4", "6"}, {"Зал", "Кухня", "Бар"}),
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbTables"),
                 .DataSet = QStringLiteral("fdsTables"),
                 .Columns = PlaceColumns({"3", "5"}, {"Столик у залі", "Стіл кухонний"}),
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbReceipts"),
                 .DataSet = QStringLiteral("fdsReceipts"),
                 .Columns =
                     {{.Field = "ID",
                       .Caption = "ІД",
                       .Width = 50,
                       .DefaultVisible = false,
                       .Visible = false,
                       .ReadOnly = true},
                      {.Field = "PLACE_ID",
                       .Caption = "ІД місця",
                       .Width = 60,
                       .DefaultVisible = false,
                       .Visible = false},
                      {.Field = "PRODUCT_ID",
                       .Caption = "ІД товару",
                       .Width = 60,
                       .DefaultVisible = false,
                       .Visible = false},
                      {.Field = "NAME", .Caption = "Назва товару", .Width = 260, .ReadOnly = true}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmCabarePlaces::TfrmCabarePlaces(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsCaffee = DeclaredDataSet(QStringLiteral("fdsCaffee"));
  fdsHalls = DeclaredDataSet(QStringLiteral("fdsHalls"));
  fdsTables = DeclaredDataSet(QStringLiteral("fdsTables"));
  fdsReceipts = DeclaredDataSet(QStringLiteral("fdsReceipts"));
  edbCaffee = DeclaredGrid(QStringLiteral("edbCaffee"));
  edbHalls = DeclaredGrid(QStringLiteral("edbHalls"));
  edbTables = DeclaredGrid(QStringLiteral("edbTables"));
  edbReceipts = DeclaredGrid(QStringLiteral("edbReceipts"));
  // Cafes, halls and tables draw from one generator because they are rows of one table and their
  // ids must not collide. Products are keyed separately.
  for (TFbDataSet* ds : {fdsCaffee, fdsHalls, fdsTables, fdsReceipts})
    ds->SetGenerator(ds == fdsReceipts ? QStringLiteral("GEN_CBR_PRODUCTION_PLACES_ID")
                                       : QStringLiteral("GEN_CBR_PLACES_ID"),
                     TFbKeyTaking::OnNewRecord);
  // The lower lists follow only once the scrolling above has stopped.
  for (TFbDataSet* ds : {fdsHalls, fdsTables, fdsReceipts})
    ds->SetDetailDelay(Cafe::kDetailDelayMs);
  fdsHalls->SetUpdateOnlyModified(true);
  fdsTables->SetUpdateOnlyModified(true);
  fdsReceipts->SetUpdateOnlyModified(true);

  // Four titled grids: the cafes and their halls one above the other, below them side by side
  // the tables and the products.
  auto* split = qobject_cast<QSplitter*>(edbCaffee->parentWidget());
  // The cast gives null when the grid does not sit in a splitter, and the grids then stay where
  // they were declared. The parent was read above, before Titled() moves edbCaffee out of it.
  if (split) {
    auto* lower = new QSplitter(Qt::Horizontal, split);
    lower->setObjectName(QStringLiteral("splLower"));
    split->addWidget(Titled(split, "pnlCaffee", QStringLiteral("Кафе"), edbCaffee));
    split->addWidget(Titled(split, "pnlHalls", QStringLiteral("Зали"), edbHalls));
    lower->addWidget(Titled(lower, "pnlTables", QStringLiteral("Столики"), edbTables));
    lower->addWidget(Titled(lower, "pnlReceipts", QStringLiteral("Рецепти"), edbReceipts));
    // The lower splitter was created as a child of this one before the titled panels were added.
    // Adding it last puts it below the halls.
    split->addWidget(lower);
  }

  // Parent 0 is what the cafes' select looks for, so a cafe stored with a null parent would be
  // missing from the list at the next read. Values already present are kept.
  fdsCaffee->BeforePost.Add([](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PLACE_TYPE")).isNull())
      ds.SetFieldValue(QStringLiteral("PLACE_TYPE"), 1);
    if (ds.FieldValue(QStringLiteral("PLACE_PARENT")).isNull())
      ds.SetFieldValue(QStringLiteral("PLACE_PARENT"), 0);
  });
  // A hall without a parent goes under the cafe that is current at the moment of posting. The type
  // is not filled in, because this level can be a hall, a kitchen or a bar.
  fdsHalls->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PLACE_PARENT")).isNull())
      ds.SetFieldValue(QStringLiteral("PLACE_PARENT"), fdsCaffee->FieldValue(QStringLiteral("ID")));
  });
  fdsTables->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PLACE_PARENT")).isNull())
      ds.SetFieldValue(QStringLiteral("PLACE_PARENT"), fdsHalls->FieldValue(QStringLiteral("ID")));
    // A hall holds guests' tables, a kitchen work tables, whatever was picked.
    const int parentType =
        fdsHalls->RecNo() >= 0 ? fdsHalls->FieldValue(QStringLiteral("PLACE_TYPE")).toInt() : 0;
    // Under a hall (2) the row becomes a guests' table (3) even if 5 was picked, and under a
    // kitchen (4) it becomes a kitchen table (5). Under a bar (6), or with no current hall, where
    // parentType is 0, the picked type stands.
    if (parentType == 2)
      ds.SetFieldValue(QStringLiteral("PLACE_TYPE"), 3);
    else if (parentType == 4)
      ds.SetFieldValue(QStringLiteral("PLACE_TYPE"), 5);
  });
  // AddProductClick() relies on this handler: it sets just the product, and the place is filled in
  // here from the current hall.
  fdsReceipts->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PLACE_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("PLACE_ID"), fdsHalls->FieldValue(QStringLiteral("ID")));
  });
  if (TDBGridColumn* name = edbReceipts->Column(QStringLiteral("NAME"))) {
    name->ButtonStyle = TColumnButton::Ellipsis;
    // The button adds a product and does not replace the one in its row: both arguments are
    // ignored and a new row is appended.
    name->OnEditButtonClick = [this](TDBGridColumn&, int) { AddProductClick(); };
  }
}

void TfrmCabarePlaces::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // The order matters: the halls come first because the tables and products take their :MAS_ID
  // from the current hall. Lists that are already open after the base method are left alone.
  for (TFbDataSet* ds : {fdsHalls, fdsTables, fdsReceipts})
    if (!ds->Active()) ds->SyncWithMaster();
}

QAbstractItemModel* TfrmCabarePlaces::PrintingDS() const { return edbCaffee->Model(); }
QAbstractItemModel* TfrmCabarePlaces::HeaderDS() const { return edbHalls->Model(); }

// Needs a current hall, under which the product is stored. With hall 7 current, a pick with
// TovarID 15 is stored as PLACE_ID 7 and PRODUCT_ID 15. The product name is not copied from the
// pick, as it belongs to the goods table and reaches the list through the join.
void TfrmCabarePlaces::AddProductClick() {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  if (fdsHalls->RecNo() < 0) return;
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(Context(), {.AllowEdits = false});
  if (!pick) return;
  // An edit still open in the product list is stored first. This happens after the pick, so a
  // cancelled dialog leaves that edit open as it was.
  Cafe::PostPending(fdsReceipts);
  fdsReceipts->Append();
  fdsReceipts->SetFieldValue(QStringLiteral("PRODUCT_ID"), pick->TovarID);
  fdsReceipts->Post();
}
