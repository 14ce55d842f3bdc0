#pragma once
// The programs' own functions in report templates (category "Korvena"), with the context each
// call sees: which window is active and whether the fiscal register or the last payment may be
// shown. The nine PRRO functions answer only in Vimo with a fiscal register or in Dorva's
// sales-receipt journal (type 3); the ten LastPayment functions only in Vimo with a register or
// in Dorva's payment journal (type 8); elsewhere they give placeholders.
//
// TMainReports is the main window's reports, mail and SMS service (f_parentmain_reports.cpp,
// f_parentmain_services.cpp): preview, print, design, export and mail of the active list
// window, the engine, the getters, the template picker and the hooks through which the modal
// parts are shown (tests replace them). Main thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "link/u_pellix.h"
#include "registry/u_reportservice.h"
#include "u_report.h"

class QProcess;
class QTemporaryDir;
class TReportDesigner;
class TdlgSelReport;
class TfrmParentChild;
class TfrmParentMain;

struct TReportContext {
  TfrmParentChild* ChildForm = nullptr;  // the active list window, or none
  bool IsPRRO = false;                   // Vimo, and its fiscal register state is available
  bool IsReceipt = false;                // Dorva, the active window's DocumentType is 3
  bool IsPayment = false;                // Dorva, DocumentType 8
  QVariantList Params;                   // the call's arguments
};

using TValueGetter = std::function<QVariant(const TReportContext&)>;

struct TReportUserFunction {
  QString Name;
  QString Declaration;
  QString Description;
};

// The 28 functions in the order the designer lists them.
const std::vector<TReportUserFunction>& ReportUserFunctions();

// The context of one call in the given main window.
TReportContext MakeReportContext(const TfrmParentMain& main, const QVariantList& params);

// Getters by upper-case name, reading the main window's state at the time of the call.
QHash<QString, TValueGetter> MakeValueGetters(const TfrmParentMain& main);

// The placeholders outside the context.
inline constexpr qint64 ReportNoDate = -693594;  // "no date" of the documents' date numbers
inline const QString ReportNoText = QStringLiteral("--------");

// A template's name as a file name: path separators, ".." and characters that file systems or
// other programs refuse are replaced, so that the name cannot leave the folder it is put in.
QString ReportFileName(const QString& reportName);

// The save dialog of an export: gets the proposed path and the 1-based type index, returns false
// when cancelled.
using TReportSaveDialog = std::function<bool(QString& fileName, int& typeIndex)>;

// The reports, mail and SMS of a main window: every program's window hands them out through its
// host (f_parentmain_reports.cpp, f_parentmain_services.cpp).
class TMainReports : public TReportService {
 public:
  explicit TMainReports(TfrmParentMain& main) : FMain(main) {}

  // Long forms (the template is known); each does nothing without an active list window.
  void PreviewDocument(int DocType, int ReportID);
  void PrintDocument(int DocType, int ReportID);
  // ReportID -1 (or one not found) designs a new template named ReportName.
  void DesignDocument(int DocType, int ReportID, const QString& ReportName);
  void ExportDocument(int DocType, int ReportID, int ExportType, bool ShowOptions);
  void MailDocument(int DocType, int ReportID);
  // Short forms: the template picker for DocType first.
  void PreviewDocument(int DocType);
  void PrintDocument(int DocType) override;
  void DesignDocument(int DocType);
  void ExportDocument(int DocType, int ExportType, bool ShowOptions);
  void MailDocument(int DocType);
  // The composite report's steps: the template reportId prepared over child's data sources
  // and appended to the pages prepared before (false when no template has the id), and one
  // preview of all prepared pages.
  bool AppendReportPages(TfrmParentChild* child, int reportId);
  void PreviewPreparedPages();
  // The engine's call of a user function (the name in any case); empty for an unknown name.
  QVariant frxPrintUserFunction(const QString& MethodName, const QVariantList& Params);
  // The designer's save request: stores the template of the running design session.
  bool frxMainSaveReport(const QByteArray& body);
  void InitializeValueGetters();
  TdlgSelReport* SelReportDialog();

  void SendMail(const QString& Host, const QString& Subject, const QString& pTo,
                const QString& CCList, const QString& From, const QString& TextBody,
                const QString& HTMLBody, const QString& login, const QString& password,
                const QString& attach, TMailSentCallback OnResult = {}) override;
  // The result of the built-in sender: logged; a failure is shown with its reason.
  void MailSent(bool Failed, const QString& Reason = {}, const QString& UserReason = {});
  // Queues one SMS per valid number; returns how many rows were written.
  int LogSMS(int SMSType, int SMSDocID, const QString& SMSText, const QString& SMSNumber);
  void SetConvertList(const QList<int>& types) override { FConvertList = types; }
  QList<int> ConvertList() const { return FConvertList; }

  TReport Report;
  QHash<QString, TValueGetter> ValueGetters;
  QPointer<TdlgSelReport> SelReport;
  // External mail programs still running, with their private body folders.
  std::vector<std::pair<QPointer<QProcess>, std::shared_ptr<QTemporaryDir>>> Mailers;

  // The modal parts and the printer; the defaults show the real windows.
  std::function<void(TReport&)> ShowPreview;
  std::function<void(TReportDesigner&)> RunDesigner;
  TReportSaveDialog SaveDialog;
  std::function<bool(TReportExportType, TReportExportOptions&)> ExportOptions;
  std::function<void(const TReport&)> PrintDirect;
  std::function<bool(const QString& pdfFile, QString* error)> PrintPdf;

 private:
  TfrmParentMain& FMain;
  QList<int> FConvertList;
};
