// The windows' declared statements against the schema: every program's window registry is
// walked and every statement its windows declare is prepared on a fresh database, so a schema
// change that breaks a window fails here at once, without opening the window.
#include <gtest/gtest.h>

#include "registry/u_windowregistry.h"
#include "schemaprograms.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

// The labels of the statements the server refuses to prepare, with its reasons.
QStringList Unprepared(TFbDatabase& db, const QList<TDeclaredStatement>& statements) {
  QStringList refused;
  for (const TDeclaredStatement& s : statements) {
    // Caught inside the loop, so one refused statement doesn't hide those after it: the list ends
    // up with every refusal, in declaration order.
    try {
      TFbQuery q(&db);
      q.SetSQL(s.SQL);
      // The statement is only prepared, not executed: the server checks its tables and columns, no
      // parameter needs a value and an insert or update changes no row.
      q.Prepare();
    } catch (const EFbError& e) {
      refused << s.Label + QStringLiteral(": ") + e.Message();
    }
  }
  // Reached after refusals too, since the loop swallows them; the same connection can then serve
  // the next program's statements.
  db.WriteTransaction()->RollbackNoThrow();
  return refused;
}

}  // namespace

TEST(WindowRegistry, every_statement_every_program_declares_prepares_on_a_fresh_database) {
  auto db = ConnectToSchema();
  for (const TSchemaProgram& p : kSchemaPrograms) {
    SCOPED_TRACE(p.Program);
    // A registry of its own for each program, because Register throws on a document type or action
    // it already holds, and two programs may share one.
    TWindowRegistry registry;
    p.Register(registry);
    const QList<TDeclaredStatement> statements = registry.Statements();
    // At least the framework's own datasets (settings blocks, internal counterparties).
    EXPECT_FALSE(statements.isEmpty());
    const QStringList refused = Unprepared(*db, statements);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
  }
}

TEST(WindowRegistry,
     a_declaration_that_names_a_missing_column_is_caught_with_its_window_and_dataset) {
  auto db = ConnectToSchema();
  // Static because the entry below keeps only its address, which must stay valid while the
  // registry reads it.
  static const TListWindowDecl broken{
      .Name = QStringLiteral("frmBroken"),
      .DocumentType = 900,
      .DataSets = {{.Name = QStringLiteral("fdsContents"),
                    .SelectSQL = QStringLiteral("select ID, NAME from R_STORAGES"),
                    .UpdateSQL = QStringLiteral(
                        "update R_STORAGES set NO_SUCH_COLUMN = :NAME where ID = :OLD_ID")}}};
  TWindowRegistry registry;
  // The real windows stand beside the broken one, so the single refusal expected below also shows
  // that their statements prepare.
  TfrmDorvaMain::RegisterWindows(registry);
  // Statements come from the declaration alone, so Make can return null: no window is opened here.
  registry.Register({.DocumentType = 900,
                     .ClassName = QStringLiteral("TfrmBroken"),
                     .Make = [](const TWindowContext&) -> TfrmParentBase* { return nullptr; },
                     .Declaration = &broken});
  const QStringList refused = Unprepared(*db, registry.Statements());
  // Must stop the test on a mismatch, as first() below needs a non-empty list.
  ASSERT_EQ(refused.size(), 1) << refused.join(QLatin1Char('\n')).toStdString();
  // Window, dataset and statement kind, then the separator Unprepared adds. The select of the same
  // dataset names no missing column, so only the update is refused.
  EXPECT_TRUE(refused.first().startsWith(QStringLiteral("frmBroken.fdsContents.update: ")))
      << refused.first().toStdString();
  EXPECT_TRUE(refused.first().contains(QStringLiteral("NO_SUCH_COLUMN")))
      << refused.first().toStdString();
}

TEST(WindowRegistry, the_back_office_checks_the_statements_of_its_reference_dialogs_too) {
  TWindowRegistry registry;
  TfrmDorvaMain::RegisterWindows(registry);
  QStringList labels;
  // Only the labels are compared, so this test needs no database.
  for (const TDeclaredStatement& s : registry.Statements()) labels << s.Label;
  for (const char* label : {"dlgAddBonus.fdsBonus.insert", "dlgAddTag.fdsTag.insert",
                            "dlgAddTag.fdsTagTree.insert", "dlgAddGroup.fdsGroup.insert",
                            "dlgAddGroup.fdsGroupTags.select", "dlgSelAccount.fdsAccounts.update"})
    EXPECT_TRUE(labels.contains(QLatin1String(label))) << label;
}

TEST(WindowRegistry, refuses_a_second_window_for_a_document_type_or_an_action) {
  TWindowRegistry registry;
  TfrmDorvaMain::RegisterWindows(registry);
  const TWindowEntry* sample = registry.ByType(7);
  ASSERT_NE(sample, nullptr);
  // The copy keeps document type 7 under a different action name, so the repeated type is enough
  // for the refusal.
  TWindowEntry sameType = *sample;
  sameType.ActionName = QStringLiteral("actOther");
  EXPECT_THROW(registry.Register(sameType), std::invalid_argument);
  TWindowEntry sameAction = *sample;
  sameAction.DocumentType = 8;
  EXPECT_THROW(registry.Register(sameAction), std::invalid_argument);
}
