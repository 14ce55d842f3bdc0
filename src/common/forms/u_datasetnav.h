#pragma once
// A navigator over a grid that shows a database dataset: moves go through the grid's link, and
// insert, delete, post and refresh are the dataset's own operations with its hooks (the model
// adds and removes no rows itself). Main thread only.

#include <QList>

#include "u_dbnavigator.h"

class QWidget;
class TDBGrid;

TDBNavigator* MakeDataSetNavigator(QWidget* parent, const char* name, TDBGrid* grid,
                                   const QList<TDBNavigator::TButton>& buttons);
