// What the staff enter in the real Tavlin program: goods codes scanned and typed into the
// classic list, line amounts typed in its grid under the order-state rule, and the day's
// inventory count as it books its differences.
#include <QFile>

#include "barclassicenv.h"
#include "f_inventory.h"
#include "testgrid.h"
#include "u_codepage.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_useraction.h"

using namespace BarTest;

namespace {

class BarEntry : public TBarCase {
 protected:
  void SetUp() override {
    TBarCase::SetUp();
    if (HasFatalFailure()) return;
    static bool seeded = false;
    if (seeded) return;
    seeded = true;
    // A dish under the back office's own seven-digit code, as the demo's dishes are.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (7010, 'Лате', 1, 1, "
        "0); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7010, 7010, '2005010'); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
        "VALUES (7010, 7010, '2005010', 12.00, 45.00, '2026-01-05 09:00:00'); COMMIT;"));
  }
  int LineCount(int order) {
    return Scalar(QStringLiteral("select count(*) from cbr_order_body where head_id = :H and "
                                 "deleted = 0"),
                  {{"H", order}})
        .toInt();
  }
  static qsizetype UserActionLines(const QString& line) {
    QFile file(UserActionLogPath());
    return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()).count(line) : 0;
  }
};

// The default layer the program generates holds every dialog of the main block, the bar's own
// among them, in the main block's order (the mail dialog excepted: the bar sends no mail).
TEST_F(BarEntry, TheGeneratedDefaultsHoldEveryDialogOfTheMainBlockInItsOrder) {
  const QString layer = Scalar(QStringLiteral("select block_content from s_blockyaml where "
                                              "block_type = 'app_tavlin' and block_name = "
                                              "'default'"))
                            .toString();
  QStringList dialogs;
  for (const QString& line : layer.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1String("Tdlg"))) dialogs << line.section(QLatin1Char(':'), 0, 0);
  EXPECT_EQ(
      dialogs.join(QLatin1Char(' ')),
      QStringLiteral("TdlgSelReport TdlgSelConvert TdlgSelTovar TdlgAddTovar TdlgSelCAgent "
                     "TdlgAddCAgent TdlgTovarHistory TdlgLogin TdlgAddGroup TdlgCorPeriod "
                     "TdlgOrderState TdlgMngColumns TdlgTakeMoney TdlgPayment TdlgSelAccount "
                     "TdlgBarDailyReport TdlgPassCash TdlgDocHistory TdlgValuesList TdlgContainers "
                     "TdlgDeposit TdlgRestSerial TdlgAddTag TdlgTagValues TdlgImportSettings "
                     "TdlgSelOneGroup TdlgSelTovarTouch TdlgSelOptions TdlgCloseOrder TdlgCalc "
                     "TdlgMakeDiscount TdlgSelTag TdlgTranslations"));
}

// The catalogue's short code is found scanned and typed; a short internal code still expands;
// a code the catalogue lacks says so and adds nothing.
TEST_F(BarEntry, AShortCodeOfTheCatalogueAddsItsDishScannedOrTyped) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  struct TCase {
    const char* Name;
    bool Typed;
    const char* Code;
    int Goods;  // 0: nothing added
  };
  const TCase cases[] = {{"scanned seven digits", false, "2005010", 7010},
                         {"typed seven digits", true, "2005010", 7010},
                         {"typed internal code", true, "7001", 7001},
                         {"scanned internal code", false, "7001", 7001},
                         {"scanned unknown code", false, "9999999", 0},
                         {"scanned text", false, "AB-12", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages->Clear();
    const int before = LineCount(order);
    if (c.Typed)
      KorvenaTest::TypeIntoCell(Bar->edbContents, Bar->fdsContents->RecNo(),
                                QStringLiteral("TOVAR_CODE"), QString::fromLatin1(c.Code));
    else
      Bar->ScanInput(QString::fromLatin1(c.Code));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return LineCount(order) != before || !Messages->Texts().isEmpty(); }));
    EXPECT_EQ(Bar->CurrentOrderID(), order) << "no new order for a code";
    if (c.Goods == 0) {
      EXPECT_EQ(LineCount(order), before);
      EXPECT_EQ(
          Messages->Texts(),
          QStringList{
              QStringLiteral("Товар з кодом %1 не знайдено.").arg(QString::fromLatin1(c.Code))});
      continue;
    }
    EXPECT_EQ(LineCount(order), before + 1) << Messages->Texts().join(" | ").toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select first 1 tovar_id from cbr_order_body where head_id "
                                    "= :H and deleted = 0 order by id desc"),
                     {{"H", order}})
                  .toInt(),
              c.Goods);
  }
}

// An amount typed in the grid of an order in state 2 keeps the stored amount and logs no
// change; below state 2 it is stored and its change logged.
TEST_F(BarEntry, ATypedAmountHoldsTheStateRuleAndEveryChangeIsLogged) {
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  const auto amount = [&] {
    return Scalar(QStringLiteral("select cast(tovar_amount * 1000 as integer) from cbr_order_body "
                                 "where head_id = :H"),
                  {{"H", order}})
        .toInt();
  };
  const auto changed = [&](const char* to) {
    return UserActionLines(
        QStringLiteral("У замовленні ІД=%1 змінено кількість для товару Еспресо на %2")
            .arg(order)
            .arg(QString::fromUtf8(to)));
  };
  SetState(order, 2);
  const qsizetype refusedBefore = changed("9,000");
  KorvenaTest::TypeIntoCell(Bar->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"),
                            QStringLiteral("9"));
  QCoreApplication::processEvents();
  EXPECT_EQ(amount(), 1000);
  EXPECT_EQ(Bar->fdsContents->State(), TFbDataSetState::Browse);
  EXPECT_EQ(Bar->fdsContents->FieldValue(QStringLiteral("TOVAR_AMOUNT")).value<TDecimal>(),
            TDecimal::Parse("1"))
      << "the line shows the stored amount again";
  EXPECT_EQ(changed("9,000"), refusedBefore);

  SetState(order, 1);
  const qsizetype before = changed("6,000");
  KorvenaTest::TypeIntoCell(Bar->edbContents, 0, QStringLiteral("TOVAR_AMOUNT"),
                            QStringLiteral("6"));
  QCoreApplication::processEvents();
  EXPECT_EQ(amount(), 6000);
  EXPECT_EQ(changed("6,000"), before + 1);
}

// The count of the day books only the lines that were counted, and each line shows its
// difference to the books while it is counted.
TEST_F(BarEntry, FinishingTheCountBooksTheCountedLinesOnly) {
  // Storage 1 holds three goods; yesterday's count listed two of them. Today's count of the
  // storage is made afresh from it.
  QString sql = QStringLiteral(
      "DELETE FROM CBR_INVENTORY_DAY WHERE STORAGE = 1; "
      "INSERT INTO INT_REVISION (ID, STORAGE, OPERATOR, DOC_DATE) VALUES (7900, 1, 61, "
      "CURRENT_DATE - 1); "
      "INSERT INTO CBR_INVENTORY_DAY (STORAGE, DOC_DATE, REVISION_ID) VALUES (1, CURRENT_DATE - "
      "1, 7900); ");
  const struct {
    int Id;
    const char* Name;
    int Stock;
    bool Listed;
  } goods[] = {{7021, "Сироп", 5, true}, {7022, "Молоко", 3, true}, {7023, "Вершки", 4, false}};
  for (const auto& g : goods) {
    sql += QStringLiteral(
               "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (%1, '%2', 1, "
               "1, 0); "
               "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (%1, %1, '200000000%1'); "
               "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
               "RCV_STORAGE) VALUES (GEN_ID(GEN_M_TOVAR_ID, 1), 1, 7901, %1, '200000000%1', %3, "
               "10, 1); ")
               .arg(g.Id)
               .arg(QString::fromUtf8(g.Name))
               .arg(g.Stock);
    if (g.Listed)
      sql += QStringLiteral(
                 "INSERT INTO INT_REVISIONBODY (REVISION_ID, TOVAR_ID, TOVAR_CODE, AMOUNT) VALUES "
                 "(7900, %1, '200000000%1', 1); ")
                 .arg(g.Id);
  }
  KorvenaTest::RunIsql(sql + QStringLiteral("COMMIT;"));
  const auto stock = [](int id) {
    return Scalar(QStringLiteral("select cast(sum(iif(rcv_storage = 1, amount, -amount)) as "
                                 "integer) from m_tovar where tovar_id = :T"),
                  {{"T", id}})
        .toInt();
  };

  Trigger("tbtInventory");
  auto* inventory = qobject_cast<TfrmInventory*>(Main()->ActiveMDIChild());
  ASSERT_NE(inventory, nullptr) << Messages->Texts().join(" | ").toStdString();
  const qint64 count = inventory->CountID();
  TFbDataSet* lines = inventory->fdsInventory;
  const auto offset = [&](int id) {
    EXPECT_TRUE(lines->Locate(QStringLiteral("TOVAR_ID"), id));
    return lines->FieldValue(QStringLiteral("OFFSET_AMOUNT")).value<TDecimal>();
  };
  ASSERT_EQ(lines->RecordCount(), 2);
  EXPECT_EQ(offset(7021), TDecimal::Parse("-5"))
      << "nothing counted yet: all of the book stock is missing";
  // Counted: one syrup short, two milk over.
  for (const auto& [id, text] : {std::pair{7021, "4"}, std::pair{7022, "5"}}) {
    ASSERT_TRUE(lines->Locate(QStringLiteral("TOVAR_ID"), id));
    KorvenaTest::TypeIntoCell(inventory->edbInventory, lines->RecNo(), QStringLiteral("AMOUNT"),
                              QString::fromLatin1(text));
  }
  EXPECT_EQ(offset(7021), TDecimal::Parse("-1"));
  EXPECT_EQ(offset(7022), TDecimal::Parse("2"));
  Messages->Queue({TMsgAnswer::Yes, {}});
  QTest::mouseClick(inventory->btnOK, Qt::LeftButton);
  EXPECT_EQ(
      Scalar(QStringLiteral("select commited from int_revision where id = :ID"), {{"ID", count}})
          .toInt(),
      1);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from int_revisionbody where revision_id = :ID "
                                  "and deleted = 0"),
                   {{"ID", count}})
                .toInt(),
            2);
  EXPECT_EQ(Scalar(QStringLiteral("select cast(list(tovar_id || ':' || iif(snd_storage is null, "
                                  "'+', '-') || cast(amount as integer), ',') as varchar(100)) "
                                  "from (select * from m_tovar where doc_type = 4 and doc_id = "
                                  ":ID order by tovar_id)"),
                   {{"ID", count}})
                .toString(),
            QStringLiteral("7021:-1,7022:+2"));
  EXPECT_EQ(stock(7021), 4);
  EXPECT_EQ(stock(7022), 5);
  EXPECT_EQ(stock(7023), 4) << "goods nobody counted keep their stock";
}

}  // namespace
