#pragma once
// Lays a template out into pages over the report's data sources (TReport::Prepare).

#include <memory>

#include "u_reportprepared.h"

class TReport;

void PrepareReportPages(const TReport& report, const std::shared_ptr<const TReportTemplate>& tmpl,
                        TPreparedReport& out);
// The functions every template has (FormatFloat, Copy, Round...): true when name is one.
bool CallBuiltinReportFunction(const QString& upperName, const QVariantList& args,
                               const TReportFormatSettings& fs, QVariant& result);
