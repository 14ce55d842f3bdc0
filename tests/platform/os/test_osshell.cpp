/*
 * Checks how the program deals with the system around it: restarting itself, listing the
 * environment, printing through lp and opening documents. Outside parties are replaced by
 * recorders: a helper program and a shell script write the arguments they get to a file, and a URL
 * handler collects what would go to the desktop. The tests then compare these records with what
 * was passed in.
 */
#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <optional>

#include "testenv.h"
#include "u_osshell.h"

using namespace KorvenaTest;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed before it is run, since Linux refuses to execute a file that is open for
// writing. A failed ASSERT leaves only this function, not the test that called it.
void WriteScript(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for a file that a detached child writes; a child that never writes fails the test.
bool WaitForFile(const QString& path) {
  // At most 500 waits of 20 ms, so about ten seconds.
  for (int i = 0; i < 500 && !QFile::exists(path); ++i) QThread::msleep(20);
  return QFile::exists(path);
}

}  // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included at the end. The desktop services call
// the slot by its name, so handle must stay in step with the setUrlHandler calls.
class TUrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public slots:
  void handle(const QUrl& url) { Urls << url; }
};

namespace {

TEST(OsShell, restart_hands_the_child_every_argument_unchanged) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString out = dir.filePath("args.txt");
  // The child inherits this variable and learns from it where to write.
  TScopedEnv env("OS_ARGS_OUT", out.toUtf8());
  // A blank inside an argument, an empty argument and options that Qt consumes.
  ASSERT_TRUE(RestartProgram(OS_ARGS_HELPER,
                             {"server=db one:/x y.fdb", "", "-platform", "offscreen", "user=Іван"},
                             dir.path()));
  ASSERT_TRUE(WaitForFile(out));
  // The child reports its folder with links resolved, so the expected path is made canonical as
  // well. The empty argument must show up as [] and not vanish.
  EXPECT_EQ(QString::fromUtf8(ReadAll(out)),
            QDir(dir.path()).canonicalPath() +
                "\n[server=db one:/x y.fdb]\n[]\n[-platform]\n[offscreen]\n[user=Іван]\n");
}

TEST(OsShell, restart_of_a_missing_program_reports_failure) {
  EXPECT_FALSE(RestartProgram("/nonexistent/program", {"a"}, QDir::tempPath()));
}

TEST(OsShell, environment_list_has_name_value_strings_and_masks_secrets) {
  TScopedEnv plain("KORVENA_TEST_PLAIN", "visible value");
  TScopedEnv secret("KORVENA_DBPASS", "s3cret");
  const QStringList masked = GetMaskedEnvironmentList();
  EXPECT_TRUE(masked.contains("KORVENA_TEST_PLAIN=visible value"));
  EXPECT_TRUE(masked.contains("KORVENA_DBPASS=***"));
  EXPECT_FALSE(masked.join('\n').contains("s3cret"));

  struct Case {
    const char* entry;
    const char* expected;
  };
  // The name decides, in upper or lower case, and the value starts after the first equals sign:
  // ClientSecret=a=b becomes ClientSecret=***. An empty value is masked as well.
  const Case cases[] = {
      {"HOME=/home/u", "HOME=/home/u"},
      {"ISC_PASSWORD=masterkey", "ISC_PASSWORD=***"},
      {"db_pwd=x", "db_pwd=***"},
      {"KORVENA_TOKEN=abc", "KORVENA_TOKEN=***"},
      {"SSH_AUTH_KEYFILE=/k", "SSH_AUTH_KEYFILE=***"},
      {"ClientSecret=a=b", "ClientSecret=***"},
      {"LANG=uk_UA.UTF-8", "LANG=uk_UA.UTF-8"},
      {"EMPTY_PASS=", "EMPTY_PASS=***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(MaskEnvironmentEntry(c.entry), c.expected);
  }
}

class PrintPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FPdf = FDir.filePath("-report one.pdf");
    QFile pdf(FPdf);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n%%EOF\n");
    pdf.close();
    // The test's folder comes first in PATH, so that its lp is found before the system's. The
    // optional lets the variable be set here, once the folder is known.
    FPath.emplace("PATH", (FDir.path() + ":" + qgetenv("PATH")).toUtf8());
  }
  // A stand-in for the print spooler's command: records its arguments, then exits with `rc`.
  void FakeLp(int rc, const QByteArray& message = {}) {
    // The script writes each argument in brackets on its own line, so a split or joined argument
    // is visible, and starts lp.args anew on each run. The message stands in single quotes and so
    // must not contain one.
    WriteScript(FDir.filePath("lp"),
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                    FDir.filePath("lp.args").toUtf8() + "\"\n" +
                    (message.isEmpty() ? QByteArray() : "echo '" + message + "' >&2\n") + "exit " +
                    QByteArray::number(rc) + "\n");
  }
  QString Args() { return QString::fromUtf8(ReadAll(FDir.filePath("lp.args"))); }
  QTemporaryDir FDir;
  QString FPdf;
  std::optional<TScopedEnv> FPath;
};

TEST_F(PrintPdf, passes_printer_and_file_as_single_arguments) {
  FakeLp(0);
  // Starts with old text to show that success clears it.
  QString error = "stale";
  ASSERT_TRUE(PrintPdfFile(FPdf, "Kitchen printer", &error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  // The -- ends the options, so the file after it is taken as a name. Without a printer name the
  // -d pair is left out.
  EXPECT_EQ(Args(), "[-d]\n[Kitchen printer]\n[--]\n[" + FPdf + "]\n");
  ASSERT_TRUE(PrintPdfFile(FPdf));
  EXPECT_EQ(Args(), "[--]\n[" + FPdf + "]\n");
}

TEST_F(PrintPdf, reports_the_spoolers_refusal) {
  FakeLp(1, "lp: The printer or class does not exist.");
  QString error;
  EXPECT_FALSE(PrintPdfFile(FPdf, "nowhere", &error));
  EXPECT_EQ(error, "lp failed with exit code 1: lp: The printer or class does not exist.");
}

TEST_F(PrintPdf, reports_a_missing_file_or_command) {
  FakeLp(0);
  QString error;
  EXPECT_FALSE(PrintPdfFile(FDir.filePath("missing.pdf"), {}, &error));
  EXPECT_TRUE(error.startsWith("file not found: "));
  // No record means that lp was not even started for a missing file.
  EXPECT_FALSE(QFile::exists(FDir.filePath("lp.args")));
  QFile::remove(FDir.filePath("lp"));
  // PATH shrinks to the test's folder, where lp has just been removed, so a system lp cannot step
  // in.
  TScopedEnv noLp("PATH", FDir.path().toUtf8());
  EXPECT_FALSE(PrintPdfFile(FPdf, {}, &error));
  EXPECT_TRUE(error.startsWith("cannot run lp: ")) << error.toStdString();
}

TEST(OsShell, open_document_hands_urls_and_absolute_file_urls_to_the_desktop) {
  TUrlRecorder recorder;
  QDesktopServices::setUrlHandler("korvena-test", &recorder, "handle");
  QDesktopServices::setUrlHandler("file", &recorder, "handle");
  EXPECT_TRUE(OpenDocument("korvena-test://host/page?q=a b"));
  EXPECT_TRUE(OpenDocument("docs/Рахунок 1.pdf"));
  EXPECT_FALSE(OpenDocument(""));
  // The handlers point to a local object, so they are removed before the ASSERT below, which could
  // leave the function early.
  QDesktopServices::unsetUrlHandler("korvena-test");
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.Urls.size(), 2);
  EXPECT_EQ(recorder.Urls[0].scheme(), "korvena-test");
  // The relative path was completed from the current folder. The empty document name added no
  // third entry.
  EXPECT_EQ(recorder.Urls[1],
            QUrl::fromLocalFile(QDir::current().absoluteFilePath("docs/Рахунок 1.pdf")));
}

}  // namespace

#include "test_osshell.moc"
