#pragma once
// A print template stored for a document type and the document exported through it by the
// program's report engine, as the user's "save as" would (HTML): the cases read what the
// engine wrote instead of stubbing it.

#include <QFile>
#include <QTemporaryDir>

#include "main/f_parentmain.h"
#include "main/u_reportfunctions.h"
#include "u_fbquery.h"

namespace KorvenaTest {

// Stores template `reportId` (`name`, document type `docType`) whose rows are `band` (a
// MasterData over `source`) and exports the active window's document of the type through it;
// the file's text, empty when the engine wrote none.
inline QString ExportThroughTemplate(TfrmParentMain* main, int reportId, const QString& name,
                                     int docType, const QString& source, const QString& band) {
  const QString body =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report name=\"T\">\n  <Page>\n"
          "    <MasterData name=\"Rows\" source=\"%1\" height=\"6\">\n%2"
          "    </MasterData>\n  </Page>\n</Report>")
          .arg(source, band);
  TFbQuery::ExecScoped(
      main->fdbMain(), main->ftrWrite(),
      QStringLiteral(
          "update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
          "values (:ID, :N, :DOC, :B, 0) matching (ID)"),
      {{QStringLiteral("ID"), reportId},
       {QStringLiteral("N"), name},
       {QStringLiteral("DOC"), docType},
       {QStringLiteral("B"), body.toUtf8()}});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.htm"));
  main->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = file;
    typeIndex = 4;
    return true;
  };
  main->Reports().ExportDocument(docType, reportId, 1, false);
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace KorvenaTest
