#pragma once
// Fills the shared goods slots (picker, card, history) with the goods dialogs. Called once at
// program start (tests call it themselves). Main thread only.
void RegisterGoodsDialogs();
