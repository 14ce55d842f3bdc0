/*
 * Keeps text, integer and tick of each line in the list item itself, so lookups and sorting need
 * no side table. Ticks set by the user or through SetChecked both arrive as itemChanged and leave
 * as ClickCheck, while adding and sorting block the widget's signals and so report nothing.
 */
#include "u_checklistbox.h"

#include <QCollator>

#include <algorithm>

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    emit ClickCheck(row(item), item->checkState() == Qt::Checked);
  });
}

int TCheckListBox::AddItem(const QString& text, int data, bool checked) {
  auto* item = new QListWidgetItem(text);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setData(Qt::UserRole, data);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  // Silences this widget only; the list's internal model is a separate object and still tells the
  // view about the new row.
  const QSignalBlocker block(this);
  addItem(item);
  return count() - 1;
}

QString TCheckListBox::Text(int line) const { return item(line) ? item(line)->text() : QString(); }
int TCheckListBox::Data(int line) const {
  return item(line) ? item(line)->data(Qt::UserRole).toInt() : 0;
}
bool TCheckListBox::Checked(int line) const {
  return item(line) && item(line)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int line, bool checked) {
  if (QListWidgetItem* i = item(line)) i->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckListBox::CheckAll(bool checked) {
  // Setting a tick to the state it already has changes nothing, so ClickCheck comes only for lines
  // that really flip.
  for (int i = 0; i < count(); ++i) SetChecked(i, checked);
}

int TCheckListBox::IndexOfData(int data) const {
  for (int i = 0; i < count(); ++i)
    if (Data(i) == data) return i;
  return -1;
}

QList<int> TCheckListBox::CheckedData() const {
  QList<int> out;
  for (int i = 0; i < count(); ++i)
    if (Checked(i)) out << Data(i);
  return out;
}

void TCheckListBox::SortAlphabetically() {
  // Ukrainian order (з before і), not code points.
  QCollator collator{QLocale(QLocale::Ukrainian, QLocale::Ukraine)};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Owns the items between takeItem and addItem; ticks and data travel with them, but line numbers
  // change.
  QList<QListWidgetItem*> items;
  const QSignalBlocker block(this);
  while (count() > 0) items << takeItem(0);
  std::stable_sort(items.begin(), items.end(), [&collator](QListWidgetItem* a, QListWidgetItem* b) {
    return collator.compare(a->text(), b->text()) < 0;
  });
  for (QListWidgetItem* i : items) addItem(i);
}
