#pragma once
// A navigator over a grid, for windows that lay their grids out themselves: the navigator and
// the grid share one TDataLink, and the insert, delete, post and refresh buttons run the grid's
// dataset's own operations with its hooks (a hook that throws EAbort refuses silently). Main
// thread only.

#include <QList>

#include "u_dbnavigator.h"

class QWidget;
class TDBGrid;

// The grid and its dataset share one current row (a move the dataset refuses keeps it).
void ShareCurrentRow(TDBGrid* grid);

TDBNavigator* MakeGridNavigator(QWidget* parent, const char* name, TDBGrid* grid,
                                const QList<TDBNavigator::TButton>& buttons);

// A panel named name holding a new navigator (navName) above the grid, which moves into it.
QWidget* GridPanel(QWidget* parent, const char* name, TDBGrid* grid, TDBNavigator** nav, const char* navName,
                   const QList<TDBNavigator::TButton>& buttons);
