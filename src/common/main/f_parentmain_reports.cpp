// The main window's reports: templates in S_REPORTS, preview, print (forced PDF or bitmap),
// design, export and mail of the active list window's data, and the programs' user functions.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "dialogs/d_selreport.h"
#include "dialogs/d_sendmail.h"
#include "forms/f_parentchild.h"
#include "link/u_fiscalfields.h"
#include "link/u_sendmail.h"
#include "main/f_parentmain.h"
#include "main/u_reportfunctions.h"
#include "session/u_connectsettings.h"
#include "session/u_session.h"
#include "u_assert.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osshell.h"
#include "u_reportdesigner.h"
#include "u_reportexportdialog.h"
#include "u_reportpreview.h"
#include "widgets/u_messages.h"

namespace {

const QString NoTemplateText = QStringLiteral("Бланк в базі даних не знайдено.");

// The save dialog's types, in the order of the export types 1..8.
const QStringList ExportFilterNames = {QStringLiteral("Розширений текстовий формат (RTF)"),
                                       QStringLiteral("Міжплатформний формат документів (PDF)"),
                                       QStringLiteral("Електронна таблиця XLS"),
                                       QStringLiteral("Веб-сторінка HTML"),
                                       QStringLiteral("Електронна таблиця ODS"),
                                       QStringLiteral("Документ ODT"),
                                       QStringLiteral("Текстовий файл з розділювачами"),
                                       QStringLiteral("Простий текстовий файл")};
// Paired by index with ExportFilterNames: both lists must keep the same length and order, since a
// position plus one is cast to TReportExportType.
const QStringList ExportFilterMasks = {QStringLiteral("*.rtf"), QStringLiteral("*.pdf"),
                                       QStringLiteral("*.xls"), QStringLiteral("*.html"),
                                       QStringLiteral("*.ods"), QStringLiteral("*.odt"),
                                       QStringLiteral("*.csv"), QStringLiteral("*.txt")};

// "~12~" in the list, or the list "~all~".
bool ForcedFor(const QString& list, int reportId) {
  // The tildes on both sides keep ids apart: 2 is not found in "~12~", while 12 is found in
  // "~3~~12~". "~all~" counts only when it is the whole list.
  return list == QLatin1String("~all~") ||
         list.contains(QLatin1Char('~') + QString::number(reportId) + QLatin1Char('~'));
}

// The window's grids do not repaint while a report reads its data; enabled again on any exit.
class TControlsOff {
 public:
  // The former state is kept rather than assumed. If a window is already frozen, a second guard
  // records false and leaves it frozen at its end; only the outer guard turns repainting on again.
  explicit TControlsOff(QWidget* w) : FWidget(w), FWas(w && w->updatesEnabled()) {
    if (FWidget) FWidget->setUpdatesEnabled(false);
  }
  ~TControlsOff() {
    // The QPointer becomes null when the window is deleted during the run, so a closed window is
    // not touched.
    if (FWidget) FWidget->setUpdatesEnabled(FWas);
  }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  QPointer<QWidget> FWidget;
  bool FWas;
};

// DocSavePos now and DocLoadPos on any exit.
class TDocPos {
 public:
  // The child must not be null here; the report operations return before they build a preparation
  // when there is no window.
  explicit TDocPos(TfrmParentChild* child) : FChild(child) { FChild->DocSavePos(); }
  ~TDocPos() {
    if (FChild) FChild->DocLoadPos();
  }
  TDocPos(const TDocPos&) = delete;
  TDocPos& operator=(const TDocPos&) = delete;

 private:
  QPointer<TfrmParentChild> FChild;
};

struct TTemplateRow {
  int ID = 0;
  QString Name;
  QByteArray Body;
};

// The stored template with the id (deleted ones too: the caller named it).
bool ReadTemplate(TfrmParentMain& main, int reportId, TTemplateRow& row) {
  // Reads in the shared read transaction. When no row has the id, the result is false and row
  // keeps its defaults.
  TFbQuery q(main.fdbMain(), main.ftrRead());
  q.SetSQL(QStringLiteral("select ID, REPORT_NAME, REPORT_BODY from S_REPORTS where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), reportId);
  q.ExecQuery();
  if (q.Eof()) return false;
  row.ID = q.Value("ID").toInt();
  row.Name = q.Value("REPORT_NAME").toString();
  row.Body = q.Value("REPORT_BODY").toByteArray();
  q.Close();
  return true;
}

// Connects the window's models under the names the templates use. The engine is shared by all
// report operations, so the former bindings are cleared first; otherwise a template could print
// the rows of another window.
void BindLinks(TReport& report, TfrmParentChild* child) {
  report.ClearDataSources();
  auto bind = [&](const char* name, QAbstractItemModel* model, const QString& userName = {}) {
    // A model the window does not have leaves its name unbound.
    if (model) report.SetDataSource(QString::fromLatin1(name), model, userName);
  };
  bind("frdAllHeaders", child->HeadersDS(), QStringLiteral("Звіт"));
  bind("frdMaster", child->HeaderDS());
  bind("frdDetail", child->PrintingDS());
  bind("frdIntCAgent", child->IntCAgentDS());
  bind("frdExtCAgent", child->ExtCAgentDS());
  // A window without rows of its own for frdFiltered offers its first grid's rows as shown
  // (filtered and sorted): what the list windows' templates print.
  QAbstractItemModel* filtered = child->FilteredDS();
  if (!filtered) {
    const QList<TGridDecl>& grids = child->Declaration().Grids;
    // The first declared grid is taken; a window that declares none gives whichever TDBGrid is
    // found in it. ViewModel is bound and not Model, because the view carries the user's filter
    // and sort order.
    TDBGrid* grid =
        grids.isEmpty() ? child->findChild<TDBGrid*>() : child->DeclaredGrid(grids.first().Name);
    if (grid && grid->Model()) filtered = grid->ViewModel();
  }
  bind("frdFiltered", filtered);
}

// A title's master fields name the window's current document, not the list's first one.
void StandOnCurrentDocument(TReport& report, TfrmParentChild* child) {
  // Another kind of model, an unbound master or a closed data set leaves the report's row as it
  // is.
  auto* model = qobject_cast<TFbDataSetModel*>(child->HeaderDS());
  TReportDataSource* master = report.FindDataSource(QStringLiteral("frdMaster"));
  if (!model || !master || !model->DataSet() || !model->DataSet()->Active()) return;
  TFbDataSet* ds = model->DataSet();
  const int key = ds->KeyField().isEmpty() ? -1 : ds->FieldIndex(ds->KeyField());
  // Without a usable key field or without rows there is nothing to compare, so the record number
  // itself is handed on.
  if (key < 0 || ds->IsEmpty()) return master->SetOutsideRow(ds->RecNo());
  // The model's row of the current record, found by its key.
  const QVariant current = ds->FieldValue(ds->KeyField());
  // Example: if the current record's key is 57 and row 4 holds 57, row 4 is set. The search is
  // linear and stops at the first match; without a match nothing is set.
  for (int row = 0; row < ds->RecordCount(); ++row)
    if (ds->Value(row, key) == current) return master->SetOutsideRow(row);
}

// Re-reads the header row the report prints, so that it shows what the database holds now.
void RefreshMaster(TfrmParentChild* child) {
  auto* model = qobject_cast<TFbDataSetModel*>(child->HeaderDS());
  TFbDataSet* ds = model ? model->DataSet() : nullptr;
  // Only a data set in Browse state is refreshed, so a record the user is still editing or
  // inserting is left alone.
  if (ds && ds->Active() && !ds->IsEmpty() && ds->State() == TFbDataSetState::Browse) ds->Refresh();
}

// The file name with the export type's extension: a known export extension is replaced,
// anything else (a dot inside a template's name) is kept and the extension appended.
QString WithExportExtension(const QString& path, TReportExportType type) {
  static const QStringList known = {
      QStringLiteral("rtf"),  QStringLiteral("pdf"), QStringLiteral("xls"),
      QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("ods"),
      QStringLiteral("odt"),  QStringLiteral("csv"), QStringLiteral("txt")};
  const QFileInfo fi(path);
  QString base = path;
  // Example: "list.XLS" has the known suffix "xls" in any case of letters and loses four
  // characters, its dot included, giving "list". "Act v1.2" has the suffix "2", which is not
  // known, and stays whole.
  if (known.contains(fi.suffix().toLower())) base.chop(fi.suffix().size() + 1);
  return base + ReportExportExtension(type);
}

// Which steps of the common preparation an operation takes (preview, print, export, design,
// mail). The order of the steps is fixed: position saved, engine cleared, links bound,
// controls frozen for the run, master refreshed, template located; position restored last.
// Print freezes the controls before the master is refreshed; preview freezes them only around
// showing the report (FreezeControls), after the refresh.
struct TReportSteps {
  bool KeepPosition = false;  // DocSavePos now, DocLoadPos at the end
  bool ClearEngine = false;
  bool FreezeForRun = false;  // controls disabled from here to the end (print, export)
  bool RefreshMaster = false;
  bool SayMissing = false;  // a missing template is told to the user
};
// The values are positional, in the order of the fields of TReportSteps: a field added in the
// middle would shift the meaning of all these constants. Preview leaves FreezeForRun off because
// it calls FreezeControls itself.
constexpr TReportSteps PreviewSteps{true, true, false, true, true};
constexpr TReportSteps PrintSteps{true, true, true, true, true};
// Export neither clears the engine nor re-reads the master row: it works on the data the window
// already holds.
constexpr TReportSteps ExportSteps{false, false, true, false, true};
// Design takes none of the optional steps, though the links are still bound. A missing template is
// not reported, because there it stands for a new one.
constexpr TReportSteps DesignSteps{false, false, false, false, false};
// Mail does not freeze for the whole operation, since its dialog stays open long after the report
// is made; MailDocument freezes the window around the export alone.
constexpr TReportSteps MailSteps{true, false, false, false, false};
// The composite report keeps the pages of its earlier entries.
constexpr TReportSteps AppendSteps{false, false, false, true, false};

// The common preparation of every report operation, undone on any exit (the controls are
// enabled again before the position is restored, also when the run fails).
class TReportPreparation {
 public:
  TReportPreparation(TfrmParentMain& main, TfrmParentChild* child, int reportId, TReportSteps steps)
      : FChild(child) {
    // Saved before any other step can move the window's data sets. Held in an optional, it is
    // restored by the destructor only when this step was taken.
    if (steps.KeepPosition) FPos.emplace(child);
    TReport& report = main.Report();
    if (steps.ClearEngine) report.Clear();
    BindLinks(report, child);
    if (steps.FreezeForRun) FControls.emplace(child);
    if (steps.RefreshMaster) RefreshMaster(child);
    // Must follow both BindLinks, which makes the frdMaster source it looks up, and the refresh,
    // so that the row is chosen from current data.
    StandOnCurrentDocument(report, child);
    // A negative id means a template not stored yet, and no query is run for it. The constructor
    // does not fail on a missing template: callers must ask Found() before they use Template() or
    // LoadInto().
    FFound = reportId >= 0 && ReadTemplate(main, reportId, FRow);
    if (!FFound && steps.SayMissing) ShowInformation(NoTemplateText);
  }
  bool Found() const { return FFound; }
  const TTemplateRow& Template() const { return FRow; }
  // Valid only after Found(): otherwise the row's body and name are empty.
  void LoadInto(TReport& report) const {
    report.LoadFromXml(FRow.Body);
    report.SetFileName(FRow.Name);
  }
  // Preview: the controls are disabled while the report is prepared and shown.
  void FreezeControls() {
    // A window already frozen keeps its first guard. Emplacing again would destroy that guard
    // first and so enable repainting for a moment.
    if (!FControls) FControls.emplace(FChild);
  }

 private:
  TfrmParentChild* FChild;
  std::optional<TDocPos> FPos;  // declared first: restored last
  std::optional<TControlsOff> FControls;
  TTemplateRow FRow;
  bool FFound = false;
};

}  // namespace

// --- state --------------------------------------------------------------------------------

TMainReports& TfrmParentMain::Reports() const {
  // Creation on first use from a const accessor, hence the cast. The service is owned by this
  // window, so the plain self pointer in the hooks below stays valid as long as they exist.
  auto* self = const_cast<TfrmParentMain*>(this);
  if (!FReports) {
    self->FReports = std::make_unique<TMainReports>(*self);
    TMainReports& r = *self->FReports;
    // Preview, designer, save dialog, export options and printing are reached through these
    // replaceable hooks; the operations further down do not call the dialogs or the printer
    // directly.
    r.ShowPreview = [self](TReport& report) {
      TReportPreviewDialog dlg(report, self);
      dlg.exec();
    };
    r.RunDesigner = [](TReportDesigner& designer) { designer.exec(); };
    r.SaveDialog = [self](QString& fileName, int& typeIndex) {
      QStringList filters;
      for (int i = 0; i < ExportFilterNames.size(); ++i)
        filters << ExportFilterNames[i] + QStringLiteral(" (") + ExportFilterMasks[i] +
                       QLatin1Char(')');
      // typeIndex counts from 1 and the filter list from 0: type 3 preselects the third filter,
      // XLS. An index outside the list gives an empty selection.
      QString selected = filters.value(typeIndex - 1);
      const QString chosen =
          ChooseSaveFile(QString(), fileName, filters.join(QStringLiteral(";;")), self, &selected);
      // On cancel both reference arguments keep their values and the caller gets false.
      if (chosen.isEmpty()) return false;
      fileName = chosen;
      // The chosen filter's text is turned back into the type number. A text not in the list gives
      // -1 + 1 = 0, which ExportDocument raises to 1.
      typeIndex = int(filters.indexOf(selected)) + 1;
      return true;
    };
    r.ExportOptions = [self](TReportExportType type, TReportExportOptions& options) {
      return EditReportExportOptions(type, options, self);
    };
    r.PrintDirect = [](const TReport& report) { report.PrintToDefaultPrinter(); };
    r.PrintPdf = [](const QString& file, QString* error) {
      return PrintPdfFile(file, QString(), error);
    };
  }
  return *FReports;
}

TReport& TfrmParentMain::Report() { return Reports().Report; }
TFiscalFields& TfrmParentMain::RequireFiscalFields() const {
  TFiscalFields* fields = FiscalFields();
  if (!fields) throw EInvalidCast("The program prints no fiscal fields");
  return *fields;
}

TdlgSelReport* TMainReports::SelReportDialog() {
  TMainReports& r = *this;
  // One picker is made on first use and reused by later calls, with the main window as its parent.
  // What it holds is therefore shared by all the short forms below.
  if (!r.SelReport) r.SelReport = CreateForm<TdlgSelReport>(TWindowContext::Of(&FMain), &FMain);
  return r.SelReport;
}

// --- user functions -------------------------------------------------------------------------

void TMainReports::InitializeValueGetters() { ValueGetters = MakeValueGetters(FMain); }

// The value getters are built first because every registered function ends in a lookup among them.
void TfrmParentMain::RegisterReportFunctions() {
  Reports().InitializeValueGetters();
  TReport& report = Report();
  report.SetBaseFolder(ProgramFolder());
  for (const TReportUserFunction& f : ReportUserFunctions()) {
    // Copied because the lambda outlives the loop's reference to f.
    const QString name = f.Name;
    report.RegisterFunction({f.Name, QStringLiteral("Korvena"), f.Declaration, f.Description,
                             [this, name](const QVariantList& args) {
                               return Reports().frxPrintUserFunction(name, args);
                             }});
  }
  // The receipt-check page of the state tax service; its host is an installation setting.
  const QString host = HostSettings() ? HostSettings()->Root().GetStrByPath(
                                            QStringLiteral("rro.check_host"),
                                            QStringLiteral("https://cabinet.tax.gov.ua"))
                                      : QStringLiteral("https://cabinet.tax.gov.ua");
  // Only programs that print fiscal fields have something to reset. The host comes from the
  // computer's settings, or from the built-in default when there are none.
  if (TFiscalFields* fields = FiscalFields()) fields->Reset(host);
}

QVariant TMainReports::frxPrintUserFunction(const QString& MethodName, const QVariantList& Params) {
  LogLine(llDebug, QStringLiteral("Got user function request for '%1'").arg(MethodName));
  const TReportContext context = MakeReportContext(FMain, Params);
  // The name is looked up in upper case, so the keys of ValueGetters must be upper case while
  // templates may write any case. An unknown name gives an empty value instead of an error.
  const TValueGetter getter = ValueGetters.value(MethodName.toUpper());
  return getter ? getter(context) : QVariant();
}

// --- long forms -----------------------------------------------------------------------------

void TMainReports::PreviewDocument(int /*DocType*/, int ReportID) {
  // Works on the active list window and does nothing without one. The document type is not used:
  // the template is named by its id alone.
  TfrmParentChild* child = FMain.ActiveListWindow();
  if (!child) return;
  TReportPreparation prep(FMain, child, ReportID, PreviewSteps);
  if (!prep.Found()) return;
  TReport& report = Report;
  prep.LoadInto(report);
  // Frozen only now, after the refresh has been able to repaint the grids. The freeze lasts until
  // prep goes out of scope, after the preview has returned.
  prep.FreezeControls();
  report.Prepare();
  ShowPreview(report);
}

// Adds one template's pages to those already prepared, for the window it is given and not the
// active one. False means no window or no template, and then no pages are added.
bool TMainReports::AppendReportPages(TfrmParentChild* child, int reportId) {
  if (!child) return false;
  TReportPreparation prep(FMain, child, reportId, AppendSteps);
  if (!prep.Found()) return false;
  TReport& report = Report;
  prep.LoadInto(report);
  // The true argument keeps the pages prepared so far. AppendSteps does not clear the engine
  // either, so whoever starts a composite report must see to it that no older pages are left.
  report.Prepare(true);
  return true;
}

void TMainReports::PreviewPreparedPages() { ShowPreview(Report); }

// Prepares the report and then chooses the way to the printer by the "printer" node of the
// behaviour settings. Without settings or without that node it prints directly.
void TMainReports::PrintDocument(int /*DocType*/, int ReportID) {
  TfrmParentChild* child = FMain.ActiveListWindow();
  if (!child) return;
  TReportPreparation prep(FMain, child, ReportID, PrintSteps);
  if (!prep.Found()) return;
  TReport& report = Report;
  prep.LoadInto(report);
  report.Prepare();
  bool forcePdf = false, forceBmp = false;
  if (TAppSettings* settings = FMain.CurrentSettings()) {
    const TSettingsNode printer = settings->BehaviourNode().Node(QStringLiteral("printer"));
    if (!printer.IsNil()) {
      forcePdf = ForcedFor(printer.GetStr(QStringLiteral("ForcePDF")), ReportID);
      // PDF wins when a report is in both lists. With ForcePDF "~12~" and ForceBMP "~all~", report
      // 12 goes by PDF and report 13 by bitmap.
      forceBmp = !forcePdf && ForcedFor(printer.GetStr(QStringLiteral("ForceBMP")), ReportID);
    }
  }
  if (forcePdf) {
    const QString file = FMain.ProgramFolder() + QStringLiteral("tmpprint.pdf");
    // The fixed name is reused by each forced print, so the old file goes first: if the export
    // wrote nothing, the previous document must not be printed in its place.
    QFile::remove(file);
    report.Export(TReportExportType::PDF, file);
    QString error;
    if (!PrintPdf(file, &error))
      LogLine(llError, QStringLiteral("Printing %1 failed: %2").arg(file, error));
  } else if (forceBmp) {
    const QString file = FMain.ProgramFolder() + QStringLiteral("tmpprint.bmp");
    QFile::remove(file);
    report.Export(TReportExportType::BMP, file);
  } else {
    PrintDirect(report);
  }
}

void TMainReports::ExportDocument(int /*DocType*/, int ReportID, int /*ExportType*/,
                                  bool ShowOptions) {
  TfrmParentChild* child = FMain.ActiveListWindow();
  if (!child) return;
  TReportPreparation prep(FMain, child, ReportID, ExportSteps);
  if (!prep.Found()) return;
  TReport& report = Report;
  prep.LoadInto(report);
  QString fileName = FMain.ProgramFolder() + ReportFileName(prep.Template().Name);
  // 3 is XLS, the third export type. The save dialog starts on it, and it stays in force when
  // ShowOptions skips that dialog.
  int typeIndex = 3;
  TReportExportOptions options;
  // The flag chooses which dialog is asked. False asks for file name and type; true keeps the
  // template's name in the program folder and asks for the export options further down.
  if (!ShowOptions) {
    if (!SaveDialog(fileName, typeIndex)) return;
  }
  // Keeps the cast to the enumeration within 1 to 8, also when the dialog's filter was not
  // recognised and gave 0.
  typeIndex = std::clamp(typeIndex, 1, 8);
  const auto type = static_cast<TReportExportType>(typeIndex);
  if (ShowOptions && !ExportOptions(type, options)) return;
  // Done once the type is final, so that the extension matches the format even when the user typed
  // another one.
  fileName = WithExportExtension(fileName, type);
  FMain.DrawStatusMessage(QStringLiteral("Розпочато експорт у файл ") + fileName);
  LogLine(llInfo, QStringLiteral("Розпочато експорт у файл %1").arg(fileName));
  // The report is built only after the dialogs were accepted: a cancelled export costs no
  // preparation.
  report.Prepare();
  report.Export(type, fileName, options);
  const QString done = QStringLiteral("Експорт завершено.");
  FMain.DrawStatusMessage(done);
  LogLine(llInfo, done);
  ShowInformation(done);
}

// --- design ---------------------------------------------------------------------------------

namespace {

// One design session: the row being designed (none yet for a new template).
struct TDesignSession {
  int ReportID = -1;  // -1 until a new template is first saved
  QString ReportName;
  int ReportDoc = 0;
};
// The session the save hook writes to, null while no designer is open. It points at a local of
// DesignDocument, which must put the old value back before that local goes.
TDesignSession* GDesign = nullptr;

}  // namespace

// Writes the designer's template: an insert for a session without an id, an update otherwise.
// Database errors leave as exceptions, which the designer's save hook turns into a message.
bool TMainReports::frxMainSaveReport(const QByteArray& body) {
  if (!GDesign) return false;
  TFbQuery q(FMain.fdbMain(), FMain.ftrWrite());
  TFbTransactionScope scope(*FMain.ftrWrite());
  if (GDesign->ReportID < 0) {
    // The id is drawn before the insert, so it is known without reading the row back.
    const int id = static_cast<int>(FMain.fdbMain()->GenId(QStringLiteral("GEN_S_REPORTS_ID")));
    q.SetSQL(
        QStringLiteral("insert into S_REPORTS (ID, REPORT_NAME, REPORT_BODY, REPORT_DOC, DELETED) "
                       "values (:ID, :REPORT_NAME, :REPORT_BODY, :REPORT_DOC, 0)"));
    q.SetParam(QStringLiteral("ID"), id);
    q.SetParam(QStringLiteral("REPORT_NAME"), GDesign->ReportName);
    q.SetParam(QStringLiteral("REPORT_DOC"), GDesign->ReportDoc);
    q.SetParam(QStringLiteral("REPORT_BODY"), body);
    q.ExecQuery();
    scope.Commit();
    // Set only after the commit. If the insert fails, the id stays -1 and the next save inserts
    // again; once it succeeds, later saves update this same row.
    GDesign->ReportID = id;
    LogLine(llInfo,
            QStringLiteral("Report template %1 \"%2\" created").arg(id).arg(GDesign->ReportName));
  } else {
    // Only the body changes: name and document type stay as they were stored.
    q.SetSQL(QStringLiteral("update S_REPORTS set REPORT_BODY = :REPORT_BODY where ID = :ID"));
    q.SetParam(QStringLiteral("REPORT_BODY"), body);
    q.SetParam(QStringLiteral("ID"), GDesign->ReportID);
    q.ExecQuery();
    scope.Commit();
    LogLine(llInfo, QStringLiteral("Report template %1 saved").arg(GDesign->ReportID));
  }
  return true;
}

void TMainReports::DesignDocument(int DocType, int ReportID, const QString& ReportName) {
  TfrmParentChild* child = FMain.ActiveListWindow();
  if (!child) return;
  // Also serves new templates: a ReportID of -1, or one that is no longer stored, leaves Found()
  // false and starts an empty design under ReportName.
  TReportPreparation prep(FMain, child, ReportID, DesignSteps);
  TReport& report = Report;
  TDesignSession session;
  session.ReportDoc = DocType;
  if (prep.Found()) {
    prep.LoadInto(report);
    session.ReportID = prep.Template().ID;
    session.ReportName = prep.Template().Name;
  } else {
    // A new template: its row is written when the user first saves, not before.
    report.Clear();
    report.SetFileName(ReportName);
    session.ReportName = ReportName;
  }
  // Remembered so that a design started while another is open hands the slot back to the outer
  // one.
  TDesignSession* outer = GDesign;
  GDesign = &session;
  struct TRestore {
    // A reference to GDesign itself, so the destructor resets the global on every exit, exceptions
    // included.
    TDesignSession*& Slot;
    TDesignSession* Old;
    ~TRestore() { Slot = Old; }
  } restore{GDesign, outer};
  // Declared after restore and therefore destroyed before it: for the designer's whole life
  // GDesign points at this session.
  TReportDesigner designer(report, &FMain);
  designer.SetSaveHook([this](const QByteArray& xml) {
    // Nothing may be thrown through the designer; a failed save is reported as false.
    try {
      return frxMainSaveReport(xml);
    } catch (const std::exception& e) {
      // The designer stays open with its changes: the user may save again.
      LogLine(llError,
              QStringLiteral("Saving report template failed: %1").arg(QString::fromUtf8(e.what())));
      ShowError(QStringLiteral("Не вдалося зберегти шаблон.\r\n") + ErrorForUser(e));
      return false;
    }
  });
  // Closing with unsaved changes asks, as the designer of the templates always did.
  designer.SetCloseQuery([&designer] {
    // Yes gives 1, No gives 0, and Cancel or any other answer gives -1.
    switch (AskYesNoCancel(QStringLiteral("Шаблон змінено. Зберегти зміни?"), &designer)) {
      case TMsgAnswer::Yes:
        return 1;
      case TMsgAnswer::No:
        return 0;
      default:
        return -1;
    }
  });
  RunDesigner(designer);
}

// --- mail -----------------------------------------------------------------------------------

void TMainReports::MailDocument(int /*DocType*/, int ReportID) {
  TfrmParentChild* child = FMain.ActiveListWindow();
  if (!child) return;
  TReportPreparation prep(FMain, child, ReportID, MailSteps);
  if (!prep.Found()) return;
  TReport& report = Report;
  // Taken from the window up front, since the file name, the address lookup and the later marking
  // of the delivery all depend on them.
  const int docType = child->DocumentType();
  const int cagent = child->GetExtCagent();
  const qint64 documentId = child->DocumentID();
  QDir().mkpath(FMain.ProgramFolder() + QStringLiteral("exports"));
  // Type 2 and counterparty 15 give "exports/2_15.xls". There is one file for each such pair, so a
  // new mail replaces the earlier file.
  const QString file =
      FMain.ProgramFolder() + QStringLiteral("exports/%1_%2.xls").arg(docType).arg(cagent);
  QFile::remove(file);

  QString storedEmail, storedText;
  // A failed lookup does not stop the mail: the address stays empty and a standard text is
  // offered. A counterparty that is not found leaves both empty.
  try {
    TFbQuery q(FMain.fdbMain(), FMain.ftrRead());
    q.SetSQL(QStringLiteral("select email, text_email from r_contragents where id = :ID"));
    q.SetParam(QStringLiteral("ID"), cagent);
    q.ExecQuery();
    if (!q.Eof()) {
      storedEmail = q.Value("EMAIL").toString();
      storedText = q.Value("TEXT_EMAIL").toString();
    }
    q.Close();
  } catch (const std::exception& e) {
    LogLine(llWarn, QStringLiteral("Reading the mail settings of counterparty %1 failed: %2")
                        .arg(cagent)
                        .arg(QString::fromUtf8(e.what())));
    storedText = QStringLiteral("Дивіться документ у додатку.");
  }

  prep.LoadInto(report);
  {
    // The block ends the freeze before the mail dialog opens, so the window repaints behind it.
    TControlsOff controls(child);
    report.Prepare();
    report.Export(TReportExportType::XLS, file);
  }

  const TInstallationMailSettings install = InstallationMailSettings();
  // The dialog also has the main window as parent; deleting it through this pointer first removes
  // it from the parent, so it is not deleted twice.
  std::unique_ptr<TdlgSendMail> dlg(CreateForm<TdlgSendMail>(
      TWindowContext::Of(&FMain), FMain.fdbMain(), FMain.ftrWrite(), FMain.Session().UserID(),
      TFallbackMailAccount{install.FallbackSender, install.FallbackPassword,
                           install.FallbackServer},
      install.Secret, &FMain));
  dlg->SetMailAttachFileName(file);
  dlg->SetMailReceiver(storedEmail);
  dlg->SetMailSubject(child->DocumentName());
  dlg->SetMailHTMLBody(storedText);
  if (dlg->ShowModal() != mrOk) return;  // a cancelled dialog changes nothing

  // Copied out of the dialog, which goes at the end of this method, while the callback and the
  // comparison below still need the values.
  const QString receiver = dlg->MailReceiver();
  const QString text = dlg->MailHTMLBody();
  const int operatorId = FMain.Session().UserID();
  // The callback must not count on the main window still being there; the pointer turns null when
  // it is destroyed. The other captures are copies.
  QPointer<TfrmParentMain> self(&FMain);
  SendMail(
      dlg->MailServer(), dlg->MailSubject(), receiver, QString(), dlg->MailSenderName(), QString(),
      PlainTextMailHtml(text), dlg->MailSenderLogin(), dlg->MailSenderPassw(),
      dlg->MailAttachFileName(), [self, docType, documentId, operatorId, receiver](bool failed) {
        // The delivery is marked as mailed only once the message went.
        if (failed || !self || docType != 2 || documentId < 0) return;
        // Counts the sendings: coalesce makes an empty counter 0, so the first mail gives 1. Only
        // document type 2 with a valid id is marked. A failure is logged and does not undo the
        // mail.
        const TFbExecResult r = self->fdbMain()->Execute(
            QStringLiteral("update out_delivery set email_sent = coalesce(email_sent, 0) + 1, "
                           "email_operator = :OPERATOR, email_user = :RECEIVER where id = :ID"),
            {{QStringLiteral("OPERATOR"), operatorId},
             {QStringLiteral("RECEIVER"), receiver},
             {QStringLiteral("ID"), documentId}});
        if (!r)
          LogLine(llError, QStringLiteral("Marking delivery %1 as mailed failed").arg(documentId));
      });

  bool store = false;
  // A changed address is stored without asking, together with the text; a changed text alone is
  // stored only after a yes. This does not wait for the outcome of the sending.
  if (receiver != storedEmail)
    store = true;
  else if (text != storedText)
    store = AskYesNo(QStringLiteral(
        "Ви змінили налаштування пошти одержувача. Запамятати ці зміни у базу даних?"));
  if (store) {
    const TFbExecResult r = FMain.fdbMain()->Execute(
        QStringLiteral(
            "update r_contragents set email = :EMAIL, text_email = :TEXT_EMAIL where id = :ID"),
        {{QStringLiteral("EMAIL"), receiver},
         {QStringLiteral("TEXT_EMAIL"), text},
         {QStringLiteral("ID"), cagent}});
    if (!r)
      LogLine(llError,
              QStringLiteral("Storing the mail settings of counterparty %1 failed").arg(cagent));
  }
}

// --- short forms ----------------------------------------------------------------------------

namespace {

// Shows the picker for the type; true on OK. The list is closed again afterwards by the caller.
bool PickReport(TMainReports& reports, int docType) {
  // This is the same dialog the callers hold in TPickerClose, so after OK they read the choice
  // from there.
  TdlgSelReport* dlg = reports.SelReportDialog();
  dlg->SetReportType(docType);
  return dlg->ShowModal() == mrOk;
}

// Closes the picker's list when the short form ends, whether the user cancelled, the operation
// finished or it threw. It is created before the picker is shown and so also covers a failure
// there.
struct TPickerClose {
  TdlgSelReport* Dlg;
  ~TPickerClose() {
    if (Dlg) Dlg->CloseList();
  }
};

}  // namespace

void TMainReports::PreviewDocument(int DocType) {
  TPickerClose close{SelReportDialog()};
  if (PickReport(*this, DocType)) PreviewDocument(DocType, close.Dlg->ReportID());
}

void TMainReports::PrintDocument(int DocType) {
  // Type 0 stands for the type of the active window's document; without such a window it stays 0.
  if (DocType == 0)
    if (TfrmParentChild* child = FMain.ActiveListWindow()) DocType = child->DocumentType();
  TPickerClose close{SelReportDialog()};
  if (PickReport(*this, DocType)) PrintDocument(DocType, close.Dlg->ReportID());
}

void TMainReports::DesignDocument(int DocType) {
  TPickerClose close{SelReportDialog()};
  if (!PickReport(*this, DocType)) return;
  TdlgSelReport* dlg = close.Dlg;
  // Type and name come from the dialog and not from DocType. A new template is passed as -1, which
  // makes the long form start empty and insert on the first save.
  DesignDocument(dlg->ReportType(), dlg->IsNew() ? -1 : dlg->ReportID(), dlg->ReportName());
}

void TMainReports::ExportDocument(int DocType, int ExportType, bool ShowOptions) {
  TPickerClose close{SelReportDialog()};
  if (PickReport(*this, DocType))
    ExportDocument(DocType, close.Dlg->ReportID(), ExportType, ShowOptions);
}

void TMainReports::MailDocument(int DocType) {
  TPickerClose close{SelReportDialog()};
  // The long form runs while the guard is alive, so the list closes only after the mail dialog is
  // done.
  if (PickReport(*this, DocType)) MailDocument(DocType, close.Dlg->ReportID());
}
