#pragma once
// A stand-in for one of the program's shared dialogs while it lives; the program's own dialog (the
// one its main window registered) is given back when it ends, so no stand-in outlives its case.
//
// Header-only: the including target links korvena_common.
#include <type_traits>
#include <utility>

#include "forms/u_shareddialogs.h"

namespace KorvenaTest {

template <auto Slot>
class TSharedDialogStandIn {
 public:
  using TDialog = std::remove_reference_t<decltype(std::declval<TSharedDialogs&>().*Slot)>;
  explicit TSharedDialogStandIn(TDialog standIn) : FProgram(SharedDialogs().*Slot) {
    SharedDialogs().*Slot = std::move(standIn);
  }
  ~TSharedDialogStandIn() { SharedDialogs().*Slot = std::move(FProgram); }
  TSharedDialogStandIn(const TSharedDialogStandIn&) = delete;
  TSharedDialogStandIn& operator=(const TSharedDialogStandIn&) = delete;

 private:
  TDialog FProgram;
};

using TGoodsPickerStandIn = TSharedDialogStandIn<&TSharedDialogs::PickGoods>;
using TGoodsSelectionStandIn = TSharedDialogStandIn<&TSharedDialogs::SelectGoods>;
using TCagentPickerStandIn = TSharedDialogStandIn<&TSharedDialogs::PickCagent>;
using TGoodsCardStandIn = TSharedDialogStandIn<&TSharedDialogs::EditGoods>;
using TCagentCardStandIn = TSharedDialogStandIn<&TSharedDialogs::EditCagent>;
using TGoodsHistoryStandIn = TSharedDialogStandIn<&TSharedDialogs::GoodsHistory>;

}  // namespace KorvenaTest
