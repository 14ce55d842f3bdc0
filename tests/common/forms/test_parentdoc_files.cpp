// The document window's files and import over the sample delivery journal, against the real
// server: JSON save and load (also from another database), unreadable files, and the import
// through the document-import double with the window's lists, panel and status bar.
#include <QDir>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/u_settings.h"
#include "dialogs/d_importsettings.h"
#include "doc_fixture.h"
#include "docfiles/u_documentfile.h"
#include "nimbreldouble.h"
#include "u_codeeditor.h"
#include "u_codepage.h"
#include "widgets/u_progresspanel.h"

using namespace DocTest;
using KorvenaTest::TNimbrelDouble;
using KorvenaTest::TNimbrelJobState;

namespace {

using DocumentFiles = TDocTest;
using DocumentImport = TDocTest;

// Created on first use and shared by the cases of the process; the directory and its contents are
// removed when the static object is destroyed at exit. Cases therefore write the files they need
// themselves and use distinct names.
QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

QString FilePath(const QString& name) { return Folder().filePath(name); }

// Replaces any earlier content. The file is flushed and closed by the destructor, so it can be
// read as soon as this returns. A failed open leaves just this helper, not the calling case.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A file that cannot be opened reads as empty, so the caller's content checks fail instead of the
// helper stopping the case.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Used with LastHeader: the count shows whether a document was created, and the highest id then
// names the newest one, as long as ids rise.
int HeaderCount() { return Scalar(QStringLiteral("select count(*) from inc_delivery")).toInt(); }
int LastHeader() { return Scalar(QStringLiteral("select max(id) from inc_delivery")).toInt(); }

// Goods, amount and price of a delivery's lines in their order.
QStringList LinesOf(int doc) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // Deleted lines are left out, and the paper position fixes the order, so two documents can be
  // compared as plain lists.
  q.SetSQL(QStringLiteral(
      "select tovar_id, amount, price, sell_price from inc_deliverybody where delivery_id = :D "
      "and deleted = 0 order by paper_pos"));
  q.SetParam(QStringLiteral("D"), doc);
  QStringList lines;
  // A line with 3 of goods 1002 at 20.5, sold at 25, becomes "1002 x3 @20.5/25". Numbers are
  // formatted without trailing zeros, so 3.0 appears as 3.
  for (q.ExecQuery(); !q.Eof(); q.Next())
    lines << QStringLiteral("%1 x%2 @%3/%4")
                 .arg(q.Value("TOVAR_ID").toInt())
                 .arg(q.Value("AMOUNT").toDouble())
                 .arg(q.Value("PRICE").toDouble())
                 .arg(q.Value("SELL_PRICE").toDouble());
  return lines;
}

// A window without a progress panel gives an empty list, the same as a panel with no remarks.
QStringList PanelLines(TfrmParentDoc* w) {
  QStringList lines;
  if (TProgressPanel* p = w->ProgressPanel())
    for (int i = 0; i < p->lbxList->count(); ++i) lines << p->lbxList->item(i)->text();
  return lines;
}

// Builds a line of a document file. The prices are fixed, which is why the expected lines end in
// "@7/9", and the name is made from the id so that a message about the line can be recognised.
TDocumentItem Item(int id, const QString& code, int qty, const QString& intCode = {}) {
  TDocumentItem item;
  item.TovarID = id;
  item.TovarCode = code;
  item.TovarIntCode = intCode;
  item.TovarName = QStringLiteral("Товар %1").arg(id);
  item.TovarQty = qty;
  item.TovarIncPrice = 7;
  item.TovarOutPrice = 9;
  item.TovarSllPrice = 9;
  return item;
}

}  // namespace

TEST_F(DocumentFiles, a_saved_document_loads_back_as_a_second_one_with_the_same_lines) {
  TScriptedMessages messages;
  const int doc = MakeDelivery({});
  // The goods with the higher id go in first, so finding 1002 before 1001 in the file shows the
  // order of the lines and not of the goods ids. This line also carries a supplier's code and a
  // note, which the second one lacks.
  Exec(QStringLiteral("insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, EXT_EAN13, AMOUNT, "
                      "PRICE, SELL_PRICE, NOTE) "
                      "values (:D, 1002, 'SUP-11', 3, 20.5, 25, 'свіжий')"),
       {{"D", doc}});
  Exec(QStringLiteral(
           "insert into VW_INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, AMOUNT, PRICE, SELL_PRICE) "
           "values (:D, 1001, 2, 10, 12)"),
       {{"D", doc}});
  TfrmSampleDelivery* w = Open();
  // SaveDocument takes no id: it writes the document the window stands on. The header is located
  // first, and the lines are then brought in step with it, or the file could get the lines of
  // another document.
  ASSERT_TRUE(w->fdsHeaders->Locate("ID", doc));
  w->fdsContents->SyncWithMaster();
  const QString path = FilePath(QStringLiteral("delivery.json"));
  w->SaveDocument(path);

  const QByteArray bytes = ReadFile(path);
  // The comparison stops before the value of app_version, which changes between builds.
  EXPECT_TRUE(bytes.startsWith("{\"meta\":{\"document_type\":1,\"app_version\":"))
      << bytes.constData();
  EXPECT_TRUE(bytes.endsWith("}]}\r\n"));
  // Together with the check above, this means the JSON is one single line with its line break at
  // the very end.
  EXPECT_EQ(bytes.count("\r\n"), 1);
  // The file is written in Windows-1251, so the expected text is converted before bytes are
  // compared. Amounts and prices keep a decimal part, 3 being written as 3.0, and the supplier's
  // code SUP-11 takes the place of TovarCode while the goods' own barcode goes to IntCode.
  EXPECT_TRUE(bytes.contains(ToCp1251(QStringLiteral(
      "\"contragent\":{\"name\":\"Supplier\"},"
      "\"header\":{\"doc_number\":\"N-1\",\"doc_date\":\"2026-03-02\",\"note\":\"\"},"
      "\"items\":[{\"TovarID\":1002,\"TovarName\":\"Хліб\",\"TovarCode\":\"SUP-11\","
      "\"TovarQty\":3.0,\"TovarIncPrice\":20.5,\"TovarOutPrice\":25.0,"
      "\"TovarSllPrice\":25.0,\"Note\":\"свіжий\",\"IntCode\":\"4820000000011\"},"
      "{\"TovarID\":1001,\"TovarName\":\"Молоко\",\"TovarCode\":\"\""))))
      << bytes.constData();
  // The in-store code of the milk names other goods in another database: it is not carried.
  EXPECT_FALSE(bytes.contains("2000000001001"));

  // Taken after the original was made, so a rise by exactly one means that loading added a new
  // document and did not write into the old one.
  const int before = HeaderCount();
  w->LoadDocument(path);
  EXPECT_EQ(HeaderCount(), before + 1);
  const int copy = LastHeader();
  // Both sides are read back from the database, so this compares goods, amounts, prices and order
  // without repeating the values.
  EXPECT_EQ(LinesOf(copy), LinesOf(doc));
  EXPECT_EQ(
      Scalar(QStringLiteral("select ext_contragent from inc_delivery where id = :D"), {{"D", copy}})
          .toInt(),
      902);
  EXPECT_EQ(
      Scalar(QStringLiteral("select doc_number from inc_delivery where id = :D"), {{"D", copy}})
          .toString(),
      QStringLiteral("N-1"));
  // The title for a run without remarks; together with no message boxes it shows that each line
  // found its goods.
  EXPECT_EQ(w->ProgressPanel()->Title(), QStringLiteral("Документ оброблено без помилок."));
  EXPECT_EQ(w->ProgressPanel()->Progress(), 100);
  EXPECT_TRUE(messages.Shown().empty()) << messages.Texts().join(' ').toStdString();
}

TEST_F(DocumentFiles, lines_of_a_file_from_another_database_attach_by_code_not_by_its_ids) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  TDocumentFile file;
  file.DocumentType = 1;
  file.DocDate = QDate(2026, 3, 4);
  file.DocNumber = QStringLiteral("EXT-5");
  // Ids 1001 and 1003 are other goods here; the codes name the bread (1002).
  file.Items = {Item(1001, QStringLiteral("4820000000011"), 4),
                Item(1003, QString(), 5, QStringLiteral("4820000000011")),
                Item(1003, QString(), 6)};

  // This id decides how the lines are matched. It differs from the current database's, so the
  // goods ids in the file must not be used.
  file.DatabaseID = QStringLiteral("{0THER-DB}");
  WriteFile(FilePath(QStringLiteral("other.json")), EncodeDocumentFile(file));
  w->LoadDocument(FilePath(QStringLiteral("other.json")));
  // Both codes lead to the bread, the first line through TovarCode and the second through
  // TovarIntCode. The document is created with these two although the third line was refused.
  EXPECT_EQ(LinesOf(LastHeader()),
            (QStringList{QStringLiteral("1002 x4 @7/9"), QStringLiteral("1002 x5 @7/9")}));
  // A line with neither code is refused rather than put on this database's goods 1003.
  EXPECT_EQ(PanelLines(w),
            QStringList{QStringLiteral(
                "[Помилка] Імпорт товару Товар 1003 (): Товар з таким кодом не знайдено.")});
  // One refused line counts as one remark, and the title changes from the one for a run without
  // errors.
  EXPECT_EQ(w->ProgressPanel()->Title(),
            QStringLiteral("Документ оброблено. Зафіксовано зауважень: 1."));

  // The same file written here keeps its ids.
  file.DatabaseID = Main()->Session().DatabaseUUID();
  WriteFile(FilePath(QStringLiteral("here.json")), EncodeDocumentFile(file));
  w->LoadDocument(FilePath(QStringLiteral("here.json")));
  // Just the database id differs from the previous file, yet the ids now win over the codes: the
  // first line goes to 1001 although its code is the bread's, and the line without codes is
  // accepted.
  EXPECT_EQ(LinesOf(LastHeader()),
            (QStringList{QStringLiteral("1001 x4 @7/9"), QStringLiteral("1003 x5 @7/9"),
                         QStringLiteral("1003 x6 @7/9")}));
  EXPECT_EQ(Scalar(QStringLiteral("select doc_date from inc_delivery where id = :D"),
                   {{"D", LastHeader()}})
                .toDate(),
            QDate(2026, 3, 4));
}

TEST_F(DocumentFiles, an_unreadable_file_is_shown_to_the_user_and_creates_nothing) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  const QString broken = FilePath(QStringLiteral("broken.json"));
  // Well-formed JSON, but an array where an object is needed, so it is reported like a file that
  // cannot be read.
  WriteFile(broken, "[\"not a document\"]\r\n");
  const QString partial = FilePath(QStringLiteral("partial.json"));
  // Has the other sections but no items, which gives a message of its own.
  WriteFile(partial, "{\"meta\":{},\"contragent\":{},\"header\":{}}");
  const QString missing = FilePath(QStringLiteral("missing.json"));
  const int before = HeaderCount();
  // The third path was never written. The messages are compared as one list, so each load must
  // report exactly once and in this order.
  for (const QString& path : {broken, partial, missing}) w->LoadDocument(path);
  EXPECT_EQ(messages.Texts(),
            (QStringList{QStringLiteral("Не вдається прочитати файл ") + broken,
                         QStringLiteral("У файлі ") + partial +
                             QStringLiteral(" немає всіх необхідних даних."),
                         QStringLiteral("Не вдається прочитати файл ") + missing}));
  EXPECT_EQ(HeaderCount(), before);
}

TEST_F(DocumentFiles, loading_needs_a_counterparty_and_saving_without_one_writes_undefined) {
  TScriptedMessages messages;
  TfrmSampleDelivery* w = Open();
  // The row of all counterparties (-1, from the seed) is no counterparty.
  ASSERT_TRUE(w->fdsContragents->Locate("ID", -1));
  // The headers have to follow the newly chosen row before saving, or the window would still stand
  // on a document of the previous counterparty.
  w->fdsHeaders->SyncWithMaster();
  // Saving is not refused without a counterparty: the file is written with a placeholder name.
  // Loading the same file next is refused, as a new document needs a counterparty to belong to.
  w->SaveDocument(FilePath(QStringLiteral("nobody.json")));
  EXPECT_TRUE(ReadFile(FilePath(QStringLiteral("nobody.json")))
                  .contains("\"contragent\":{\"name\":\"Undefined\"}"));
  const int before = HeaderCount();
  w->LoadDocument(FilePath(QStringLiteral("nobody.json")));
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Потрібно вибрати контрагента для роботи з документом.")});
  EXPECT_EQ(HeaderCount(), before);
}

// ---- import
// --------------------------------------------------------------------------------------

namespace {

// The same value goes into the user's token row and into the double, so a request is accepted when
// the import picks up the stored token.
const QString kToken = QStringLiteral("tok-nimbrel-71");

// This computer may use the double, user 71 holds a token for it, and the open-file dialog
// picks the sample spreadsheet.
void PrepareImport(TNimbrelDouble& service) {
  // The address is stored with a trailing slash here and in the token row below. The address is
  // part of that row's key, so the two must be spelled alike.
  TSettingsNode node = Main()->HostSettings()->Root().AddOrSetMapping(QStringLiteral("nimbrel"));
  node.SetValue(QStringLiteral("enabled"), true);
  node.SetValue(QStringLiteral("url"), service.BaseURL() + QStringLiteral("/"));
  // Updates the row when a case has already stored one for this user, service and address.
  Exec(QStringLiteral("update or insert into S_TOKENS (USER_ID, SERVICE_NAME, SERVICE_URL, TOKEN) "
                      "values (71, 'nimbrel', :U, :T) "
                      "matching (USER_ID, SERVICE_NAME, SERVICE_URL)"),
       {{"U", service.BaseURL() + QStringLiteral("/")}, {"T", kToken}});
  service.SetRequiredApiKey(kToken);
  // One line that names the bread by its barcode.
  WriteFile(FilePath(QStringLiteral("prices.csv")), "code;qty\n4820000000011;5\n");
}

// One answer of the double to a status request: the state, the lines imported so far and the
// total.
TNimbrelJobState Job(const QString& status, int imported, int total) {
  TNimbrelJobState s;
  s.Status = status;
  s.Imported = imported;
  s.Total = total;
  return s;
}

}  // namespace

TEST_F(DocumentImport, a_good_run_shows_the_document_the_service_wrote) {
  TScriptedMessages messages;
  TNimbrelDouble service;
  PrepareImport(service);
  // A stored configuration for document type 1 and counterparty 902 lets the import skip the
  // analysis, which the zero count of /analyse requests confirms below.
  Exec(QStringLiteral(
      "update or insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
      "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'import', '1', '902', 'fields: {}') "
      "matching (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM)"));
  // The service writes the delivery into the database while the job runs.
  service.SetOnImport([](const KorvenaTest::TNimbrelRequest&) {
    // The row is inserted and committed over a separate connection, as a real service would do it,
    // so the window has to reread its data to show the document.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, "
        "STORAGE) VALUES (GEN_ID(GEN_INC_DELIVERY_ID, 1), 901, 902, 'NIMBREL-1', "
        "'2026-01-01', 1); COMMIT;"));
  });
  // The first poll finds the job half done and the next finds it finished. The final 2 of 2 gives
  // the "2 loaded, 0 skipped" in the title and the status bar.
  service.SetJobStates({Job(QStringLiteral("running"), 1, 2), Job(QStringLiteral("done"), 2, 2)});
  TfrmSampleDelivery* w = Open();
  TScriptedFiles files;
  // Queued beforehand, because the open-file dialog appears inside ImportDocument, which does not
  // return until the import is over.
  files.Queue(FilePath(QStringLiteral("prices.csv")));
  w->ImportDocument();

  EXPECT_TRUE(messages.Shown().empty()) << messages.Texts().join(' ').toStdString();
  EXPECT_EQ(service.RequestCount("/analyse"), 0);
  const auto requests = service.Requests();
  // Stops the case before the first request is indexed in an empty list.
  ASSERT_FALSE(requests.isEmpty());
  // With no analysis the first request is the upload itself. It must carry the supplier, the
  // current user and the storage, and a content type that fits the .csv file.
  EXPECT_EQ(requests[0].Field("ext_contragent"), "902");
  EXPECT_EQ(requests[0].Field("operator"), "71");
  EXPECT_EQ(requests[0].Field("storage"), "1");
  EXPECT_EQ(requests[0].FilePart()->ContentType, "text/csv");
  // The window has moved to the new document: this reads the current header row, not the database.
  EXPECT_EQ(w->fdsHeaders->FieldValue("DOC_NUMBER").toString(), QStringLiteral("NIMBREL-1"));
  EXPECT_EQ(w->ProgressPanel()->Title(),
            QStringLiteral("Імпорт завершено. Завантажено: 2, пропущено: 0."));
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("Імпорт завершено. Завантажено: 2, пропущено: 0."));
}

TEST_F(DocumentImport, the_first_file_of_a_counterparty_is_analysed_and_its_configuration_stored) {
  TScriptedMessages messages;
  TNimbrelDouble service;
  PrepareImport(service);
  service.SetAnalysisYaml(QStringLiteral("fields:\n  EXT_EAN13:\n    column: A\n"));
  // The import request is made to fail, so what is left in the database afterwards comes from the
  // settings dialog alone.
  service.SetReply("POST", "/api/documents/invoices/import", {500, "{\"detail\":\"boom\"}"});
  // Without a stored configuration, the default one included, the import has to ask for an
  // analysis and show its result for editing.
  Exec(QStringLiteral("delete from S_BLOCKYAML where block_type = 'import'"));
  TfrmSampleDelivery* w = Open();
  // Registered before the import, since the settings dialog opens modally within it. The handler
  // adds a field and confirms, so the stored text must hold both the service's proposal and the
  // user's edit.
  OnNextDialog<TdlgImportSettings>({[](TdlgImportSettings* d) {
    d->edtConfig->appendPlainText(QStringLiteral("  AMOUNT:\n    column: B"));
    d->btnOKClick();
  }});
  TScriptedFiles files;
  files.Queue(FilePath(QStringLiteral("prices.csv")));
  w->ImportDocument();

  const QString stored =
      Scalar(QStringLiteral("select block_content from s_blockyaml where block_type = 'import' and "
                            "block_name = '1' and block_param = '902'"))
          .toString();
  // The service answered with bare line feeds; the stored text has CRLF line ends, the last line
  // included.
  EXPECT_EQ(
      stored,
      QStringLiteral("fields:\r\n  EXT_EAN13:\r\n    column: A\r\n  AMOUNT:\r\n    column: B\r\n"));
  // The stored configuration stays although the import that followed failed.
  EXPECT_EQ(
      messages.Texts(),
      QStringList{QStringLiteral("Помилка відправки файлу:  (код 500)\r\n{\"detail\":\"boom\"}")});
  // The status bar names the file without its folder, while the message box carries the reply's
  // code and body.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Помилка 500 імпорту файлу \"prices.csv\"."));
  const qint64 block =
      Scalar(QStringLiteral(
                 "select id from s_blockyaml where block_type = 'import' and block_name = '1' "
                 "and block_param = '902'"))
          .toLongLong();
  // The analysis was the first request and the upload the second. The upload refers to the
  // configuration by the id of the stored row, so the row must be saved before the file is sent.
  EXPECT_EQ(service.Requests().value(1).Field("block_id"), QByteArray::number(block));
}

TEST_F(DocumentImport, a_stuck_job_is_cancelled_and_a_close_meanwhile_waits_for_the_polling) {
  TScriptedMessages messages;
  TNimbrelDouble service;
  PrepareImport(service);
  Exec(QStringLiteral(
      "update or insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
      "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'import', '1', '902', 'fields: {}') "
      "matching (BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM)"));
  // The job is reported as running with no progress, so the polling ends only through the user.
  service.SetJobStates({Job(QStringLiteral("running"), 0, 10)});
  // The window may be destroyed after its close, and the guarded pointer then becomes null instead
  // of dangling.
  QPointer<TfrmSampleDelivery> w = Open();
  TScriptedFiles files;
  files.Queue(FilePath(QStringLiteral("prices.csv")));
  // While it polls: a second import is refused, then the user cancels.
  auto* driver = new QTimer(qApp);
  driver->setInterval(20);
  int step = 0;
  // ImportDocument blocks this case while it polls, so the user's actions come from a timer that
  // fires during the polling. Each tick takes one step: the second import first, the cancel on a
  // later tick.
  QObject::connect(driver, &QTimer::timeout, qApp, [&] {
    // Two status requests show that the polling is really under way before anything is done to it.
    if (service.StatusRequestCount() < 2) return;
    if (step == 0) {
      // Called while the first import is still on the stack; it must return at once with a message
      // and leave the running job alone.
      w->ImportDocument();
      ++step;
    } else if (step == 1) {
      QTest::mouseClick(w->ProgressPanel()->btnCancel, Qt::LeftButton);
      ++step;
      driver->stop();
    }
  });
  driver->start();
  w->ImportDocument();
  // The timer belongs to the application and its handler refers to locals of this case, so it must
  // not outlive them.
  delete driver;
  // The refused second import is the only one to raise a message box; the cancel is reported in
  // the status bar.
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Імпорт документу вже виконується.")});
  EXPECT_TRUE(Main()->StatusText(0).contains(QStringLiteral("перервано користувачем")));
  // The double's count goes on across both imports, so the second phase measures from here.
  const int polls = service.StatusRequestCount();

  // A close during the polling ends it; the window goes once the import has let go.
  service.SetJobStates({Job(QStringLiteral("running"), 0, 10)});
  files.Queue(FilePath(QStringLiteral("prices.csv")));
  auto* closer = new QTimer(qApp);
  closer->setInterval(20);
  QObject::connect(closer, &QTimer::timeout, qApp, [&] {
    // Again waits for two polls, this time of the second job: with 5 polls so far, the close comes
    // at 7 or later.
    if (service.StatusRequestCount() < polls + 2) return;
    closer->stop();
    // Inside the main window the form sits in an MDI frame, and closing that frame is what the
    // user does. A form without one is closed directly.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
      sub->close();
    else
      w->close();
  });
  closer->start();
  w->ImportDocument();
  delete closer;
  // The window must still exist when ImportDocument returns, because that call was running on it
  // when the close arrived.
  EXPECT_FALSE(w.isNull());
  EXPECT_GT(service.StatusRequestCount(), polls);
  // Either outcome counts as closed, destroyed or merely hidden, and events are processed for up
  // to five seconds until it happens.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 5000));
  // The refused second import never asked for a file.
  EXPECT_EQ(files.Requests().size(), 2u);
  // Each of the two imports that started used up one queued file.
  EXPECT_EQ(files.Pending(), 0);
}

TEST_F(DocumentImport, editing_a_default_configuration_gives_the_counterparty_its_own) {
  TScriptedMessages messages;
  // Clears what earlier cases stored, so the default inserted next, under the parameter -1, is the
  // only import configuration.
  Exec(QStringLiteral("delete from S_BLOCKYAML where block_type = 'import'"));
  Exec(QStringLiteral(
           "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
           "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'import', '1', '-1', :C)"),
       {{"C", QStringLiteral("fields:\r\n  EXT_EAN13:\r\n    column: A\r\n")}});
  TfrmSampleDelivery* w = Open();
  QMap<int, QString> notes;
  OnNextDialog<TdlgImportSettings>({[&](TdlgImportSettings* d) {
    notes = d->FieldNotes();
    // The new line is typed as key presses at the end of the text, so the change passes through
    // the editor's own key handling and not through a direct change of its text.
    QTextCursor c = d->edtConfig->textCursor();
    c.movePosition(QTextCursor::End);
    d->edtConfig->setTextCursor(c);
    QTest::keyClick(d->edtConfig, Qt::Key_Return);
    QTest::keyClicks(d->edtConfig, QStringLiteral("  max_rows: 10"));
    d->btnOKClick();
  }});
  // The dialog opens and is confirmed within this call, so the configurations can be read from the
  // database straight after it.
  w->actEditImportSettings->trigger();
  EXPECT_EQ(notes.value(2), QStringLiteral("Зовнішній код"));  // the line grid's caption
  auto content = [](const QString& param) {
    return Scalar(QStringLiteral("select block_content from s_blockyaml where block_type = "
                                 "'import' and block_name = '1' "
                                 "and block_param = :P"),
                  {{"P", param}})
        .toString();
  };
  // The default is shared by counterparties without a configuration of their own, so it must stay
  // exactly as it was inserted.
  EXPECT_EQ(content(QStringLiteral("-1")),
            QStringLiteral("fields:\r\n  EXT_EAN13:\r\n    column: A\r\n"));
  // The counterparty's new row holds the whole default text plus the typed line, not just the
  // difference.
  EXPECT_EQ(content(QStringLiteral("902")),
            QStringLiteral("fields:\r\n  EXT_EAN13:\r\n    column: A\r\n  max_rows: 10\r\n"));
  EXPECT_TRUE(messages.Shown().empty());
}
