/*
 * Asks the user one question through a group of radio buttons, where each button's id in FButtons
 * is the position of its item. ChooseOption runs the whole sequence: title, items, selection,
 * default, then the modal show, whose answer is read back as the checked id. SetOptionsItems
 * rebuilds the buttons and fixes the dialog's size, so the title has to be in place before it. The
 * default is kept apart from the selection and comes into play only in AnswerDefault.
 */
#include "dialogs/d_seloptions.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLayout>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/u_logger.h"

// A single pass with two flags: quoted is true between an opening and a closing quote, and started
// records that an item has begun even if it has no characters. For a,"b,c" the first comma ends
// "a", the quote opens the second item, and the comma inside it is kept, giving "a" and "b,c".
QStringList SplitCommaText(const QString& commaText) {
  QStringList items;
  QString current;
  bool quoted = false, started = false;
  for (int i = 0; i < commaText.size(); ++i) {
    const QChar c = commaText.at(i);
    if (quoted) {
      if (c == QLatin1Char('"')) {
        // A doubled quote inside a quoted item stands for one quote and the second is skipped:
        // "a""b" gives a"b.
        if (i + 1 < commaText.size() && commaText.at(i + 1) == QLatin1Char('"')) {
          current += c;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // A quote opens a quoted item only while the item is still empty; later on it is an
        // ordinary character, so 5" keeps its quote.
        current += c;
      }
    } else if (c == QLatin1Char('"') && current.isEmpty()) {
      quoted = started = true;
    } else if (c == QLatin1Char(',')) {
      items << current;
      current.clear();
      started = false;
    } else {
      current += c;
      started = true;
    }
  }
  // Empty text gives no items, a lone pair of quotes gives one empty item through started, and a
  // trailing comma gives an empty last item: "a," becomes "a" and "".
  if (started || !current.isEmpty() || commaText.endsWith(QLatin1Char(','))) items << current;
  return items;
}

TdlgSelOptions::TdlgSelOptions(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelOptions"));
  setWindowTitle(QStringLiteral("Виберіть варіант"));
  rgrOptions = new QGroupBox(ClientArea());
  rgrOptions->setObjectName(QStringLiteral("rgrOptions"));
  new QVBoxLayout(rgrOptions);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rgrOptions, 0, Qt::AlignTop);
  layout->addStretch(1);
  FButtons = new QButtonGroup(this);
}

// Only changes the text. The width is measured from the title in SetOptionsItems, so a title set
// afterwards does not widen the dialog.
void TdlgSelOptions::SetOptionsTitle(const QString& title) { rgrOptions->setTitle(title); }

void TdlgSelOptions::SetOptionsItems(const QString& commaText) {
  SetOptionsItems(SplitCommaText(commaText));
}

void TdlgSelOptions::SetOptionsItems(const QStringList& items) {
  FDefaultOption = -1;  // a default belongs to the question it was given with
  for (QAbstractButton* b : FButtons->buttons()) {
    FButtons->removeButton(b);
    delete b;
  }
  int widest = fontMetrics().horizontalAdvance(rgrOptions->title());
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], rgrOptions);
    b->setObjectName(QStringLiteral("rbOption%1").arg(i));
    // The explicit id makes checkedId() the item's position; ids chosen by the group itself would
    // be negative.
    FButtons->addButton(b, i);
    rgrOptions->layout()->addWidget(b);
    // An item is as wide as its button (the text with the radio mark), in the box's margins:
    // measured by its text alone, the last letters were cut off.
    widest = std::max(widest, b->sizeHint().width());
  }
  const QMargins margins = rgrOptions->layout()->contentsMargins();
  widest += margins.left() + margins.right();
  rgrOptions->setFixedHeight(40 * static_cast<int>(items.size()));
  // The client area (the options and the buttons' strip) fits the options: the widest item
  // plus 40 pixels, or what the widest choice with its round box and the group's frame take
  // where that is more, so that no choice is cut.
  rgrOptions->layout()->invalidate();
  const QMargins client =
      ClientArea()->layout() ? ClientArea()->layout()->contentsMargins() : QMargins();
  const QMargins outer = layout() ? layout()->contentsMargins() : QMargins();
  const int needed = rgrOptions->sizeHint().width() + client.left() + client.right() +
                     outer.left() + outer.right() + 8;
  // Each item takes 40 pixels of height, and 50 more are left below the group: three items give a
  // group of 120 and a dialog of 170.
  setFixedSize(std::max(widest + 40, needed), 40 * static_cast<int>(items.size()) + 50);
}

QStringList TdlgSelOptions::OptionsItems() const {
  QStringList items;
  for (QAbstractButton* b : FButtons->buttons()) items << b->text();
  return items;
}

int TdlgSelOptions::SelectedOption() const { return FButtons->checkedId(); }

void TdlgSelOptions::SetSelectedOption(int index) {
  if (QAbstractButton* b = FButtons->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = FButtons->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for that one step. An index without a button, such as -1, gets here and leaves nothing
    // chosen.
    FButtons->setExclusive(false);
    checked->setChecked(false);
    FButtons->setExclusive(true);
  }
}

void TdlgSelOptions::AnswerDefault() {
  // Button ids start at 0, so -1 or an index past the last item finds no button and the question
  // is cancelled.
  QAbstractButton* option = FButtons->button(FDefaultOption);
  if (!option) return CancelDialog();
  LogLine(llInfo, QStringLiteral("\"%1\" answered with its default \"%2\"")
                      .arg(rgrOptions->title(), option->text()));
  SetSelectedOption(FDefaultOption);
  btnOKClick();
}

void TdlgSelOptions::FormShow() {
  TfrmParentDlg::FormShow();
  rgrOptions->setFocus();
}

TdlgSelOptions* dlgSelOptions(const TWindowContext& context) {
  return SingleDialog<TdlgSelOptions>(context);
}

int ChooseOption(const TWindowContext& context, const QString& title, const QStringList& items,
                 int defaultItem) {
  TdlgSelOptions* d = dlgSelOptions(context);
  d->SetOptionsTitle(title);
  d->SetOptionsItems(items);
  d->SetSelectedOption(-1);
  // Must follow SetOptionsItems, which resets the default to -1.
  d->SetDefaultOption(defaultItem);
  return d->ShowModal() == mrOk ? d->SelectedOption() : -1;
}
