#pragma once
// The cash desk's time-accounting window and the cash-desk dialogs opened by slot
// (u_cashdeskslots.h): registered once when the program registers its windows.

class TWindowRegistry;

// Registers frmTimeAcc (TfrmTimeAcc) and fills the slots of a client's purchases
// (TdlgChecksHistory), of the choice of a goods code (TdlgCorrectBarcode) and of the money
// order on the hardware-service printer (the sale screen's client sends it).
void RegisterTimeAccForms(TWindowRegistry& registry);
