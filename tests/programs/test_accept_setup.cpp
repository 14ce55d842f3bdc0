// The back office's cafe set-up, online shop and mailing windows in the real program: each
// opened from its menu item with the input script; a value typed into a grid cell and stored, or
// the list compared with what the database holds; and their work done as a user does it (a
// recipe and its production sheet, the menu, the day's close, a shipment, SMS and a mass
// mailing to the SMTP server double), checked in the database and at the server. One program
// run per group of windows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "acceptcase.h"
#include "smtpdouble.h"
#include "u_codepage.h"

namespace {

using namespace KorvenaTest;

const QString M = QStringLiteral("frmDorvaMain/");
const QString kPassword = QString::fromUtf8("розробник-4");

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
      "INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) VALUES ('CBR_MENU_GROUP', '701', "
      "'0'); "
      "COMMIT;"));
}

// Counterparty group 9101 of type 4, equivalents 9201, aphorism 9301, platform 9401, a
// wholesaler with an address for mail and a client queued for an SMS, an online order in May.
// The mail server takes olia's letter and refuses petro's.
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
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, EMAIL, DELETED) VALUES "
      "(9003, 'Петро Дрібний', 'Петро', 4, 'petro@example.com', 0) MATCHING (ID); "
      "INSERT INTO S_SMSQUEUE (ID, CLIENT_ID) VALUES (9011, 9002); "
      "INSERT INTO ONL_ORDER (ID, DOC_DATE, EXT_NUMBER, SLL_SUMM, DELETED) VALUES (9501, "
      "'2026-05-01', 'W-1', 120, 0); "
      "INSERT INTO ONL_ORDERBODY (ID, ORDER_ID, TOVAR_ID, STORE_PRODUCT_SKU, AMOUNT, SLL_PRICE, "
      "DELETED) VALUES (9502, 9501, 804, 'SKU-804', 2, 60, 0); "
      "COMMIT;"));
}

class AcceptSetup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SeedCafe();
    SeedShop();
    // The worker logs in again to hand over the day and to start a mailing.
    EXPECT_FALSE(AcceptanceToken().isEmpty());
    SetWorkerPassword("windows", kPassword);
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

// The goods picker finds one goods item by a fragment of its name and takes it.
void PickGoods(TScriptedProgram& p, const char* name) {
  p.Send(QStringLiteral("key dlgSelTovar/edtSearch Ctrl+A\ntype dlgSelTovar/edtSearch ") +
         QString::fromUtf8(name));
  EXPECT_EQ(Rows(p, "dlgSelTovar/edbSelectTovar"), 1) << name;
  p.Send("click dlgSelTovar/btnOK");
  EXPECT_TRUE(p.Gone("dlgSelTovar")) << name;
}

const QString kNoPlace = QString::fromUtf8("MESSAGE error: Вкажіть місце виготовлення.\n");
const QString kWisdomRefused =
    QString::fromUtf8("MESSAGE error: Афоризми не завантажено: Цей афоризм база не приймає.\n");

// What the program wrote to standard error but the refusals the case made it show.
QString UnexpectedErrors(TScriptedProgram& p, const QString& refusal) {
  QString err = p.Errors();
  EXPECT_TRUE(err.contains(refusal)) << err.toStdString();
  return err.remove(refusal);
}

// A recipe of coffee made of 0.2 milk, typed in its window; a production sheet of it, whose
// lines the database builds from that recipe.
void MakeRecipeAndSheet(TScriptedProgram& p) {
  {
    SCOPED_TRACE("recipe");
    const QString w = M + "frmRefReceipts";
    p.Send("click " + M + "mniRefReceipts\nclick " + w + "/btnaddReceipt");
    PickGoods(p, "Кава");
    EXPECT_EQ(
        SqlCount("select count(*) from CBR_RECEIPT_HEAD where TOVAR_ID = 801 and DELETED = 0"), 1);
    ASSERT_EQ(RowOf(p, w + "/edbHeaders", "NAME", QString::fromUtf8("Кава")), 0);
    p.Send("click " + w + "/btnAddComponent");
    PickGoods(p, "Молоко");
    ASSERT_TRUE(RowsBecome(p, w + "/edbComponents", 1));
    p.Send(QStringLiteral("cell %1 0 COMPONENT_AMOUNT\nkey %1 Ctrl+A\ntype %1 0,2\nkey %1 Return")
               .arg(w + "/edbComponents"));
    EXPECT_EQ(Figure(p.Cell(w + "/edbComponents", 0, "COMPONENT_AMOUNT")), 0.2);
    EXPECT_EQ(SqlFigure("select B.COMPONENT_AMOUNT from CBR_RECEIPT_BODY B join CBR_RECEIPT_HEAD "
                        "H on H.ID = B.HEAD_ID where H.TOVAR_ID = 801 and B.COMPONENT_ID = 802"),
              0.2);
    CloseWindow(p, "frmRefReceipts");
  }
  {
    SCOPED_TRACE("production sheet");
    const QString w = M + "frmDIProduce";
    p.Send("click " + M + "mniDocIntProduce\nclick " + w + "/btnAddProduce");
    PickGoods(p, "Кава");
    EXPECT_EQ(SqlCount("select count(*) from CBR_PRODUCTION_HEAD where PROD_TOVAR = 801 and "
                       "PROD_AMOUNT = 1 and DELETED = 0"),
              1);
    // One line of milk: the recipe's amount for one coffee.
    EXPECT_EQ(SqlText("select B.TOVAR_ID || ' ' || B.TOVAR_AMOUNT from CBR_PRODUCTION_BODY B join "
                      "CBR_PRODUCTION_HEAD H on H.ID = B.HEAD_ID where H.PROD_TOVAR = 801"),
              "802 0.200");
    EXPECT_TRUE(RowsBecome(p, w + "/edbContents", 1));
    EXPECT_EQ(p.Cell(w + "/edbContents", 0, "TOVAR_NAME").value_or("?"),
              QString::fromUtf8("Молоко"));

    // Committed without a place of production: refused with the reason, nothing booked; with
    // the place chosen in its list, booked: the milk out of the store, the coffee into it.
    const QString sheet = SqlText("select ID from CBR_PRODUCTION_HEAD where PROD_TOVAR = 801");
    const QString booked = "select count(*) from M_TOVAR where DOC_TYPE = 24 and DOC_ID = " + sheet;
    const QString committed = "select COMMITED from CBR_PRODUCTION_HEAD where ID = " + sheet;
    p.Send("answer msgQuestion btnYes\nclick " + w + "/btnCommitDoc");
    // The script's next answer comes once the commit and its message are done.
    p.Text(M + "StatusPanel0");
    EXPECT_TRUE(p.Errors().contains(kNoPlace)) << p.Errors().toStdString();
    EXPECT_EQ(SqlCount(booked), 0);
    EXPECT_EQ(SqlText(committed), "0");
    EXPECT_EQ(TypeIntoCell(p, w + "/edbHeaders", "ID", sheet, "PLC_PRODUCTION",
                           QString::fromUtf8("Склад")),
              "Склад");
    EXPECT_EQ(SqlText("select PLC_PRODUCTION from CBR_PRODUCTION_HEAD where ID = " + sheet), "1");
    EXPECT_EQ(SqlText(committed), "0") << "choosing the place commits nothing";
    p.Send("answer msgQuestion btnYes\nclick " + w + "/btnCommitDoc");
    EXPECT_TRUE(Text(p, M + "StatusPanel0").ends_with("проведено")) << p.Errors().toStdString();
    EXPECT_EQ(SqlText(committed), "1");
    EXPECT_EQ(IsqlValues("select TOVAR_ID || ' ' || AMOUNT || ' ' || coalesce(SND_STORAGE, '-') "
                         "|| ' ' || coalesce(RCV_STORAGE, '-') from M_TOVAR where DOC_TYPE = 24 "
                         "and DOC_ID = " +
                         sheet + " order by TOVAR_ID"),
              (QStringList{"801 1.0000 - 1", "802 0.2000 1 -"}));
    // The window closed while the place's list still shows the stored place: nothing is
    // written, nothing refused.
    CloseWindow(p, "frmDIProduce");
    p.Text(M + "StatusPanel0");
    EXPECT_FALSE(p.Errors().contains(QString::fromUtf8("Проведений виробничий лист")))
        << p.Errors().toStdString();
  }
}

// The menu rebuilt from the stored group of coffee with what can be served: the coffee has a
// recipe, the milk neither a recipe nor a rest.
void BuildMenu(TScriptedProgram& p) {
  SCOPED_TRACE("menu");
  const QString w = M + "frmCabareMenus";
  p.Send("click " + M + "mniExtCabareMenu\nclick " + w + "/btnNewMenuAvailable");
  p.Send("click dlgGroupList/btnOK");
  EXPECT_TRUE(p.Gone("dlgGroupList"));
  EXPECT_EQ(
      SqlText("select cast(list(OUT_TNAME) as varchar(200)) from CBR_SHOWMENU(current_date, null)")
          .toStdString(),
      "Кава");
  EXPECT_TRUE(RowsBecome(p, w + "/edbMenu", 1));
  EXPECT_EQ(p.Cell(w + "/edbMenu", 0, "OUT_TNAME").value_or("?"), QString::fromUtf8("Кава"));
  CloseWindow(p, "frmCabareMenus");
}

// Today's cafe day handed over and closed once; the second close is refused.
void CloseDay(TScriptedProgram& p) {
  SCOPED_TRACE("close the day");
  const QString w = M + "frmRpCaffeeDay";
  const QString handed =
      "select count(*) from S_CASH where P_STORAGE = 1 and P_DATE = current_date and P_SUMM is "
      "not null";
  ASSERT_EQ(SqlCount(handed), 0);
  p.Send("click " + M + "mniRpCaffeeDay\nclick " + w + "/btnClose");
  p.Send(
      "key dlgPassCash/edtLogin Ctrl+A\ntype dlgPassCash/edtLogin windows\ntype "
      "dlgPassCash/edtPassword " +
      kPassword + "\nclick dlgPassCash/btnOK");
  EXPECT_TRUE(p.Gone("dlgPassCash"));
  EXPECT_TRUE(p.Expect(w + "/lblStatus", QString::fromUtf8("Зміну закрито")));
  EXPECT_EQ(SqlCount(handed), 1);
  p.Send("click " + w + "/btnClose");
  const QString refused = QString::fromUtf8("MESSAGE warning: Зміну за %1 вже закрито.")
                              .arg(QDate::currentDate().toString("dd.MM.yyyy"));
  EXPECT_TRUE(p.Expect(w + "/lblStatus", QString::fromUtf8("Зміну закрито")));
  EXPECT_TRUE(p.Errors().contains(refused)) << p.Errors().toStdString();
  EXPECT_EQ(SqlCount(handed), 1);
  CloseWindow(p, "frmRpCaffeeDay");
}

TEST_F(AcceptSetup, the_cafe_set_up_windows_store_what_is_typed_and_list_what_is_stored) {
  std::unique_ptr<TScriptedProgram> dorva = StartDorva();
  ASSERT_TRUE(dorva);
  TScriptedProgram& p = *dorva;
  MakeRecipeAndSheet(p);
  BuildMenu(p);
  CloseDay(p);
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
                "select count(*) from CBR_SHOWMENU(current_date, null)", true},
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
  const QString err = UnexpectedErrors(p, kNoPlace);
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

// An aphorism file chosen in the file chooser, as a user picks it.
void LoadWisdoms(TScriptedProgram& p, const QString& file) {
  p.Send("click " + M + "frmExtWisdoms/btnLoad\nkey dlgChooseFile/fileNameEdit Ctrl+A\n" +
         "type dlgChooseFile/fileNameEdit " + file + "\nclick dlgChooseFile/btnOk");
  EXPECT_TRUE(p.Gone("dlgChooseFile")) << p.Errors().toStdString();
}

// A code-page 1251 file with a line holding a byte the code page leaves undefined: that line
// is reported, the others are stored. A load the database refuses midway stores none of the
// file's lines.
void LoadWisdomFiles(TScriptedProgram& p) {
  SCOPED_TRACE("aphorisms from files");
  QTemporaryDir folder;
  const auto write = [&](const char* name, const QByteArray& bytes) {
    QFile f(folder.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString stored = QStringLiteral("select count(*) from S_WISDOMS");
  const int before = SqlCount(stored);
  const QString mixed = write(
      "mixed.txt", ToCp1251(QString::fromUtf8("Терпіння і праця все перетруть\r\n")) +
                       QByteArray("\xCB\xE8\xF1\xF2 \x98 \xE7\xEB\xE0\xEC\xE0\xED\xEE\r\n") +
                       ToCp1251(QString::fromUtf8("Не так сталося, як гадалося\r\nкоро\r\n")));
  p.Send("click " + M + "mniExtWisdoms");
  {
    // The file chooser speaks Ukrainian: its buttons and labels come from Qt's translations.
    p.Send("click " + M + "frmExtWisdoms/btnLoad");
    for (const auto& [widget, text] :
         {std::pair{"btnOk", "Відкрити"}, std::pair{"btnCancel", "Скасувати"},
          std::pair{"lookInLabel", "Перегляд в:"}, std::pair{"fileNameLabel", "Ім'я файлу:"},
          std::pair{"fileTypeLabel", "Тип файлів:"}}) {
      const std::optional<QString> shown = p.Text("dlgChooseFile/" + QString::fromLatin1(widget));
      EXPECT_EQ(shown.value_or(QString()).remove(QLatin1Char('&')), QString::fromUtf8(text))
          << widget;
    }
    p.Send("click dlgChooseFile/btnCancel");
    EXPECT_TRUE(p.Gone("dlgChooseFile")) << p.Errors().toStdString();
  }
  LoadWisdoms(p, mixed);
  EXPECT_TRUE(p.Errors().contains(
      QString::fromUtf8("MESSAGE information: Завантажено афоризмів: 2.\nНе завантажено рядки з "
                        "символами, яких не можна зберегти в базі: 2.")))
      << p.Errors().toStdString();
  EXPECT_EQ(IsqlValues("select WISDOM_TEXT from S_WISDOMS where ID <> 9301 order by ID"),
            (QStringList{QString::fromUtf8("Терпіння і праця все перетруть"),
                         QString::fromUtf8("Не так сталося, як гадалося")}));
  EXPECT_EQ(SqlCount(stored), before + 2);
  EXPECT_TRUE(RowsBecome(p, M + "frmExtWisdoms/edbWisdoms", before + 2));

  RunIsql(QString::fromUtf8(
      "SET TERM ^ ; CREATE TRIGGER S_WISDOMS_TEST_REFUSE FOR S_WISDOMS BEFORE INSERT AS BEGIN "
      "IF (NEW.WISDOM_TEXT = 'Відмова бази даних') THEN EXCEPTION E_USER 'ERROR_TEST' || "
      "ASCII_CHAR(13) || ASCII_CHAR(10) || 'Цей афоризм база не приймає.'; END^ SET TERM ; ^ "
      "COMMIT;"));
  const QString refused =
      write("refused.txt", ToCp1251(QString::fromUtf8("Перший рядок, що пройшов би\r\nВідмова бази "
                                                      "даних\r\nОстанній рядок файлу\r\n")));
  LoadWisdoms(p, refused);
  p.Text(M + "StatusPanel0");
  RunIsql("DROP TRIGGER S_WISDOMS_TEST_REFUSE; COMMIT;");
  EXPECT_TRUE(p.Errors().contains(kWisdomRefused)) << p.Errors().toStdString();
  EXPECT_EQ(SqlCount(stored), before + 2) << "nothing of the refused file is stored";
  CloseWindow(p, "frmExtWisdoms");
}

// The online order turned into one shipment from the cockpit; a second one is refused.
void MakeShipment(TScriptedProgram& p) {
  SCOPED_TRACE("shipment");
  const QString w = M + "frmOnlCockpit";
  const QString made = "select count(*) from ONL_SHIPMENT where ORDER_ID = 9501";
  p.Send("click " + M + "mniExOnlCockpit");
  ASSERT_EQ(RowOf(p, w + "/edbOrders", "EXT_NUMBER", "W-1"), 0);
  p.Send("click " + w + "/btnGenerate");
  EXPECT_TRUE(p.Expect(M + "StatusPanel0", QString::fromUtf8("Оброблено замовлень: 1")));
  EXPECT_EQ(SqlCount(made), 1);
  EXPECT_EQ(SqlText("select B.TOVAR_ID || ' ' || B.AMOUNT from ONL_SHIPMENT_BODY B join "
                    "ONL_SHIPMENT S on S.ID = B.SHIPMENT_ID where S.ORDER_ID = 9501"),
            "804 2.000");
  // Every call counts as processed; the refusal is listed.
  p.Send("click " + w + "/btnGenerate");
  EXPECT_TRUE(p.Expect(M + "StatusPanel0", QString::fromUtf8("Оброблено замовлень: 1")));
  EXPECT_TRUE(p.Errors().contains(QString::fromUtf8(
      "MESSAGE warning: Відправлення не сформовано для замовлень:\nW-1: Для замовлення вже "
      "сформовано відправлення.")))
      << p.Errors().toStdString();
  EXPECT_EQ(SqlCount(made), 1);
  CloseWindow(p, "frmOnlCockpit");
}

// A wholesaler picked into the SMS queue beside the queued client; one text to both numbers,
// confirmed with the count.
void SendSms(TScriptedProgram& p) {
  SCOPED_TRACE("sms");
  const QString w = M + "frmMassSendSms";
  const QString queued = QString::fromUtf8(
      "select cast(list(SMS_NUMBER) as varchar(200)) from (select SMS_NUMBER from S_LOGSMS where "
      "SMS_TEXT = 'Знижки тижня' order by SMS_NUMBER)");
  p.Send("click " + M + "mniExMassSendSMS\nclick " + w + "/btnAddClient");
  const int row = RowOf(p, "dlgSelCAgent/edbCAgents", "ALIAS", QString::fromUtf8("Оля"));
  ASSERT_GE(row, 0);
  p.Send(
      QStringLiteral("cell dlgSelCAgent/edbCAgents %1 ALIAS\nclick dlgSelCAgent/btnOK").arg(row));
  EXPECT_TRUE(p.Gone("dlgSelCAgent"));
  EXPECT_TRUE(RowsBecome(p, w + "/edbSMSQueue", 2));
  EXPECT_EQ(SqlCount("select count(*) from S_SMSQUEUE where CLIENT_ID in (9001, 9002)"), 2);
  // The window starts with a text of its own: selected first, it is typed over.
  p.Send("key " + w + "/memSMSText Ctrl+A\ntype " + w + "/memSMSText " +
         QString::fromUtf8("Знижки тижня") + "\nclick " + w + "/btnSend");
  EXPECT_TRUE(p.Expect(w + "/lblCount", QString::fromUtf8("Відправлено 2 повідомлень.")));
  EXPECT_TRUE(p.Errors().contains(
      QString::fromUtf8("MESSAGE yesno: Відправити повідомлення на 2 номерів (2 СМС)?")))
      << p.Errors().toStdString();
  EXPECT_EQ(SqlText(queued).toStdString(), "380501112233,380501112244");
  CloseWindow(p, "frmMassSendSms");
}

// The letter to every listed counterparty with an address, sent through the mail server the
// worker's account names once the worker has logged in again; the counts when all are done.
void SendMassMail(TScriptedProgram& p, const TSmtpDouble& smtp) {
  SCOPED_TRACE("mass mail");
  RunIsql(QStringLiteral("UPDATE R_WORKERS SET EMAIL = 'Магазин <shop@example.test>', EMAILPASS "
                         "= 'shop-pass', EMAILSMTP = '127.0.0.1:%1' WHERE ID = 31; COMMIT;")
              .arg(smtp.Port()));
  const QString w = M + "frmMassSendMail";
  p.Send("click " + M + "mntiExMassSendMail\ntype " + w + "/edtSubject " +
         QString::fromUtf8("Знижки тижня") + "\ntype " + w + "/memText " +
         QString::fromUtf8("Ціни < 100 & більше") + "\nclick " + w + "/btnStart");
  p.Send(
      "key dlgLogin/edtUsername Ctrl+A\ntype dlgLogin/edtUsername windows\ntype "
      "dlgLogin/edtPassword " +
      kPassword + "\nclick dlgLogin/btnOK");
  EXPECT_TRUE(p.Gone("dlgLogin"));
  // The status line changes once, when the last letter is done.
  const QString summary = QString::fromUtf8("Надіслано 1 лист, не вдалося надіслати 1 лист");
  std::optional<QString> status;
  for (int i = 0; i < 3000 && status != summary; ++i) {
    status = p.Text(M + "StatusPanel0");
    if (!status || status->startsWith(QString::fromUtf8("Надіслано"))) break;
  }
  EXPECT_EQ(status.value_or("?"), summary);
  ASSERT_EQ(smtp.Messages().size(), 1);
  EXPECT_EQ(smtp.Messages().first().RcptTo, QStringList{"olia@example.com"});
  EXPECT_TRUE(smtp.Messages().first().Tls);
  EXPECT_EQ(smtp.Messages().first().AuthUser, "shop@example.test");
  const TDecodedMail mail = DecodeMail(smtp.Messages().first().Data);
  EXPECT_EQ(mail.Subject, QString::fromUtf8("Знижки тижня"));
  ASSERT_EQ(mail.Parts.size(), 1);
  // The body is sent as the HTML the user typed.
  EXPECT_EQ(mail.Parts.first().ContentType(), "text/html");
  EXPECT_EQ(QString::fromUtf8(mail.Parts.first().Body).trimmed(),
            QString::fromUtf8("Ціни < 100 & більше"));
  EXPECT_TRUE(
      p.Errors().contains(QString::fromUtf8("MESSAGE warning: ") + summary +
                          QString::fromUtf8(".\nНе надіслано на адреси:\npetro@example.com")))
      << p.Errors().toStdString();
  CloseWindow(p, "frmMassSendMail");
}

TEST_F(AcceptSetup, the_shop_and_mailing_windows_store_what_is_typed_and_list_what_is_stored) {
  TSmtpDoubleOptions options;
  options.Users.insert("shop@example.test", "shop-pass");
  options.RefusedRecipients << "petro@example.com";
  const TSmtpDouble smtp(options);
  // This machine trusts the mail server's certificate.
  RunIsql(QStringLiteral("DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'host' AND BLOCK_NAME = "
                         "'127.0.0.1'; "
                         "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) "
                         "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', "
                         "'location:\n  storage: 1\nmail:\n  ca_file: %1\n'); COMMIT;")
              .arg(smtp.CertificateFile()));
  QProcessEnvironment env;
  env.insert("KORVENA_AUTO_ANSWER", "yes");
  std::unique_ptr<TScriptedProgram> dorva = StartDorva(env);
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
  LoadWisdomFiles(p);
  MakeShipment(p);
  SendSms(p);
  SendMassMail(p, smtp);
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
  const QString err = UnexpectedErrors(p, kWisdomRefused);
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

}  // namespace
