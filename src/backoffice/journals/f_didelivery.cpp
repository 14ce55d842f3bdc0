/*
 * Sets the delivery journal on the TfrmJournal base, which is constructed from Decl. Scanning,
 * key, pick-list and before-post handling go straight on to the base, while InitializeForm adds a
 * step of its own after it.
 */
#include "f_didelivery.h"

TfrmDIDelivery::TfrmDIDelivery(const TWindowContext& context, QWidget* parent) : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIDelivery"));
}

void TfrmDIDelivery::InitializeForm() {
  TfrmJournal::InitializeForm();
  // Each initialization starts with FPrevSerial empty, whatever an earlier use of the form left in
  // it.
  FPrevSerial.clear();
}

void TfrmDIDelivery::FillHeaderPickLists() { TfrmJournal::FillHeaderPickLists(); }
void TfrmDIDelivery::ScanOtherCode(const QString& code) { TfrmJournal::ScanOtherCode(code); }
void TfrmDIDelivery::CalcPrintLabels() {}
void TfrmDIDelivery::CorrectClosedLine() {}
void TfrmDIDelivery::btnAddLabelClick() {}
void TfrmDIDelivery::btnPrintQueueClick() {}
void TfrmDIDelivery::btnFillFromCagentClick() {}
void TfrmDIDelivery::btnCorBarcodeClick() {}
void TfrmDIDelivery::SerialsButtonClick() {}
bool TfrmDIDelivery::FormKeyUp(QKeyEvent* event) { return TfrmJournal::FormKeyUp(event); }
void TfrmDIDelivery::fdsHeadersBeforePost() { TfrmJournal::fdsHeadersBeforePost(); }
void TfrmDIDelivery::fdsContentsBeforePost() { TfrmJournal::fdsContentsBeforePost(); }
