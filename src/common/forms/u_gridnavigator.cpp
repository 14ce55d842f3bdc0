#include "u_gridnavigator.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include <memory>

#include "f_parentbase.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_deferredexception.h"
#include "u_fbdataset.h"

void ShareCurrentRow(TDBGrid* grid) {
  TFbDataSet* ds = GridDataSet(grid);
  if (!ds) return;
  auto syncing = std::make_shared<bool>(false);
  QObject::connect(grid, &TDBGrid::CurrentRowChanged, ds, [grid, ds, syncing](int row) {
    if (*syncing || row < 0 || row == ds->RecNo() || row >= ds->RecordCount()) return;
    *syncing = true;
    try {
      ds->SetRecNo(row);
    } catch (const EAbort&) {
    } catch (...) {
      DeferException(grid, std::current_exception());
    }
    *syncing = false;
  });
  QObject::connect(ds, &TFbDataSet::CurrentChanged, grid, [grid, syncing](int row) {
    if (*syncing || row < 0) return;
    *syncing = true;
    grid->SetCurrentSourceRow(row);
    *syncing = false;
  });
}

TDBNavigator* MakeGridNavigator(QWidget* parent, const char* name, TDBGrid* grid,
                                const QList<TDBNavigator::TButton>& buttons) {
  auto* nav = new TDBNavigator(parent);
  nav->setObjectName(QString::fromLatin1(name));
  auto* link = new TDataLink(nav);
  link->SetModel(grid->Model());
  grid->SetDataLink(link);
  nav->SetDataLink(link);
  nav->SetVisibleButtons(buttons);
  // The dataset's own operations, with its hooks (the model adds and removes no rows itself);
  // a hook's EAbort is the silent refusal it stands for.
  if (TFbDataSet* ds = GridDataSet(grid)) {
    const std::pair<TDBNavigator::TButton, std::function<void()>> actions[] = {
        {TDBNavigator::nbInsert, [ds] { ds->Insert(); }},
        {TDBNavigator::nbDelete, [ds] { if (ds->RecNo() >= 0) ds->Delete(); }},
        {TDBNavigator::nbPost, [ds] { if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert) ds->Post(); }},
        {TDBNavigator::nbRefresh, [ds] { if (ds->RecNo() >= 0) ds->Refresh(); }}};
    for (const auto& [button, action] : actions) {
      QObject::disconnect(nav->Button(button), &QToolButton::clicked, nav, nullptr);
      QObject::connect(nav->Button(button), &QToolButton::clicked, nav, [nav, action] {
        try {
          action();
        } catch (const EAbort&) {
        } catch (...) {
          DeferException(nav, std::current_exception());
        }
      });
    }
  }
  return nav;
}

QWidget* GridPanel(QWidget* parent, const char* name, TDBGrid* grid, TDBNavigator** nav, const char* navName,
                   const QList<TDBNavigator::TButton>& buttons) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  *nav = MakeGridNavigator(panel, navName, grid, buttons);
  layout->addWidget(*nav);
  grid->setParent(panel);
  layout->addWidget(grid, 1);
  return panel;
}
