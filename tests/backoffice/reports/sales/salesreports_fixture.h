#pragma once
// The sales report cases: the report cases' main window and stock (reports_fixture.h), and
// committed receipts of a day.

#include "reports_fixture.h"
#include "u_decimal.h"
#include "u_reportsql.h"

namespace SalesReportsTest {

using namespace ReportsTest;

// A committed receipt of one line: amount of goods at a list and a sold price.
inline void Sell(int id, int storage, int tovar, const char* date, const char* amount,
                 const char* list, const char* sold, const QVariant& ecrReport = {}) {
  Exec("insert into OUT_CHECK (ID, STORAGE, DOC_DATE) values (:ID, :S, :D)",
       {{"ID", id}, {"S", storage}, {"D", QDate::fromString(QLatin1String(date), Qt::ISODate)}});
  Exec(
      "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT, "
      "ECR_REPORTID) "
      "select :ID, ID, (select first 1 TOVAR_CODE from C_AGGRTOVAR where TOVAR_ID = :T order by "
      "ID), :L, :P, :A, :E "
      "from R_TOVAR where ID = :T",
      {{"ID", id},
       {"T", tovar},
       {"L", QString::fromLatin1(list)},
       {"P", QString::fromLatin1(sold)},
       {"A", QString::fromLatin1(amount)},
       {"E", ecrReport}});
  Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
}

inline TDecimal Money(const QString& sql, const TFbParamList& params = {}) {
  return DecimalOf(Scalar(sql, params)).Round(2);
}

}  // namespace SalesReportsTest
