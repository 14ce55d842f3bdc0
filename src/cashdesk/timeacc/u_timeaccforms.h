#pragma once
// The cash desk's time-accounting window and the cash-desk dialogs opened by slot
// (u_cashdeskslots.h): registered once by the program's start-up.

class TWindowRegistry;

// Registers frmTimeAcc (TfrmTimeAcc).
void RegisterTimeAccForms(TWindowRegistry& registry);
// Fills the slots of a client's purchases (TdlgChecksHistory), of the choice of a goods code
// (TdlgCorrectBarcode) and of the money order on the hardware-service printer (the sale
// screen's client sends it).
void RegisterCashdeskDialogSlots();
