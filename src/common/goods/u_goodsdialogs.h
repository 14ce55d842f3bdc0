#pragma once
// Fills the shared goods slots (picker, selection list, card, history) with the goods dialogs.
// Called once at program start (tests call it themselves). Main thread only.
void RegisterGoodsDialogs();
