/*
 * Ties a template, data sources, functions and variables to the engine that turns them into pages,
 * and passes the finished pages on to a printer or an exporter. Prepare fills FPrepared, which
 * Print and Export only read, so it has to run before them. Sources, functions and variables are
 * found without regard to letter case.
 */
#include "u_report.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include "u_reportengine.h"
#include "u_reportrender.h"

TReport::TReport() : FTemplate(TReportTemplate::Blank()) {}
TReport::~TReport() = default;

// The assignment happens only after FromXml has returned, so an exception from it leaves FTemplate
// as it was.
void TReport::LoadFromXml(const QByteArray& xml) { FTemplate = TReportTemplate::FromXml(xml); }

void TReport::LoadFromFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EReportError(
        QStringLiteral("cannot read template %1: %2").arg(fileName, f.errorString()));
  LoadFromXml(f.readAll());
}

QByteArray TReport::SaveToXml() const { return FTemplate->ToXml(); }

void TReport::SaveToFile(const QString& fileName) const {
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // keeps the old template file.
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly) || f.write(SaveToXml()) < 0 || !f.commit())
    throw EReportError(
        QStringLiteral("cannot write template %1: %2").arg(fileName, f.errorString()));
}

void TReport::SetTemplate(std::shared_ptr<const TReportTemplate> t) {
  // Null is replaced by a blank template because SaveToXml and the engine dereference FTemplate
  // without a check.
  FTemplate = t ? std::move(t) : TReportTemplate::Blank();
}

void TReport::Clear() {
  FTemplate = TReportTemplate::Blank();
  FFileName.clear();
  FPrepared.Clear();
}

TReportDataSource& TReport::SetDataSource(const QString& name, QAbstractItemModel* model,
                                          const QString& userName) {
  // Removing first keeps names unique. References and pointers to the replaced source become
  // invalid, and the new one goes to the end of the list.
  RemoveDataSource(name);
  FSources.push_back(std::make_unique<TReportDataSource>(name, model, userName));
  return *FSources.back();
}

void TReport::RemoveDataSource(const QString& name) {
  std::erase_if(FSources,
                [&](const auto& s) { return s->Name().compare(name, Qt::CaseInsensitive) == 0; });
}

void TReport::ClearDataSources() { FSources.clear(); }

// Sources are tried in the order they were set, each by name and then by user name, so an earlier
// source's user name wins over a later source's name.
TReportDataSource* TReport::FindDataSource(const QString& name) const {
  for (const auto& s : FSources)
    if (s->Name().compare(name, Qt::CaseInsensitive) == 0 ||
        (!s->UserName().isEmpty() && s->UserName().compare(name, Qt::CaseInsensitive) == 0))
      return s.get();
  return nullptr;
}

std::vector<TReportDataSource*> TReport::DataSources() const {
  std::vector<TReportDataSource*> out;
  for (const auto& s : FSources) out.push_back(s.get());
  return out;
}

void TReport::RegisterFunction(TReportFunction f) {
  const QString key = f.Name.toUpper();
  // A function registered again under the same name, in any letter case, takes the old one's
  // place, so the indexes of the others stay right. Adding a new one may move the vector, so
  // pointers from FindFunction last only until then.
  if (auto it = FFunctionIndex.find(key); it != FFunctionIndex.end()) {
    FFunctions[size_t(*it)] = std::move(f);
    return;
  }
  FFunctionIndex.insert(key, int(FFunctions.size()));
  FFunctions.push_back(std::move(f));
}

const TReportFunction* TReport::FindFunction(const QString& name) const {
  auto it = FFunctionIndex.find(name.toUpper());
  return it == FFunctionIndex.end() ? nullptr : &FFunctions[size_t(*it)];
}

void TReport::SetVariable(const QString& name, const QVariant& value) {
  FVariables.insert(name.toUpper(), NormalizeReportValue(value));
}

// nullopt means the variable was never set; a variable set to null is still found and returns a
// null value.
std::optional<QVariant> TReport::Variable(const QString& name) const {
  auto it = FVariables.find(name.toUpper());
  if (it == FVariables.end()) return std::nullopt;
  return *it;
}

void TReport::Prepare(bool append) {
  if (!append) FPrepared.Clear();
  try {
    PrepareReportPages(*this, FTemplate, FPrepared);
  } catch (const EDecimalError& e) {
    throw EReportError(QStringLiteral("number out of range: %1").arg(QString::fromUtf8(e.what())));
  }
}

void TReport::Print(QPrinter& printer, int fromPage, int toPage) const {
  if (FPrepared.Pages.empty()) return;
  const int first = fromPage > 0 ? fromPage : 1;
  // A toPage beyond the end is cut to the page count: with 5 pages, both 9 and 0 give 5.
  const int last = toPage > 0 ? std::min<int>(toPage, PageCount()) : PageCount();
  // Item positions already include the template's margins, so the painter's origin has to be the
  // paper's edge and not the printable area.
  printer.setFullPage(true);
  printer.setDocName(FPrepared.Name.isEmpty() ? QStringLiteral("Korvena") : FPrepared.Name);
  auto layoutFor = [](const TPreparedPage& p) {
    const bool landscape = p.Size.width() > p.Size.height();
    // The size is given upright with the orientation apart: a page of 297 x 210 becomes 210 x 297
    // turned to landscape.
    const QSizeF portrait = landscape ? p.Size.transposed() : p.Size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
  };
  // The first page's layout must be set before the painter begins; later ones are set before
  // newPage, since a change during painting applies from the next page.
  printer.setPageLayout(layoutFor(FPrepared.Pages[size_t(first - 1)]));
  QPainter painter;
  if (!painter.begin(&printer))
    throw EReportError(QStringLiteral("cannot start printing on %1").arg(printer.printerName()));
  for (int i = first; i <= last; ++i) {
    const TPreparedPage& page = FPrepared.Pages[size_t(i - 1)];
    if (i > first) {
      printer.setPageLayout(layoutFor(page));
      printer.newPage();
    }
    RenderReportPage(painter, page);
  }
  painter.end();
}

void TReport::PrintToDefaultPrinter() const {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) throw EReportError(QStringLiteral("no default printer"));
  QPrinter printer(info, QPrinter::HighResolution);
  Print(printer);
}

void TReport::Export(TReportExportType type, const QString& fileName,
                     const TReportExportOptions& options) const {
  ExportReport(FPrepared, type, fileName, options);
}
