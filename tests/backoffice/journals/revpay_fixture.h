#pragma once
// The revision and payments cases: the document fixture's main window, goods and workers,
// with both journals' tables emptied before every case and stock put in by committed
// deliveries.

#include "doc_fixture.h"

namespace RevPayTest {

using namespace DocTest;

class TRevPayTest : public TDocTest {
 protected:
  void SetUp() override {
    TDocTest::SetUp();
    static const bool seeded = [] {
      Exec(QStringLiteral(
          "update or insert into R_STORAGES (ID, NAME) values (2, 'Другий склад') matching (ID)"));
      return true;
    }();
    (void)seeded;
    for (const char* table :
         {"int_revisionbody", "int_revisionparts", "int_revision", "c_docum", "m_calcs", "m_money"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  }
  // Stock of goods in a storage, booked by a committed delivery at booked (the day before the
  // cases' clock by default).
  static void PutStock(int storage, const QList<std::tuple<int, double, double>>& lines,
                       const QDateTime& booked = QDateTime(QDate(2026, 3, 1), QTime(12, 0))) {
    const int doc = MakeDelivery(lines);
    Exec(QStringLiteral("update VW_INC_DELIVERY set STORAGE = :S, COMMITED = 1 where ID = :D"),
         {{"S", storage}, {"D", doc}});
    Exec(QStringLiteral("update M_TOVAR set DATE_OP = :T where DOC_TYPE = 1 and DOC_ID = :D"),
         {{"T", booked}, {"D", doc}});
  }
  static double StockIn(int storage, const QString& code) {
    return Scalar(QStringLiteral("select coalesce(sum(tovar_amount), 0) from m_tovar_agg where "
                                 "tovar_code = :C and storage_id = :S"),
                  {{"C", code}, {"S", storage}})
        .toDouble();
  }
};

// The value of a field of the dataset's current row as a number.
inline double Num(TFbDataSet* ds, const char* field) {
  const QVariant v = ds->FieldValue(QString::fromLatin1(field));
  return v.isNull() ? -1.0 : v.toDouble();
}

}  // namespace RevPayTest
