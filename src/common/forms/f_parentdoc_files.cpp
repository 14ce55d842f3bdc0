// JSON document files, import through the document-import service and the import
// configuration editor of the document window base.
#include "f_parentdoc.h"
#include "u_logger.h"

void TfrmParentDoc::SaveDocument(const QString& fileName) {
  LogLine(llWarn, QStringLiteral("SaveDocument is not available yet (%1)").arg(fileName));
}

void TfrmParentDoc::LoadDocument(const QString& fileName) {
  LogLine(llWarn, QStringLiteral("LoadDocument is not available yet (%1)").arg(fileName));
}

void TfrmParentDoc::ImportDocument() { LogLine(llWarn, QStringLiteral("ImportDocument is not available yet")); }

void TfrmParentDoc::EditImportSettings() {
  LogLine(llWarn, QStringLiteral("The import settings editor is not available yet"));
}
