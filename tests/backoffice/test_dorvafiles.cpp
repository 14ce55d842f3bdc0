// The back office's file commands: documents saved, opened and imported through the active
// window, report templates exported to and imported from files (hostile names included), the
// composite report, and the rights of these commands.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/u_settings.h"
#include "d_reportfiles.h"
#include "dorvatestenv.h"
#include "forms/f_parentchild.h"
#include "main/u_reportfunctions.h"
#include "registry/u_windowregistry.h"
#include "u_dorvatables.h"
#include "u_fbquery.h"
#include "u_report.h"
#include "u_templatefiles.h"

using namespace DorvaTest;

namespace {

using DorvaFiles = TDorvaCase;
using DorvaTemplates = TDorvaCase;

// Opens the type-1 journal and returns it as the probe form, which records the calls made to it.
// RegisterProbe has to run first; if another kind of window is active, the cast gives null.
TfrmProbeJournal* OpenProbe() {
  Main()->ShowDocument(0, 1, {}, {}, 0);
  return qobject_cast<TfrmProbeJournal*>(Main()->ActiveMDIChild());
}

// A template that prints one title line with `text`.
QByteArray TemplateXml(const QString& text) {
  // The text goes into the XML unescaped, so callers must pass plain words without markup
  // characters. It doubles as a marker that tests look for in stored or exported bodies.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report name=\"T\"><Page>"
                         "<ReportTitle height=\"10\"><Text width=\"100\" height=\"10\">") +
          text + QStringLiteral("</Text></ReportTitle></Page></Report>"))
      .toUtf8();
}

int StoreTemplate(const QString& name, int docType, const QString& text) {
  // The id is drawn from the generator before the insert, so it can be returned without reading
  // the row back.
  const int id = static_cast<int>(Main()->fdbMain()->GenId(QStringLiteral("GEN_S_REPORTS_ID")));
  TFbQuery::ExecScoped(
      Main()->fdbMain(), Main()->ftrWrite(),
      QStringLiteral("insert into S_REPORTS (ID, REPORT_NAME, REPORT_BODY, REPORT_DOC, DELETED) "
                     "values (:ID, :N, :B, :D, 0)"),
      {{"ID", id}, {"N", name}, {"B", TemplateXml(text)}, {"D", docType}});
  return id;
}

// Removes the rows outright, not by the DELETED flag, so a test's templates are the only ones in
// the table.
void ClearTemplates() {
  TFbQuery::ExecScoped(Main()->fdbMain(), Main()->ftrWrite(),
                       QStringLiteral("delete from S_REPORTS"));
}

struct TRow {
  QString Name;
  int DocType;
  QString Body;
};
// Reads the live templates in id order. Ids come from a generator, so this is the order of
// storing, and tests can compare rows by position.
QList<TRow> StoredTemplates() {
  QList<TRow> rows;
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(QStringLiteral(
      "select REPORT_NAME, REPORT_DOC, REPORT_BODY from S_REPORTS where DELETED = 0 order by ID"));
  for (q.ExecQuery(); !q.Eof(); q.Next())
    rows.append({q.Value("REPORT_NAME").toString(), q.Value("REPORT_DOC").toInt(),
                 QString::fromUtf8(q.Value("REPORT_BODY").toByteArray())});
  q.Close();
  return rows;
}

// Cancels every modal dialog of the framework that f shows; the classes of those shown.
QStringList DialogsCancelled(const std::function<void()>& f) {
  // Callers test this list with contains, because a dialog still open at the next tick could be
  // added twice.
  QStringList shown;
  // f blocks while a modal dialog is open, but the dialog's own event loop keeps delivering timer
  // events, so the timer can close it from inside.
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Takes the framework's own dialogs that are really running modally; a hidden or merely
    // created one is left alone.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<TfrmParentDlg*>(w); dlg && dlg->IsModalRunning()) {
        shown << QString::fromLatin1(dlg->metaObject()->className());
        dlg->SetModalResult(mrCancel);
      }
  });
  // Must start before f, which may not return until a dialog has been cancelled.
  timer.start();
  f();
  return shown;
}

TEST_F(DorvaFiles, save_open_and_import_go_to_the_active_window_and_a_saved_file_is_json) {
  RegisterProbe("TfrmDIDelivery");
  // The level decides which file commands may run; level 3 is also used for the import test below.
  LoginAs(3);
  TScriptedFiles files;
  // No list window: no chooser.
  Main()->Command(QStringLiteral("mniFileSave"))->trigger();
  EXPECT_TRUE(files.Requests().empty());

  TfrmProbeJournal* probe = OpenProbe();
  ASSERT_TRUE(probe);
  // Read from the user's settings and not written as a constant, because the save chooser has to
  // start in this folder.
  const QString folder =
      Main()->CurrentSettings()->BehaviourNode().GetStrByPath(QStringLiteral("export.TargetDir"));
  // The written name always ends in ".json": another extension is replaced, a missing one is
  // added, and a capitalised one is lowered. In "a.b.JSON" the last suffix alone changes, so "a.b"
  // survives.
  const struct {
    const char* Chosen;
    const char* Written;
  } saves[] = {{"/tmp/doc.txt", "/tmp/doc.json"},
               {"/tmp/doc", "/tmp/doc.json"},
               {"/tmp/a.b.JSON", "/tmp/a.b.json"}};
  // All three answers are queued in advance and used up in order, one by each save.
  for (const auto& s : saves) files.Queue(QString::fromLatin1(s.Chosen));
  for (size_t i = 0; i < std::size(saves); ++i)
    Main()->Command(QStringLiteral("mniFileSave"))->trigger();
  // Asserted before the first request is read by index.
  ASSERT_EQ(files.Requests().size(), 3u);
  EXPECT_EQ(files.Requests()[0].Proposed, folder);
  EXPECT_EQ(files.Requests()[0].Filter, QStringLiteral("Файли JSON (*.json)"));
  // One answer for two open commands: the first gets this path, the second finds the queue empty
  // and counts as cancelled.
  files.Queue(QStringLiteral("/tmp/in.json"));
  Main()->Command(QStringLiteral("mniFileOpen"))->trigger();
  Main()->Command(QStringLiteral("mniFileOpen"))->trigger();  // cancelled: nothing loaded
  Main()->Command(QStringLiteral("mniFileImport"))->trigger();
  // The probe's calls in order. The cancelled open leaves no entry, so a load with an empty path
  // would show up here.
  EXPECT_EQ(probe->Calls, (QStringList{"save /tmp/doc.json", "save /tmp/doc.json",
                                       "save /tmp/a.b.json", "load /tmp/in.json", "import"}));
}

TEST_F(DorvaTemplates, export_keeps_hostile_names_inside_the_folder_and_never_overwrites_silently) {
  ClearTemplates();
  // Two names that would lead out of the folder or into a subfolder, then one name shared by two
  // types, which would collide as files.
  StoreTemplate(QStringLiteral("../x"), 1, QStringLiteral("up"));
  StoreTemplate(QStringLiteral("a/b"), 1, QStringLiteral("slash"));
  StoreTemplate(QStringLiteral("Акт"), 1, QStringLiteral("act-1"));
  StoreTemplate(QStringLiteral("Акт"), 2, QStringLiteral("act-2"));
  LoginAs(4);
  QTemporaryDir root;
  // The export goes to a subfolder, so that "../x", if followed, would leave a file in the root,
  // where the test can see it.
  const QString dir = root.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(dir));
  TScriptedFiles files;
  files.Queue(dir);
  // The steps run in turn on the one dialog. The first OK comes before a folder is chosen and has
  // to leave the dialog open, or the later steps would have nothing to act on.
  KorvenaTest::OnNextDialog<TdlgExportReports>({
      [](TdlgExportReports* d) { d->btnSelectAll->click(); },
      // No folder chosen yet: refused, the dialog stays.
      [](TdlgExportReports* d) { d->btnOK->click(); },
      [](TdlgExportReports* d) { d->btnSelDir->click(); },
      [](TdlgExportReports* d) { d->btnOK->click(); },
  });
  Messages()->Clear();
  Main()->Command(QStringLiteral("mniServExport"))->trigger();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Виберіть каталог, куди експортувати шаблони.")});
  QStringList written = QDir(dir).entryList(QDir::Files, QDir::Name);
  // The first "Акт" keeps the plain name and the second gets its type added, so neither overwrites
  // the other.
  EXPECT_EQ(written, (QStringList{"_x.fr3", "a_b.fr3", "Акт (тип 2).fr3", "Акт.fr3"}));
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files), QStringList())
      << "nothing outside the folder";
  // Gives an empty string when the file cannot be opened, so a missing file fails the content
  // checks.
  auto text = [&](const QString& f) {
    QFile file(QDir(dir).filePath(f));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  EXPECT_TRUE(text(QStringLiteral("Акт.fr3")).contains(QStringLiteral("act-1")));
  EXPECT_TRUE(text(QStringLiteral("Акт (тип 2).fr3")).contains(QStringLiteral("act-2")));

  // Again into the same folder: each existing file is asked about; "No" keeps it.
  QFile::remove(QDir(dir).filePath(QStringLiteral("a_b.fr3")));
  // A body that no export would produce: if "kept" is still there afterwards, the file was not
  // rewritten.
  QFile stale(QDir(dir).filePath(QStringLiteral("_x.fr3")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("kept");
  stale.close();
  Messages()->Clear();
  // The No answers the first question, which concerns "_x.fr3", since that template was stored
  // first.
  Messages()->Queue({TMsgAnswer::No, {}});
  // No folder is chosen this time; the dialog still has the one from the previous run, or OK would
  // be refused again.
  KorvenaTest::OnNextDialog<TdlgExportReports>(
      {[](TdlgExportReports* d) { d->btnSelectAll->click(); },
       [](TdlgExportReports* d) { d->btnOK->click(); }});
  Main()->Command(QStringLiteral("mniServExport"))->trigger();
  // At least one, because the other existing files bring questions of their own.
  ASSERT_GE(Messages()->Texts().size(), 1);
  EXPECT_TRUE(Messages()->Texts().first().startsWith(QStringLiteral("Файл \"")));
  EXPECT_EQ(text(QStringLiteral("_x.fr3")), QStringLiteral("kept"));
  // This file was removed before the run, so it does not exist to be asked about and is simply
  // written again.
  EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QStringLiteral("a_b.fr3"))));
}

TEST_F(DorvaTemplates, import_replaces_the_template_of_the_active_type_and_stores_new_ones) {
  ClearTemplates();
  // Three cases for matching by name: one name under two types, and one template without a type.
  // The bodies tell afterwards which rows were replaced.
  StoreTemplate(QStringLiteral("Акт"), 1, QStringLiteral("old-1"));
  StoreTemplate(QStringLiteral("Акт"), 2, QStringLiteral("old-2"));
  StoreTemplate(QStringLiteral("Без типу"), 0, QStringLiteral("old-0"));
  RegisterProbe("TfrmDIDelivery");
  LoginAs(3);
  QTemporaryDir dir;
  // Writes a file and returns its path. The QFile closes when the lambda ends, so the contents are
  // complete before the import reads them.
  auto file = [&](const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
    return path;
  };
  // The file's base name is what an import matches against stored template names, so it has to
  // equal the name used above.
  const QString act = file(QStringLiteral("Акт.fr3"), TemplateXml(QStringLiteral("new-act")));
  const QString untyped =
      file(QStringLiteral("Без типу.fr3"), TemplateXml(QStringLiteral("new-0")));
  const QString broken = file(QStringLiteral("Зіпсований.fr3"), "not a template");
  const QString fresh = file(QStringLiteral("Новий.fr3"), TemplateXml(QStringLiteral("new")));

  // No list window: a name of two types is refused, a new one is stored without a type.
  TScriptedFiles files;
  // One choice of two files: the refused one must not stop the other from being stored.
  files.QueueMany({act, fresh});
  Messages()->Clear();
  Main()->Command(QStringLiteral("mniServImport"))->trigger();
  ASSERT_EQ(Messages()->Texts().size(), 1);
  // With no window active there is no type to decide between the two templates named "Акт", so the
  // file is refused instead of guessed.
  EXPECT_TRUE(Messages()->Texts().first().contains(QStringLiteral("кількох типах")));

  // With the type-1 journal active: its own template and the untyped one take the files.
  OpenProbe();
  // The active type now settles which "Акт" is meant. The broken file comes last and is expected
  // to be reported by name.
  files.QueueMany({act, untyped, broken});
  Messages()->Clear();
  Main()->Command(QStringLiteral("mniServImport"))->trigger();
  ASSERT_EQ(Messages()->Texts().size(), 1);
  EXPECT_TRUE(Messages()->Texts().first().contains(QStringLiteral("Зіпсований.fr3")));

  const QList<TRow> rows = StoredTemplates();
  // Three templates from the start plus "Новий"; replacing adds no row, and the broken file leaves
  // none.
  ASSERT_EQ(rows.size(), 4);
  // The type-2 "Акт" keeps its old body. "Без типу" was stored with type 0 and now has type 1: the
  // import gives an untyped template the type of the active window. "Новий" came in without a
  // window and stays at 0.
  const struct {
    const char* Name;
    int DocType;
    const char* Body;
  } expected[] = {
      {"Акт", 1, "new-act"}, {"Акт", 2, "old-2"}, {"Без типу", 1, "new-0"}, {"Новий", 0, "new"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(rows[i].Name, QString::fromUtf8(expected[i].Name));
    EXPECT_EQ(rows[i].DocType, expected[i].DocType);
    EXPECT_TRUE(rows[i].Body.contains(QLatin1String(expected[i].Body)))
        << rows[i].Body.toStdString();
  }
}

TEST(TemplateFiles, hostile_names_become_plain_files_of_the_folder) {
  // Separators, colons and line breaks become underscores, and leading dots and spaces are
  // dropped: "../x" turns into ".._x" and then "_x". When nothing is left, as with ".." or an
  // empty name, a fixed word is used.
  const struct {
    const char* Name;
    const char* File;
  } rows[] = {{"../x", "_x"},      {"a/b", "a_b"},         {"..", "звіт"},       {"", "звіт"},
              {"a\\b:c", "a_b_c"}, {" .hidden", "hidden"}, {"Звіт\n1", "Звіт_1"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TemplateFileBase(QString::fromUtf8(row.Name)), QString::fromUtf8(row.File));
  }
  // Names are compared without regard to case. "акт" clashes with "Акт" and gets its type; the
  // third then clashes with that name as well and gets a counter, "(2)".
  const QStringList files =
      TemplateExportFiles({{1, "Акт", 1}, {2, "акт", 2}, {3, "Акт", 2}, {4, "a/b", 3}}, "/out");
  EXPECT_EQ(files, (QStringList{"/out/Акт.fr3", "/out/акт (тип 2).fr3", "/out/Акт (тип 2) (2).fr3",
                                "/out/a_b.fr3"}));
  // The last suffix alone is cut, so a dot inside the name stays.
  EXPECT_EQ(TemplateNameOfFile("/t/Акт.v2.fr3"), QStringLiteral("Акт.v2"));
  EXPECT_EQ(TemplateNameOfFile("/t/.fr3"), QString());
  // A name of 257 characters is too long to be used and gives an empty result, as does a file with
  // nothing before its extension.
  EXPECT_EQ(TemplateNameOfFile("/t/" + QString(257, 'a') + ".fr3"), QString());
}

TEST_F(DorvaTemplates,
       the_composite_report_shows_only_its_own_pages_and_closes_only_its_own_windows) {
  ClearTemplates();
  // The id is kept so this template can be deleted while the dialog is open.
  const int first = StoreTemplate(QStringLiteral("Перший"), 1, QStringLiteral("p1"));
  StoreTemplate(QStringLiteral("Другий"), 1, QStringLiteral("p2"));
  StoreTemplate(QStringLiteral("Без вікна"), 0, QStringLiteral("p0"));
  StoreTemplate(QStringLiteral("Третій"), 1, QStringLiteral("p3"));
  RegisterProbe("TfrmDIDelivery");
  LoginAs(3);
  TfrmProbeJournal* mine = OpenProbe();
  ASSERT_TRUE(mine);
  // The period is set on the user's own window; the windows the report opens must take it over.
  mine->SetStartDate(QDate(2026, 4, 1));
  mine->SetStopDate(QDate(2026, 4, 30));
  // Pages of an earlier report are in the engine.
  Main()->Report().LoadFromXml(TemplateXml(QStringLiteral("stale")));
  // Leaves a prepared page in the shared report engine. If the composite only appended to it, the
  // page count below would be 3.
  Main()->Report().Prepare();
  // Stays at -1 if the preview is never called, which differs from a report with no pages.
  int pages = -1;
  // Takes the place of the preview window and notes the page count. It holds a reference to a
  // local variable, so it must not be called after this test ends.
  Main()->Reports().ShowPreview = [&](TReport& report) { pages = report.PageCount(); };
  // The list belongs to the class and outlives single windows, so entries from earlier tests have
  // to go first.
  TfrmProbeJournal::ClosedPeriods.clear();
  KorvenaTest::OnNextDialog<TdlgComposite>({[first](TdlgComposite* d) {
    for (int i = 0; i < d->clbReports->count(); ++i)
      d->clbReports->item(i)->setCheckState(Qt::Checked);
    // The first template goes after the list was read.
    TFbQuery::ExecScoped(Main()->fdbMain(), Main()->ftrWrite(),
                         QStringLiteral("delete from S_REPORTS where ID = :ID"), {{"ID", first}});
    // All four entries are checked, though one no longer exists in the database, so the command
    // has to cope with a template that vanished after the list was read.
    d->btnOK->click();
  }});
  Messages()->Clear();
  Main()->Command(QStringLiteral("tbtCompositeReport"))->trigger();
  // "p2" and "p3" give a page each. The first template is gone, and the untyped one has no window
  // to supply its data.
  EXPECT_EQ(pages, 2) << "the two templates that exist, nothing from before";
  EXPECT_EQ(Messages()->Texts().size(), 1) << Messages()->Texts().join(" | ").toStdString();
  EXPECT_TRUE(Messages()->Texts().value(0).contains(QStringLiteral("Без вікна")));
  // Three entries opened a window each, with the user's period; the user's window stays.
  EXPECT_EQ(TfrmProbeJournal::ClosedPeriods,
            (QStringList(3, QStringLiteral("2026-04-01 2026-04-30"))));
  // The windows opened for the report are closed again, and the one left has to be the very window
  // the user had open, not a new one of the same kind.
  ASSERT_EQ(Main()->MDIChildren().size(), 1);
  EXPECT_EQ(Main()->MDIChildren().first(), mine);
}

// Levels 1..6 against the company layer: mniServExport "~4~", mniServImport "~3~~4~",
// tbtCompositeReport "~2~~3~~4~".
TEST_F(DorvaTemplates, the_template_commands_and_the_composite_report_check_rights) {
  // The rights are a set of levels, not a minimum: level 4 may do everything here, while 5 and 6
  // may do none of it.
  const struct {
    int Level;
    bool Export, Import, Composite;
  } rows[] = {{1, false, false, false}, {2, false, false, true},  {3, false, true, true},
              {4, true, true, true},    {5, false, false, false}, {6, false, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Level);
    LoginAs(row.Level);
    // Made anew for each level, so its requests are those of this level alone. Nothing is queued,
    // so a permitted import asks for files, is cancelled and changes nothing.
    TScriptedFiles files;
    // A permitted command shows its dialog, which is cancelled at once; a refused one never gets
    // that far. Comparing by class name ignores other dialogs that a refusal might show.
    EXPECT_EQ(DialogsCancelled([] {
                Main()->Command(QStringLiteral("mniServExport"))->trigger();
              }).contains(QStringLiteral("TdlgExportReports")),
              row.Export);
    DialogsCancelled([] { Main()->Command(QStringLiteral("mniServImport"))->trigger(); });
    // Import goes straight to the file chooser, so the sign that it was allowed is a recorded
    // request and not a dialog.
    EXPECT_EQ(!files.Requests().empty(), row.Import);
    EXPECT_EQ(DialogsCancelled([] {
                Main()->Command(QStringLiteral("tbtCompositeReport"))->trigger();
              }).contains(QStringLiteral("TdlgComposite")),
              row.Composite);
  }
}

}  // namespace
