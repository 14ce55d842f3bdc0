// Every statement text written under src against the schema: the string literals that read as
// statements are collected from the sources (adjacent pieces joined), prepared on a fresh
// database, and their procedure calls checked against the procedures' declared input
// parameters; the statements the window registries declare get the same procedure check.
// A text completed at run time (a table or column list put in with arg() or "+") is checked
// when a declared statement completes it or its fixed parts alone prepare; else it stands in
// statement_sql.allow with the reason.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "registry/u_windowregistry.h"
#include "schemaprograms.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbstatement.h"
#include "u_fbtransaction.h"
#include "u_sqlsources.h"

namespace {

// Collects the SQL texts from the sources and has the database prepare them, so a statement that
// no longer fits the schema is found without running the window that uses it. SourceStatements
// supplies the texts, DeclaredTexts those the window registries declare, ProcedureInputs the
// parameters known to the database and AllowList the accepted exceptions. The main test passes
// each text through these in turn and gathers all faults into one report. Two tests on fixed
// samples check the literal reader and the procedure check themselves, without a database.
struct TSourceStatement {
  QString Path;  // relative to the source folder
  int Line = 0;
  QString Text;
  // False when something known only at run time is added, such as a function's result or an arg()
  // value. Text then holds just the fixed parts.
  bool Whole = true;
  // A regular expression for the completed statement, in which the run-time parts match any text.
  // It is used only when Whole is false.
  QString Pattern;
};

// Works in two passes, because a constant may be defined in a file that the directory walk reaches
// later than its user. The first pass gathers the constants of all files, the second reads the
// literals with them.
QList<TSourceStatement> SourceStatements() {
  const QString root = KorvenaTest::SourceDir();
  QList<std::pair<QString, QString>> sources;
  QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    // An unreadable file stops the test, since skipping it would leave its statements unchecked
    // without notice.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read a source file");
    sources.append({path.mid(root.size() + 1), QString::fromUtf8(file.readAll())});
  }
  // A constant one header defines is read in the sources that include it; a name that several
  // files define differently is read only where it is defined.
  TSourceConstants shared;
  // Names are only collected here and removed after the loop. Removing one at once would let a
  // third file's definition enter shared again as if it were the only one.
  QSet<QString> ambiguous;
  for (const auto& [path, text] : sources) {
    const TSourceConstants own = SourceConstants(text);
    for (auto c = own.begin(); c != own.end(); ++c) {
      if (shared.contains(c.key()) && shared[c.key()] != c.value()) ambiguous << c.key();
      shared[c.key()] = c.value();
    }
  }
  for (const QString& name : ambiguous) shared.remove(name);
  QList<TSourceStatement> out;
  for (const auto& [path, text] : sources) {
    TSourceConstants constants = shared;
    // The file's own constants are inserted last and replace shared ones of the same name. They
    // are read again with shared at hand, so a constant built from another header's constant is
    // resolved too.
    constants.insert(SourceConstants(text, shared));
    // A whole text must read as a complete statement. An unfinished one needs only a statement's
    // beginning, as its remaining parts may be missing: "select " + Fields() + "from T" arrives as
    // "select from T".
    for (const TSourceLiteral& l : SourceLiterals(text, constants))
      if (LooksLikeStatement(l.Text) || (!l.Whole && StartsLikeStatement(l.Text)))
        out.append({path, l.Line, l.Text, l.Whole, l.Pattern});
  }
  return out;
}

// The allow-list: "path  "start of the statement"  # reason" per line.
struct TAllowed {
  QString Path;
  // Compared with the text after its blanks are folded, so a statement broken over several source
  // lines is written here with single blanks.
  QString Start;
  // Set when the entry excuses a statement that fails. An entry still unused at the end is itself
  // reported, which keeps the list from going stale.
  bool Used = false;
};

QList<TAllowed> AllowList() {
  QFile file(KorvenaTest::SourceDir() + QStringLiteral("/tests/programs/statement_sql.allow"));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no statement_sql.allow");
  // Asks for a path without blanks, a quoted start and a # followed by at least one visible
  // character, so an entry without a reason does not match. The start may contain quotes itself,
  // as the greedy group runs to the last quote that fits.
  static const QRegularExpression entry(QStringLiteral(R"re(^(\S+)\s+"(.*)"\s+#\s*\S)re"));
  QList<TAllowed> out;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const auto m = entry.match(line);
    // A malformed line stops the test instead of being skipped, and the exception quotes it.
    if (!m.hasMatch()) throw std::runtime_error("statement_sql.allow: " + line.toStdString());
    out.append({m.captured(1), m.captured(2)});
  }
  return out;
}

// Reads the input parameters from the system tables in their declared order. The left join keeps a
// procedure without inputs as one row with a null PARAM, parameter type 0 selects inputs, and
// procedures inside packages are left out. The names are trimmed because system name columns may
// be padded with blanks.
TProcedureInputs ProcedureInputs(TFbDatabase& db) {
  TFbQuery q(&db);
  q.SetSQL(QStringLiteral(
      "select trim(P.RDB$PROCEDURE_NAME) as PROC, trim(A.RDB$PARAMETER_NAME) as PARAM, "
      "iif(A.RDB$DEFAULT_VALUE is null and A.RDB$DEFAULT_SOURCE is null, 0, 1) as HAS_DEFAULT "
      "from RDB$PROCEDURES P left join RDB$PROCEDURE_PARAMETERS A "
      "on A.RDB$PROCEDURE_NAME = P.RDB$PROCEDURE_NAME and A.RDB$PARAMETER_TYPE = 0 "
      "and A.RDB$PACKAGE_NAME is not distinct from P.RDB$PACKAGE_NAME "
      "where P.RDB$PACKAGE_NAME is null order by 1, A.RDB$PARAMETER_NUMBER"));
  q.Open();
  TProcedureInputs out;
  for (; !q.Eof(); q.Next()) {
    // The operator creates the entry even when no parameter follows. A procedure without inputs is
    // thus known with an empty list, and a call that passes it arguments can be reported.
    QList<TProcInput>& inputs = out[q.Value(QStringLiteral("PROC")).toString()];
    if (!q.Value(QStringLiteral("PARAM")).isNull())
      inputs.append({q.Value(QStringLiteral("PARAM")).toString(),
                     q.Value(QStringLiteral("HAS_DEFAULT")).toInt() == 1});
  }
  q.Close();
  return out;
}

// Source texts and declared texts both go through this before they are compared, so a different
// line layout does not make them differ.
QString Simplified(const QString& text) { return text.simplified(); }

// The statements every program's registered windows declare, blanks folded: the window
// registry test prepares them, so a text the sources complete at run time is checked when a
// declared statement is its completion.
QStringList DeclaredTexts() {
  QStringList out;
  for (const TSchemaProgram& p : kSchemaPrograms) {
    TWindowRegistry registry;
    p.Register(registry);
    for (const TDeclaredStatement& s : registry.Statements()) out << Simplified(s.SQL);
  }
  // Programs may register the same windows, and a repeated text would only be matched again
  // against every completion pattern.
  out.removeDuplicates();
  return out;
}

// A completion pattern with fewer fixed characters than this says too little to tell which
// declared statement completes it.
constexpr qsizetype kMinFixedText = 20;

}  // namespace

TEST(SourceStatements, literals_are_joined_decoded_and_read_past_comments) {
  // Each line of the sample is one trap for the reader: quotes in a comment, a comment between
  // adjacent pieces, a quote as a character constant, a digit separator, escaped quotes, a raw
  // string, an include, and texts joined with constants, a call or arg(). The last literal starts
  // with "order by" and must not be taken for a statement.
  const QString source = QStringLiteral(
      "// \"select X from NOT_A_LITERAL\"\n"
      "q.SetSQL(QStringLiteral(\"select A, \"\n"
      "                        \"B from T\" /* \"no\" */ \" where C = :C\"));\n"
      "const char c = '\"'; int n = 1'000;\n"
      "auto s = u\"update T set \\\"Q\\\" = ?P\" u8\" where 1 = 1\";\n"
      "f(\"delete from T\", \"insert into T values (1)\");\n"
      "g(R\"x(execute procedure P(:A, \"B\"))x\");\n"
      "#include \"select_from.h\"\n"
      "const QString kFields = QStringLiteral(\"A, B\") + QLatin1String(\" \");\n"
      "h(QStringLiteral(\"select \") + kFields + QString::fromLatin1(\"from T\"));\n"
      "h(QStringLiteral(\"select \") + Fields() + \"from T\");\n"
      "h(QStringLiteral(\"select %1 from T\").arg(kFields));\n"
      "h(where + QStringLiteral(\" order by A\"));\n");
  QStringList texts;
  QStringList completions;
  for (const TSourceLiteral& l : SourceLiterals(source, SourceConstants(source)))
    if (LooksLikeStatement(l.Text) || (!l.Whole && StartsLikeStatement(l.Text))) {
      // The line number comes first, then a plus sign for texts that run time completes, so one
      // comparison covers position, completeness and text.
      texts << QString::number(l.Line) + (l.Whole ? QStringLiteral(" ") : QStringLiteral(" +")) +
                   l.Text;
      if (!l.Whole) completions << l.Pattern;
    }
  EXPECT_EQ(
      texts,
      (QStringList{QStringLiteral("2 select A, B from T where C = :C"),
                   QStringLiteral("5 update T set \"Q\" = ?P where 1 = 1"),
                   QStringLiteral("6 delete from T"), QStringLiteral("6 insert into T values (1)"),
                   QStringLiteral("7 execute procedure P(:A, \"B\")"),
                   QStringLiteral("10 select A, B from T"), QStringLiteral("11 +select from T"),
                   QStringLiteral("12 +select %1 from T")}));
  // What run time puts in stands for any text in the completion patterns.
  ASSERT_EQ(completions.size(), 2);
  // The second check shows that the pattern is bound to the end of the statement: "from T" must
  // not accept "from T2".
  for (const QString& pattern : completions) {
    const QRegularExpression completion(pattern);
    EXPECT_TRUE(completion.match(QStringLiteral("select A, B from T")).hasMatch())
        << pattern.toStdString();
    EXPECT_FALSE(completion.match(QStringLiteral("select A, B from T2")).hasMatch())
        << pattern.toStdString();
  }
  for (const char* prose :
       {"Select a row", "Update the prices", "delete", "With thanks", "Execute the plan", "select"})
    EXPECT_FALSE(LooksLikeStatement(QString::fromLatin1(prose))) << prose;
}

TEST(SourceStatements, procedure_calls_are_checked_against_the_declared_inputs) {
  // Small hand-made declarations, so the expected counts depend on no schema: two required inputs,
  // one with a default, and a procedure without inputs.
  const TProcedureInputs procedures{
      {QStringLiteral("DOC_STUB"),
       {{QStringLiteral("DOC_ID"), false}, {QStringLiteral("DOC_TYPE"), false}}},
      {QStringLiteral("WITH_DEFAULT"), {{QStringLiteral("A"), false}, {QStringLiteral("B"), true}}},
      {QStringLiteral("NO_INPUTS"), {}}};
  // Faults counts misplaced names, not calls. Reversing both names gives 2, since each stands in
  // the other's place, while DOC_STUB(?DOC_TYPE, 7) gives 1 because the number has no name to
  // compare. A parameter named like no input, such as :ID, is no fault, and a wrong number of
  // arguments counts once.
  const struct {
    const char* Name;
    const char* Sql;
    int Faults;
  } cases[] = {
      {"in order", "execute procedure DOC_STUB(:DOC_ID, :DOC_TYPE)", 0},
      {"reversed", "execute procedure DOC_STUB(:DOC_TYPE, :DOC_ID)", 2},
      {"reversed without parentheses", "execute procedure doc_stub :DOC_TYPE, :DOC_ID", 2},
      {"reversed in a select", "select * from DOC_STUB(?DOC_TYPE, 7) S", 1},
      {"other names and expressions", "select X from DOC_STUB(:ID, coalesce(:T, 1))", 0},
      {"too many", "execute procedure DOC_STUB(1, 2, 3)", 1},
      {"too few", "execute procedure DOC_STUB(1)", 1},
      {"a default may be left out", "select * from WITH_DEFAULT(:A)", 0},
      {"no inputs", "execute procedure NO_INPUTS", 0},
      {"inputs to none", "select * from NO_INPUTS(1)", 1},
      {"a column or text of that name", "select S.DOC_STUB, 'DOC_STUB(1)' from T S", 0},
      {"nested in arguments", "select * from T where X = (select Y from DOC_STUB(:DOC_TYPE, 1))",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QStringList faults = ProcedureCallFaults(QString::fromLatin1(c.Sql), procedures);
    EXPECT_EQ(faults.size(), c.Faults) << faults.join(QLatin1Char('\n')).toStdString();
  }
  EXPECT_EQ(ProcedureCallFaults(QStringLiteral("execute procedure DOC_STUB(:DOC_TYPE, :DOC_ID)"),
                                procedures)
                .first(),
            QStringLiteral("DOC_STUB: :DOC_TYPE given as input 1 (DOC_ID), but it is input 2"));
}

TEST(SourceStatements, every_statement_text_under_src_prepares_and_calls_procedures_rightly) {
  auto db = ConnectToSchema();
  const TProcedureInputs procedures = ProcedureInputs(*db);
  // With no procedures read, the call check would have nothing to compare against, so the test
  // stops here.
  ASSERT_FALSE(procedures.isEmpty());
  QList<TAllowed> allowed = AllowList();
  const QList<TSourceStatement> statements = SourceStatements();
  // The declarations' statements alone number several hundred.
  ASSERT_GT(statements.size(), 300);
  const QStringList declared = DeclaredTexts();
  const QSet<QString> declaredSet(declared.begin(), declared.end());
  QStringList faults;
  // Prepares without executing, so the server checks syntax, tables and columns while no data
  // changes. The error pointer may be null when the caller does not need the reason.
  auto prepares = [&](const QString& sql, QString* error) {
    try {
      TFbQuery q(db.get());
      q.SetSQL(sql);
      q.Prepare();
      return true;
    } catch (const EFbError& e) {
      if (error) *error = e.Message();
      return false;
    }
  };
  static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
  for (const TSourceStatement& s : statements) {
    const QString where =
        s.Path + QLatin1Char(':') + QString::number(s.Line) + QStringLiteral(": ");
    const QString text = Simplified(s.Text);
    // The window registry test prepares the declared ones.
    if (s.Whole && declaredSet.contains(text)) continue;
    // What run time adds is left out: the fixed parts alone may be a statement.
    QString sql = FbDetail::ExpandMacros(s.Text, {});
    // Takes the arg() markers out of the text. "select %1 from T" becomes a select without columns
    // and will not prepare, whereas a marker in an optional place leaves a valid statement.
    sql.remove(placeholder);
    QString problem;
    bool sound = false;
    if (!s.Whole) {
      const QRegularExpression completion(s.Pattern, QRegularExpression::CaseInsensitiveOption);
      // Tries the declared statements first, and only for texts of at least 20 characters. "select
      // %1 from T" has 16, so its pattern is not trusted to identify a completion and the text
      // must prepare from its fixed parts. The match ignores case, as SQL keywords do.
      sound = (text.size() >= kMinFixedText &&
               std::any_of(declared.begin(), declared.end(),
                           [&](const QString& d) { return completion.match(d).hasMatch(); })) ||
              prepares(sql, nullptr);
      problem = QStringLiteral(
          "completed at run time, neither a declared statement completes it nor do its fixed "
          "parts prepare; list it in statement_sql.allow: ");
    } else {
      sound = prepares(sql, &problem);
      problem += QLatin1Char(' ');
    }
    // Both the path and the start have to fit, so an entry excuses nothing in other files.
    const auto allow = std::find_if(allowed.begin(), allowed.end(), [&](const TAllowed& a) {
      return a.Path == s.Path && text.startsWith(a.Start);
    });
    // Soundness is decided before the allow-list is looked at. A listed statement that now
    // prepares does not mark its entry as used, and the entry is then reported as no longer
    // needed.
    if (sound) {
      for (const QString& f : ProcedureCallFaults(sql, procedures)) faults << where + f;
    } else if (allow != allowed.end()) {
      allow->Used = true;
    } else {
      faults << where + problem + text;
    }
  }
  // The statements were only prepared, so there is no change to keep and the transaction is rolled
  // back.
  db->WriteTransaction()->RollbackNoThrow();
  for (const TAllowed& a : allowed)
    if (!a.Used)
      faults << QStringLiteral("statement_sql.allow names no statement that needs it: ") + a.Path +
                    QStringLiteral(" \"") + a.Start + QLatin1Char('"');
  // Checked once at the end, so a single run lists all the faults together with their files and
  // lines.
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(SourceStatements, the_declared_statements_call_procedures_with_their_inputs_in_order) {
  auto db = ConnectToSchema();
  const TProcedureInputs procedures = ProcedureInputs(*db);
  // Each program gets a fresh registry, so a fault is reported under the program that registered
  // the statement, by the trace and the statement's label.
  for (const TSchemaProgram& p : kSchemaPrograms) {
    SCOPED_TRACE(p.Program);
    TWindowRegistry registry;
    p.Register(registry);
    QStringList faults;
    // Macros are expanded with no values given, as for the source texts, because the procedure
    // check needs plain SQL.
    for (const TDeclaredStatement& s : registry.Statements())
      for (const QString& f : ProcedureCallFaults(FbDetail::ExpandMacros(s.SQL, {}), procedures))
        faults << s.Label + QStringLiteral(": ") + f;
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
  }
}
