// The import exchange against the document-import double on a real socket, and the stored
// configurations on the real server.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "../link/testlog.h"
#include "core/u_settings.h"
#include "docfiles/u_documentimport.h"
#include "link/u_httpclient.h"
#include "nimbreldouble.h"
#include "testdatabase.h"
#include "testlogin.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"
#include "widgets/u_progresspanel.h"

using KorvenaTest::TNimbrelDouble;
using KorvenaTest::TNimbrelJobState;
using KorvenaTest::TNimbrelReply;
using KorvenaTest::TNimbrelRequest;

namespace {

const QString kToken = QStringLiteral("secret-token-5f1c");

TNimbrelJobState State(const QString& status, int imported, int total,
                       QList<KorvenaTest::TNimbrelSkip> skips = {}) {
  TNimbrelJobState s;
  s.Status = status;
  s.Imported = imported;
  s.Total = total;
  s.Skips = std::move(skips);
  return s;
}

// One import run over a plain window with a progress panel, recording what the window sees.
struct TImportRig {
  TNimbrelDouble Service;
  QWidget Window;
  TProgressPanel* Panel = nullptr;
  TDocumentImport Import;
  TScriptedMessages Messages;
  QStringList StatusTexts;
  QStringList EditedTexts;
  int FirstProgressCalls = 0;
  int FinishedCalls = 0;
  bool AcceptEditor = true;

  TImportRig() {
    Window.resize(600, 400);
    Panel = new TProgressPanel(&Window);
    Window.show();
    Service.SetRequiredApiKey(kToken);
    Import.PollIntervalMs = 5;
    Import.OnStatus = [this](const QString& t) { StatusTexts << t; };
    Import.EditConfig = [this](QString& text) {
      EditedTexts << text;
      return AcceptEditor;
    };
    Import.StoreConfig = [](const QString&) -> qint64 { return 77; };
    Import.ShowProgress = [this](const QString& title) {
      Panel->Reset(title, true, true);
      Panel->show();
      return Panel;
    };
    Import.OnFirstProgress = [this] { ++FirstProgressCalls; };
    Import.OnFinished = [this] { ++FinishedCalls; };
  }

  TImportRequest Request(int type = 1, qint64 blockId = 5) const {
    TImportRequest r;
    r.DocumentType = type;
    r.BaseURL = Service.BaseURL();
    r.Token = kToken;
    r.FileName = QStringLiteral("/tmp/постачання.XLSX");
    r.FileData = QByteArray("PK\x03\x04 spreadsheet bytes", 24);
    r.BlockID = blockId;
    r.ExtCagent = 902;
    r.Operator = 3;
    r.IntCagent = 901;
    r.Storage = 1;
    return r;
  }

  QStringList PanelLines() const {
    QStringList lines;
    for (int i = 0; i < Panel->lbxList->count(); ++i) lines << Panel->lbxList->item(i)->text();
    return lines;
  }
  QList<QByteArray> StatusQueries() const {
    QList<QByteArray> q;
    for (const TNimbrelRequest& r : Service.Requests())
      if (r.Method == "GET") q << r.Query;
    return q;
  }
};

}  // namespace

TEST(ImportPaths, are_the_same_with_or_without_a_trailing_slash) {
  struct {
    const char* Name;
    int Type;
    QString Base;
    QString Import;
  } cases[] = {
      {"invoices", 1, QStringLiteral("http://h:81"),
       QStringLiteral("http://h:81/api/documents/invoices/import")},
      {"invoices, slash", 1, QStringLiteral("http://h:81/"),
       QStringLiteral("http://h:81/api/documents/invoices/import")},
      {"price lists in a folder", 18, QStringLiteral("https://h/n"),
       QStringLiteral("https://h/n/api/documents/pricelists/import")},
      {"price lists in a folder, slash", 18, QStringLiteral("https://h/n/"),
       QStringLiteral("https://h/n/api/documents/pricelists/import")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto p = NimbrelPaths(c.Type, c.Base);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Import, c.Import);
    EXPECT_EQ(p->Analyse, c.Import + QStringLiteral("/analyse"));
    EXPECT_EQ(p->Status(QStringLiteral("j-1"), 7), c.Import + QStringLiteral("/j-1?after=7"));
  }
  EXPECT_FALSE(NimbrelPaths(14, QStringLiteral("http://h")).has_value());
}

TEST(ImportPaths, content_type_follows_the_extension_in_any_case) {
  const QPair<const char*, const char*> cases[] = {
      {"a.csv", "text/csv"},
      {"B.XLS", "application/vnd.ms-excel"},
      {"c.Xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"d.ods", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
  };
  for (const auto& [file, type] : cases)
    EXPECT_EQ(ImportContentType(QString::fromLatin1(file)), QLatin1String(type)) << file;
}

TEST(DocumentImport, a_good_run_analyses_imports_and_lists_every_skipped_row_once) {
  KorvenaTest::EnsureTestLogger();
  TImportRig rig;
  // The proposal arrives as one escaped line.
  rig.Service.SetAnalysisYaml(QStringLiteral(R"(fields:\n  TOVAR_CODE:\n    header: \"Код\"\n)"));
  const KorvenaTest::TNimbrelSkip s1{3, QStringLiteral("error"), QStringLiteral("немає ціни")};
  const KorvenaTest::TNimbrelSkip s2{4, QStringLiteral("excluded"), QStringLiteral("підсумок")};
  const KorvenaTest::TNimbrelSkip s3{9, QStringLiteral("merged"), QStringLiteral("група")};
  rig.Service.SetJobStates({State(QStringLiteral("pending"), 0, 0),
                            State(QStringLiteral("running"), 0, 40, {s1}),
                            State(QStringLiteral("processing"), 20, 40, {s1, s2}),
                            State(QStringLiteral("running"), 30, 40, {s1, s2}),
                            State(QStringLiteral("done"), 37, 40, {s1, s2, s3})});

  EXPECT_EQ(rig.Import.Run(rig.Request(1, 0)), TImportOutcome::Finished);

  ASSERT_EQ(rig.EditedTexts.size(), 1);
  EXPECT_EQ(rig.EditedTexts[0], QStringLiteral("fields:\n  TOVAR_CODE:\n    header: \"Код\"\n"));
  const QList<TNimbrelRequest> requests = rig.Service.Requests();
  ASSERT_GE(requests.size(), 3);
  for (const TNimbrelRequest& r : requests)
    EXPECT_EQ(r.Header("X-API-KEY"), kToken.toUtf8()) << r.Path.constData();
  const TNimbrelRequest& analyse = requests[0];
  EXPECT_EQ(analyse.Path, "/api/documents/invoices/import/analyse");
  ASSERT_EQ(analyse.Parts.size(), 1);
  const TNimbrelRequest& import = requests[1];
  EXPECT_EQ(import.Path, "/api/documents/invoices/import");
  EXPECT_EQ(import.Field("block_id"), "77");
  EXPECT_EQ(import.Field("ext_contragent"), "902");
  EXPECT_EQ(import.Field("operator"), "3");
  EXPECT_EQ(import.Field("int_contragent"), "901");
  EXPECT_EQ(import.Field("storage"), "1");
  ASSERT_NE(import.FilePart(), nullptr);
  EXPECT_EQ(import.FilePart()->Name, "file");
  EXPECT_EQ(QString::fromUtf8(import.FilePart()->FileName), QStringLiteral("постачання.XLSX"));
  EXPECT_EQ(import.FilePart()->ContentType,
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(import.FilePart()->Data, rig.Request().FileData);

  // Each poll asks for the skips after those already counted.
  EXPECT_EQ(rig.StatusQueries(),
            (QList<QByteArray>{"after=0", "after=0", "after=1", "after=2", "after=2"}));
  EXPECT_EQ(rig.PanelLines(), (QStringList{QStringLiteral("[Помилка] Рядок 3: немає ціни"),
                                           QStringLiteral("[Виключено] Рядок 4: підсумок"),
                                           QStringLiteral("[merged] Рядок 9: група")}));
  EXPECT_EQ(rig.FirstProgressCalls, 1);
  EXPECT_EQ(rig.FinishedCalls, 1);
  EXPECT_EQ(rig.Panel->Progress(), 100);
  EXPECT_EQ(rig.Panel->Title(), QStringLiteral("Імпорт завершено. Завантажено: 37, пропущено: 3."));
  EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Аналіз файлу імпорту...")));
  EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Імпортується файл \"постачання.XLSX\"...")));
  EXPECT_TRUE(rig.StatusTexts.contains(QStringLiteral("Імпорт: 20 завантажено, 2 пропущено...")));
  EXPECT_EQ(rig.StatusTexts.last(),
            QStringLiteral("Імпорт завершено. Завантажено: 37, пропущено: 3."));
  EXPECT_TRUE(rig.Messages.Shown().empty());
  EXPECT_FALSE(KorvenaTest::TestLogText().contains(kToken));
}

TEST(DocumentImport, a_proposal_with_real_line_breaks_keeps_the_escapes_of_its_quoted_values) {
  TImportRig rig;
  const QString yaml = QStringLiteral("fields:\n  NOTE:\n    split: \"a\\nb\"\n");
  rig.Service.SetAnalysisYaml(yaml);
  rig.AcceptEditor = false;
  rig.Import.Run(rig.Request(1, 0));
  EXPECT_EQ(rig.EditedTexts, QStringList{yaml});
}

TEST(DocumentImport, a_stored_configuration_skips_the_analysis_and_price_lists_send_no_storage) {
  TImportRig rig;
  EXPECT_EQ(rig.Import.Run(rig.Request(18, 12)), TImportOutcome::Finished);
  EXPECT_TRUE(rig.EditedTexts.isEmpty());
  EXPECT_EQ(rig.Service.RequestCount("/analyse"), 0);
  const TNimbrelRequest import = rig.Service.Requests().value(0);
  EXPECT_EQ(import.Path, "/api/documents/pricelists/import");
  EXPECT_EQ(import.Field("block_id"), "12");
  EXPECT_FALSE(import.HasField("int_contragent"));
  EXPECT_FALSE(import.HasField("storage"));
}

TEST(DocumentImport, failures_show_the_reply_and_leave_a_note_in_the_status_bar) {
  struct {
    const char* Name;
    QByteArray Path;
    TNimbrelReply Reply;
    qint64 BlockID;
    QString Message;
    QString StatusText;  // empty: not checked
  } cases[] = {
      {"analysis refused",
       "/api/documents/invoices/import/analyse",
       {422, "{\"detail\":\"bad\"}"},
       0,
       QStringLiteral(
           "Не вдалося визначити конфігурацію імпорту.\r\n (422)\r\n{\"detail\":\"bad\"}"),
       {}},
      {"analysis not an object",
       "/api/documents/invoices/import/analyse",
       {200, "[1]"},
       0,
       QStringLiteral("Неочікувана відповідь сервісу аналізу: [1]"),
       {}},
      {"analysis without yaml",
       "/api/documents/invoices/import/analyse",
       {200, "{\"yaml\":\"\"}"},
       0,
       QStringLiteral(
           "Сервіс не зміг визначити конфігурацію імпорту для цього файлу.\r\n{\"yaml\":\"\"}"),
       {}},
      {"import fails with 500",
       "/api/documents/invoices/import",
       {500, "{\"detail\":\"boom\"}"},
       5,
       QStringLiteral("Помилка відправки файлу:  (код 500)\r\n{\"detail\":\"boom\"}"),
       QStringLiteral("Помилка 500 імпорту файлу \"постачання.XLSX\".")},
      {"import not an object",
       "/api/documents/invoices/import",
       {200, "oops"},
       5,
       QStringLiteral("Неочікувана відповідь сервісу: oops"),
       QStringLiteral("Неочіувана відповідь при імпорті файлу \"постачання.XLSX\".")},
      {"import without a job",
       "/api/documents/invoices/import",
       {200, "{\"job_id\":\"\"}"},
       5,
       QStringLiteral("Сервіс не повернув ідентифікатор задачі.\r\n{\"job_id\":\"\"}"),
       QStringLiteral(
           " Сервіс не повернув ідентифікатор задачі при імпорті файлу \"постачання.XLSX\".")},
      {"status fails",
       "/api/documents/invoices/import/job-1",
       {503, "down"},
       5,
       QStringLiteral("Помилка отримання статусу задачі: 503\r\ndown"),
       QStringLiteral(" Помилка отримання статусу задачі при імпорті файлу \"постачання.XLSX\".")},
      {"status not an object",
       "/api/documents/invoices/import/job-1",
       {200, "<html>"},
       5,
       QStringLiteral("Неочікувана відповідь при опитуванні статусу: <html>"),
       QStringLiteral(
           "Неочікувана відповідь опитування статусу при імпорті файлу \"постачання.XLSX\".")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TImportRig rig;
    rig.Service.SetReply("*", c.Path, c.Reply);
    EXPECT_EQ(rig.Import.Run(rig.Request(1, c.BlockID)), TImportOutcome::Failed);
    EXPECT_EQ(rig.Messages.Texts(), QStringList{c.Message});
    if (!c.StatusText.isEmpty()) {
      EXPECT_EQ(rig.StatusTexts.last(), c.StatusText);
    }
    EXPECT_EQ(rig.FinishedCalls, 0);
  }
}

TEST(DocumentImport, an_editor_cancelled_or_a_configuration_not_stored_ends_before_the_import) {
  {
    TImportRig rig;
    rig.AcceptEditor = false;
    EXPECT_EQ(rig.Import.Run(rig.Request(1, 0)), TImportOutcome::Failed);
    EXPECT_EQ(rig.StatusTexts.last(),
              QStringLiteral("Аналіз конфігурації імпорту перервано користувачем."));
    EXPECT_EQ(rig.Service.RequestCount("/import"), 0);
  }
  {
    TImportRig rig;
    rig.Import.StoreConfig = [](const QString&) -> qint64 { return 0; };
    EXPECT_EQ(rig.Import.Run(rig.Request(1, 0)), TImportOutcome::Failed);
    EXPECT_EQ(rig.Messages.Texts(),
              QStringList{QStringLiteral("Не вдалося зберегти конфігурацію імпорту.")});
    EXPECT_EQ(rig.Service.RequestCount("/import"), 0);
  }
}

TEST(DocumentImport,
     zero_totals_keep_the_progress_at_zero_and_a_reply_without_status_ends_at_once) {
  TImportRig rig;
  TNimbrelJobState noStatus = State(QString(), 5, -1);
  noStatus.OmitStatus = true;
  noStatus.Error = QStringLiteral("аркуш порожній");
  rig.Service.SetJobStates({State(QStringLiteral("running"), 3, 0), noStatus});
  QList<int> progress;
  rig.Import.OnStatus = [&](const QString&) { progress << rig.Panel->Progress(); };
  EXPECT_EQ(rig.Import.Run(rig.Request()), TImportOutcome::FinishedWithError);
  EXPECT_EQ(rig.Service.StatusRequestCount(), 2);
  // The first poll (total 0) kept 0; the second had no total, so imported counts as all.
  EXPECT_EQ(progress, (QList<int>{0, 0, 100, 100}));
  EXPECT_EQ(rig.FirstProgressCalls, 1);
  EXPECT_EQ(rig.Panel->Title(),
            QStringLiteral("Імпорт завершено з помилками. Завантажено: 5, пропущено: 0."));
  EXPECT_EQ(rig.PanelLines().last(), QStringLiteral("аркуш порожній"));
}

TEST(DocumentImport, a_stuck_job_is_cancelled_with_the_panel_button_and_nothing_runs_twice) {
  TImportRig rig;
  rig.Service.SetJobStates({State(QStringLiteral("running"), 1, 100)});
  TImportOutcome nested = TImportOutcome::Finished;
  bool clicked = false;
  rig.Import.OnStatus = [&](const QString& text) {
    rig.StatusTexts << text;
    if (rig.Service.StatusRequestCount() < 3 || clicked) return;
    clicked = true;
    // A second run while the first polls is refused at once.
    nested = rig.Import.Run(rig.Request());
    QTimer::singleShot(0, [&] { QTest::mouseClick(rig.Panel->btnCancel, Qt::LeftButton); });
  };
  EXPECT_EQ(rig.Import.Run(rig.Request()), TImportOutcome::Cancelled);
  EXPECT_EQ(nested, TImportOutcome::Aborted);
  EXPECT_EQ(rig.FinishedCalls, 0);
  EXPECT_EQ(rig.Service.RequestCount("/import"), 1);
  EXPECT_TRUE(rig.StatusTexts.last().contains(QStringLiteral("перервано користувачем")));
  const int polls = rig.Service.StatusRequestCount();
  // The service has answered a request of ours made after the run: a poll sent before it
  // would have been counted by then.
  HttpPostJSON(rig.Service.BaseURL() + QStringLiteral("/after-run"), QStringLiteral("{}"), {});
  ASSERT_EQ(rig.Service.RequestCount("/after-run"), 1);
  EXPECT_EQ(rig.Service.StatusRequestCount(), polls);
}

TEST(DocumentImport, a_job_that_never_ends_is_left_after_the_overall_time_out) {
  TImportRig rig;
  rig.Service.SetJobStates({State(QStringLiteral("running"), 0, 10)});
  rig.Import.OverallTimeoutMs = 100;
  EXPECT_EQ(rig.Import.Run(rig.Request()), TImportOutcome::TimedOut);
  ASSERT_EQ(rig.Messages.Texts().size(), 1);
  EXPECT_TRUE(rig.Messages.Texts()[0].startsWith(
      QStringLiteral("Служба Nimbrel не завершила імпорт файлу")));
  EXPECT_EQ(rig.FinishedCalls, 0);
}

// ---- stored configurations --------------------------------------------------------------------

namespace {

std::unique_ptr<TFbDatabase> Connect() {
  const auto& test = KorvenaTest::TestDatabase();
  auto db = std::make_unique<TFbDatabase>();
  db->Connect(test.ConnectString, test.User, test.Password);
  // Configurations are saved by a journal window, which has a worker logged in.
  KorvenaTest::LogInFixtureWorker(db.get());
  return db;
}

// The stored configurations an administrator puts in place (the defaults no window writes).
void Put(TFbDatabase&, const QString& name, const QString& param, const QString& content) {
  auto quoted = [](QString v) { return "'" + v.replace('\'', QStringLiteral("''")) + "'"; };
  KorvenaTest::RunIsql(
      "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) values "
      "(gen_id(gen_s_blockyaml_id, 1), 'import', " +
      quoted(name) + ", " + quoted(param) + ", " + quoted(content) + ");\ncommit;\n");
}

QString ContentOf(TFbDatabase& db, int type, int cagent) {
  const TImportConfig c = LoadImportConfig(&db, db.ReadTransaction(), type, cagent);
  return c.Raw;
}

}  // namespace

TEST(ImportConfigs, fall_back_to_the_type_and_the_global_default_and_edits_never_touch_a_default) {
  auto db = Connect();
  Put(*db, QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("all: 1\n"));
  EXPECT_EQ(ContentOf(*db, 1, 500), QStringLiteral("all: 1\n"));
  Put(*db, QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("invoices: 1\n"));
  EXPECT_EQ(ContentOf(*db, 1, 500), QStringLiteral("invoices: 1\n"));
  EXPECT_EQ(ContentOf(*db, 18, 500), QStringLiteral("all: 1\n"));
  // An empty own row is read past, but an edit updates it rather than adding a second one.
  Put(*db, QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("# nothing yet\n"));
  TImportConfig c = LoadImportConfig(db.get(), db->ReadTransaction(), 1, 500);
  EXPECT_EQ(c.Raw, QStringLiteral("invoices: 1\n"));
  const qint64 own = FindImportConfigID(db.get(), db->ReadTransaction(), 1, 500);
  EXPECT_EQ(c.OwnRowID, own);
  EXPECT_EQ(StoreImportConfig(db.get(), 1, 500, QStringLiteral("mine: 1\r\n"), c.OwnRowID), own);
  EXPECT_EQ(ContentOf(*db, 1, 500), QStringLiteral("mine: 1\r\n"));
  // A counterparty without a row gets one of its own; the default stays.
  c = LoadImportConfig(db.get(), db->ReadTransaction(), 1, 501);
  EXPECT_EQ(c.OwnRowID, 0);
  const qint64 added =
      StoreImportConfig(db.get(), 1, 501, QStringLiteral("theirs: 2\r\n"), c.OwnRowID);
  EXPECT_GT(added, 0);
  EXPECT_EQ(FindImportConfigID(db.get(), db->ReadTransaction(), 1, 501), added);
  EXPECT_EQ(ContentOf(*db, 1, 501), QStringLiteral("theirs: 2\r\n"));
  EXPECT_EQ(ContentOf(*db, 1, 502), QStringLiteral("invoices: 1\n"));
}

TEST(ImportConfigs, a_text_that_is_not_yaml_is_kept_for_mending) {
  auto db = Connect();
  Put(*db, QStringLiteral("18"), QStringLiteral("600"), QStringLiteral("a: 1\njust text\n"));
  const TImportConfig c = LoadImportConfig(db.get(), db->ReadTransaction(), 18, 600);
  EXPECT_EQ(c.Raw, QStringLiteral("a: 1\njust text\n"));
  EXPECT_EQ(c.Parsed, nullptr);
  EXPECT_FALSE(c.ParseError.isEmpty());
}

TEST(ImportConfigs, field_titles_come_from_the_line_grid_layout) {
  auto settings = TAppSettings::CreateFromString(
      QStringLiteral("TfrmIncDelivery:\n  edbContents:\n    VisibleFilter:\n      Title: x\n    "
                     "visiblesearch:\n      Title: y\n"
                     "    ext_ean13:\n      Title: Код постачальника\n    AMOUNT:\n      Title: "
                     "Кількість\n    PRICE:\n      Width: 80\n"));
  const QHash<QString, QString> titles =
      ImportFieldTitles(settings->FormNode(QStringLiteral("TfrmIncDelivery")));
  EXPECT_EQ(titles, (QHash<QString, QString>{
                        {QStringLiteral("EXT_EAN13"), QStringLiteral("Код постачальника")},
                        {QStringLiteral("AMOUNT"), QStringLiteral("Кількість")}}));
}
