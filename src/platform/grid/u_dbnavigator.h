#pragma once
// The navigator: buttons that move through, add, delete, post, cancel and refresh the rows of
// a TDataLink, enabled as the link's row and state allow.

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "u_datalink.h"

class TDBNavigator : public QWidget {
  Q_OBJECT
public:
  enum TButton { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh, nbCount };

  explicit TDBNavigator(QWidget* parent = nullptr);
  void SetDataLink(TDataLink* link);
  TDataLink* DataLink() const { return FLink; }
  QToolButton* Button(TButton button) const { return FButtons[button]; }
  void SetVisibleButtons(const QList<TButton>& buttons);
  void Click(TButton button);

signals:
  void Clicked(TDBNavigator::TButton button);

private:
  void UpdateButtons();
  QPointer<TDataLink> FLink;
  QToolButton* FButtons[nbCount];
};
