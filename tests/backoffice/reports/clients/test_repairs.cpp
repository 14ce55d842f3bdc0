// The repair reports opened from Dorva's menu over repairs handed back on two days: the sums
// per repair, part and master, and the day report with its summary for a department or a
// cash desk, against the repair records by hand.
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

#include "clients_fixture.h"
#include "f_reprepairs.h"
#include "f_reprepairsdaily.h"
#include "f_repreparers.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_smalljournals.h"

using namespace ClientReportsTest;

namespace {

// A repair of a phone at a storage and cash desk, its lines (goods, master, paid price) and,
// when out is given, handed back then, repaired or refused.
void Repair(int id, int storage, int cashdesk,
            std::initializer_list<std::tuple<int, int, const char*>> lines, const char* out,
            int success) {
  // The repair starts open and its lines refer to it by REPAIR_ID, so it is inserted first, then
  // the lines, and the handing back comes last. No statement here writes INT_REPAIR.SLL_PRICE, the
  // column the tests sum, so those checks rest on what the database fills in itself.
  Exec(
      "insert into INT_REPAIR (ID, TOVAR_ID, TOVAR_SERIAL, CLIENT_NAME, STORAGE, CACHEDESK, "
      "INC_REPAIR_TIME, COMMITED, DELETED) "
      "values (:ID, 5011, :SN, 'Власник', :S, :K, :T, 0, 0)",
      {{"T", At("2026-04-01 09:00")},
       {"ID", id},
       {"SN", QStringLiteral("SN-%1").arg(id)},
       {"S", storage},
       {"K", cashdesk}});
  // Each line has amount 1 and the same price in TOVAR_OUT and TOVAR_SLL, so there is no discount
  // and a repair's total is the plain sum of its prices. Repair 7001 comes to 100 + 30 = 130. The
  // price travels as text, which avoids a detour through floating point.
  for (const auto& [tovar, master, price] : lines)
    Exec(
        "insert into INT_REPAIRBODY (REPAIR_ID, TOVAR_ID, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
        "TOVAR_SLL, OPERATOR_ID) "
        "values (:R, :T, 1, 10, :P, :P, :M)",
        {{"R", id}, {"T", tovar}, {"P", QString::fromLatin1(price)}, {"M", master}});
  // With out null the repair keeps COMMITED = 0 and gets no OUT_REPAIR_TIME, and success is
  // ignored. Repair 7005 is seeded this way and must stay out of every report.
  if (out)
    Exec(
        "update INT_REPAIR set SUCCESS = :OK, FINISHED = 1, COMMITED = 1, OUT_REPAIR_TIME = :T "
        "where ID = :ID",
        {{"ID", id}, {"OK", success}, {"T", At(out)}});
}

// The rows have fixed ids and outlive a single test, so the static initializer stores them once
// per process, whichever test runs first.
void SeedRepairsOnce() {
  static const bool seeded = [] {
    // The goods go in before the repairs that refer to them. TTYPE 2 on 5010 is what sets work
    // apart from parts: the masters' report counts 5010 under services and 5001 under details.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (5010, 'Заміна екрану', 2); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (5011, 'Телефон'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5010, 5010, '2000000005010'); "
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5011, 5011, '2000000005011'); "
        "COMMIT;"));
    // By their line prices, 10 April has three repairs handed back for 130 in all: one paid, one
    // free, one refused. Adding 11 April makes four repairs and 180.
    Repair(7001, 1, 11, {{5010, 43, "100"}, {5001, 43, "30"}}, "2026-04-10 10:00", 1);  // paid
    Repair(7002, 2, 21, {{5010, 44, "0"}}, "2026-04-10 11:00", 1);                      // free
    Repair(7003, 1, 12, {}, "2026-04-10 12:00", 0);                                     // refused
    Repair(7004, 1, 11, {{5010, 43, "50"}}, "2026-04-11 10:00", 1);  // the next day
    Repair(7005, 1, 11, {{5010, 43, "70"}}, nullptr, 0);             // still in repair
    return true;
  }();
  (void)seeded;
}

class RepairReports : public TClientCase {
 protected:
  void SetUp() override {
    TClientCase::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
    // about here. Otherwise seeding would go on without a working environment.
    if (HasFatalFailure()) return;
    SeedRepairsOnce();
  }
};

// The text ends in "and ", so whoever uses it must append a condition; "1 = 1" serves where there
// is nothing to restrict.
const char* const kHandedBack = "from INT_REPAIR R where R.COMMITED = 1 and R.DELETED = 0 and ";

TEST_F(RepairReports,
       the_day_report_and_its_summary_follow_the_department_and_every_day_of_the_period) {
  auto* w = OpenByMenu<TfrmRpRepairsDaily>("mniRepDailyrepairs");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->StartDate(), QDate::currentDate());
  // It opens on the place this computer hands repairs back in: its storage (no cash desk set).
  EXPECT_EQ(w->cmbPlaces->currentText(), QStringLiteral("Основний склад"));
  EXPECT_EQ(w->cmbPlaces->currentData().toInt(), Main()->Session().StorageID());
  w->SetStartDate(QDate(2026, 4, 10));
  w->SetStopDate(QDate(2026, 4, 10));
  struct Case {
    const char* entry;
    QDate stop;
    const char* where;
  };
  // The order matters, because the window keeps its state from case to case. The stop date changes
  // only at the fourth case, which should list 7001 and 7004. The last case leaves all departments
  // chosen up to 11 April, and the check after the loop needs that: repair 7003 belongs to desk 12
  // and would be missing under desk 11.
  const Case cases[] = {
      {"Всі відділи", QDate(2026, 4, 10), "1 = 1"},
      {"Основний склад", QDate(2026, 4, 10), "R.STORAGE = 1"},
      {"    Каса А", QDate(2026, 4, 10), "R.STORAGE = 2 and R.CACHEDESK = 21"},
      {"    Каса 1", QDate(2026, 4, 11), "R.STORAGE = 1 and R.CACHEDESK = 11"},
      {"Всі відділи", QDate(2026, 4, 11), "1 = 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " to " + c.stop.toString(Qt::ISODate).toStdString());
    // findText needs the whole entry, including the four spaces that indent a cash desk. For an
    // unknown entry it returns -1, which would clear the selection.
    w->cmbPlaces->setCurrentIndex(w->cmbPlaces->findText(QString::fromUtf8(c.entry)));
    // The date is set only when it differs, so in the other cases the change of place alone has to
    // refresh the report.
    if (w->StopDate() != c.stop) w->SetStopDate(c.stop);
    const QString sql =
        QLatin1String(kHandedBack) + QLatin1String(c.where) +
        QStringLiteral(" and R.OUT_REPAIR_TIME >= '2026-04-10' and R.OUT_REPAIR_TIME < :STOP");
    // The upper bound is the midnight after the stop date and is excluded. For 10 April it is 11
    // April 00:00, which keeps 7003 at 12:00 and drops 7004 at 10:00 the next day.
    const TFbParamList stop{{"STOP", c.stop.addDays(1)}};
    auto count = [&](const char* cond) {
      return Scalar("select count(*) " + sql + " and " + cond, stop).toInt();
    };
    w->fdsReport->FetchAll();
    EXPECT_EQ(w->fdsReport->RecordCount(), count("1 = 1"));
    // SQL gives null for a sum over no rows; coalesce turns that into 0, so the expected value is
    // always a number.
    const TDecimal sum = Money("select coalesce(sum(R.SLL_PRICE), 0) " + sql, stop);
    EXPECT_EQ(Total(w->fdsReport, "REPAIR_SLL_SUMM"), sum);
    const QString expected =
        QStringLiteral(
            "Всього за день оплачено телефонів:\t%1\r\nБезкоштовно видано телефонів за "
            "день:\t%2\r\n"
            "Всього за день відхилено телефонів:\t%3\r\nВсього за день видано телефонів:\t%4\r\n"
            "Сума за день:\t\t\t\t%5 грн.")
            .arg(count("R.SUCCESS = 1 and R.SLL_PRICE <> 0"))
            .arg(count("R.SUCCESS = 1 and R.SLL_PRICE = 0"))
            .arg(count("R.SUCCESS = 0"))
            .arg(count("1 = 1"))
            .arg(sum.ToString(2));
    EXPECT_EQ(w->lblResults->text(), expected);
  }
  ASSERT_TRUE(w->fdsReport->Locate("TOVAR_SERIAL", "SN-7003"));
  EXPECT_EQ(w->fdsReport->FieldValue("REPAIR_RESULT").toString(), QStringLiteral("Відмовлено"));
}

// Only 10 April is chosen, so master 43 is credited with repair 7001 alone: 100 for work and 30
// for the part. The 50 of 7004 falls on the next day, and the 70 of 7005 is not handed back.
TEST_F(RepairReports, masters_list_their_repairs_which_open_in_the_repair_journal) {
  auto* w = OpenByMenu<TfrmRpReparers>("mniRepReparers");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2026, 4, 10));
  w->SetStopDate(QDate(2026, 4, 10));
  ASSERT_TRUE(w->fdsReparers->Locate("REPARER_ID", 43));
  EXPECT_EQ(DecimalOf(w->fdsReparers->FieldValue("SUMM_SERVICES")), TDecimal(100));
  EXPECT_EQ(DecimalOf(w->fdsReparers->FieldValue("SUMM_DETAILS")), TDecimal(30));
  EXPECT_EQ(DecimalOf(w->fdsReparers->FieldValue("SUMM_TOTAL")), TDecimal(130));
  // Both masters have exactly one repair that day, so a row count of 1 would also fit the list of
  // the master chosen before. Comparing REPAIR_ID tells a refilled list from a stale one.
  auto detailIs = [w](int repair) {
    return WaitUntil([w, repair] {
      return w->fdsDetails->Active() && w->fdsDetails->RecordCount() == 1 &&
             w->fdsDetails->FieldValue("REPAIR_ID").toInt() == repair;
    });
  };
  EXPECT_TRUE(detailIs(7001));
  ASSERT_TRUE(w->fdsReparers->Locate("REPARER_ID", 44));
  EXPECT_TRUE(detailIs(7002));

  QToolButton* go = w->Button("btnGotoDoc");
  ASSERT_TRUE(go->isEnabled());
  QTest::mouseClick(go, Qt::LeftButton);
  // The cast gives null if the active window is of another class, so this checks both that a
  // window opened and that it is the repair journal.
  auto* journal = qobject_cast<TfrmDIRepair*>(Main()->ActiveMDIChild());
  ASSERT_NE(journal, nullptr);
  EXPECT_EQ(journal->DocumentID(), 7002);
  journal->close();

  // A period without repairs: no repair to open.
  w->SetStartDate(QDate(2026, 5, 1));
  w->SetStopDate(QDate(2026, 5, 2));
  EXPECT_TRUE(w->fdsReparers->IsEmpty());
  EXPECT_FALSE(go->isEnabled());
}

TEST_F(RepairReports, the_summary_window_sums_repairs_and_parts_of_the_period) {
  auto* w = OpenByMenu<TfrmRpRepairs>("mniRepRepairs");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2026, 4, 10));
  w->SetStopDate(QDate(2026, 4, 11));
  const QString period =
      QLatin1String(kHandedBack) +
      QStringLiteral("R.OUT_REPAIR_TIME >= '2026-04-10' and R.OUT_REPAIR_TIME < '2026-04-12'");
  ASSERT_TRUE(w->fdsGeneral->Locate("REPORT_DESC", QStringLiteral("Видано з ремонту")));
  // REPORT_VALUE holds counts and money in one column, so the count is rounded to a whole number
  // before it is compared.
  EXPECT_EQ(DecimalOf(w->fdsGeneral->FieldValue("REPORT_VALUE")).Round(0),
            TDecimal(Scalar("select count(*) " + period).toInt()));
  ASSERT_TRUE(w->fdsGeneral->Locate("REPORT_DESC", QStringLiteral("Оплачено за ремонти")));
  EXPECT_EQ(DecimalOf(w->fdsGeneral->FieldValue("REPORT_VALUE")).Round(2),
            Money("select sum(R.SLL_PRICE) " + period));
  EXPECT_EQ(Total(w->fdsProduct, "SLL_SUMM"), Money("select sum(R.SLL_PRICE) " + period));
  w->fdsDetails->FetchAll();
  // Of the lines handed back in the period, 7001, 7002 and 7004 have work 5010, and only 7001 has
  // the part 5001.
  ASSERT_EQ(w->fdsDetails->RecordCount(), 1);  // the one part; work is no part
  EXPECT_EQ(w->fdsDetails->FieldValue("DETAIL_ID").toInt(), 5001);
  EXPECT_EQ(DecimalOf(w->fdsDetails->FieldValue("SLL_SUMM")), TDecimal(30));
}

}  // namespace

// The products stand left of the components, under the general figures, each list with its own
// first and last buttons right under it.
TEST_F(RepairReports, the_products_and_components_stand_side_by_side_each_with_its_buttons) {
  auto* w = OpenByMenu<TfrmRpRepairs>("mniRepRepairs");
  ASSERT_NE(w, nullptr);
  // Pending layout events have to run before positions are read, or the rectangles could predate
  // the final layout.
  QCoreApplication::processEvents();
  // A widget's own position is relative to its parent, and the grids and buttons may have
  // different parents. Mapping to the window gives comparable rectangles.
  auto at = [w](const QWidget* widget) {
    return QRect(widget->mapTo(w, QPoint()), widget->size());
  };
  const QRect general = at(w->DeclaredGrid(QStringLiteral("edbGeneral")));
  const QRect products = at(w->DeclaredGrid(QStringLiteral("egrProduct")));
  const QRect parts = at(w->DeclaredGrid(QStringLiteral("edbDetails")));
  EXPECT_LE(general.bottom(), products.top());
  EXPECT_EQ(products.top(), parts.top());
  EXPECT_LT(products.right(), parts.left());
  for (const auto& [button, list] :
       {std::pair{"btnFirst", products}, std::pair{"btnLast", products},
        std::pair{"btnDFirst", parts}, std::pair{"btnDLast", parts}}) {
    SCOPED_TRACE(button);
    const QToolButton* b = w->Button(QLatin1String(button));
    ASSERT_NE(b, nullptr);
    const QRect r = at(b);
    EXPECT_GE(r.left(), list.left());
    EXPECT_LE(r.right(), list.right());
    EXPECT_GE(r.top(), list.bottom());
    // The button's top may lie at most 12 pixels below the list's bottom edge: for a list ending
    // at 300, between 300 and 312.
    EXPECT_LE(r.top(), list.bottom() + 12);
  }
}
