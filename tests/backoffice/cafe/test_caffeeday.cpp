// The cafe's day report: its sum is read again with the report, the handover closes the day
// once, and a closed day is not closed again.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "cafe_fixture.h"
#include "cash/d_passcash.h"
#include "f_repcaffeeday.h"
#include "u_decimal.h"

using namespace CafeTest;

namespace {

using CafeDay = TCafeCase;

// Reads the sum straight from the database procedure, independently of the window, so that DaySumm
// has something to be compared with. A null result becomes a default TDecimal.
TDecimal ReportSum() {
  const QVariant v = Scalar(
      QStringLiteral("select first 1 OUT_MON from CBR_GET_DAILYREPORT_GENERAL(current_date, 1)"));
  return v.isNull() ? TDecimal() : TDecimal::Parse(v.toString());
}

TEST_F(CafeDay, the_day_sum_follows_the_report_and_the_day_is_closed_once_after_the_handover) {
  // Bar 9304 is inserted before the hall and the table that name it in PLACE_CASH. The order and
  // its line are committed first, and only then does a separate update move the order to state 5.
  Sql(
      QStringLiteral("INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_STORAGE) VALUES (9301, 1, 0, 'Кафе Д', 1); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9304, 6, 9301, 'Бар Д', 9304); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9302, 2, 9301, 'Зал Д', 9304); "
                     "INSERT INTO CBR_PLACES (ID, PLACE_TYPE, PLACE_PARENT, PLACE_NAME, "
                     "PLACE_CASH) VALUES (9303, 3, 9302, 'Стіл Д', 9304); "
                     "INSERT INTO VW_CBR_ORDER_HEAD (ID, TABLE_ID, HALL_ID, WAITER_ID) VALUES "
                     "(9401, 9303, 9302, 43); "
                     "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES "
                     "(94011, 9401, 805, 1); "
                     "COMMIT; UPDATE CBR_ORDER_HEAD SET ORDER_STATE = 5 WHERE ID = 9401;"));
  auto* w = OpenFromMenu<TfrmRpCaffeeDay>("mniRpCaffeeDay");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Звіт по кав'ярні за день"));
  EXPECT_EQ(w->StartDate(), QDate::currentDate());
  const TDecimal first = ReportSum();
  // Without this check an empty report would let the next comparison pass with nothing on both
  // sides.
  EXPECT_FALSE(first.IsZero());
  EXPECT_EQ(w->DaySumm, first);
  EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Зміна не закрита"));

  // Another paid order: the reload reads the sum again, to the cent.
  Sql(
      QStringLiteral("INSERT INTO VW_CBR_ORDER_HEAD (ID, TABLE_ID, HALL_ID, WAITER_ID) VALUES "
                     "(9402, 9303, 9302, 43); "
                     "INSERT INTO VW_CBR_ORDER_BODY (ID, HEAD_ID, TOVAR_ID, TOVAR_AMOUNT) VALUES "
                     "(94021, 9402, 806, 0.1); "
                     "COMMIT; UPDATE CBR_ORDER_HEAD SET ORDER_STATE = 5 WHERE ID = 9402;"));
  w->ReloadForm();
  EXPECT_EQ(w->DaySumm, ReportSum());
  // The second order holds 0.1 of 806 and must add exactly 0.80. Comparing the difference keeps
  // the check independent of what the first order came to.
  EXPECT_EQ(w->DaySumm - first, TDecimal::Parse(QStringLiteral("0.80")));

  // The handover: the dialog starts with the day's sum and records the day; then the day closes.
  TdlgPassCash* pass = dlgPassCash(KorvenaTest::LivingContext());
  QString offered;
  // The steps are handed over before the click that opens the dialog, because they have to run
  // while it is modal. The offered sum is copied first, then the login and password are typed, and
  // Ctrl+Return accepts. The lambda writes to offered by reference, so the variable must outlive
  // the click.
  KorvenaTest::WhileModal(pass, {[pass, &offered] {
                            offered = pass->edtCash->text();
                            pass->edtLogin->setText(QStringLiteral("r3"));
                            pass->edtPassword->setText(QStringLiteral("r3-pw"));
                            QTest::keyClick(pass, Qt::Key_Return, Qt::ControlModifier);
                          }});
  Messages()->Clear();
  w->btnClose->click();
  // The field may show a decimal comma, so it is turned into a point before parsing. The
  // replacement changes offered itself, so a failure prints the changed text.
  EXPECT_EQ(TDecimal::Parse(offered.replace(QLatin1Char(','), QLatin1Char('.'))), w->DaySumm)
      << offered.toStdString();
  EXPECT_TRUE(w->DayClosed()) << Messages()->Texts().join(" | ").toStdString();
  EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Зміну закрито"));
  // The handover must have left today's row for storage 1 in S_CASH. The sum is compared as text
  // with two decimals.
  EXPECT_EQ(Scalar(QStringLiteral(
                       "select P_SUMM from S_CASH where P_STORAGE = 1 and P_DATE = current_date"))
                .toString(),
            w->DaySumm.ToString(2));

  // Closing it again is refused before any handover.
  Messages()->Clear();
  bool shown = false;
  // The dialog is expected not to open. If it does, this step records that and presses Escape, so
  // the test fails on the flag instead of hanging in a modal loop.
  KorvenaTest::WhileModal(pass, {[pass, &shown] {
                            shown = true;
                            QTest::keyClick(pass, Qt::Key_Escape);
                          }});
  w->btnClose->click();
  EXPECT_FALSE(shown);
  // The whole list is compared, so the refusal must be the only message.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Зміну за %1 вже закрито.")
                            .arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))});
}

}  // namespace
