#pragma once
// Statements of the service windows: a write on the window's write transaction in a scope of
// its own, committed at once (throws EFbError; nothing stays pending), and the rows of a read.
// Main thread only.

#include <QList>
#include <QVariantMap>

#include "registry/u_windowcontext.h"
#include "u_fbdatabase.h"

// Runs one statement and commits it; returns the rows it changed.
qint64 ExecCommitted(const TWindowContext& context, const QString& sql,
                     const TFbParamList& params = {});
// The rows of a select on the read transaction, each a map of upper-case field names.
QList<QVariantMap> ReadRows(const TWindowContext& context, const QString& sql,
                            const TFbParamList& params = {});
