#pragma once
// Helpers of the acceptance cases that drive the real back office: a developer-rights worker
// logged in by token, figures read from the grids compared with figures the database gives.

#include <QDate>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"

namespace KorvenaTest {

// The work period every window of these cases opens on: from the first seeded document to the
// end of the current year (the cash-day report's receipts are today's).
inline QString PeriodStart() { return QStringLiteral("2026-01-01"); }
inline QString PeriodStop() {
  return QDate(std::max(2026, QDate::currentDate().year()), 12, 31).toString(Qt::ISODate);
}

// The work period, the program's storage (1, for this machine) and a worker of the highest
// rights with a token for the back office.
inline QString AcceptanceToken() {
  RunIsql(QStringLiteral(
              "update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('STARTWORKDATE', "
              "'%1') matching (KEY_NAME); "
              "update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('STOPWORKDATE', "
              "'%2') matching (KEY_NAME); "
              "update or insert into R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) values (31, "
              "'Розробник', 'Вікон', 4, 'windows') matching (ID); "
              "commit;")
              .arg(PeriodStart(), PeriodStop()));
  if (IsqlValues("select count(*) from S_BLOCKYAML where BLOCK_TYPE = 'host' and BLOCK_NAME = "
                 "'127.0.0.1'")
          .value(0) == QLatin1String("0"))
    RunIsql(
        "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) values "
        "(gen_id(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n'); "
        "commit;");
  return IssueWorkerToken(QStringLiteral("windows"), 2);
}

// The back office started as a user starts it, the worker logged in; `env` adds to its
// environment (KORVENA_AUTO_ANSWER=yes confirms the questions).
inline std::unique_ptr<TScriptedProgram> StartDorva(const QProcessEnvironment& env = {}) {
  const QString token = AcceptanceToken();
  EXPECT_FALSE(token.isEmpty());
  auto dorva = std::make_unique<TScriptedProgram>("dorva", "app_dorva", token, QStringList(), env);
  if (!dorva->Started()) return nullptr;
  const std::optional<QString> status =
      dorva->Expect("frmDorvaMain/StatusPanel0", QString::fromUtf8("Зареєстровано по токену"));
  EXPECT_TRUE(status.has_value()) << dorva->Errors().toStdString();
  if (!status) return nullptr;
  return dorva;
}

// A figure as a grid or a footer shows it ("1 234,50"), or as isql prints it.
inline double Figure(const std::optional<QString>& text) {
  if (!text) return NAN;
  QString t = *text;
  t.remove(QLatin1Char(' ')).remove(QChar(0xA0)).remove(QChar(0x202F));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.isEmpty() ? 0 : t.toDouble(&ok);
  return t.isEmpty() || ok ? v : NAN;
}

// The first value of a one-value select.
inline double SqlFigure(const QString& select) {
  const QString v = IsqlValues(select).value(0);
  return v == QLatin1String("<null>") ? 0 : Figure(v);
}
inline int SqlCount(const QString& select) { return IsqlValues(select).value(0).toInt(); }
inline QString SqlText(const QString& select) { return IsqlValues(select).value(0); }

// The rows a grid shows (-1: no answer).
inline int Rows(TScriptedProgram& p, const QString& grid) { return p.Rows(grid).value_or(-1); }
// A widget's text ("?" when there was no answer).
inline std::string Text(TScriptedProgram& p, const QString& path) {
  return p.Text(path).value_or(QStringLiteral("?")).toStdString();
}

// The shown row whose field reads `value`, -1 when none.
inline int RowOf(TScriptedProgram& p, const QString& grid, const QString& field,
                 const QString& value) {
  const int rows = Rows(p, grid);
  for (int row = 0; row < rows; ++row)
    if (p.Cell(grid, row, field) == value) return row;
  return -1;
}

// The sum of a field over the shown rows, read cell by cell.
inline double ColumnSum(TScriptedProgram& p, const QString& grid, const QString& field) {
  double sum = 0;
  const int rows = Rows(p, grid);
  for (int row = 0; row < rows; ++row) sum += Figure(p.Cell(grid, row, field));
  return sum;
}

// Waits until the grid shows `expected` rows (a detail list follows its master's current row
// once that settles); false when it never does.
inline bool RowsBecome(TScriptedProgram& p, const QString& grid, int expected) {
  std::optional<int> rows;
  for (int i = 0; i < 200; ++i) {
    rows = p.Rows(grid);
    if (!rows) return false;
    if (*rows == expected) return true;
  }
  ADD_FAILURE() << grid.toStdString() << " never showed " << expected << " rows, but "
                << rows.value_or(-1);
  return false;
}

// Types text into the field's cell of the row whose key field reads key, as a user does (the
// cell's editor, its text replaced, Enter); what the cell shows afterwards.
inline std::string TypeIntoCell(TScriptedProgram& p, const QString& grid, const QString& keyField,
                                const QString& key, const QString& field, const QString& text) {
  const int row = RowOf(p, grid, keyField, key);
  if (row < 0) return "no row " + key.toStdString();
  p.Send(QStringLiteral("cell %1 %2 %3\nkey %1 Ctrl+A\ntype %1 %4\nkey %1 Return")
             .arg(grid)
             .arg(row)
             .arg(field, text));
  // A list ordered by the edited field may have moved the row.
  const int now = RowOf(p, grid, keyField, keyField == field ? text : key);
  if (now < 0) return "not shown";
  return p.Cell(grid, now, field).value_or("?").toStdString();
}

// Money figures agree to the cent (a report rounds a sum of three-decimal amounts).
#define EXPECT_MONEY(shown, hand) EXPECT_NEAR(shown, hand, 0.0051)

}  // namespace KorvenaTest
