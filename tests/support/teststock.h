#pragma once
// The seeded stock the report cases share, in-process and in the program: two goods on two
// storages with committed deliveries, a sale and a move booked in the movement register.

#include <QString>

namespace KorvenaTest {

// Storages 1 and 2; internal counterparty 951, supplier 952. Sugar 5001 (code 2000000005001,
// minimum 5) and flour 5002 (2000000005002) in group 5100. Storage 1 receives 10 sugar at
// 20.00 and 4 flour at 10.01 (delivery 5201), storage 2 6 sugar at 20.00 (5202); 3 sugar leave
// storage 1 and 1.5 flour move from storage 1 to 2. One isql script, without its commit.
inline QString StockSeedSql() {
  return QStringLiteral(
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (1, 'Основний склад') MATCHING (ID); "
      "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (2, 'Другий склад') MATCHING (ID); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (951, 'Магазин', 'Магазин', 1); "
      "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE) VALUES (952, 'Постачальник цукру', "
      "'Цукровий', 2); "
      "INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (5100, 0, 'Бакалія'); "
      "INSERT INTO R_TOVAR (ID, NAME, MIN_AMOUNT) VALUES (5001, 'Цукор', 5); "
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (5002, 'Борошно'); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (5100, 5001); "
      "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (5100, 5002); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5001, 5001, '2000000005001'); "
      "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5002, 5002, '2000000005002'); "
      "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (5201, 951, 952, 'П-1', '2026-03-02', 1); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5201, 5001, "
      "10, 20); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5201, 5002, "
      "4, 10.01); "
      "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5201; "
      "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
      "STORAGE) VALUES (5202, 951, 952, 'П-2', '2026-03-03', 2); "
      "INSERT INTO VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE) VALUES (5202, 5001, "
      "6, 20); "
      "UPDATE VW_INC_DELIVERY SET COMMITED = 1 WHERE ID = 5202; "
      "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "SND_STORAGE, DATE_OP) VALUES (GEN_ID(GEN_M_TOVAR_ID, 1), 3, 5301, 5001, '2000000005001', "
      "3, 26, 1, '2026-03-04 10:00:00'); "
      "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "SND_STORAGE, RCV_STORAGE, DATE_OP) VALUES (GEN_ID(GEN_M_TOVAR_ID, 1), 10, 5302, 5002, "
      "'2000000005002', 1.5, 10.01, 1, 2, '2026-03-04 11:00:00'); ");
}

}  // namespace KorvenaTest
