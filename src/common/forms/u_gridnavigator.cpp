/*
 * Builds the navigator against the grid first, then stacks both in a panel without margins.
 */
#include "forms/u_gridnavigator.h"

#include <QVBoxLayout>

#include "forms/u_datasetnav.h"
#include "u_dbgrid.h"

QWidget* GridPanel(QWidget* parent, const char* name, TDBGrid* grid, TDBNavigator** nav,
                   const char* navName, const QList<TDBNavigator::TButton>& buttons) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  *nav = MakeDataSetNavigator(panel, navName, grid, buttons);
  layout->addWidget(*nav);
  grid->setParent(panel);
  // The stretch of 1 gives spare height to the grid, so the navigator stays a narrow strip.
  layout->addWidget(grid, 1);
  return panel;
}
