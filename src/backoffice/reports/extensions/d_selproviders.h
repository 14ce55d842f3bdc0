#pragma once
// TdlgSelProviders ("Постачальники прайсів"): chooses up to nine suppliers whose price lists the
// price analysis sets side by side, in the order ticked. A tenth tick is refused with a
// warning. Owned by its window. Main thread only.

#include <QList>

#include "forms/f_parentdlg.h"

class QListWidget;

class TdlgSelProviders : public TfrmParentDlg {
  Q_OBJECT

 public:
  static constexpr int MaxProviders = 9;
  explicit TdlgSelProviders(const TWindowContext& context, QWidget* parent = nullptr);

  // Lists the suppliers (id, alias) with the chosen ones ticked.
  void SetProviders(const QList<QPair<int, QString>>& suppliers, const QList<int>& chosen);
  // The ticked suppliers' ids, in the order they were ticked.
  QList<int> Chosen() const { return FChosen; }

  QListWidget* lstProviders = nullptr;

 private:
  QList<int> FChosen;
};
