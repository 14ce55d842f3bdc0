// The receipt viewer: the header line with and without a fiscal number, read-only lines, and
// the return request.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "d_showcheck.h"
#include "test_forms_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using ShowCheck = TFormsTest;

TEST_F(ShowCheck, shows_the_numbers_lists_undeleted_lines_read_only_and_asks_for_a_return) {
  // 9311 has one live and one deleted line, 9312 has a row in RRO_DOCS with the number 4000123,
  // and 9313 has no client, so the three receipts cover three forms of the header.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (9301, 'Покупець Оксана', "
      "'Оксана', 4); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (9302, 'Хліб'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9302, 9302, '9302'); "
      "INSERT INTO OUT_CHECK (ID, NUMBER, EXT_CONTRAGENT, STORAGE, CACHEDESK) VALUES (9311, "
      "'A-11', 9301, 1, 0); "
      "INSERT INTO OUT_CHECK (ID, NUMBER, EXT_CONTRAGENT, STORAGE, CACHEDESK) VALUES (9312, "
      "'A-12', 9301, 1, 0); "
      "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE) VALUES (9311, 9302, 2, "
      "15); "
      "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE, DELETED) VALUES (9311, "
      "9302, 1, 15, 1); "
      "INSERT INTO OUT_CHECK (ID, NUMBER, STORAGE, CACHEDESK) VALUES (9313, 'A-13', 1, 0); "
      "INSERT INTO R_RRO (ID, NAME) VALUES (9321, 'РРО'); "
      "COMMIT; "
      "INSERT INTO RRO_DOCS (RRO_ID, CHECK_ID, DOC_TYPE, DOC_SUBTYPE, ORDERTAXNUM) VALUES (9321, "
      "9312, 0, 0, '4000123'); "
      "COMMIT;"));
  TdlgShowCheck* d = dlgShowCheck(KorvenaTest::LivingContext());
  // SetCheckID fills the header and the lines without the dialog being shown, so one dialog can go
  // through several receipts.
  d->SetCheckID(9311);
  EXPECT_EQ(d->pnlHeaderinfo->text(), QStringLiteral("Нефіскальний чек №A-11. Клієнт Оксана"));
  EXPECT_EQ(d->fdsLines->RecordCount(), 1);
  EXPECT_TRUE(d->edbLines->ReadOnly());
  // Typing into the amount cell edits nothing.
  QAbstractItemView* view = d->edbLines->View();
  d->show();
  view->setCurrentIndex(view->model()->index(0, 6));
  QTest::keyClicks(view, QStringLiteral("9"));
  QTest::keyClick(view, Qt::Key_Return);
  d->hide();
  // Reads the stored amount back from the table, so an edit that got past the grid would show as
  // something other than 2.000; the Browse state below shows that none is pending.
  EXPECT_EQ(
      Scalar("select AMOUNT from OUT_CHECKBODY where CHECK_ID = 9311 and DELETED = 0").toString(),
      QStringLiteral("2.000"));
  EXPECT_EQ(d->fdsLines->State(), TFbDataSetState::Browse);
  d->SetCheckID(9312);
  EXPECT_EQ(d->pnlHeaderinfo->text(),
            QStringLiteral("Фіскальний чек 4000123 №A-12. Клієнт Оксана"));
  d->SetCheckID(9313);
  EXPECT_EQ(d->pnlHeaderinfo->text(), QStringLiteral("Нефіскальний чек №A-13"))
      << "no client, no \"Клієнт\"";
  // Opened where it would run off the screen, it comes back within it.
  QRect inside;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Puts the dialog's top left corner 50 pixels from the bottom right corner of the usable screen
  // area, so that nearly all of it would lie outside.
  d->move(area.right() - 50, area.bottom() - 50);
  WhileModal(d, {[&] {
               // The frame's geometry includes the title bar and borders, and it is taken while
               // the dialog is open, after the move back.
               inside = d->frameGeometry();
               QTest::mouseClick(d->btnReturn, Qt::LeftButton);
             }});
  // The button closes the dialog with mrReturn, which is how the caller learns of the request.
  EXPECT_EQ(RunModal(d), mrReturn);
  EXPECT_TRUE(area.contains(inside))
      << inside.x() << "," << inside.y() << " " << inside.width() << "x" << inside.height();
}

}  // namespace
