// The service-order and warranty reports opened from Dorva's menu: the orders with "show all",
// their state colours, the warranty services with the history of the chosen serial and the
// issued cards with a new card after a cancelled edit.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>

#include <memory>

#include "clients_fixture.h"
#include "d_guarhist.h"
#include "f_givnguarant.h"
#include "f_servclients.h"
#include "f_servguaranties.h"
#include "goods/d_guaranty.h"
#include "testgrid.h"

using namespace ClientReportsTest;

namespace {

// Stores the orders, warranty cards and repairs once per process, because their ids are fixed and
// the rows are shared by the tests of this fixture. The cards point at receipts 6001 and 6004,
// which must already exist, so this is called after the base SetUp.
void SeedServiceOnce() {
  static const bool seeded = [] {
    // The orders differ in date and state to show what the filter does. 8001 and 8002 are from
    // April 2026 and appear at once. 8003 and 8004 are older, and of these "show all" must bring
    // in 8003 in state 1 but not 8004 in state 3.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, SERVICE_PROCESS) VALUES "
        "(8001, 960, '2026-04-05', 5001, 0); "
        "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, SERVICE_PROCESS) VALUES "
        "(8002, 960, '2026-04-06', 5002, 2); "
        "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, SERVICE_PROCESS) VALUES "
        "(8003, 961, '2025-12-01', 5001, 1); "
        "INSERT INTO S_SERVICES (ID, CLIENT_ID, ORDER_DATE, TOVAR_ID, SERVICE_PROCESS) VALUES "
        "(8004, 961, '2025-11-01', 5001, 3); "
        "INSERT INTO S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, CLIENT_NAME, "
        "CLIENT_ADDRESS, GUARANTY_BEFORE) "
        "  VALUES (8101, 5001, 6001, 1, 'SN-G1', 'Покупець 1', 'Адреса 1', '2030-01-01'); "
        "INSERT INTO S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, CLIENT_NAME, "
        "CLIENT_ADDRESS, GUARANTY_BEFORE) "
        "  VALUES (8102, 5002, 6004, 1, 'SN-G2', 'Покупець 2', 'Адреса 2', '2027-04-02'); "
        "COMMIT;"));
    // Two repairs share serial SN-G1, but 8203 was taken in January 2025, outside the period the
    // report opens with. It must therefore be absent from the report and present in the serial's
    // history.
    for (const auto& [id, serial, taken] : {std::tuple{8201, "SN-G1", "2026-04-03 10:00"},
                                            std::tuple{8202, "SN-G2", "2026-04-04 10:00"},
                                            std::tuple{8203, "SN-G1", "2025-01-05 10:00"}})
      Exec(
          "insert into INT_REPAIR (ID, TOVAR_ID, TOVAR_SERIAL, REPAIR_DEFECT, STORAGE, "
          "INC_REPAIR_TIME, COMMITED, DELETED) "
          "values (:ID, 5001, :SN, 'Не вмикається', 1, :T, 0, 0)",
          {{"ID", id}, {"SN", QString::fromLatin1(serial)}, {"T", At(taken)}});
    return true;
  }();
  (void)seeded;
}

class ServiceReports : public TClientCase {
 protected:
  void SetUp() override {
    TClientCase::SetUp();
    // A fatal failure in the base SetUp does not stop this function by itself, so seeding is
    // skipped explicitly.
    if (HasFatalFailure()) return;
    SeedServiceOnce();
  }
};

// The ids are sorted so that comparisons do not depend on the order of the report. Duplicates are
// kept, so a row listed twice makes the comparison fail.
QList<int> Ids(TFbDataSet* ds, const char* field) {
  ds->FetchAll();
  QList<int> ids;
  for (int row = 0; row < ds->RecordCount(); ++row)
    ids << ds->Value(row, ds->FieldIndex(QLatin1String(field))).toInt();
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_F(ServiceReports, show_all_adds_the_undone_orders_at_once_and_states_have_their_colours) {
  auto* w = OpenByMenu<TfrmServClients>("mniRepOrders");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Ids(w->fdsServClients, "SERVICE_ID"), (QList<int>{8001, 8002}));
  // A check box reacts only on its indicator and label, while the widget may be wider than both.
  // The click therefore goes near the left edge at half height, and the next line makes sure it
  // took effect.
  QTest::mouseClick(w->chbShowAll, Qt::LeftButton, {}, QPoint(5, w->chbShowAll->height() / 2));
  ASSERT_TRUE(w->chbShowAll->isChecked());
  EXPECT_EQ(Ids(w->fdsServClients, "SERVICE_ID"),
            (QList<int>{8001, 8002, 8003}));  // not the done one

  // States 3 and 4 use the window's own text colour, so it is read from the palette and the test
  // holds under any theme. Unknown states and a null must give an invalid QColor, which is not the
  // same as black.
  const QColor text = w->palette().color(QPalette::WindowText);
  const std::pair<QVariant, QColor> colours[] = {{0, QColor(0xFF, 0, 0)},
                                                 {1, QColor(0, 0, 0xFF)},
                                                 {2, QColor(0, 0x80, 0)},
                                                 {3, text},
                                                 {4, text},
                                                 {5, QColor()},
                                                 {-1, QColor()},
                                                 {QVariant(), QColor()}};
  for (const auto& [state, colour] : colours) {
    SCOPED_TRACE(state.toString().toStdString());
    EXPECT_EQ(w->StateColor(state), colour);
  }
}

TEST_F(ServiceReports, the_history_shows_the_services_of_the_chosen_rows_serial) {
  auto* w = OpenByMenu<TfrmServGuaranties>("mniRepGuaranties");
  ASSERT_NE(w, nullptr);
  // This relies on the period the window opens with, so it has to come before the dates are
  // changed.
  EXPECT_EQ(Ids(w->fdsServices, "DOC_ID"), (QList<int>{8201, 8202}));
  QToolButton* history = w->Button("btnDocHistory");
  for (const auto& [serial, expected] :
       {std::pair{"SN-G2", QList<int>{8202}}, std::pair{"SN-G1", QList<int>{8201, 8203}}}) {
    SCOPED_TRACE(serial);
    ASSERT_TRUE(w->fdsServices->Locate("TOVAR_SERIAL", QString::fromLatin1(serial)));
    ASSERT_TRUE(history->isEnabled());
    // The handler fills this list by reference. That works because the click below returns only
    // after the modal dialog has closed, while the list is still in scope.
    QList<int> shown;
    KorvenaTest::OnNextDialog<TdlgGuarantiesHistory>({[&shown](TdlgGuarantiesHistory* d) {
      shown = Ids(d->fdsGHistory, "DOC_ID");
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
    QTest::mouseClick(history, Qt::LeftButton);
    EXPECT_EQ(shown, expected);
  }
  // An empty list has nothing to open.
  w->SetStartDate(QDate(2024, 1, 1));
  w->SetStopDate(QDate(2024, 1, 2));
  EXPECT_FALSE(history->isEnabled());
  EXPECT_FALSE(w->Button("btnGotoDoc")->isEnabled());
}

TEST_F(ServiceReports,
       issued_cards_follow_the_receipt_date_and_new_after_a_cancelled_edit_adds_a_card) {
  auto* w = OpenByMenu<TfrmGivenGuaranties>("mniGivenGuaranties");
  ASSERT_NE(w, nullptr);
  // The seeded cards carry no issue date, so the day each one appears on comes from its receipt.
  // The loop must end on 2 April, because the steps after it work on card 8102, listed that day.
  for (const auto& [day, ids] : {std::pair{QDate(2026, 4, 1), QList<int>{8101}},
                                 std::pair{QDate(2026, 4, 2), QList<int>{8102}}}) {
    SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
    w->SetStartDate(day);
    w->SetStopDate(day);
    EXPECT_EQ(Ids(w->fdsGivenGuaranties, "ID"), ids);
  }
  ASSERT_TRUE(w->fdsGivenGuaranties->Locate("ID", 8102));
  // Typing a name and then cancelling leaves something that could leak. The next dialog must open
  // with an empty name, and card 8102 must keep its stored one.
  KorvenaTest::OnNextDialog<TdlgGuaranty>({[](TdlgGuaranty* d) {
    d->edtName->selectAll();
    KorvenaTest::TypeText(d->edtName, QStringLiteral("Змінено"));
    QTest::mouseClick(d->btnCancel, Qt::LeftButton);
  }});
  QTest::mouseClick(w->Button("btnEditGuaranty"), Qt::LeftButton);
  KorvenaTest::OnNextDialog<TdlgGuaranty>({[](TdlgGuaranty* d) {
    EXPECT_TRUE(d->edtName->text().isEmpty());
    KorvenaTest::TypeText(d->edtSerial, QStringLiteral("SN-NEW"));
    KorvenaTest::TypeText(d->edtName, QStringLiteral("Новий покупець"));
    KorvenaTest::TypeText(d->edtAddress, QStringLiteral("Нова адреса"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  QTest::mouseClick(w->Button("btnNewGuaranty"), Qt::LeftButton);
  EXPECT_EQ(Scalar("select CLIENT_NAME from S_GUARANTIES where ID = 8102").toString(),
            QStringLiteral("Покупець 2"));
  // The new card takes its receipt from the row that was current, card 8102 with receipt 6004.
  // That receipt's date also puts the new card into the period shown, so the last check can find
  // it.
  EXPECT_EQ(Scalar("select CHECK_ID from S_GUARANTIES where TOVAR_SERIAL = 'SN-NEW'").toInt(),
            6004);
  EXPECT_TRUE(w->fdsGivenGuaranties->Locate("TOVAR_SERIAL", QStringLiteral("SN-NEW")));
}

// With no card listed there is no receipt and goods to issue a new card for: refused, told,
// nothing saved.
TEST_F(ServiceReports, a_new_card_without_a_receipt_and_goods_is_refused) {
  auto* w = OpenByMenu<TfrmGivenGuaranties>("mniGivenGuaranties");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2024, 1, 1));
  w->SetStopDate(QDate(2024, 1, 2));
  ASSERT_TRUE(w->fdsGivenGuaranties->IsEmpty());
  // Other tests may have added cards to the same database, so the count is compared with its value
  // before the click and not with a fixed number.
  const int cards = Scalar("select count(*) from S_GUARANTIES").toInt();
  // Were the card dialog shown, it would be confirmed as it stands.
  auto opened = std::make_shared<bool>(false);
  // The timer fires in whichever event loop runs next. If the click opened a modal dialog, that
  // would be the dialog's own loop, and pressing OK there lets the click return so that the test
  // fails instead of hanging. The flag is shared so that the callback can safely outlive this
  // function.
  QTimer::singleShot(0, qApp, [opened] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TdlgGuaranty*>(top); d && d->IsModalRunning()) {
        *opened = true;
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
      }
  });
  QTest::mouseClick(w->Button("btnNewGuaranty"), Qt::LeftButton);
  // With no dialog the timer is still pending. Running it now keeps it from pressing OK in a
  // dialog that a later test opens.
  QCoreApplication::processEvents();
  EXPECT_FALSE(*opened);
  EXPECT_EQ(Scalar("select count(*) from S_GUARANTIES").toInt(), cards);
  // The size is asserted first because front() on an empty list is undefined.
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(Messages()->Shown().front().Kind, TMsgKind::Warning);
}

// A client order's lines, as its journal writes them through its views, are the service
// orders the report shows: their state follows the line, a deleted line leaves the report.
TEST_F(ServiceReports, client_order_lines_are_the_service_orders_and_follow_their_state) {
  // The order gets a client of its own and a date in June 2024, away from the seeded orders, so
  // the one-day period below must show exactly one row.
  Exec(
      "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) values (979, 'Замовник Сервісу', "
      "'Замовник', 4)");
  Exec(
      "insert into VW_INC_ORDER (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE) values (8301, "
      "951, 979, '2024-06-10')");
  Exec(
      "insert into VW_INC_ORDERBODY (ID, ORDER_ID, TOVAR_ID, AMOUNT, PRICE, PROCESS, NOTE) "
      "values (8311, 8301, 5001, 2, 26, 0, 'Під замовлення')");
  // The line is created in state 0 and changed afterwards, so the report shows 2 only if later
  // updates reach the service order as well as the first insert.
  Exec("update VW_INC_ORDERBODY set PROCESS = 2 where ID = 8311");
  auto* w = OpenByMenu<TfrmServClients>("mniRepOrders");
  ASSERT_NE(w, nullptr);
  w->SetStartDate(QDate(2024, 6, 10));
  w->SetStopDate(QDate(2024, 6, 10));
  w->fdsServClients->FetchAll();
  ASSERT_EQ(w->fdsServClients->RecordCount(), 1);
  ASSERT_TRUE(w->fdsServClients->Locate("ORDER_ID", 8301));
  // A query parameter cannot stand for a column name, so the name is put into the text. The values
  // come from the table INC_ORDERBODY and not from the view written to above, so the report is
  // compared with what was stored.
  const auto line = [](const char* column) {
    return Scalar(
        QStringLiteral("select %1 from INC_ORDERBODY where ID = 8311").arg(QLatin1String(column)));
  };
  EXPECT_EQ(w->fdsServClients->FieldValue("SERVICE_PROCESS").toInt(), line("PROCESS").toInt());
  EXPECT_EQ(DecimalOf(w->fdsServClients->FieldValue("TOVAR_AMOUNT")), DecimalOf(line("AMOUNT")));
  EXPECT_EQ(w->fdsServClients->FieldValue("TOVAR_ID").toInt(), line("TOVAR_ID").toInt());
  EXPECT_EQ(w->fdsServClients->FieldValue("SERVICE_NOTE").toString(), line("NOTE").toString());
  EXPECT_EQ(w->fdsServClients->FieldValue("CLIENT_NAME").toString(),
            QStringLiteral("Замовник Сервісу"));

  Exec("update VW_INC_ORDERBODY set DELETED = 1 where ID = 8311");
  // The line was changed directly in the database, outside the window, so the report is reloaded
  // before its rows are counted again.
  w->ReloadForm();
  w->fdsServClients->FetchAll();
  EXPECT_EQ(w->fdsServClients->RecordCount(), 0);
  // An empty report could also come from a filter. This checks that the service order itself is
  // gone, although the order line was only flagged as deleted.
  EXPECT_EQ(Scalar("select count(*) from S_SERVICES where ORDER_ID = 8301").toInt(), 0);
}

}  // namespace
