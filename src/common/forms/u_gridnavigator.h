#pragma once
// A grid with its dataset navigator (MakeDataSetNavigator) above it, in a panel of its own, for
// windows that lay their grids out themselves. Main thread only.

#include <QList>

#include "u_dbnavigator.h"

class QWidget;
class TDBGrid;

// A panel named name holding a new navigator (navName) above the grid, which moves into it.
QWidget* GridPanel(QWidget* parent, const char* name, TDBGrid* grid, TDBNavigator** nav,
                   const char* navName, const QList<TDBNavigator::TButton>& buttons);
