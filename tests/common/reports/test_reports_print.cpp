// Reports of the main window end to end: forced PDF and bitmap printing, exports by type, the
// user functions' context, the designer's save and cancel, and the template picker.
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>

#include "core/u_settings.h"
#include "core/u_utils.h"
#include "dialogs/d_login.h"
#include "dialogs/d_selreport.h"
#include "link/u_fiscalfields.h"
#include "session/u_refcache.h"
#include "test_reports_fixture.h"
#include "u_codepage.h"
#include "u_reportdesigner.h"
#include "widgets/u_messages.h"

using namespace ReportsTest;

namespace {

// Creates the two mappings when they are missing, so a test can write to the node at once. Calling
// it makes the node appear, so it does not suit a check for absence.
TSettingsNode PrinterNode() {
  return Main()
      ->CurrentSettings()
      ->Root()
      .AddOrSetMapping(QStringLiteral("Behaviour"))
      .AddOrSetMapping(QStringLiteral("printer"));
}

}  // namespace

TEST_F(Reports, ForcedPdfAndBitmapFollowTheTemplateLists) {
  OpenCagents();
  PutTemplate(12, QStringLiteral("Дванадцятий"), 7, ListTemplate());
  QStringList pdfPrinted;
  int direct = 0;
  // The two hooks take the place of the printer: one records the file it is given and reports
  // success, the other counts direct prints.
  Main()->Reports().PrintPdf = [&](const QString& file, QString*) {
    pdfPrinted << file;
    return true;
  };
  Main()->Reports().PrintDirect = [&](const TReport&) { ++direct; };
  struct TCase {
    QString ForcePDF, ForceBMP;
    int ReportID;
    char Expect;  // 'p' PDF, 'b' bitmap, 'd' direct
  };
  // The PDF list is asked first, so ~all~ there wins over ~12~ in the bitmap list; a template
  // missing from it falls through to the bitmap list and then to direct printing. Numbers match
  // only with their tildes: ~1~ does not occur in ~12~.
  const std::vector<TCase> cases = {
      {"~1~~5~", "", 1, 'p'},     {"~1~~5~", "", 12, 'd'},  // id 1 does not match 12
      {"~all~", "~12~", 12, 'p'}, {"", "~12~", 12, 'b'},   {"~5~", "~all~", 1, 'b'},
      {"", "", 1, 'd'},           {"all", "12", 12, 'd'},  // neither "~all~" nor enclosed
  };
  const QString pdf = Main()->ProgramFolder() + QStringLiteral("tmpprint.pdf");
  const QString bmp = Main()->ProgramFolder() + QStringLiteral("tmpprint.bmp");
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.ForcePDF + "|" + c.ForceBMP + "|" + QString::number(c.ReportID)).toStdString());
    PrinterNode().SetValue(QStringLiteral("ForcePDF"), c.ForcePDF);
    PrinterNode().SetValue(QStringLiteral("ForceBMP"), c.ForceBMP);
    // The file names are fixed, so a file from the round before would pass for a new one.
    QFile::remove(pdf);
    QFile::remove(bmp);
    pdfPrinted.clear();
    direct = 0;
    Main()->Reports().PrintDocument(7, c.ReportID);
    EXPECT_EQ(pdfPrinted.size(), c.Expect == 'p' ? 1 : 0);
    EXPECT_EQ(QFile::exists(pdf), c.Expect == 'p');
    EXPECT_EQ(QFile::exists(bmp), c.Expect == 'b');
    EXPECT_EQ(direct, c.Expect == 'd' ? 1 : 0);
    if (c.Expect == 'p') {
      EXPECT_EQ(pdfPrinted.value(0), pdf);
      EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("ТОВ Колос"))) << PdfText(pdf).toStdString();
    }
    if (c.Expect == 'b') {
      EXPECT_TRUE(FileBytes(bmp).startsWith("BM"));
    }
  }
  // Without the node nothing is forced.
  Main()
      ->CurrentSettings()
      ->Root()
      .Node(QStringLiteral("Behaviour"))
      .Node(QStringLiteral("printer"))
      .Clear();
  direct = 0;
  Main()->Reports().PrintDocument(7, 12);
  EXPECT_EQ(direct, 1);
}

TEST_F(Reports, AMissingTemplateOrNoListWindowPrintsNothing) {
  auto* w = OpenCagents();
  int direct = 0;
  Main()->Reports().PrintDirect = [&](const TReport&) { ++direct; };
  TScriptedMessages messages;
  Main()->Reports().PrintDocument(7, 4711);
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Бланк в базі даних не знайдено.")});
  EXPECT_EQ(direct, 0);
  EXPECT_EQ(w->SavePos, 1);
  EXPECT_EQ(w->LoadPos, 1);  // the positions come back also after the message
  CloseChildren();
  ASSERT_EQ(Main()->ActiveListWindow(), nullptr);
  messages.Clear();
  // Without a list window there is no data to report on, so the three calls must return quietly:
  // no print, no preview and no message, unlike the missing template above. The hook fails the
  // test if a preview is opened at all.
  Main()->Reports().ShowPreview = [](TReport&) { ADD_FAILURE() << "previewed"; };
  Main()->Reports().PrintDocument(7, 1);
  Main()->Reports().PreviewDocument(7, 1);
  Main()->Reports().ExportDocument(7, 1, 3, false);
  EXPECT_EQ(direct, 0);
  EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(Reports, ExportsEveryTypeWithItsExtension) {
  OpenCagents();
  // Slashes and parent folders in the name test that the proposed path stays in the program
  // folder.
  PutTemplate(20, QStringLiteral("../../Звіт/контрагентів"), 7, ListTemplate());
  QTemporaryDir dir;
  QString proposed;
  int proposedType = 0;
  int chosenType = 0;
  // Both parameters go in with the proposal and come back with the choice. The hook notes the
  // proposal, then answers out.html with the type of the round, so the right extension can come
  // only from the type.
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    proposed = fileName;
    proposedType = typeIndex;
    fileName = dir.filePath(QStringLiteral("out.html"));  // the dialog's extension is replaced
    typeIndex = chosenType;
    return true;
  };
  struct TCase {
    int Type;
    QString Extension;
    std::function<void(const QByteArray&, const QString&)> Check;
  };
  auto hasText = [](const QByteArray& bytes, const QString&) {
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("ФОП Їжак")));
  };
  // A zip entry header is 30 bytes long and the entry's name follows it. OpenDocument wants
  // mimetype as the first entry, so its name must stand at offset 30.
  auto isZip = [](const QByteArray& bytes, const QString&) {
    EXPECT_TRUE(bytes.startsWith("PK"));
    EXPECT_TRUE(bytes.mid(30, 8) == "mimetype");
  };
  // The order matters at the end: TXT puts tabs between the columns and CSV semicolons, so a
  // separator kept from the first would show in the second. Both are written in Windows-1251,
  // hence the converted name in the comparison.
  const std::vector<TCase> cases = {
      {1, ".rtf", [](const QByteArray& b, const QString&) { EXPECT_TRUE(b.startsWith("{\\rtf")); }},
      {2, ".pdf",
       [](const QByteArray&, const QString& f) {
         EXPECT_TRUE(PdfText(f).contains(QStringLiteral("ФОП Їжак")));
       }},
      {3, ".xls", hasText},
      {4, ".htm", hasText},
      {5, ".ods", isZip},
      {6, ".odt", isZip},
      {8, ".txt",
       [](const QByteArray& b, const QString&) {
         EXPECT_TRUE(b.contains("903\t" + ToCp1251(QStringLiteral("ФОП Їжак"))));
       }},
      {7, ".csv",
       [](const QByteArray& b, const QString&) {  // after TXT: still ";"
         EXPECT_TRUE(b.contains("903;" + ToCp1251(QStringLiteral("ФОП Їжак"))));
       }},
  };
  TScriptedMessages messages;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension.toStdString());
    chosenType = c.Type;
    messages.Clear();
    // The third argument stays 1 for the whole table; the format follows the type that the hook
    // returns.
    Main()->Reports().ExportDocument(7, 20, 1, false);
    const QString file = dir.filePath(QStringLiteral("out") + c.Extension);
    ASSERT_TRUE(QFile::exists(file));
    c.Check(FileBytes(file), file);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Експорт завершено.")});
    EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Експорт завершено."));
  }
  // The template's name is a file name inside the program folder, the XLS type first.
  EXPECT_EQ(proposedType, 3);
  EXPECT_EQ(QFileInfo(proposed).absolutePath() + QLatin1Char('/'), Main()->ProgramFolder());
  EXPECT_FALSE(QFileInfo(proposed).fileName().contains(QStringLiteral("..")));

  // With the filter's own options the dialog is skipped: the name and XLS are used.
  int optionsAsked = 0;
  Main()->Reports().ExportOptions = [&](TReportExportType type, TReportExportOptions&) {
    ++optionsAsked;
    EXPECT_EQ(type, TReportExportType::XLS);
    return true;
  };
  // Type 2 would give a PDF if the dialog were still asked, and the emptied proposal would be
  // filled again.
  chosenType = 2;
  proposed.clear();
  Main()->Reports().ExportDocument(7, 20, 2, true);
  EXPECT_TRUE(proposed.isEmpty());
  EXPECT_EQ(optionsAsked, 1);
  const QString xls =
      Main()->ProgramFolder() + ReportFileName(QStringLiteral("../../Звіт/контрагентів")) + ".xls";
  EXPECT_TRUE(QFile::exists(xls));
  // This export lands in the program folder, not in the temporary one, so it has to be removed
  // here.
  QFile::remove(xls);
}

TEST_F(Reports, ReportFileNamesStayInTheirFolder) {
  // Two dots become one underscore, as does a slash, backslash or colon: ../../etc/passwd gets
  // four underscores before etc, from two pairs of dots and two slashes. A single leading dot is
  // dropped, and an empty name turns into report.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Накладна 1", "Накладна 1"}, {"../../etc/passwd", "____etc_passwd"},
      {"a\\b:c", "a_b_c"},          {"..", "_"},
      {".hidden", "hidden"},        {"", "report"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ReportFileName(in), out) << in.toStdString();
}

TEST_F(Reports, BeforeAnyPaymentThePaymentFunctionsGiveTheirStartValues) {
  TfrmParentMain* m = Main();
  // The record lives in the main window's fiscal fields and another case fills it, so it is set
  // aside here and put back at the end.
  const TPaymentParams saved = m->RequireFiscalFields().LastPayment;
  m->RequireFiscalFields().LastPayment = TPaymentParams{};  // as start-up leaves it
  // Type 8 is the window in which the payment functions answer from LastPayment; under type 7 they
  // give placeholders, which would hide the start values.
  OpenCagents(8);
  const std::vector<std::pair<QString, QVariant>> cases = {
      {"LastPaymentID", qint64(-1)},
      {"LastPaymentContragentID", qint64(-1)},
      {"LastPaymentOperatorID", qint64(-1)},
      {"LastPaymentType", qint64(-1)},
      {"LastPaymentStorageID", qint64(0)},
      {"LastPaymentCashdeskID", qint64(0)},
      {"LastPaymentSumm", QVariant::fromValue(TDecimal())},
      {"LastPaymentDate", QDate::currentDate()},
      {"LastPaymentIncoming", false},
      {"LastPaymentReason", QString()},
  };
  for (const auto& [function, expected] : cases)
    EXPECT_EQ(m->Reports().frxPrintUserFunction(function, {}), expected) << function.toStdString();
  m->RequireFiscalFields().LastPayment = saved;
  CloseChildren();
}

TEST_F(Reports, UserFunctionsAnswerByContext) {
  TfrmParentMain* m = Main();
  // The values are filled once; which of them an answer may show depends on the active window's
  // type: the receipt for 3, the last payment for 8, neither for 7.
  m->RequireFiscalFields().Receipt.FiscalNumber = QStringLiteral("FN-4000123");
  m->RequireFiscalFields().Receipt.Summ = TDecimal::Parse("125.5");
  m->RequireFiscalFields().Receipt.FiscalDate = QDate(2026, 12, 15);
  m->RequireFiscalFields().LastPayment.PaymentID = 77;
  m->RequireFiscalFields().LastPayment.PayReason = QStringLiteral("Оплата за товар");
  m->RequireFiscalFields().LastPayment.Incoming = true;
  m->RequireFiscalFields().Register.SetActiveShiftID(9);
  struct TCase {
    int WindowType;  // 0: no window
    QString Function;
    QVariant Expected;
  };
  // Text functions answer with this outside their context; sums and payment numbers give -1, and
  // dates an integer instead of a date.
  const QVariant none(QStringLiteral("--------"));
  // The second row spells its function in lower case, so the lookup must ignore case. An unknown
  // name gives an invalid QVariant, which is not the same as the dashes.
  const std::vector<TCase> cases = {
      {3, "PRROCurrentNumber", QStringLiteral("FN-4000123")},
      {3, "prrocurrentsumm", QVariant::fromValue(TDecimal::Parse("125.5"))},
      {3, "PRROShiftID", qint64(9)},
      {3, "PRROCurrentDate", QDate(2026, 12, 15)},
      {3, "LastPaymentID", qint64(-1)},
      {3, "LastPaymentIncoming", false},
      {8, "PRROCurrentNumber", none},
      {8, "LastPaymentID", qint64(77)},
      {8, "LastPaymentReason", QStringLiteral("Оплата за товар")},
      {8, "LastPaymentIncoming", true},
      {7, "PRROCurrentNumber", none},
      {7, "PRROCurrentDate", qint64(-693594)},
      {7, "PRROCurrentTime", qint64(0)},
      {7, "PRROCurrentSumm", QVariant::fromValue(TDecimal(-1))},
      {7, "LastPaymentReason", none},
      {7, "LastPaymentDate", qint64(-693594)},
      {7, "LastPaymentSumm", QVariant::fromValue(TDecimal(-1))},
      {0, "PRROCurrentNumber", none},
      {0, "LastPaymentID", qint64(-1)},
      {7, "GetDB8", m->Session().DatabaseUUID8()},
      {0, "GetStorage", qint64(m->Session().StorageID())},
      {0, "NoSuchFunction", QVariant()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.Function).arg(c.WindowType).toStdString());
    if (c.WindowType)
      OpenCagents(c.WindowType);
    else
      CloseChildren();
    EXPECT_EQ(m->Reports().frxPrintUserFunction(c.Function, {}), c.Expected);
  }
  // The working period of the active window; today without one.
  TfrmSampleCagents* w = OpenCagents(7);
  w->SetStartDate(QDate(2026, 3, 1));
  EXPECT_EQ(m->Reports().frxPrintUserFunction(QStringLiteral("GetStartDate"), {}),
            QVariant(QDate(2026, 3, 1)));
  CloseChildren();
  EXPECT_EQ(m->Reports().frxPrintUserFunction(QStringLiteral("GetStopDate"), {}),
            QVariant(QDate::currentDate()));
  // Functions with arguments, through a template as the engine calls them.
  OpenCagents(3);
  PutTemplate(30, QStringLiteral("Функції"), 3,
              ListTemplate(QStringLiteral(
                  "[PRROCurrentNumber]|[MoneyToString(12.5, true, false)]|"
                  "[GetInitials('Шевченко Тарас Григорович')]|[DateForDocs(GetStopDate)]")));
  QTemporaryDir dir;
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = dir.filePath(QStringLiteral("f.txt"));
    typeIndex = 8;
    return true;
  };
  TScriptedMessages messages;
  // The window opened for type 3 must still be active here and below: the receipt number depends
  // on its type, and the expected text reads its stop date.
  Main()->Reports().ExportDocument(3, 30, 8, false);
  const QString text = FromCp1251(FileBytes(dir.filePath(QStringLiteral("f.txt"))));
  // The amount is passed in ten-thousandths: 12.5 in the template matches 12.5 x 10000 = 125000
  // here. The expected text is built with the program's own helpers, so the test checks how the
  // functions are wired and not their wording.
  const QString expected =
      QStringLiteral("FN-4000123|") + AmountToWords(125000, true, false) + QLatin1Char('|') +
      MakeInitials(QStringLiteral("Шевченко Тарас Григорович")) + QLatin1Char('|') +
      FormatDateForDocs(Main()->ActiveListWindow()->StopDate());
  EXPECT_TRUE(text.contains(expected)) << text.toStdString() << " / " << expected.toStdString();
}

namespace {

// Reads the row itself, so a test sees what reached the database and not what the designer still
// holds.
QByteArray StoredBody(int id) {
  return Scalar(QStringLiteral("select REPORT_BODY from S_REPORTS where ID = :ID"), {{"ID", id}})
      .toByteArray();
}
int RowsNamed(const QString& name) {
  return Scalar(QStringLiteral("select count(*) from S_REPORTS where REPORT_NAME = :N"),
                {{"N", name}})
      .toInt();
}
// Replaces the whole text, which the designer takes as a change: closing afterwards asks whether
// to save.
void SetText(TReportDesigner& d, const QByteArray& xml) {
  d.Editor()->setPlainText(QString::fromUtf8(xml));
}

}  // namespace

TEST_F(Reports, TheDesignerStoresOnlyWhatWasSaved) {
  OpenCagents();
  const QByteArray original = ListTemplate(QStringLiteral("Перший"));
  const QByteArray changed = ListTemplate(QStringLiteral("Змінений"));
  PutTemplate(40, QStringLiteral("Для дизайну"), 7, original);
  TMainReports& r = Main()->Reports();
  TScriptedMessages messages;
  messages.SetDefault({TMsgAnswer::No, {}});  // closing with changes: do not save

  // Closed without saving: the stored template stays.
  r.RunDesigner = [&](TReportDesigner& d) {
    SetText(d, changed);
    d.reject();
  };
  // For a stored template the name argument has no effect; the row count further down proves that
  // no row called ignored appears.
  Main()->Reports().DesignDocument(7, 40, QStringLiteral("ignored"));
  EXPECT_EQ(StoredBody(40), original);

  // Saved, then changed again and closed: what was saved is stored.
  r.RunDesigner = [&](TReportDesigner& d) {
    SetText(d, changed);
    // Save() stores at once, so the No on closing drops only the text typed after it.
    EXPECT_TRUE(d.Save());
    SetText(d, ListTemplate(QStringLiteral("Не збережений")));
    d.reject();
  };
  Main()->Reports().DesignDocument(7, 40, QStringLiteral("ignored"));
  EXPECT_TRUE(StoredBody(40).contains("Змінений"));
  EXPECT_EQ(RowsNamed(QStringLiteral("ignored")), 0);

  // A new template cancelled: no row. Saved twice: one row with the latest text.
  r.RunDesigner = [&](TReportDesigner& d) {
    SetText(d, changed);
    d.reject();
  };
  // Minus one asks for a new template under the given name. Opening the designer alone makes no
  // row, so a cancelled template leaves nothing behind.
  Main()->Reports().DesignDocument(7, -1, QStringLiteral("Новий шаблон тесту"));
  EXPECT_EQ(RowsNamed(QStringLiteral("Новий шаблон тесту")), 0);
  r.RunDesigner = [&](TReportDesigner& d) {
    SetText(d, original);
    EXPECT_TRUE(d.Save());
    SetText(d, changed);
    // The second Save() must update the row the first one made; another insert would give a count
    // of 2.
    EXPECT_TRUE(d.Save());
    d.reject();
  };
  Main()->Reports().DesignDocument(7, -1, QStringLiteral("Новий шаблон тесту"));
  ASSERT_EQ(RowsNamed(QStringLiteral("Новий шаблон тесту")), 1);
  const int id = Scalar(QStringLiteral("select ID from S_REPORTS where REPORT_NAME = :N"),
                        {{"N", QStringLiteral("Новий шаблон тесту")}})
                     .toInt();
  EXPECT_EQ(StoredBody(id), changed);
  EXPECT_EQ(Scalar(QStringLiteral("select REPORT_DOC from S_REPORTS where ID = :ID"), {{"ID", id}})
                .toInt(),
            7);

  // A template the designer refuses is not stored.
  r.RunDesigner = [&](TReportDesigner& d) {
    // The text breaks off inside a tag, so it is not well-formed XML. Save() must return false and
    // leave the row as it was.
    d.Editor()->setPlainText(QStringLiteral("<Report><Page><Nonsense"));
    EXPECT_FALSE(d.Save());
    d.reject();
  };
  Main()->Reports().DesignDocument(7, id, QString());
  EXPECT_EQ(StoredBody(id), changed);
}

TEST_F(Reports, ClosingTheDesignerWithUnsavedChangesAsks) {
  OpenCagents();
  const QByteArray original = ListTemplate(QStringLiteral("Перший"));
  const QByteArray changed = ListTemplate(QStringLiteral("Змінений"));
  struct TCase {
    const char* Name;
    std::vector<TMsgAnswer> Answers;  // to each question on closing
    bool Stored;                      // the change reached the database
    int Closes;                       // close attempts until the designer is gone
  };
  const std::vector<TCase> cases = {
      {"yes saves", {TMsgAnswer::Yes}, true, 1},
      {"no discards", {TMsgAnswer::No}, false, 1},
      {"cancel stays open, then no", {TMsgAnswer::Cancel, TMsgAnswer::No}, false, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The yes round stores the change, so each round starts by putting the original back under the
    // same number.
    PutTemplate(41, QStringLiteral("Питання при закритті"), 7, original);
    TScriptedMessages messages;
    for (TMsgAnswer a : c.Answers) messages.Queue({a, {}});
    int closes = 0;
    Main()->Reports().RunDesigner = [&](TReportDesigner& d) {
      SetText(d, changed);
      bool finished = false;
      QObject::connect(&d, &QDialog::finished, [&] { finished = true; });
      // Cancel keeps the dialog open without the finished signal, so the loop tries again: the
      // third case ends after 2 closes and 2 questions. The limit of 3 stops a designer that never
      // closes from hanging the test.
      while (!finished && closes < 3) {
        d.reject();
        ++closes;
      }
    };
    Main()->Reports().DesignDocument(7, 41, QString());
    EXPECT_EQ(messages.Texts(), QStringList(int(c.Answers.size()),
                                            QStringLiteral("Шаблон змінено. Зберегти зміни?")));
    EXPECT_EQ(StoredBody(41) == changed, c.Stored);
    EXPECT_EQ(closes, c.Closes);
  }
  // Unchanged: closing asks nothing.
  TScriptedMessages messages;
  Main()->Reports().RunDesigner = [&](TReportDesigner& d) { d.reject(); };
  Main()->Reports().DesignDocument(7, 41, QString());
  EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(Reports, ThePickerProposesNamesAndRenames) {
  OpenCagents(29);
  TdlgSelReport* dlg = Main()->Reports().SelReportDialog();
  dlg->SetReportType(29);
  EXPECT_EQ(dlg->ReportID(), 0);  // an empty list
  const QString typeName = Main()->RefCache()->DocTypeName(29);

  // The short design form: a new template proposed as the type's name and the count + 1; a
  // cancelled input box keeps the proposal.
  TScriptedMessages messages;
  messages.Queue({TMsgAnswer::Cancel, {}});
  OnNextDialog<TdlgSelReport>({[](TdlgSelReport* d) { d->btnNewReport->click(); }});
  Main()->Reports().RunDesigner = [&](TReportDesigner& d) {
    d.Editor()->setPlainText(QString::fromUtf8(ListTemplate()));
    EXPECT_TRUE(d.Save());
    d.reject();
  };
  // The form with one argument opens the picker, which the handler answers with the New button,
  // and then the designer, where the hook saves. The handler, the queued answer and the hook must
  // be in place beforehand, as it runs inside this call.
  Main()->Reports().DesignDocument(29);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].Caption, QStringLiteral("Новий шаблон"));
  // Nothing was stored for type 29 before this, so the count is 0 and the proposal ends in 1.
  EXPECT_EQ(messages.Shown()[0].InputDefault, typeName + QStringLiteral(" 1"));
  EXPECT_EQ(RowsNamed(typeName + QStringLiteral(" 1")), 1);

  // Two more, one of them deleted: the next proposal counts all three.
  Exec(QStringLiteral(
      "insert into S_REPORTS (REPORT_NAME, REPORT_DOC, DELETED) values ('x', 29, 1)"));
  Exec(QStringLiteral(
      "insert into S_REPORTS (REPORT_NAME, REPORT_DOC, DELETED) values ('Б', 29, 0)"));
  // The rows were inserted past the dialog, so its list is read again. 1 saved + 1 deleted + 1
  // live = 3, and the proposal ends in 4.
  dlg->SetReportType(29);
  messages.Clear();
  messages.Queue({TMsgAnswer::Ok, QStringLiteral("Мій шаблон")});
  OnNextDialog<TdlgSelReport>({[](TdlgSelReport* d) { d->btnNewReport->click(); }});
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(messages.Shown().at(0).InputDefault, typeName + QStringLiteral(" 4"));
  EXPECT_TRUE(dlg->IsNew());
  EXPECT_EQ(dlg->ReportName(), QStringLiteral("Мій шаблон"));

  // Rename needs no login; the list shows the live templates only.
  messages.Clear();
  messages.Queue({TMsgAnswer::Ok, QStringLiteral("Перейменований")});
  dlg->SetReportType(29);
  // Two of the three: x is marked as deleted.
  ASSERT_EQ(dlg->fdsReportList->RecordCount(), 2);
  const int first = dlg->ReportID();
  dlg->btnRenReport->click();
  EXPECT_EQ(
      Scalar(QStringLiteral("select REPORT_NAME from S_REPORTS where ID = :ID"), {{"ID", first}})
          .toString(),
      QStringLiteral("Перейменований"));
  // The deletion is refused without an administrator's login.
  messages.Clear();
  // Only the login is cancelled: the question about deleting is still shown, and DELETED must
  // remain 0.
  OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->CancelDialog(); }});
  dlg->btnDelReport->click();
  EXPECT_EQ(messages.Texts(),
            QStringList{QStringLiteral("Ви справді хочете видалити шаблон з бази даних?")});
  EXPECT_EQ(Scalar(QStringLiteral("select DELETED from S_REPORTS where ID = :ID"), {{"ID", first}})
                .toInt(),
            0);
  dlg->CloseList();
}

TEST_F(Reports, ShippedTemplatesRender) {
  // The worker card carries the login code: the database tag, "13" and the card number.
  Exec(
      QStringLiteral("insert into R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN, CARD_NO) "
                     "values (601, 'Ірина', 'Коваль', 'Продавець', 1, 'iryna', 123456789)"));
  TReport& report = Main()->Report();
  TFbDataSet ds(Main()->fdbMain());
  ds.SetSelectSQL(
      QStringLiteral("select ID, FNAME, POST, PHONE, WORKER_CARD_NO(ID) as CARD_NO from R_WORKERS "
                     "where ID = 601"));
  ds.Open();
  TFbDataSetModel model(&ds);
  // Sources left by an earlier report are dropped first. The same model then serves both names,
  // whichever of them a template's bands use.
  report.ClearDataSources();
  report.SetDataSource(QStringLiteral("frdMaster"), &model);
  report.SetDataSource(QStringLiteral("frdFiltered"), &model);
  for (int id : {2, 3}) {
    SCOPED_TRACE(id);
    report.LoadFromXml(StoredBody(id));
    report.Prepare();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("w.pdf");
    report.Export(TReportExportType::PDF, pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Ірина Коваль"))) << text.toStdString();
    if (id == 3) {
      EXPECT_TRUE(text.contains(Main()->Session().DatabaseUUID8() + QStringLiteral("13123456789")))
          << text.toStdString();
    }
  }
  // ds and model are local, while the report belongs to the main window and would keep pointers to
  // them.
  report.ClearDataSources();
}

// Ctrl+P in a list window prints through the picker of that window's document type.
TEST_F(Reports, CtrlPShowsThePickerOfTheActiveWindowsType) {
  TfrmSampleCagents* w = OpenCagents(29);
  int shownType = -1;
  // The type is read while the picker is open; the starting -1 would remain if it never appeared.
  OnNextDialog<TdlgSelReport>({[&](TdlgSelReport* d) {
    shownType = d->ReportType();
    d->CancelDialog();
  }});
  // The key goes to the grid's inner view, where a user's focus would be, so the shortcut has to
  // work from a child widget of the window.
  QTest::keyClick(w->findChild<TDBGrid*>(QStringLiteral("edbCagents"))->View(), Qt::Key_P,
                  Qt::ControlModifier);
  EXPECT_EQ(shownType, 29);
}
