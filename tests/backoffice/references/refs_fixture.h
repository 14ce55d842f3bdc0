#pragma once
// The references run in one Dorva main window on this executable's database, seeded once with
// a small catalogue and a few counterparties. Helpers the reference tests share live here.
#include <QTreeWidget>

#include "dorvamainenv.h"
#include "u_fbtransaction.h"

namespace RefsTest {

using DorvaTest::Main;
using DorvaTest::Messages;

// Groups 0 > 501 Напої > 502 Соки, 0 > 503 Овочі; goods 601..607 (605 has no group, 606 is
// archived, 607 can never get another group, any link write fails while the session's
// TEST_FAULT is DIVIDE); counterparties 901..905 (903 deleted and holding card 1111, 904 a negative
// twin).
inline const char* SeedSql() {
  return "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (501, 0, 'Напої', 0); "
         "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (502, 501, 'Соки', 0); "
         "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (503, 0, 'Овочі', 0); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (601, 'Сік яблучний', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (602, 'Вода мінеральна', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (603, 'Морква', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (604, 'Сік томатний', 2); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (605, 'Без групи', 1); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (606, 'Старий сік', 3); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (502, 601); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (501, 602); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (503, 603); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (502, 604); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (501, 604); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (501, 606); "
         "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (607, 'Цукор закріплений', 1); "
         "INSERT INTO C_GROUPTOVAR (GROUP_ID, TOVAR_ID) VALUES (501, 607); "
         "COMMIT; "
         // Made before any statement runs: the server's compiled statements then know it.
         "SET TERM ^ ; CREATE TRIGGER T_REFUSE_LINK_607 FOR C_GROUPTOVAR BEFORE INSERT AS BEGIN "
         "IF (NEW.TOVAR_ID = 607) THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || "
         "ASCII_CHAR(10) || "
         "'Зв''язок заборонено.'; END^ SET TERM ; ^ COMMIT; "
         // A plain server error (no "ERROR_" text) on a link write, while the attachment asks for
         // it.
         "SET TERM ^ ; CREATE TRIGGER T_FAULT_LINK FOR C_GROUPTOVAR BEFORE INSERT OR UPDATE AS "
         "BEGIN "
         "IF (RDB$GET_CONTEXT('USER_SESSION', 'TEST_FAULT') = 'DIVIDE') THEN NEW.GROUP_ID = "
         "NEW.GROUP_ID / 0; "
         "END^ SET TERM ; ^ COMMIT; "
         "SET GENERATOR GEN_R_TOVAR_ID TO 1000; "
         "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (901, 'Своя фірма', "
         "'Своя', 1, 0); "
         "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED, CODE_EAN8) VALUES (902, "
         "'Постачальник', 'Пост', 2, 0, '2222'); "
         "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED, CODE_EAN8) VALUES (903, "
         "'Закритий', 'Закр', 4, 1, '1111'); "
         "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (-904, 'Службовий', "
         "'Служб', 0, 0); "
         "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (905, 'Клієнт', 'Кл', "
         "4, 0); "
         "SET GENERATOR GEN_R_CONTRAGENTS_ID TO 1000; "
         "COMMIT;";
}

// The main window without the generated layers, its attachment logged in as the fixture
// worker and no user of its own: the cases log in whom they need.
class TRefsEnvironment : public DorvaTest::TMainEnvironment {
 public:
  TRefsEnvironment() : TMainEnvironment({.GeneratedLayers = false, .FixtureWorker = true}) {}

 protected:
  QString Seed() const override { return QString::fromUtf8(SeedSql()); }
  void LogIn(TfrmDorvaMain*) override {}
};

inline void CloseAll() { KorvenaTest::CloseChildWindows(Main()); }

template <class T>
T* OpenFromMenu(const char* action) {
  Main()->findChild<QAction*>(QLatin1String(action))->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<T*>(Main()->ActiveMDIChild());
}

inline void Exec(const QString& sql, const TFbParamList& params = {}) {
  TFbQuery::ExecScoped(Main()->fdbMain(), Main()->ftrWrite(), sql, params);
}

inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql, params);
}

// The ids a dataset holds, all rows fetched, in its order.
inline QList<int> Ids(TFbDataSet* ds, const QString& field) {
  ds->FetchAll();
  QList<int> ids;
  for (int row = 0; row < ds->RecordCount(); ++row)
    ids << ds->Value(row, ds->FieldIndex(field)).toInt();
  return ids;
}

inline QStringList Texts() { return Messages()->Texts(); }

}  // namespace RefsTest
