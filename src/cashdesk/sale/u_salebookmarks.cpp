// The sale screen's bookmarks: goods sold often, per cash desk (and optionally per computer).
#include "u_salebookmarks.h"

#include <QEvent>
#include <QMenu>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "registry/u_shareddialogs.h"
#include "session/u_session.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

// The context is copied, but the screen and panel are held as plain pointers and used without null
// checks, so both must outlive this object. The button and menu get Qt parents, which delete them.
// No bookmarks are loaded here; that takes a call to FavRestore.
TSaleBookmarks::TSaleBookmarks(const TWindowContext& context, QWidget* screen, QWidget* panel,
                               std::function<void(const QString&)> scan)
    : FContext(context), FScreen(screen), FPanel(panel), FScan(std::move(scan)) {
  btnAddFav = new QPushButton(QStringLiteral("Додати закладку"), FPanel);
  btnAddFav->setObjectName(QStringLiteral("btnAddFav"));
  // This rectangle is also the unit of the bookmark grid: FavSlotRect takes its origin and cell
  // size from it, so resizing the button moves and resizes every bookmark.
  btnAddFav->setGeometry(6, 6, 170, 27);
  connect(btnAddFav, &QPushButton::clicked, this, [this] { btnAddFavClick(); });
  pppBookMark = new QMenu(FScreen);
  pppBookMark->setObjectName(QStringLiteral("pppBookMark"));
  FPanel->installEventFilter(this);
}

bool TSaleBookmarks::eventFilter(QObject* watched, QEvent* event) {
  // The bookmarks' slots follow the panel's width.
  if (watched == FPanel && event->type() == QEvent::Resize) {
    // Slot 0 is the add button's own place, so bookmarks count from 1.
    int slot = 1;
    for (TFavButton* b : FavButtons()) PlaceBookmark(b, slot++);
  }
  // False lets the panel go on to handle the event itself; the filter only watches.
  return false;
}

// The panel's child list is the only record of the bookmarks. It keeps creation order, which gives
// the slot order, and the add button is left out because it is a plain QPushButton.
QList<TFavButton*> TSaleBookmarks::FavButtons() const {
  return FPanel->findChildren<TFavButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void TSaleBookmarks::PlaceBookmark(TFavButton* button, int slot) {
  button->setGeometry(FavSlotRect(slot, FPanel->width(), btnAddFav->geometry()));
}

// Builds and wires a button but does not position it; the caller follows with PlaceBookmark.
TFavButton* TSaleBookmarks::MakeBookmark(int tovarId, const QString& name, int dbId) {
  auto* b = new TFavButton(FavCaption(name), FPanel);
  b->setObjectName(QStringLiteral("fav%1").arg(dbId));
  b->TovarID = tovarId;
  b->DBID = dbId;
  // The full name is kept here because the caption may be shortened, and the delete and replace
  // questions read it back from the tooltip.
  b->setToolTip(name);
  b->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(b, &QPushButton::clicked, this, [this, b] { FavButtonClick(b); });
  connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
    QMenu menu(FScreen);
    menu.addAction(QStringLiteral("Замінити товар на закладці"), this,
                   [this, b] { mniReplaceBookmarkClick(b); });
    menu.addAction(QStringLiteral("Видалити закладку"), this,
                   [this, b] { mniDeleteBookmarkClick(b); });
    menu.exec(b->mapToGlobal(at));
  });
  // A child added to a panel that is already visible stays hidden until it is shown explicitly.
  b->show();
  return b;
}

// Rebuilds the buttons from the database, so pointers to earlier TFavButton objects are invalid
// after this call.
void TSaleBookmarks::FavRestore() {
  const QList<TFavButton*> old = FavButtons();
  // Deleting at once removes the buttons from the panel's child list, so FavButtons() counts only
  // the new ones. With deleteLater the old ones would still be found until the event loop ran.
  for (int i = old.size() - 1; i >= 0; --i) delete old[i];
  TFbQuery q(FContext.Database, FContext.Read);
  // Rows with no address show on every computer of the cash desk, the others only on the matching
  // address. The join leaves out bookmarks whose goods row is gone, and ordering by id keeps the
  // slots stable between reloads.
  q.SetSQL(QStringLiteral(
      "select f.tovar_id, f.id, t.name from s_favourites f join r_tovar t on t.id = f.tovar_id "
      "where f.cashdesk_id = :P1 and (f.cashdesk_addr = :P2 or f.cashdesk_addr is null) order by "
      "f.id"));
  q.SetParam(QStringLiteral("P1"), FContext.Session().CachedeskID());
  q.SetParam(QStringLiteral("P2"), FContext.Session().ClientIPAddress());
  q.ExecQuery();
  QStringList ids;
  int slot = 1;
  for (; !q.Eof(); q.Next()) {
    const int tovar = q.Field(0).Value().toInt();
    PlaceBookmark(MakeBookmark(tovar, q.Field(2).AsString(), q.Field(1).Value().toInt()), slot++);
    LogLine(llDebug, QStringLiteral("Restored favourites item %1").arg(tovar));
    ids << QString::number(tovar);
  }
  q.Close();
  if (!ids.isEmpty())
    LogLine(llDebug, QStringLiteral("Restored favourites list: ") + ids.join(QLatin1Char(',')));
}

// Writes to the log only; the add, replace and delete handlers have each committed their own
// change already.
void TSaleBookmarks::FavLogSave() {
  QStringList ids;
  for (TFavButton* b : FavButtons()) ids << QString::number(b->TovarID);
  if (!ids.isEmpty())
    LogLine(llDebug, QStringLiteral("Saved favourites list: ") + ids.join(QLatin1Char(',')));
}

// Goods can have several codes; the one with the lowest id is taken and passed on as if it had
// been scanned.
void TSaleBookmarks::FavButtonClick(TFavButton* button) {
  if (!button) return;
  const QString code =
      TFbQuery::SelectValue(
          FContext.Database, FContext.Read,
          QStringLiteral(
              "select first 1 tovar_code from c_aggrtovar where tovar_id = :ID order by id"),
          {{QStringLiteral("ID"), button->TovarID}})
          .toString();
  FScan(code);
}

void TSaleBookmarks::btnAddFavClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(FContext, TGoodsPickRequest{false, -1, {}});
  if (!pick || pick->TovarID <= 0) return;
  // The write scope opens only after the picker has closed, so no write waits on the cashier's
  // choice.
  TFbTransactionScope scope(*FContext.Write);
  TFbQuery q(FContext.Database, FContext.Write);
  q.SetSQL(
      QStringLiteral("insert into s_favourites (cashdesk_id, cashdesk_addr, tovar_id) values "
                     "(:P_CASH_ID, :P_CASH_ADDR, "
                     ":P_TOVAR_ID) returning id"));
  q.SetParam(QStringLiteral("P_CASH_ID"), FContext.Session().CachedeskID());
  // The address is stored with the row, so a bookmark added here is restored only for this address
  // at this cash desk.
  q.SetParam(QStringLiteral("P_CASH_ADDR"), FContext.Session().ClientIPAddress());
  q.SetParam(QStringLiteral("P_TOVAR_ID"), pick->TovarID);
  q.ExecQuery();
  // The new id must be read before the query closes. No returned row gives 0, which ends in the
  // error message below without a button being made.
  const int id = q.Eof() ? 0 : q.Field(0).Value().toInt();
  q.Close();
  scope.Commit();
  if (id <= 0) {
    ShowError(QStringLiteral("Не вдалося додати товар до обраного."), FScreen);
    return;
  }
  LogLine(llDebug, QStringLiteral("Added to favourites list: %1").arg(pick->TovarID));
  // Counted before the new button joins the panel: with three bookmarks present, the new one takes
  // slot 4.
  const int slot = int(FavButtons().size()) + 1;
  PlaceBookmark(MakeBookmark(pick->TovarID, pick->TovarName, id), slot);
}

void TSaleBookmarks::mniDeleteBookmarkClick(TFavButton* button) {
  if (!button) return;
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете видалити закладку \r\n") + button->toolTip() +
                    QStringLiteral("?"),
                FScreen))
    return;
  TFbTransactionScope scope(*FContext.Write);
  TFbQuery q(FContext.Database, FContext.Write);
  q.SetSQL(QStringLiteral("delete from s_favourites where id = :ID"));
  q.SetParam(QStringLiteral("ID"), button->DBID);
  q.ExecQuery();
  scope.Commit();
  LogLine(llDebug, QStringLiteral("Removed from favourites list: %1").arg(button->TovarID));
  // Reloading closes the gap in the slots. It deletes every bookmark button, this one included, so
  // the log line that reads it has to come first.
  FavRestore();
}

void TSaleBookmarks::mniReplaceBookmarkClick(TFavButton* button) {
  if (!button) return;
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете замінити закладку\r\n") + button->toolTip() +
                    QStringLiteral("?"),
                FScreen))
    return;
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(FContext, TGoodsPickRequest{false, button->TovarID, {}});
  if (!pick || pick->TovarID <= 0) return;
  TFbTransactionScope scope(*FContext.Write);
  TFbQuery q(FContext.Database, FContext.Write);
  // The row keeps its id, so the bookmark holds its slot after the next reload and DBID stays
  // valid.
  q.SetSQL(QStringLiteral("update s_favourites set tovar_id = :NEW_TOVAR_ID where id = :ID"));
  q.SetParam(QStringLiteral("NEW_TOVAR_ID"), pick->TovarID);
  q.SetParam(QStringLiteral("ID"), button->DBID);
  q.ExecQuery();
  scope.Commit();
  // The button changes only after the commit, so a failed write that throws leaves it showing the
  // goods still stored.
  const int old = button->TovarID;
  button->TovarID = pick->TovarID;
  button->setText(FavCaption(pick->TovarName));
  button->setToolTip(pick->TovarName);
  LogLine(llDebug, QStringLiteral("Updated favourites list: %1 to %2").arg(old).arg(pick->TovarID));
}
