/*
 * Keeps the order of ticking in FChosen beside the check marks of the list, because the marks
 * alone tell which suppliers are chosen but not in what order. SetProviders fills both from the
 * caller's lists, and after that the itemChanged handler carries each tick or untick over to
 * FChosen.
 */
#include "d_selproviders.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "widgets/u_messages.h"

TdlgSelProviders::TdlgSelProviders(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelProviders"));
  setWindowTitle(QStringLiteral("Постачальники прайсів"));
  auto* layout = new QVBoxLayout(ClientArea());
  lstProviders = new QListWidget(ClientArea());
  lstProviders->setObjectName(QStringLiteral("lstProviders"));
  layout->addWidget(lstProviders);
  connect(lstProviders, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int id = item->data(Qt::UserRole).toInt();
    if (item->checkState() == Qt::Checked) {
      if (FChosen.contains(id)) return;
      if (FChosen.size() >= MaxProviders) {
        // Taking the tick back raises itemChanged again, so the list's signals are held to keep
        // this handler from re-entering itself.
        const QSignalBlocker block(lstProviders);
        item->setCheckState(Qt::Unchecked);
        ShowWarning(QStringLiteral("Можна вибрати не більше %1 постачальників.").arg(MaxProviders),
                    this);
        return;
      }
      FChosen << id;
    } else {
      FChosen.removeAll(id);
    }
  });
  resize(360, 420);
}

void TdlgSelProviders::SetProviders(const QList<QPair<int, QString>>& suppliers,
                                    const QList<int>& chosen) {
  // Unblocked, setCheckState would run the handler and fill FChosen in list order.
  const QSignalBlocker block(lstProviders);
  lstProviders->clear();
  FChosen.clear();
  for (const auto& [id, alias] : suppliers) {
    auto* item = new QListWidgetItem(alias, lstProviders);
    item->setData(Qt::UserRole, id);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(chosen.contains(id) ? Qt::Checked : Qt::Unchecked);
  }
  // The outer loop walks chosen to keep its order: chosen 7, 3 with suppliers listed as 3, 7 gives
  // FChosen 7, 3. An id absent from suppliers is dropped.
  for (int id : chosen)
    for (const auto& s : suppliers)
      if (s.first == id && FChosen.size() < MaxProviders) FChosen << id;
}
