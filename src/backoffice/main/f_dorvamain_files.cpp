// Document files, report template files and the composite report.
#include "f_dorvamain.h"

void TfrmDorvaMain::FileOpen() {}
void TfrmDorvaMain::FileSave() {}
void TfrmDorvaMain::FileImport() {}
void TfrmDorvaMain::ExportTemplates() {}
void TfrmDorvaMain::ImportTemplates() {}
void TfrmDorvaMain::CompositeReport() {}
