// The back office's cafe set-up, online shop and mailing windows in the real program: each
// opened from its menu item with the input script; a value typed into a grid cell and stored, or
// the list compared with what the database holds. One program run per group of windows.
#include <gtest/gtest.h>

#include "acceptcase.h"

namespace {

using namespace KorvenaTest;

const QString M = QStringLiteral("frmDorvaMain/");

// Goods 801 Кава, 802 Молоко, 804 Крем in groups 701 and 702; cafe 9501 with a container of
// coffee holding milk, a goods category and a cafe order in May.
void SeedCafe() {
  RunIsql(QStringLiteral(
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME, ALIAS) VALUES (1, 'Склад', 'Склад') MATCHING "
      "(ID); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Кава', 0); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (702, 0, 'Десерти', 0); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (801, 'Кава', 1); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (802, 'Молоко', 1); "
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (804, 'Крем', 1); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 801); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (701, 802); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (702, 804); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (801, 801, '2000801'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (802, 802, '2000802'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (804, 804, '2000804'); "
      "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, DELETED) VALUES (9501, 1, "
      "0, 'Кафе А', 0); "
      "INSERT INTO CBR_CONTAINERS (ID, T_CONTAINER, T_CONTENT, CAPACITY) VALUES (9601, 801, 802, "
      "1); "
      "INSERT INTO S_SELECTIONS (ID, SELECTION_ID, SELECTION_TYPE, CBR_TYPE) VALUES (9701, 701, 2, "
      "1); "
      "INSERT INTO CBR_ORDER_HEAD (ID, SHIFT_DATE, ORDER_NUMBER, ORDER_TIME) VALUES (9901, "
      "'2026-05-01', '1', '2026-05-01 12:00:00'); "
      "COMMIT;"));
}

// Counterparty group 9101 of type 4, equivalents 9201, aphorism 9301, platform 9401, a
// wholesaler with an address for mail and a client queued for an SMS, an online order in May.
void SeedShop() {
  RunIsql(QStringLiteral(
      "INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT, DELETED) VALUES (9101, 'Група А', 4, "
      "0); "
      "INSERT INTO R_EQUIVALENTS (ID, EQUI_NAME, EQUI_INCPRICE, EQUI_OUTPRICE) VALUES (9201, "
      "'Рівні А', 10, 20); "
      "INSERT INTO S_WISDOMS (ID, WISDOM_TEXT) VALUES (9301, 'Стара мудрість'); "
      "INSERT INTO R_INET_PLATFORMS (ID, NAME, URL, DELETED) VALUES (9401, 'Платформа А', "
      "'https://a.example', 0); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, PHONE, DELETED) VALUES "
      "(9001, 'Оля Оптова', 'Оля', 3, 'olia@example.com', '+380501112233', 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHONE, DELETED) VALUES "
      "(9002, 'Іван Клієнт', 'Іван', 9, '+380501112244', 0) MATCHING (ID); "
      "INSERT INTO S_SMSQUEUE (ID, CLIENT_ID) VALUES (9011, 9002); "
      "INSERT INTO ONL_ORDER (ID, DOC_DATE, EXT_NUMBER, SLL_SUMM, DELETED) VALUES (9501, "
      "'2026-05-01', 'W-1', 120, 0); "
      "COMMIT;"));
}

class AcceptSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SeedCafe();
    SeedShop();
  }
};

void CloseWindow(TScriptedProgram& dorva, const QString& window) {
  dorva.Send("close " + M + window);
  EXPECT_TRUE(dorva.Gone(M + window)) << window.toStdString();
}

// A list that shows what a select counts.
struct TListCase {
  const char* Item;
  const char* Window;
  const char* Grid;
  QString Count;
  bool Seeded = false;  // the seed gives the list rows
};

void ExpectLists(TScriptedProgram& p, const QList<TListCase>& lists) {
  for (const TListCase& c : lists) {
    SCOPED_TRACE(c.Window);
    p.Send("click " + M + c.Item);
    const int count = SqlCount(c.Count);
    if (c.Seeded) {
      EXPECT_GT(count, 0);
    }
    EXPECT_EQ(Rows(p, M + c.Window + "/" + c.Grid), count);
    CloseWindow(p, c.Window);
  }
}

TEST_F(AcceptSetup, the_cafe_set_up_windows_store_what_is_typed_and_list_what_is_stored) {
  std::unique_ptr<TScriptedProgram> dorva = StartDorva();
  ASSERT_TRUE(dorva);
  TScriptedProgram& p = *dorva;
  {
    SCOPED_TRACE("cafe places");
    p.Send("click " + M + "mniExtCabarePlaces");
    EXPECT_EQ(TypeIntoCell(p, M + "frmCabarePlaces/edbCaffee", "ID", "9501", "PLACE_NAME",
                           QString::fromUtf8("Кафе Б")),
              "Кафе Б");
    EXPECT_EQ(SqlText("select PLACE_NAME from CBR_PLACES where ID = 9501").toStdString(), "Кафе Б");
    CloseWindow(p, "frmCabarePlaces");
  }
  {
    SCOPED_TRACE("containers");
    p.Send("click " + M + "mniExtCabareContainers");
    EXPECT_EQ(Figure(QString::fromStdString(TypeIntoCell(p, M + "frmCabareContainers/edbContainers",
                                                         "ID", "9601", "CAPACITY", "2,5"))),
              2.5);
    EXPECT_EQ(SqlFigure("select CAPACITY from CBR_CONTAINERS where ID = 9601"), 2.5);
    CloseWindow(p, "frmCabareContainers");
  }
  const QString period = QStringLiteral("'%1' and '%2'").arg(PeriodStart(), PeriodStop());
  const QString args = QStringLiteral("'%1', '%2'").arg(PeriodStart(), PeriodStop());
  ExpectLists(p,
              {{"mniExtTovCategories", "frmTovCatogeires", "edbSelections",
                "select count(*) from S_SELECTIONS", true},
               {"mniExtCabareMenu", "frmCabareMenus", "edbMenu",
                "select count(*) from CBR_SHOWMENU(current_date, null)"},
               {"mniRefReceipts", "frmRefReceipts", "edbHeaders",
                "select count(*) from VW_CBR_RECEIPT_HEAD where DELETED = 0"},
               {"mniDocIntProduce", "frmDIProduce", "edbHeaders",
                "select count(*) from CBR_PRODUCTION_HEAD where DELETED = 0 and DOC_DATE between " +
                    period},
               {"mniDocOutCheckOrder", "frmDOCheckOrder", "edbHeaders",
                "select count(*) from CBR_ORDER_HEAD where coalesce(DELETED, 0) = 0 and ORDER_TIME "
                "between " +
                    period,
                true},
               {"mniRpCaffeeDay", "frmRpCaffeeDay", "edbReport",
                "select count(*) from CBR_GET_DAILYREPORT_GENERAL(current_date, 9501)"},
               {"mniRepProduce", "frmRpProduce", "edbReport",
                "select count(*) from CBR_REPORT_PRODUCT(" + args + ", 0)"},
               {"mniRepProduceRaw", "frmRpProduceRaw", "edbReport",
                "select count(*) from CBR_REPORT_COMPONENTS(" + args + ", 0)"},
               {"mniRpCaffeeGen", "frmRpCaffeGen", "edbGeneral",
                "select count(*) from CBR_GET_GENERAL_REPORT(" + args + ")"},
               {"mniRepWaiters", "frmRepWaiters", "edbWaiters",
                "select count(*) from CBR_REPORT_WAITERS(" + args + ")"}});
  const QString err = p.Errors();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

TEST_F(AcceptSetup, the_shop_and_mailing_windows_store_what_is_typed_and_list_what_is_stored) {
  std::unique_ptr<TScriptedProgram> dorva = StartDorva();
  ASSERT_TRUE(dorva);
  TScriptedProgram& p = *dorva;
  const struct {
    const char* Item;
    const char* Window;
    const char* Grid;
    const char* KeyField;
    const char* Key;
    const char* Field;
    const char* Text;
    const char* Stored;  // the select of what the database holds
  } edits[] = {
      {"mniExtCGroups", "frmCGroups", "edbCGroups", "NAME", "Група А", "NAME", "Група Б",
       "select NAME from R_CONTRAGENTS_SUBTYPES where ID = 9101"},
      {"mniExtEquivalentGoods", "frmEquivalentGoods", "edbEquivalents", "EQUI_NAME", "Рівні А",
       "EQUI_NAME", "Рівні Б", "select EQUI_NAME from R_EQUIVALENTS where ID = 9201"},
      {"mniExtWisdoms", "frmExtWisdoms", "edbWisdoms", "WISDOM_TEXT", "Стара мудрість",
       "WISDOM_TEXT", "Нова мудрість", "select WISDOM_TEXT from S_WISDOMS where ID = 9301"},
      {"mniRefStorefronts", "frmRStorefronts", "edbPlatforms", "NAME", "Платформа А", "NAME",
       "Платформа Б", "select NAME from R_INET_PLATFORMS where ID = 9401"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.Window);
    p.Send("click " + M + e.Item);
    EXPECT_EQ(TypeIntoCell(p, M + e.Window + "/" + e.Grid, e.KeyField, QString::fromUtf8(e.Key),
                           e.Field, QString::fromUtf8(e.Text)),
              e.Text);
    EXPECT_EQ(SqlText(e.Stored).toStdString(), e.Text);
    CloseWindow(p, e.Window);
  }
  const QString period = QStringLiteral("'%1' and '%2'").arg(PeriodStart(), PeriodStop());
  ExpectLists(
      p, {{"mniExtComplects", "frmComplects", "edbHeads", "select count(*) from VW_COMPLECT_HEADS"},
          {"mniDocOnlOrder", "frmOnlOrder", "edbHeaders",
           "select count(*) from ONL_ORDER where coalesce(DELETED, 0) = 0 and DOC_DATE between " +
               period,
           true},
          {"mniDocOnlShipment", "frmOnlShipment", "edbHeaders",
           "select count(*) from VW_ONL_SHIPMENT where coalesce(DELETED, 0) = 0"},
          {"mniExOnlCockpit", "frmOnlCockpit", "edbOrders",
           "select count(*) from ONL_ORDER where coalesce(DELETED, 0) = 0 and DOC_DATE between " +
               period,
           true},
          {"mntiExMassSendMail", "frmMassSendMail", "edbClientList",
           "select count(*) from R_CONTRAGENTS where CTYPE in (3, 4, 5) and DELETED = 0", true},
          {"mniExMassSendSMS", "frmMassSendSms", "edbSMSQueue",
           "select count(*) from S_SMSQUEUE Q join R_CONTRAGENTS C on C.ID = Q.CLIENT_ID", true}});
  const QString err = p.Errors();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

}  // namespace
