// The grid over the dataset model against the real server: typed edits post through the
// write transaction, refused values stay in the editor, money sums stay exact.
#include "gridfixture.h"
#include "testdatabase.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace {

class ServerGrid : public GridFixture {
 protected:
  void SetUp() override {
    const auto& db = KorvenaTest::TestDatabase();
    static bool created = false;
    if (!created) {
      KorvenaTest::RunIsql(
          QStringLiteral("CREATE TABLE T_GRID_GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME "
                         "VARCHAR(60), SUMM NUMERIC(15,2));\n"
                         "COMMIT;\n"
                         "INSERT INTO T_GRID_GOODS VALUES (1, 'Кава', 10.10);\n"
                         "INSERT INTO T_GRID_GOODS VALUES (2, 'Чай', NULL);\n"
                         "INSERT INTO T_GRID_GOODS VALUES (3, 'Какао', 0.20);\n"
                         "COMMIT;\n"));
      created = true;
    }
    Database.Connect(db.ConnectString, qEnvironmentVariable("KORVENA_FB_USER", "SYSDBA"),
                     KorvenaTest::ServerPassword());  // a scratch table of its own
    DataSet = std::make_unique<TFbDataSet>(&Database);
    DataSet->SetSelectSQL(QStringLiteral("select ID, NAME, SUMM from T_GRID_GOODS order by ID"));
    DataSet->SetUpdateSQL(
        QStringLiteral("update T_GRID_GOODS set NAME = :NAME, SUMM = :SUMM where ID = :OLD_ID"));
    DataSet->SetRefreshSQL(
        QStringLiteral("select ID, NAME, SUMM from T_GRID_GOODS where ID = :ID"));
    DataSet->SetKeyField(QStringLiteral("ID"));
    DataSet->Open();
    Model = std::make_unique<TFbDataSetModel>(DataSet.get());
    Grid = std::make_unique<TDBGrid>();
    Grid->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 40)->ReadOnly = true;
    Grid->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 120);
    Grid->AddColumn(QStringLiteral("SUMM"), QStringLiteral("Сума"), 90)->Footer =
        TColumnFooter::Sum;
    Grid->SetFooterVisible(true);
    Grid->SetModel(Model.get());
    Grid->resize(400, 200);
    Grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Grid.get()));
    Grid->View()->setFocus();
  }
  QModelIndex ModelCell(int row, const QString& field) const {
    return Grid->ViewModel()->index(row, ModelFieldColumn(Model.get(), field));
  }
  void ClickModelCell(int row, const QString& field) {
    QTest::mouseClick(Grid->View()->viewport(), Qt::LeftButton, {},
                      Grid->View()->visualRect(ModelCell(row, field)).center());
  }
  QString Stored(int id, const char* column) {
    return KorvenaTest::RunIsql(
               QStringLiteral("SET HEADING OFF;\nSELECT %1 FROM T_GRID_GOODS WHERE ID = %2;\n")
                   .arg(QString::fromLatin1(column))
                   .arg(id))
        .trimmed();
  }

  TFbDatabase Database;
  std::unique_ptr<TFbDataSet> DataSet;
  std::unique_ptr<TFbDataSetModel> Model;
};

}  // namespace

TEST_F(ServerGrid, edits_post_through_the_dataset_model_and_sums_stay_exact) {
  ASSERT_EQ(Grid->ViewModel()->rowCount(), 3);
  EXPECT_EQ(ModelCell(0, QStringLiteral("SUMM")).data(Qt::EditRole).typeId(),
            qMetaTypeId<TDecimal>());
  EXPECT_EQ(Grid->FooterText(QStringLiteral("SUMM")), QStringLiteral("10.30"));

  // Typing a money value into the NULL sum of Чай posts it to the server.
  ClickModelCell(1, QStringLiteral("SUMM"));
  TypeText(Grid->View(), QStringLiteral("0,05"));
  ASSERT_NE(OpenEditor(), nullptr);
  QTest::keyClick(OpenEditor(), Qt::Key_Return);
  EXPECT_EQ(Stored(2, "SUMM"), QStringLiteral("0.05"));
  EXPECT_EQ(Grid->FooterText(QStringLiteral("SUMM")), QStringLiteral("10.35"));

  // A text edit posts in code page 1251.
  ClickModelCell(0, QStringLiteral("NAME"));
  TypeText(Grid->View(), QStringLiteral("Кава мелена"));
  QTest::keyClick(OpenEditor(), Qt::Key_Return);
  EXPECT_EQ(Stored(1, "NAME"), QStringLiteral("Кава мелена"));

  // A value that is not a number stays in the editor; the server row is unchanged.
  ClickModelCell(2, QStringLiteral("SUMM"));
  TypeText(Grid->View(), QStringLiteral("1x"));
  QWidget* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(OpenEditor(), editor);
  EXPECT_EQ(editor->property("gridError").toString(),
            QStringLiteral("Значення \"1x\" не є числом."));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(Stored(3, "SUMM"), QStringLiteral("0.20"));

  // The filter row works over the dataset model too, and the sums follow it.
  Grid->SetColumnFilter(QStringLiteral("NAME"), QStringLiteral("ка"));
  EXPECT_EQ(Grid->VisibleRowCount(), 2);
  EXPECT_EQ(Grid->FooterText(QStringLiteral("SUMM")), QStringLiteral("10.30"));
}

TEST_F(ServerGrid, the_grid_and_the_dataset_share_one_current_row) {
  // A click, and a key, move the dataset; the dataset moving moves the grid.
  ClickModelCell(2, QStringLiteral("NAME"));
  EXPECT_EQ(DataSet->RecNo(), 2);
  QTest::keyClick(Grid->View(), Qt::Key_Up);
  EXPECT_EQ(DataSet->RecNo(), 1);
  DataSet->SetRecNo(0);
  EXPECT_EQ(Grid->CurrentSourceRow(), 0);

  // A row being edited keeps its row when the grid moves on.
  DataSet->Edit();
  ClickModelCell(2, QStringLiteral("ID"));
  EXPECT_EQ(DataSet->RecNo(), 0);
  DataSet->Cancel();
}
