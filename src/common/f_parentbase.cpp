/*
 * Gives the window hooks their default behaviour: most do nothing, so a descendant overrides just
 * those it needs, while a scanned document code is opened through the main form.
 */
#include "f_parentbase.h"

#include "f_parentmain.h"
#include "u_logger.h"

TfrmParentBase::TfrmParentBase(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

TfrmParentBase::~TfrmParentBase() = default;

void TfrmParentBase::FormCreate() {
  if (Logger) Logger->Log(llDebug, QStringLiteral("Created ") + objectName());
}

void TfrmParentBase::LoadFormSettings() {}
void TfrmParentBase::SaveFormSettings() {}

// The arguments change places: ShowDocument takes the id before the type.
void TfrmParentBase::ScanDocumentCode(int codeType, qint64 id) {
  GetMainForm()->ShowDocument(id, codeType, QDate(), QDate(), 0);
}

void TfrmParentBase::ScanBarcode(const QString&) {}
void TfrmParentBase::ScanOtherCode(const QString&) {}
void TfrmParentBase::ShowHelp() {}
void TfrmParentBase::ScanInput(const QString&) {}
void TfrmParentBase::ReloadForm() {}
void TfrmParentBase::ProcessEvent(const QString&, int) {}
