#pragma once
// The touch screen's statements: its declared data (checks, dishes, table states) and the
// one-off statements of its commands and its plan. TouchBarStatementsDecl() holds both, for the
// window registry and the schema test; the window declares only its data.

#include <QString>

#include "registry/u_formdecl.h"

const TListWindowDecl& TouchBarWindowDecl();
const TListWindowDecl& TouchBarStatementsDecl();

extern const QString kMoveLineSQL;
extern const QString kReduceSQL;
extern const QString kStatsSQL;
extern const QString kClientSQL;
extern const QString kPlacesSQL;
extern const QString kAddTableSQL;
extern const QString kRenameTableSQL;
extern const QString kDelTableSQL;
extern const QString kTableOrdersSQL;
