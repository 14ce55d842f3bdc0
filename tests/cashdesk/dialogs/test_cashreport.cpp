// The day's cash report: one cash day for goods, figures and cashiers, switched at the shift
// time on the next refresh; scans locate goods.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "d_cashreport.h"
#include "test_forms_fixture.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using CashReport = TFormsTest;

QStringList Codes(TdlgCashReport* d) {
  QStringList codes;
  for (int r = 0; r < d->fdsGoods->RecordCount(); ++r)
    codes
        << d->fdsGoods->Value(r, d->fdsGoods->FieldIndex(QStringLiteral("TOVAR_CODE"))).toString();
  return codes;
}

TEST_F(CashReport, one_day_for_every_part_of_the_report_and_the_day_turns_on_refresh) {
  // Receipts 9521 (2 x 30) and 9522 (1 x 30) belong to 2 March and to two cashiers; 9523 (1 x 20)
  // belongs to 3 March and to one. The lines go in before the receipts are marked COMMITED, and
  // the shift time is set to 06:00.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (9501, 'Ольга', 'Перша', 1); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (9502, 'Петро', 'Другий', 1); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (9511, 'Кава'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9511, 9511, '4820000095111'); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (9512, 'Чай'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (9512, 9512, '4820000095128'); "
      "INSERT INTO C_EANSN (ID, DOC_TYPE, DOC_ID, TOVAR_ID, EAN13, SER_NUMB) VALUES (9513, 1, 1, "
      "9512, '4820000095128', 'SN-77'); "
      "INSERT INTO OUT_CHECK (ID, DOC_DATE, OPERATOR, STORAGE, CACHEDESK) VALUES (9521, "
      "'2026-03-02', 9501, 1, 0); "
      "INSERT INTO OUT_CHECK (ID, DOC_DATE, OPERATOR, STORAGE, CACHEDESK) VALUES (9522, "
      "'2026-03-02', 9502, 1, 0); "
      "INSERT INTO OUT_CHECK (ID, DOC_DATE, OPERATOR, STORAGE, CACHEDESK) VALUES (9523, "
      "'2026-03-03', 9501, 1, 0); "
      "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE) VALUES (9521, 9511, 2, "
      "30); "
      "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE) VALUES (9522, 9511, 1, "
      "30); "
      "INSERT INTO VW_OUT_CHECKBODY (CHECK_ID, TOVAR_ID, AMOUNT, OUT_PRICE) VALUES (9523, 9512, 1, "
      "20); "
      "COMMIT; "
      "UPDATE OUT_CHECK SET COMMITED = 1 WHERE ID IN (9521, 9522, 9523); "
      "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('CASH_SHIFT_TIME', '06:00') "
      "MATCHING (KEY_NAME); "
      "COMMIT;"));
  TScriptedMessages messages;
  // 41 half hours are 20.5 hours, from 09:00 on 2 March to half an hour before the shift time, so
  // the report still belongs to 2 March.
  TestClock().Advance(qint64(41) * 1800 * 1000);  // 2026-03-03 05:30
  TdlgCashReport* d = dlgCashReport(KorvenaTest::LivingContext());
  QStringList goodsBefore, goodsAfter;
  QString figuresBefore, cashiersBefore, sumsBefore, figuresAfter, cashiersAfter;
  QDate dayBefore, dayAfter;
  // The whole scenario runs in one modal step, because the same open dialog must be seen before
  // and after the day turns. Values are copied out at once, since the refresh replaces what the
  // labels show.
  WhileModal(d, {[&] {
               dayBefore = d->ReportDay();
               goodsBefore = Codes(d);
               figuresBefore = d->lblDigits->text();
               // Each figure on its label's line: the same line height from the same top.
               for (const auto& [label, value] : {std::pair{d->lblResults, d->lblDigits},
                                                  std::pair{d->lblSurname, d->lblSumPerWorker}}) {
                 EXPECT_EQ(value->fontMetrics().lineSpacing(), label->fontMetrics().lineSpacing());
                 // mapTo gives both positions in the dialog's own coordinates, so they compare
                 // even when the labels have different parents.
                 EXPECT_EQ(value->mapTo(d, QPoint()).y(), label->mapTo(d, QPoint()).y());
               }
               cashiersBefore = d->lblSurname->text();
               sumsBefore = d->lblSumPerWorker->text();
               // The first code was sold on 2 March and is found without a message; the second was
               // sold on 3 March, so it is not in the list yet and gives the first message.
               Main()->RouteScan(QStringLiteral("4820000095111"));
               Main()->RouteScan(QStringLiteral("4820000095128"));
               // 05:30 plus 31 minutes passes the shift time. The report moves on with the click
               // that follows, which works the day out again.
               TestClock().Advance(qint64(31) * 60 * 1000);  // 06:01
               QTest::mouseClick(d->btnRefresh, Qt::LeftButton);
               dayAfter = d->ReportDay();
               goodsAfter = Codes(d);
               figuresAfter = d->lblDigits->text();
               cashiersAfter = d->lblSurname->text();
               // The serial number belongs to 9512, which the refreshed list now holds, so it is
               // found in silence; SN-00 belongs to no goods and gives the second message.
               Main()->RouteScan(QStringLiteral("SN-77"));
               Main()->RouteScan(QStringLiteral("SN-00"));
               d->CancelDialog();
             }});
  RunModal(d);
  // The setting was committed to the database, so it is removed here or it would shift the cash
  // day of later tests.
  Exec("delete from S_SETTINGS where KEY_NAME = 'CASH_SHIFT_TIME'");
  EXPECT_EQ(dayBefore, QDate(2026, 3, 2));
  EXPECT_EQ(goodsBefore, QStringList{QStringLiteral("4820000095111")});
  // Two receipts come to 60 + 30 = 90,00. Both values are padded on the left to 20 characters;
  // startsWith leaves the lines after them unchecked.
  EXPECT_TRUE(figuresBefore.startsWith(
      QStringLiteral("%1\n%2\n").arg(QStringLiteral("2"), 20).arg(QStringLiteral("90,00"), 20)))
      << "the receipts are counted whole: " << figuresBefore.toStdString();
  EXPECT_EQ(cashiersBefore, QStringLiteral("Ольга Перша\nПетро Другий"));
  EXPECT_EQ(
      sumsBefore,
      QStringLiteral("%1\n%2").arg(QStringLiteral("60,00"), 20).arg(QStringLiteral("30,00"), 20));
  EXPECT_EQ(dayAfter, QDate(2026, 3, 3));
  EXPECT_EQ(goodsAfter, QStringList{QStringLiteral("4820000095128")})
      << "the goods follow the day as the figures do";
  EXPECT_TRUE(figuresAfter.startsWith(
      QStringLiteral("%1\n%2\n").arg(QStringLiteral("1"), 20).arg(QStringLiteral("20,00"), 20)));
  // Same font and line height, same top: the n-th value stands on the n-th label's line.
  for (auto [label, value] :
       {std::pair{d->lblResults, d->lblDigits}, std::pair{d->lblSurname, d->lblSumPerWorker}}) {
    EXPECT_EQ(value->font(), label->font()) << value->objectName().toStdString();
    EXPECT_EQ(QFontMetrics(value->font()).lineSpacing(), QFontMetrics(label->font()).lineSpacing());
    EXPECT_EQ(value->alignment() & Qt::AlignVertical_Mask,
              label->alignment() & Qt::AlignVertical_Mask);
  }
  EXPECT_TRUE(cashiersAfter.isEmpty()) << "one cashier: no columns";
  // The order matters: one barcode from before the refresh, then one serial number from after it.
  // The two scans that found their goods add nothing.
  EXPECT_EQ(messages.Texts(),
            (QStringList{QStringLiteral("Не вдалось знайти товар з штрих-кодом 4820000095128"),
                         QStringLiteral("Не вдалось знайти товар з серійним номером SN-00")}));
}

}  // namespace
