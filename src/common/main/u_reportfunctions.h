#pragma once
// The programs' own functions in report templates (category "Korvena"), with the context each
// call sees: which window is active and whether the fiscal register or the last payment may be
// shown. The nine PRRO functions answer only in Vimo with a fiscal register or in Dorva's
// sales-receipt journal (type 3); the ten LastPayment functions only in Vimo with a register or
// in Dorva's payment journal (type 8); elsewhere they give placeholders.
//
// TMainReports is the main window's report state (f_parentmain_reports.cpp): the engine, the
// getters, the fiscal and payment records, the template picker and the hooks through which the
// modal parts are shown (tests replace them). Main thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "link/u_pellix.h"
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

struct TMainReports {
  TReport Report;
  QHash<QString, TValueGetter> ValueGetters;
  QList<int> ConvertList;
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
};
