#pragma once
// The program's own goods picker, kept when a case starts (after its main window registered
// it) and given back when the case ends: a case that stands in for the picker never leaves its
// stand-in to the next case.
//
// Header-only: the including target links korvena_common.
#include "u_shareddialogs.h"

namespace KorvenaTest {

class TProgramGoodsPicker {
public:
  void Keep() { FPicker = SharedDialogs().PickGoods; }
  void GiveBack() { SharedDialogs().PickGoods = FPicker; }

private:
  decltype(TSharedDialogs::PickGoods) FPicker;
};

}  // namespace KorvenaTest
