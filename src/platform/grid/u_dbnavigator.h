#pragma once
// The navigator: buttons that move through, add, delete, post, cancel and refresh the rows of
// a TDataLink, enabled as the link's row and state allow.

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "u_datalink.h"

class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum TButton {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbPost,
    nbCancel,
    nbRefresh,
    nbCount
  };

  explicit TDBNavigator(QWidget* parent = nullptr);
  void SetDataLink(TDataLink* link);
  TDataLink* DataLink() const { return FLink; }
  QToolButton* Button(TButton button) const { return FButtons[button]; }
  void SetVisibleButtons(const QList<TButton>& buttons);
  void Click(TButton button);
  // Whether the rows are being edited, when something other than the link knows it (a
  // database dataset edited through its own operations); the link's state otherwise.
  std::function<bool()> IsEditing;
  void UpdateButtons();

 signals:
  void Clicked(TDBNavigator::TButton button);

 private:
  QPointer<TDataLink> FLink;
  QToolButton* FButtons[nbCount];
};
