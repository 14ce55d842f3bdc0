/*
 * Implements the search, replace and confirmation dialogs and the search state that outlives them.
 * LoadState copies a state into the controls and StoreState copies it back, passing the texts
 * through PushHistory; the replace dialog extends the search dialog's layout and both copies.
 * TextSearchState gives the shared state, but the dialogs do not fetch it themselves: the caller
 * passes it in. The confirmation dialog keeps no state and answers through its modal result.
 */
#include "d_textsearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHistoryEntries = 10;

QComboBox* HistoryCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QLatin1String(name));
  combo->setEditable(true);
  // Enter in the edit field must not add an item, as the list is built from the history text
  // alone.
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

void FillHistory(QComboBox* combo, const QString& history, const QString& text) {
  combo->clear();
  combo->addItems(history.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
  // Must come last: adding items to an empty combo makes the first one current and puts it in the
  // edit field. With the history "b", "a" and the text "c", the field would otherwise show "b".
  combo->setEditText(text);
}

}  // namespace

TTextSearchState& TextSearchState() {
  // Created on the first call and kept until the program ends; callers get a reference, so a
  // change made by one is seen by the others.
  static TTextSearchState state;
  return state;
}

// For the entries a, b, c and the text b the result is b, a, c. An eleventh different text pushes
// out the last entry. The comparison is case sensitive, so "Foo" and "foo" are kept as two
// entries. An empty text adds nothing.
QString PushHistory(const QString& history, const QString& text) {
  QStringList entries = history.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (text.isEmpty()) return entries.join(QLatin1Char('\n'));
  entries.removeAll(text);
  entries.prepend(text);
  while (entries.size() > kHistoryEntries) entries.removeLast();
  return entries.join(QLatin1Char('\n'));
}

TdlgTextSearch::TdlgTextSearch(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTextSearch"));
  setWindowTitle(QStringLiteral("Пошук тексту"));
  auto* layout = new QVBoxLayout(ClientArea());
  // The text fields have their own box and form layout so that the replace dialog can append its
  // row under the search text.
  FBox = new QWidget(ClientArea());
  auto* form = new QFormLayout(FBox);
  cbSearchText = HistoryCombo(FBox, "cbSearchText");
  form->addRow(QStringLiteral("Шукаємо:"), cbSearchText);
  layout->addWidget(FBox);
  const auto check = [&](const char* name, const char* caption) {
    // The captions arrive as plain char literals with Cyrillic text, hence fromUtf8.
    auto* box = new QCheckBox(QString::fromUtf8(caption), ClientArea());
    box->setObjectName(QLatin1String(name));
    layout->addWidget(box);
    return box;
  };
  chkCaseSensitive = check("chkCaseSensitive", "Чутливий до регістру");
  chkWholeWords = check("chkWholeWords", "Лише цілі слова");
  chkFromCursor = check("chkFromCursor", "Пошук від курсора");
  chkSelectedOnly = check("chkSelectedOnly", "Лише в виділеному");
  chkRegularExpression = check("chkRegularExpression", "Регулярний вираз");
  auto* direction = new QGroupBox(QStringLiteral("Напрям"), ClientArea());
  auto* radios = new QVBoxLayout(direction);
  rbForward = new QRadioButton(QStringLiteral("&Вперед"), direction);
  rbForward->setObjectName(QStringLiteral("rbForward"));
  rbBackward = new QRadioButton(QStringLiteral("&Назад"), direction);
  rbBackward->setObjectName(QStringLiteral("rbBackward"));
  radios->addWidget(rbForward);
  radios->addWidget(rbBackward);
  // The two radio buttons share a parent and exclude each other, so checking one clears the other.
  // LoadState relies on this and checks only the chosen one.
  rbForward->setChecked(true);
  layout->addWidget(direction);
  btnOK->setText(QStringLiteral("OK"));
  btnCancel->setText(QStringLiteral("Cancel"));
}

void TdlgTextSearch::LoadState(const TTextSearchState& state) {
  FillHistory(cbSearchText, state.SearchTextHistory, state.SearchText);
  chkCaseSensitive->setChecked(state.SearchCaseSensitive);
  chkWholeWords->setChecked(state.SearchWholeWords);
  chkFromCursor->setChecked(state.SearchFromCursor);
  chkSelectedOnly->setChecked(state.SearchInSelectionOnly);
  chkRegularExpression->setChecked(state.SearchRegularExpression);
  (state.SearchBackwards ? rbBackward : rbForward)->setChecked(true);
}

void TdlgTextSearch::StoreState(TTextSearchState& state) const {
  state.SearchText = cbSearchText->currentText();
  // Uses the SearchText stored just above, so the order matters. The text is not trimmed, since
  // spaces can be part of what is searched for.
  state.SearchTextHistory = PushHistory(state.SearchTextHistory, state.SearchText);
  state.SearchCaseSensitive = chkCaseSensitive->isChecked();
  state.SearchWholeWords = chkWholeWords->isChecked();
  state.SearchFromCursor = chkFromCursor->isChecked();
  state.SearchInSelectionOnly = chkSelectedOnly->isChecked();
  state.SearchRegularExpression = chkRegularExpression->isChecked();
  state.SearchBackwards = rbBackward->isChecked();
}

TdlgTextReplace::TdlgTextReplace(const TWindowContext& context, QWidget* parent)
    : TdlgTextSearch(context, parent) {
  setObjectName(QStringLiteral("dlgTextReplace"));
  setWindowTitle(QStringLiteral("Замінити текст"));
  cbReplaceText = HistoryCombo(FBox, "cbReplaceText");
  // The cast relies on the base constructor having given FBox a QFormLayout.
  qobject_cast<QFormLayout*>(FBox->layout())
      ->addRow(QStringLiteral("Замінюємо на:"), cbReplaceText);
  chkPromptOnReplace = new QCheckBox(QStringLiteral("Запит при заміні"), ClientArea());
  chkPromptOnReplace->setObjectName(QStringLiteral("chkPromptOnReplace"));
  // Index 0 is FBox, so index 1 puts the box right under the text fields and above the search
  // options.
  qobject_cast<QVBoxLayout*>(ClientArea()->layout())->insertWidget(1, chkPromptOnReplace);
}

void TdlgTextReplace::LoadState(const TTextSearchState& state) {
  TdlgTextSearch::LoadState(state);
  FillHistory(cbReplaceText, state.ReplaceTextHistory, state.ReplaceText);
  chkPromptOnReplace->setChecked(state.SearchPromptOnReplace);
}

void TdlgTextReplace::StoreState(TTextSearchState& state) const {
  TdlgTextSearch::StoreState(state);
  state.ReplaceText = cbReplaceText->currentText();
  // An empty replacement is kept as ReplaceText, so matches can be deleted, but it does not enter
  // the history.
  state.ReplaceTextHistory = PushHistory(state.ReplaceTextHistory, state.ReplaceText);
  state.SearchPromptOnReplace = chkPromptOnReplace->isChecked();
}

TdlgConfirmReplace::TdlgConfirmReplace(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgConfirmReplace"));
  setWindowTitle(QStringLiteral("Підтвердіть заміну"));
  auto* layout = new QVBoxLayout(ClientArea());
  lblConfirmation = new QLabel(ClientArea());
  lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
  lblConfirmation->setWordWrap(true);
  layout->addWidget(lblConfirmation);
  // The four answers as captioned buttons in one row: Yes, No, Cancel, Yes to all.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // Turns a button into a captioned one and moves it to the new row. The button is first taken out
  // of its old layout, looked for one level below the parent's main layout; for a button just
  // created there is nothing to remove.
  const auto captioned = [&](QToolButton* button, const char* caption) {
    if (QLayout* home = button->parentWidget()->layout()) {
      for (int i = 0; i < home->count(); ++i)
        if (QLayout* sub = home->itemAt(i)->layout()) sub->removeWidget(button);
    }
    button->setIcon(QIcon());
    button->setToolTip(QString());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumSize(80, 28);
    // Lifts any earlier maximum size, so the button can grow with its caption.
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->setText(QString::fromUtf8(caption));
    row->addWidget(button);
    return button;
  };
  captioned(btnOK, "&Yes");
  btnNo = captioned(new QToolButton(this), "&No");
  btnNo->setObjectName(QStringLiteral("btnNo"));
  captioned(btnCancel, "Cancel");
  btnYesToAll = captioned(new QToolButton(this), "Yes to &all");
  btnYesToAll->setObjectName(QStringLiteral("btnYesToAll"));
  // Only the two new buttons are connected here; btnOK and btnCancel keep the behaviour they have
  // from the base dialog.
  connect(btnNo, &QToolButton::clicked, this, [this] { SetModalResult(mrNo); });
  connect(btnYesToAll, &QToolButton::clicked, this, [this] { SetModalResult(mrYesToAll); });
  // The row has no parent widget until this call, which also makes the buttons children of the
  // client area.
  layout->addLayout(row);
}

void TdlgConfirmReplace::Prepare(const QString& text, const QPoint& nearPoint) {
  lblConfirmation->setText(QStringLiteral("Замінити текст \"%1\"?").arg(text));
  // The size must be settled for the new text before width() and height() are used below.
  adjustSize();
  QPoint at = nearPoint + QPoint(0, 8);
  // Kept on the screen of the caret.
  if (QScreen* screen = QGuiApplication::screenAt(nearPoint)) {
    // Example: on an area of 1920 by 1080 at 0,0 a 300 by 120 dialog for the point 1800,1000
    // starts at 1800,1008. 2100 exceeds the right edge 1919, so x becomes 1619; 1128 exceeds the
    // bottom 1079, so it goes above the point, at y 872.
    const QRect area = screen->availableGeometry();
    if (at.x() + width() > area.right()) at.setX(area.right() - width());
    if (at.y() + height() > area.bottom()) at.setY(nearPoint.y() - height() - 8);
    // Applied last, so a dialog larger than the area still shows its top left corner.
    at.setX(qMax(at.x(), area.left()));
    at.setY(qMax(at.y(), area.top()));
  }
  move(at);
}

void TdlgConfirmReplace::keyPressEvent(QKeyEvent* event) {
  // Alt is ignored, so Alt+Y answers like Y. With Shift or Ctrl the key goes on to the base class,
  // as do all keys not handled here.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::AltModifier;
  if (mods == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Y:
        SetModalResult(mrOk);
        return;
      case Qt::Key_N:
        SetModalResult(mrNo);
        return;
      case Qt::Key_A:
        SetModalResult(mrYesToAll);
        return;
      default:
        break;
    }
  }
  TfrmParentDlg::keyPressEvent(event);
}
