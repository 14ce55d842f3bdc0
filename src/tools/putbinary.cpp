// putbinary: writes one signed file into S_BINARIES, the way scripts/publish-build hands it
// over. The signature is made by the script; this program only stores what it is given, so
// that the body goes through the same client-side BLOB filter as every program's reads.
//
//   putbinary DATABASE NAME BUILD|- FILE SIGNATURE [--companion-of PROGRAM_NAME]
//
// The credentials come from KORVENA_DBUSER and KORVENA_DBPASS (never from the command line,
// which other users of the machine can read).
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

// Returns 1 so that callers can write "return Fail(...)" and end main with that exit code; wrong
// usage exits with 2 instead.
int Fail(const QString& text) {
  std::fprintf(stderr, "putbinary: %s\n", text.toUtf8().constData());
  return 1;
}

// Refuses the separators of both path styles, so a stored name can't point into another directory.
// The ".." test looks anywhere in the name: "setup.exe" passes, "a..b" does not.
bool PlainFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString companionOf;
  // The option may stand anywhere. It is removed together with its value, so the positions below
  // hold: seven arguments with the option at index 5 leave the five expected ones.
  if (const qsizetype at = args.indexOf(QStringLiteral("--companion-of")); at >= 0) {
    if (at + 1 >= args.size()) return Fail(QStringLiteral("--companion-of needs a program name"));
    companionOf = args.at(at + 1);
    args.remove(at, 2);
  }
  if (args.size() != 5) {
    std::fprintf(
        stderr,
        "usage: putbinary DATABASE NAME BUILD|- FILE SIGNATURE [--companion-of PROGRAM_NAME]\n");
    return 2;
  }
  const QString& database = args[0];
  const QString& name = args[1];
  const QString& buildText = args[2];
  const QString& fileName = args[3];
  const QString& signature = args[4];
  if (!PlainFileName(name))
    return Fail(QStringLiteral("the name must be a plain file name: %1").arg(name));
  // Stays null for "-", and the row is then stored without a build number.
  QVariant build;
  if (buildText != QLatin1String("-")) {
    bool ok = false;
    // Text such as "12a" clears ok and is refused, and so is -1; 0 is accepted.
    build = buildText.toInt(&ok);
    if (!ok || build.toInt() < 0)
      return Fail(QStringLiteral("the build must be a number: %1").arg(buildText));
  }
  // The file is read and checked before the database is opened, so a wrong path or an empty file
  // uses up no id.
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    return Fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
  const QByteArray body = file.readAll();
  if (body.isEmpty()) return Fail(QStringLiteral("%1 is empty").arg(fileName));

  try {
    TFbDatabase db;
    db.Connect(database, qEnvironmentVariable("KORVENA_DBUSER", QStringLiteral("korvena")),
               qEnvironmentVariable("KORVENA_DBPASS"));
    TFbTransaction* write = db.WriteTransaction();
    // Taken ahead of the insert because the companion link and the final message need the same id.
    // Generators work outside transactions, so a failed run leaves a gap in the ids.
    const qint64 id = db.GenId(QStringLiteral("GEN_S_BINARIES_ID"));
    // One transaction covers the file's row and its link; each early exit below leaves before
    // Commit.
    TFbTransactionScope scope(*write);
    {
      TFbQuery q(&db, write);
      q.SetSQL(
          QStringLiteral("insert into s_binaries (id, binary_name, binary_change, binary_build, "
                         "binary_body, binary_signature) "
                         "values (:ID, :BINARY_NAME, current_timestamp, :BINARY_BUILD, "
                         ":BINARY_BODY, :BINARY_SIGNATURE)"));
      q.SetParam(QStringLiteral("ID"), id);
      q.SetParam(QStringLiteral("BINARY_NAME"), name);
      q.SetParam(QStringLiteral("BINARY_BUILD"), build);
      q.SetParam(QStringLiteral("BINARY_BODY"), body);
      q.SetParam(QStringLiteral("BINARY_SIGNATURE"), signature);
      q.ExecQuery();
    }
    if (!companionOf.isEmpty()) {
      TFbQuery q(&db, write);
      // Links the new row to one row of the named program: the highest build, with null builds
      // last and the larger id deciding a tie. Of builds 7, 9 and null, 9 is taken.
      q.SetSQL(QStringLiteral(
          "insert into c_binaries (binary_id, depends_id) "
          "select first 1 id, :DEPENDS_ID from s_binaries where binary_name = :PROGRAM_NAME "
          "order by binary_build desc nulls last, id desc"));
      q.SetParam(QStringLiteral("DEPENDS_ID"), id);
      q.SetParam(QStringLiteral("PROGRAM_NAME"), companionOf);
      q.ExecQuery();
      // An unknown program name makes the select give no row, so nothing is inserted. Returning
      // here skips the Commit, which would have covered the file's own row as well.
      if (q.RowsAffected() != 1) {
        return Fail(QStringLiteral("no program %1 is published in this database").arg(companionOf));
      }
    }
    scope.Commit();
    std::printf("putbinary: %s build %s stored as row %lld (%lld bytes)\n",
                name.toUtf8().constData(),
                build.isNull() ? "-" : QByteArray::number(build.toInt()).constData(),
                static_cast<long long>(id), static_cast<long long>(body.size()));
  } catch (const std::exception& e) {
    return Fail(QString::fromUtf8(e.what()));
  }
  return 0;
}
