// Production sheets: the product is checked for exactly one recipe on both roads, the
// database builds the lines for the quantity and books a committed sheet, and a committed
// sheet stays as booked, in the window and in the database.
#include <QToolButton>

#include "cafe_fixture.h"
#include "f_intproduce.h"
#include "f_receipts.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"

using namespace CafeTest;

namespace {

using CafeProduce = TCafeCase;

// Торт (805) from coffee 0.1 and Крем 0.5, made at storage 2 for storage 1; Цукор (803) has
// two recipes, Вода (806) none.
void SeedProductReceipts() {
  Sql(QStringLiteral(
      "DELETE FROM CBR_RECEIPT_HEAD; "
      "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME, OUT_PORTIONS, RECEIPT_TYPE, "
      "PLC_PRODUCTION, PLC_DESTINATION) "
      "VALUES (401, 805, 'Торт', 1, 1, 2, 1); "
      "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, COMPONENT_TYPE) "
      "VALUES (4011, 401, 801, 0.1, 1); "
      "INSERT INTO CBR_RECEIPT_BODY (ID, HEAD_ID, COMPONENT_ID, COMPONENT_AMOUNT, COMPONENT_TYPE) "
      "VALUES (4012, 401, 802, 0.5, 1); "
      "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME) VALUES (402, 803, 'Цукор 1'); "
      "INSERT INTO CBR_RECEIPT_HEAD (ID, TOVAR_ID, NAME) VALUES (403, 803, 'Цукор 2');"));
}

QStringList LineAmounts(TFbDataSet* ds) {
  QStringList out;
  ds->FetchAll();
  for (int row = 0; row < ds->RecordCount(); ++row)
    out << ds->Value(row, ds->FieldIndex(QStringLiteral("TOVAR_NAME"))).toString() +
               QLatin1Char(' ') +
               ds->DisplayText(row, ds->FieldIndex(QStringLiteral("TOVAR_AMOUNT")));
  return out;
}

int Sheets() {
  return Scalar(QStringLiteral("select count(*) from CBR_PRODUCTION_HEAD where DELETED = 0"))
      .toInt();
}

TEST_F(
    CafeProduce,
    a_product_needs_exactly_one_recipe_on_both_roads_and_its_sheet_is_built_for_the_quantity_and_booked) {
  SeedProductReceipts();
  auto* w = OpenFromMenu<TfrmDIProduce>("mniDocIntProduce");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Виробничий лист"));
  EXPECT_EQ(w->ConvertDocs(), (QList<int>{2, 3}));
  // One goods button: the sheet's product button, not the framework's one beside it.
  EXPECT_TRUE(w->btnAddProduce->isVisibleTo(w));
  EXPECT_FALSE(w->btnSelectTovar->isVisibleTo(w));
  const int before = Sheets();
  TDBGridColumn* name = w->edbHeaders->Column(QStringLiteral("TOVAR_NAME"));
  ASSERT_EQ(name->ButtonStyle, TColumnButton::Ellipsis);
  // One visible button per action: the product's, not the framework's goods button as well.
  QStringList pickers;
  for (QToolButton* b : w->findChildren<QToolButton*>())
    if (b->isVisibleTo(w) && b->toolTip() == QStringLiteral("Вибрати товар зі списку"))
      pickers << b->objectName();
  EXPECT_EQ(pickers, QStringList{QStringLiteral("btnAddProduce")});
  const struct {
    int Goods;
    const char* Message;
  } refused[] = {{806, "Товар 'Вода' не є рецептом."}, {803, "Товар 'Цукор' не є рецептом."}};
  for (const auto& r : refused) {
    for (int road = 0; road < 2; ++road) {
      SCOPED_TRACE(r.Goods * 10 + road);
      Messages()->Clear();
      TPickerStandIn picker({r.Goods});
      if (road == 0)
        w->btnAddProduce->click();
      else
        name->OnEditButtonClick(*name, 0);
      EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(r.Message)});
      EXPECT_EQ(Sheets(), before);
    }
  }

  {
    TPickerStandIn picker({805});
    w->btnAddProduce->click();
  }
  ASSERT_EQ(Sheets(), before + 1);
  const int sheet = w->fdsHeaders->FieldValue(QStringLiteral("ID")).toInt();
  EXPECT_EQ(w->fdsHeaders->FieldValue(QStringLiteral("PROD_TOVAR")).toInt(), 805);
  EXPECT_EQ(LineAmounts(w->fdsContents), (QStringList{"Кава 0.100", "Молоко 0.500"}));
  // A new quantity: the database has rebuilt the lines, the window re-reads them.
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue(QStringLiteral("PROD_AMOUNT"), 3);
  EXPECT_EQ(w->fdsHeaders->State(), TFbDataSetState::Browse);
  EXPECT_EQ(LineAmounts(w->fdsContents), (QStringList{"Кава 0.300", "Молоко 1.500"}));
  EXPECT_EQ(Scalar(QStringLiteral("select DOC_INC_SUMM from VW_CBR_PRODUCTION_HEAD where ID = :ID"),
                   {{QStringLiteral("ID"), sheet}})
                .toString(),
            QStringLiteral("60.00"));

  w->CommitCurrentDocument();
  EXPECT_EQ(Scalar(QStringLiteral("select COMMITED from CBR_PRODUCTION_HEAD where ID = :ID"),
                   {{QStringLiteral("ID"), sheet}}),
            1);
  EXPECT_EQ(Scalar(QStringLiteral("select list(TOVAR_ID || ':' || coalesce(SND_STORAGE, 0) || '>' "
                                  "|| coalesce(RCV_STORAGE, 0), ' ') "
                                  "from (select * from M_TOVAR where DOC_TYPE = 24 and DOC_ID = "
                                  ":ID order by TOVAR_ID)"),
                   {{QStringLiteral("ID"), sheet}})
                .toString(),
            QStringLiteral("801:2>0 802:2>0 805:0>1"));

  // The committed sheet stays: the picker starts a new sheet, a new quantity is refused.
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), sheet));
  {
    TPickerStandIn picker({805});
    name->OnEditButtonClick(*name, w->fdsHeaders->RecNo());
  }
  EXPECT_EQ(Sheets(), before + 2);
  Cafe::PostPending(w->fdsHeaders);
  ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), sheet));
  Messages()->Clear();
  w->fdsHeaders->Edit();
  w->fdsHeaders->SetFieldValue(QStringLiteral("PROD_AMOUNT"), 5);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Проведений виробничий лист змінювати не можна: спочатку відкотіть його.")});
  if (w->fdsHeaders->State() != TFbDataSetState::Browse) w->fdsHeaders->Cancel();
  const TFbExecResult direct = Main()->fdbMain()->Execute(
      QStringLiteral("update VW_CBR_PRODUCTION_HEAD set PROD_AMOUNT = 5 where ID = :ID"),
      {{QStringLiteral("ID"), sheet}});
  EXPECT_FALSE(direct.Ok());
  EXPECT_EQ(Scalar(QStringLiteral("select PROD_AMOUNT from CBR_PRODUCTION_HEAD where ID = :ID"),
                   {{QStringLiteral("ID"), sheet}})
                .toString(),
            QStringLiteral("3.000"));

  // "Переглянути рецепт" opens the recipe book on the product's recipe.
  w->btnMakeList->click();
  QCoreApplication::processEvents();
  auto* book = qobject_cast<TfrmRefReceipts*>(Main()->ActiveMDIChild());
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->DocumentID(), 805);
  EXPECT_EQ(book->fdsHeaders->FieldValue(QStringLiteral("ID")).toInt(), 401);
}

}  // namespace
