#pragma once
// TReport: one report of a program. It holds a template, the named data sources the template
// reads, the program's user functions and variables, and the pages of the last runs; it
// prepares, prints and exports. Main thread only (fonts and painting). Errors raise EReportError.
//
//   TReport report;
//   report.LoadFromXml(body);
//   report.SetDataSource("frdMaster", headerModel);
//   report.RegisterFunction({"GetInitials", "Korvena", "function GetInitials(s: string): string",
//                            "...", [](const QVariantList& a) { return MakeInitials(a.value(0));
//                            }});
//   report.Prepare();
//   report.Export(TReportExportType::PDF, "out.pdf");

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "u_reportdata.h"
#include "u_reporterror.h"
#include "u_reportexport.h"
#include "u_reportprepared.h"
#include "u_reporttemplate.h"

class QPrinter;

struct TReportFunction {
  QString Name;         // as templates write it; called in any case
  QString Category;     // for the designer's list ("Korvena")
  QString Declaration;  // "function GetInitials(s: string): string"
  QString Description;
  std::function<QVariant(const QVariantList& args)> Handler;
};

class TReport {
 public:
  // Called for a function name that no registered function and no built-in answers
  // (the name in upper case); nullopt makes it an error.
  using TFunctionFallback =
      std::function<std::optional<QVariant>(const QString& upperName, const QVariantList& args)>;

  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  // Templates. A failed load leaves the previous template in place.
  void LoadFromXml(const QByteArray& xml);
  void LoadFromFile(const QString& fileName);
  QByteArray SaveToXml() const;
  void SaveToFile(const QString& fileName) const;
  std::shared_ptr<const TReportTemplate> Template() const { return FTemplate; }
  void SetTemplate(std::shared_ptr<const TReportTemplate> t);
  // A blank template, no prepared pages; sources, functions and variables stay.
  void Clear();
  // The name the designer shows and saves under (REPORT_NAME).
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& name) { FFileName = name; }

  // Data sources; a name or user name the template uses but nobody bound gives no rows.
  TReportDataSource& SetDataSource(const QString& name, QAbstractItemModel* model,
                                   const QString& userName = {});
  void RemoveDataSource(const QString& name);
  void ClearDataSources();
  TReportDataSource* FindDataSource(const QString& nameOrUserName) const;
  std::vector<TReportDataSource*> DataSources() const;

  // Functions and variables of the program.
  void RegisterFunction(TReportFunction f);
  const std::vector<TReportFunction>& Functions() const { return FFunctions; }
  const TReportFunction* FindFunction(const QString& name) const;
  void SetFunctionFallback(TFunctionFallback f) { FFallback = std::move(f); }
  const TFunctionFallback& FunctionFallback() const { return FFallback; }
  void SetVariable(const QString& name, const QVariant& value);
  std::optional<QVariant> Variable(const QString& name) const;
  // The moment that Date, Time and Now show (the start of each run when not set).
  void SetNow(const QDateTime& now) { FNow = now; }
  QDateTime Now() const { return FNow.isValid() ? FNow : QDateTime::currentDateTime(); }
  // Pictures named by file: relative names are found here (the program folder when empty).
  void SetBaseFolder(const QString& folder) { FBaseFolder = folder; }
  const QString& BaseFolder() const { return FBaseFolder; }

  // Runs the template over the sources; append keeps the pages of earlier runs.
  void Prepare(bool append = false);
  const TPreparedReport& Prepared() const { return FPrepared; }
  void ClearPrepared() { FPrepared.Clear(); }
  int PageCount() const { return int(FPrepared.Pages.size()); }

  // Prints the prepared pages (fromPage/toPage 1-based, 0 for all).
  void Print(QPrinter& printer, int fromPage = 0, int toPage = 0) const;
  // To the system's default printer without a dialog.
  void PrintToDefaultPrinter() const;
  void Export(TReportExportType type, const QString& fileName,
              const TReportExportOptions& options = {}) const;

 private:
  std::shared_ptr<const TReportTemplate> FTemplate;
  QString FFileName;
  std::vector<std::unique_ptr<TReportDataSource>> FSources;
  std::vector<TReportFunction> FFunctions;
  QHash<QString, int> FFunctionIndex;
  TFunctionFallback FFallback;
  QHash<QString, QVariant> FVariables;  // upper-case name
  QDateTime FNow;
  QString FBaseFolder;
  TPreparedReport FPrepared;
};
