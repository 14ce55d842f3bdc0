#pragma once
// The program's shared pickers and cards that windows open without knowing their classes: the
// goods picker, card and history, the counterparty card and picker, the document history.
// Each dialog's own unit fills its slot once at program start (the dialog itself is made on
// first use, SingleDialog); a window calls the slot. An empty slot means the program has no
// such dialog: callers say so to the user (NotAvailable) instead of failing.
//
// The requests and results carry only what callers set and read; the dialogs keep their own
// properties. Main thread only.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct TGoodsPickRequest {
  bool AllowEdits = false;
  int TovarID = -1;   // pre-positions the picker on this goods item
  QString QueryText;  // a code to look up (a scan the catalogue lacks)
};

struct TGoodsPick {
  int TovarID = -1;
  QString TovarCode;
  QString TovarName;
  QString Serial;  // the serial number chosen in the picker, empty when none
};

// A goods card opened with a caller's proposals.
struct TGoodsCardRequest {
  int TovarID = 0;                   // 0: a new card
  QString NewName;                   // the name proposed for a new card
  std::optional<QList<int>> Groups;  // replaces the groups the card would show
};

struct TCagentPick {
  int ID = -1;
  int CType = -1;
};

struct TSharedDialogs {
  // The goods picker: the chosen goods item, or nothing when cancelled.
  std::function<std::optional<TGoodsPick>(const TGoodsPickRequest&)> PickGoods;
  // The goods selection list (groups, tag filter, offers, picture): the chosen goods id, or
  // nothing when cancelled; tovarId > 0 positions it first.
  std::function<std::optional<int>(int tovarId)> SelectGoods;
  // The goods card on a goods item: true on OK.
  std::function<bool(int tovarId)> EditGoods;
  // The goods card with the caller's proposals: the stored card's id on OK (a new card's new
  // id), nothing when cancelled.
  std::function<std::optional<int>(const TGoodsCardRequest&)> GoodsCard;
  // The goods movement history of a goods item (and serial).
  std::function<void(int tovarId, const QString& name, const QString& serial)> GoodsHistory;
  // The counterparty card: newId -1 makes a new counterparty of type ctype; returns the
  // stored counterparty's id on OK.
  std::function<std::optional<int>(int newId, int ctype)> EditCagent;
  // The counterparty picker limited to ctype (-1: any type).
  std::function<std::optional<TCagentPick>(int ctype)> PickCagent;
  // The change history of a document.
  std::function<void(int documentType, qint64 documentId)> DocumentHistory;

  // Every slot by name (the wiring test); a slot added above without a line here fails to
  // compile.
  template <class F>
  void ForEachSlot(F&& f) const {
    f("PickGoods", bool(PickGoods));
    f("SelectGoods", bool(SelectGoods));
    f("EditGoods", bool(EditGoods));
    f("GoodsCard", bool(GoodsCard));
    f("GoodsHistory", bool(GoodsHistory));
    f("EditCagent", bool(EditCagent));
    f("PickCagent", bool(PickCagent));
    f("DocumentHistory", bool(DocumentHistory));
  }

  // "Діалог «%1» у цій програмі недоступний." shown to the user, with an English log line.
  static void NotAvailable(const QString& caption);
};

static_assert(sizeof(TSharedDialogs) == 8 * sizeof(std::function<void()>),
              "list the new slot in ForEachSlot");

// The one set of slots of the running program.
TSharedDialogs& SharedDialogs();
