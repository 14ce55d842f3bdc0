#pragma once
// TSaleBookmarks: the sale screen's bookmarks, goods sold often, per cash desk (and optionally
// per computer), kept in S_FAVOURITES. It owns the add button, the bookmark menu and the
// bookmark buttons on the screen's favourites panel, whose width it follows; a bookmark's
// click hands its goods code to the screen's scan. Owner: the sale screen; main thread only.
// The writes commit on the main write transaction; a database error passes to the caller.

#include <QList>
#include <QObject>
#include <QPushButton>

#include <functional>

#include "registry/u_windowcontext.h"

class QMenu;

// A bookmark of the favourites panel.
class TFavButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
  int TovarID = 0;
  int DBID = 0;
};

class TSaleBookmarks : public QObject {
 public:
  // `panel` holds the buttons; `screen` is the parent of messages and menus; `scan` takes the
  // goods code of a clicked bookmark.
  TSaleBookmarks(const TWindowContext& context, QWidget* screen, QWidget* panel,
                 std::function<void(const QString&)> scan);

  void FavRestore();
  void FavLogSave();
  void btnAddFavClick();
  void FavButtonClick(TFavButton* button);
  void mniReplaceBookmarkClick(TFavButton* button);
  void mniDeleteBookmarkClick(TFavButton* button);
  QList<TFavButton*> FavButtons() const;

  QPushButton* btnAddFav = nullptr;
  QMenu* pppBookMark = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceBookmark(TFavButton* button, int slot);
  TFavButton* MakeBookmark(int tovarId, const QString& name, int dbId);

  TWindowContext FContext;
  QWidget* FScreen;
  QWidget* FPanel;
  std::function<void(const QString&)> FScan;
};
