#pragma once
// The client report cases: the reports' seeded stock (reports_fixture.h) plus regular clients,
// a wholesaler and a distributor with committed receipts, cash desks under the storages and the
// helpers that drive the pickers and read sums by hand.

#include <QDeadlineTimer>
#include <QToolButton>

#include <functional>

#include "reports_fixture.h"
#include "u_fbdataset.h"
#include "u_reportsql.h"

namespace ClientReportsTest {

using namespace ReportsTest;

// A committed receipt of one line: amount at a list and a sold price, paid by form.
inline void Receipt(int id, const char* date, int storage, int cashdesk, const QVariant& client,
                    int tovar, const char* amount, const char* list, const char* sold,
                    int payForm = 1) {
  Exec(
      "insert into OUT_CHECK (ID, STORAGE, CACHEDESK, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_DATE, "
      "PAY_FORM) "
      "values (:ID, :S, :K, 951, :C, :D, :F)",
      {{"ID", id},
       {"S", storage},
       {"K", cashdesk},
       {"C", client},
       {"D", QString::fromLatin1(date)},
       {"F", payForm}});
  Exec(
      "insert into OUT_CHECKBODY (CHECK_ID, TOVAR_ID, TOVAR_CODE, OUT_PRICE, SLL_PRICE, AMOUNT) "
      "values (:ID, :T, :CODE, :L, :P, :A)",
      {{"ID", id},
       {"T", tovar},
       {"CODE", QStringLiteral("200000000%1").arg(tovar)},
       {"L", QString::fromLatin1(list)},
       {"P", QString::fromLatin1(sold)},
       {"A", QString::fromLatin1(amount)}});
  Exec("update OUT_CHECK set COMMITED = 1 where ID = :ID", {{"ID", id}});
}

// A timestamp parameter from "yyyy-MM-dd HH:mm".
inline QDateTime At(const char* text) {
  return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Runs the event loop until pred holds (a detail list re-reads once its master settles).
inline bool WaitUntil(const std::function<bool()>& pred) {
  QDeadlineTimer deadline(30000);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline TDecimal Money(const QString& sql, const TFbParamList& params = {}) {
  return DecimalOf(Scalar(sql, params)).Round(2);
}

// The sum of a field over every row of an open dataset.
inline TDecimal Total(TFbDataSet* ds, const char* field) {
  ds->FetchAll();
  TDecimal sum;
  const int f = ds->FieldIndex(QLatin1String(field));
  for (int row = 0; row < ds->RecordCount(); ++row) sum += DecimalOf(ds->Value(row, f));
  return sum;
}

// Storages 1 and 2 get cash desks 11, 12 (storage 1) and 21 (storage 2); storage 3 has a name
// with leading blanks and cash desk 31. Regular clients 960, 961 (type 9), wholesaler 962
// (type 3), distributors 970 (with documents) and 971 (none).
inline void SeedClientsOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_STORAGES (ID, NAME) VALUES (3, '   Склад з пробілами'); "
        "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (11, 'Каса 1', 1); "
        "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (12, 'Каса 2', 1); "
        "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (21, 'Каса А', 2); "
        "INSERT INTO R_CACHEDESKS (ID, NAME, STORAGE_ID) VALUES (31, 'Каса пробілів', 3); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (960, 'Клієнт Перший', "
        "'Перший', 9); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (961, 'Клієнт Другий', "
        "'Другий', 9); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (962, 'Оптовик', 'Оптовик', 3); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (970, 'Дистриб''ютор А', "
        "'А-дистриб''ютор', 8); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (971, 'Дистриб''ютор Б', "
        "'Б-дистриб''ютор', 8); "
        "COMMIT;"));
    Receipt(6001, "2026-04-01", 1, 11, 960, 5001, "2", "26", "25");
    Receipt(6002, "2026-04-01", 1, 12, 961, 5002, "1", "15", "15", 3);
    Receipt(6003, "2026-04-01", 2, 21, 960, 5001, "1", "26", "26");
    Receipt(6004, "2026-04-02", 3, 31, 962, 5002, "2", "15", "14");
    Receipt(6005, "2026-04-02", 1, 11, 962, 5001, "1", "26", "24");
    Exec(
        "insert into M_MONEY (ID, PAY_DATE, PAY_SUMM, PAY_FORM, PAY_TYPE, INCOMING, "
        "INT_CONTRAGENT, STORAGE, CACHEDESK, "
        "COMMITED, DELETED) values (gen_id(GEN_M_MONEY_ID, 1), '2026-04-01', 50, 1, 3, 1, 951, 1, "
        "11, 1, 0)");
    Exec("insert into C_NETMARKET (CAGENT_ID, DOC_ID, DOC_TYPE) values (970, 6001, 3)");
    Exec("insert into C_NETMARKET (CAGENT_ID, DOC_ID, DOC_TYPE) values (970, 6003, 3)");
    return true;
  }();
  (void)seeded;
}

class TClientCase : public TReportCase {
 protected:
  void SetUp() override {
    TReportCase::SetUp();
    if (HasFatalFailure()) return;
    SeedClientsOnce();
  }
};

}  // namespace ClientReportsTest
