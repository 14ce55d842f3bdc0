/*
 * Drives a TDataLink from a row of tool buttons and keeps their enabled state in step with it. A
 * press goes through Click, which forwards the matching command to the link, emits Clicked and
 * then calls UpdateButtons; signals from the link and its model lead to UpdateButtons too. That
 * method works the state out afresh on each call, so it can run at any moment, also with no link
 * set. The button enum doubles as the index into the button array.
 */
#include "u_dbnavigator.h"

#include <QHBoxLayout>

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  // The entries must stand in the order of TButton: i picks the definition, the slot in FButtons
  // and the command Click sends.
  struct Def {
    const char* name;
    const char16_t* glyph;
    const char16_t* hint;
  } static const defs[nbCount] = {
      {"nbFirst", u"|◀", u"Перший запис"},  {"nbPrior", u"◀", u"Попередній запис"},
      {"nbNext", u"▶", u"Наступний запис"}, {"nbLast", u"▶|", u"Останній запис"},
      {"nbInsert", u"+", u"Додати запис"},  {"nbDelete", u"−", u"Видалити запис"},
      {"nbPost", u"✓", u"Зберегти зміни"},  {"nbCancel", u"✗", u"Скасувати зміни"},
      {"nbRefresh", u"↻", u"Оновити дані"},
  };
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  for (int i = 0; i < nbCount; ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(defs[i].name));
    b->setText(QString::fromUtf16(defs[i].glyph));
    b->setToolTip(QString::fromUtf16(defs[i].hint));
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, [this, i] { Click(static_cast<TButton>(i)); });
    layout->addWidget(b);
    FButtons[i] = b;
  }
  layout->addStretch();
  UpdateButtons();
}

void TDBNavigator::SetDataLink(TDataLink* link) {
  if (FLink) disconnect(FLink, nullptr, this, nullptr);
  FLink = link;
  if (link) {
    connect(link, &TDataLink::RowChanged, this, &TDBNavigator::UpdateButtons);
    connect(link, &TDataLink::StateChanged, this, &TDBNavigator::UpdateButtons);
    connect(link, &TDataLink::FieldChanged, this, &TDBNavigator::UpdateButtons);
    // Only the model the link has at this moment is connected, so the link needs its model before
    // this call.
    if (link->Model()) {
      connect(link->Model(), &QAbstractItemModel::rowsInserted, this, &TDBNavigator::UpdateButtons);
      connect(link->Model(), &QAbstractItemModel::rowsRemoved, this, &TDBNavigator::UpdateButtons);
      connect(link->Model(), &QAbstractItemModel::modelReset, this, &TDBNavigator::UpdateButtons);
    }
  }
  UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(const QList<TButton>& buttons) {
  for (int i = 0; i < nbCount; ++i)
    FButtons[i]->setVisible(buttons.contains(static_cast<TButton>(i)));
}

void TDBNavigator::Click(TButton button) {
  if (!FLink) return;
  switch (button) {
    case nbFirst:
      FLink->First();
      break;
    case nbPrior:
      FLink->Prior();
      break;
    case nbNext:
      FLink->Next();
      break;
    case nbLast:
      FLink->Last();
      break;
    case nbInsert:
      FLink->Insert();
      break;
    case nbDelete:
      FLink->Delete();
      break;
    case nbPost:
      FLink->Post();
      break;
    case nbCancel:
      FLink->Cancel();
      break;
    case nbRefresh:
      FLink->Refresh();
      break;
    case nbCount:
      break;
  }
  // Listeners run before the refresh, so whatever they change, including what IsEditing reads,
  // shows in the buttons.
  emit Clicked(button);
  UpdateButtons();
}

void TDBNavigator::UpdateButtons() {
  const bool active = FLink && FLink->Active();
  const int row = active ? FLink->Row() : -1;
  const int count = active ? FLink->RowCount() : 0;
  // A set IsEditing replaces the link's state entirely, even while the link is inactive.
  const bool editing = IsEditing ? IsEditing()
                                 : active && (FLink->State() == TDataLink::TState::Edit ||
                                              FLink->State() == TDataLink::TState::Insert);
  // Rows not fetched yet count as further rows: at row 9 of 10, 9 < 9 is false and only
  // canFetchMore keeps Next and Last enabled.
  const bool more = active && (row < count - 1 || FLink->Model()->canFetchMore({}));
  FButtons[nbFirst]->setEnabled(active && row > 0);
  FButtons[nbPrior]->setEnabled(active && row > 0);
  FButtons[nbNext]->setEnabled(more);
  FButtons[nbLast]->setEnabled(more);
  FButtons[nbInsert]->setEnabled(active);
  FButtons[nbDelete]->setEnabled(active && row >= 0);
  FButtons[nbPost]->setEnabled(editing);
  FButtons[nbCancel]->setEnabled(editing);
  FButtons[nbRefresh]->setEnabled(active);
}
