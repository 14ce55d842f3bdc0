#pragma once
// The program's shared pickers and cards that windows open without knowing their classes: the
// goods picker, card and history, the counterparty card and picker, the document history, and
// the dialogs the window bases themselves open (column manager, translations, group editor and
// picker, work period, the import configuration editor), so that the
// framework includes none of the dialogs' units.
// Each dialog's own unit fills its slot once at program start (the dialog itself is made on
// first use, SingleDialog); a window calls the slot. An empty slot means the program has no
// such dialog: callers say so to the user (NotAvailable) instead of failing.
//
// The requests and results carry only what callers set and read; the dialogs keep their own
// properties. The counterparty, history and framework slots take the asking window's context,
// which their dialog is made with (the goods slots do not yet). Main thread only.

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

struct TWindowContext;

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

// The column manager's lists: caption and column index of each visible, hidden and default
// column.
struct TColumnChoice {
  using TEntries = QList<QPair<QString, int>>;
  TEntries Visible;
  TEntries Hidden;
  TEntries Defaults;
};

// The translations of one text field of one record.
struct TTranslationRequest {
  int EntityType = 0;  // goods: 1, goods group: 2
  int EntityID = 0;
  QString FieldName;
  QString OriginalValue;
};

// A goods group as the group editor is opened with it and returns it.
struct TGroupEdit {
  int GroupID = -1;  // -1: a new group
  int ParentID = 0;
  QString ParentName;
  QString GroupName;
  QString GroupNote;  // returned only
};

struct TSharedDialogs {
  // The goods picker: the chosen goods item, or nothing when cancelled.
  std::function<std::optional<TGoodsPick>(const TWindowContext&, const TGoodsPickRequest&)>
      PickGoods;
  // The goods selection list (groups, tag filter, offers, picture): the chosen goods id, or
  // nothing when cancelled; tovarId > 0 positions it first.
  std::function<std::optional<int>(const TWindowContext&, int tovarId)> SelectGoods;
  // The goods card on a goods item: true on OK.
  std::function<bool(const TWindowContext&, int tovarId)> EditGoods;
  // The goods card with the caller's proposals: the stored card's id on OK (a new card's new
  // id), nothing when cancelled.
  std::function<std::optional<int>(const TWindowContext&, const TGoodsCardRequest&)> GoodsCard;
  // The goods movement history of a goods item (and serial).
  std::function<void(const TWindowContext&, int tovarId, const QString& name,
                     const QString& serial)>
      GoodsHistory;
  // The counterparty card: newId -1 makes a new counterparty of type ctype; returns the
  // stored counterparty's id on OK.
  std::function<std::optional<int>(const TWindowContext&, int newId, int ctype)> EditCagent;
  // The counterparty picker limited to ctype (-1: any type).
  std::function<std::optional<TCagentPick>(const TWindowContext&, int ctype)> PickCagent;
  // The change history of a document.
  std::function<void(const TWindowContext&, int documentType, qint64 documentId)> DocumentHistory;
  // The column manager: the indexes of the columns ticked on OK.
  std::function<std::optional<QList<int>>(const TWindowContext&, const TColumnChoice&)>
      ManageColumns;
  // The translations editor of one field.
  std::function<void(const TWindowContext&, const TTranslationRequest&)> EditTranslations;
  // The group editor (a new group is stored by the editor itself): the edited values on OK.
  std::function<std::optional<TGroupEdit>(const TWindowContext&, const TGroupEdit&)> EditGroup;
  // The group picker positioned on a group: the chosen group on OK (-1: none chosen).
  std::function<std::optional<int>(const TWindowContext&, int groupId)> PickGroup;
  // The work period editor: the start and stop chosen on OK.
  std::function<std::optional<QPair<QDate, QDate>>(const TWindowContext&, const QDate& start,
                                                   const QDate& stop)>
      CorrectPeriod;
  // The import configuration editor over text with the journal's column titles: the edited
  // text on OK.
  std::function<std::optional<QString>(const TWindowContext&, const QString& text,
                                       const QHash<QString, QString>& fieldTitles)>
      EditImportConfig;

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
    f("ManageColumns", bool(ManageColumns));
    f("EditTranslations", bool(EditTranslations));
    f("EditGroup", bool(EditGroup));
    f("PickGroup", bool(PickGroup));
    f("CorrectPeriod", bool(CorrectPeriod));
    f("EditImportConfig", bool(EditImportConfig));
  }

  // "Діалог «%1» у цій програмі недоступний." shown to the user, with an English log line.
  static void NotAvailable(const QString& caption);
};

static_assert(sizeof(TSharedDialogs) == 14 * sizeof(std::function<void()>),
              "list the new slot in ForEachSlot");

// The one set of slots of the running program.
TSharedDialogs& SharedDialogs();
