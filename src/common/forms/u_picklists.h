#pragma once
// A grid column's pick list read from the database: a select of two columns (stored key,
// shown caption), parameters bound. Main thread (the connection's read transaction).

#include "u_fbquery.h"

class TDBGrid;
class TFbDatabase;
class TFbTransaction;

// Replaces the key and caption lists of the grid's column of that field. A failed read is
// logged and leaves the lists as they were; false then, and for a column the grid lacks.
bool FillPickList(TFbDatabase* db, TFbTransaction* read, TDBGrid* grid, const QString& field,
                  const QString& sql, const TFbParamList& params = {});
