#pragma once
// A stand-in for the program's goods picker while it lives; the program's own picker (the one
// its main window registered) is given back when it ends, so no stand-in outlives its case.
//
// Header-only: the including target links korvena_common.
#include <utility>

#include "u_shareddialogs.h"

namespace KorvenaTest {

class TGoodsPickerStandIn {
 public:
  using TPicker = decltype(TSharedDialogs::PickGoods);
  explicit TGoodsPickerStandIn(TPicker standIn) : FProgram(SharedDialogs().PickGoods) {
    SharedDialogs().PickGoods = std::move(standIn);
  }
  ~TGoodsPickerStandIn() { SharedDialogs().PickGoods = FProgram; }
  TGoodsPickerStandIn(const TGoodsPickerStandIn&) = delete;
  TGoodsPickerStandIn& operator=(const TGoodsPickerStandIn&) = delete;

 private:
  TPicker FProgram;
};

}  // namespace KorvenaTest
