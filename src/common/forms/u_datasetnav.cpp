/*
 * Puts a grid and a new navigator on one shared link, so both follow the same row. If the grid
 * shows a database dataset, four buttons get the dataset's operations as their click handlers, and
 * its state changes refresh the buttons; otherwise the navigator keeps its own behaviour.
 */
#include "forms/u_datasetnav.h"

#include <functional>

#include "forms/f_parentbase.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_deferredexception.h"
#include "u_fbdataset.h"

TDBNavigator* MakeDataSetNavigator(QWidget* parent, const char* name, TDBGrid* grid,
                                   const QList<TDBNavigator::TButton>& buttons) {
  auto* nav = new TDBNavigator(parent);
  nav->setObjectName(QString::fromLatin1(name));
  auto* link = new TDataLink(nav);
  link->SetModel(grid->Model());
  grid->SetDataLink(link);
  nav->SetDataLink(link);
  nav->SetVisibleButtons(buttons);
  if (TFbDataSet* ds = GridDataSet(grid)) {
    nav->IsEditing = [ds] {
      return ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert;
    };
    QObject::connect(ds, &TFbDataSet::StateChanged, nav, [nav] { nav->UpdateButtons(); });
    const std::pair<TDBNavigator::TButton, std::function<void()>> actions[] = {
        {TDBNavigator::nbInsert, [ds] { ds->Insert(); }},
        {TDBNavigator::nbDelete,
         [ds] {
           // A negative RecNo means no current row, and the click then does nothing.
           if (ds->RecNo() >= 0) ds->Delete();
         }},
        {TDBNavigator::nbPost,
         [ds] {
           if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert)
             ds->Post();
         }},
        {TDBNavigator::nbRefresh, [ds] {
           if (ds->RecNo() >= 0) ds->Refresh();
         }}};
    for (const auto& [button, action] : actions) {
      // Without this the navigator's own handler would run beside the new one and a click would
      // act twice.
      QObject::disconnect(nav->Button(button), &QToolButton::clicked, nav, nullptr);
      // A hook's EAbort is the silent refusal it stands for; anything else reaches the handler.
      QObject::connect(nav->Button(button), &QToolButton::clicked, nav, [nav, action] {
        try {
          action();
        } catch (const EAbort&) {
        } catch (...) {
          // Exceptions must not escape a slot into Qt's event loop, so this one is handed on as a
          // pointer.
          DeferException(nav, std::current_exception());
        }
      });
    }
  }
  return nav;
}
