#pragma once
// A check list: lines of text, each with a tick and an attached integer (a column index, a
// group id), as the column manager and the group and tag dialogs use it. Space or a click on
// the box ticks a line; every change of a tick emits ClickCheck.

#include <QListWidget>

class TCheckListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TCheckListBox(QWidget* parent = nullptr);

  int AddItem(const QString& text, int data = 0, bool checked = false);
  int Count() const { return count(); }
  QString Text(int line) const;
  int Data(int line) const;
  bool Checked(int line) const;
  void SetChecked(int line, bool checked);
  void CheckAll(bool checked);
  // Line carrying data; -1 when none.
  int IndexOfData(int data) const;
  QList<int> CheckedData() const;
  void SortAlphabetically();

 signals:
  void ClickCheck(int line, bool checked);
};
