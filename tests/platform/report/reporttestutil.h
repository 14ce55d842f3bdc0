#pragma once
// Small in-memory data sources and helpers for running report templates in tests.

#include <QByteArray>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <vector>

#include "u_report.h"

namespace ReportTest {

// A model with one column per field: the field name in Qt::UserRole of the header, typed
// values in Qt::EditRole.
std::unique_ptr<QStandardItemModel> MakeModel(const QStringList& fields,
                                              const std::vector<QVariantList>& rows);

// The texts of every page's text items, in page order, one line per item.
QStringList PageTexts(const TReport& report, int page);
QString AllText(const TReport& report);

// Runs a program and gives its standard output (fails the test when it cannot start).
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr);

QByteArray ReadFile(const QString& path);

// A template of one page with the given bands (XML inside <Page>).
QByteArray Template(const QString& pageBody, const QString& pageAttrs = {},
                    const QString& reportBody = {});

}  // namespace ReportTest
