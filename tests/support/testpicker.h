#pragma once
// A stand-in for one of the program's dialog slots while it lives; the program's own dialog (the
// one its main window registered) is given back when it ends, so no stand-in outlives its case.
//
// Header-only: the including target links korvena_common.
#include <utility>

#include "registry/u_shareddialogs.h"

// The one instance of a table of slots, found by the table's type (an overload beside the
// table, so that a program's own table, such as the cash desk's, gets stand-ins too).
inline TSharedDialogs& SlotsOf(TSharedDialogs*) { return SharedDialogs(); }

namespace KorvenaTest {

template <class Member>
struct TSlotOf;
template <class Owner, class Dialog>
struct TSlotOf<Dialog Owner::*> {
  using TOwner = Owner;
  using TDialog = Dialog;
};

template <auto Slot>
class TSharedDialogStandIn {
 public:
  using TOwner = typename TSlotOf<decltype(Slot)>::TOwner;
  using TDialog = typename TSlotOf<decltype(Slot)>::TDialog;
  explicit TSharedDialogStandIn(TDialog standIn) : FProgram(Slots().*Slot) {
    Slots().*Slot = std::move(standIn);
  }
  ~TSharedDialogStandIn() { Slots().*Slot = std::move(FProgram); }
  TSharedDialogStandIn(const TSharedDialogStandIn&) = delete;
  TSharedDialogStandIn& operator=(const TSharedDialogStandIn&) = delete;

 private:
  static TOwner& Slots() { return SlotsOf(static_cast<TOwner*>(nullptr)); }
  TDialog FProgram;
};

using TGoodsPickerStandIn = TSharedDialogStandIn<&TSharedDialogs::PickGoods>;
using TGoodsSelectionStandIn = TSharedDialogStandIn<&TSharedDialogs::SelectGoods>;
using TCagentPickerStandIn = TSharedDialogStandIn<&TSharedDialogs::PickCagent>;
using TGoodsCardStandIn = TSharedDialogStandIn<&TSharedDialogs::EditGoods>;
using TCagentCardStandIn = TSharedDialogStandIn<&TSharedDialogs::EditCagent>;
using TGoodsHistoryStandIn = TSharedDialogStandIn<&TSharedDialogs::GoodsHistory>;

}  // namespace KorvenaTest
