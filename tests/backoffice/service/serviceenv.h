#pragma once
// One back-office main window on this executable's database for the service-tool tests, with
// scripted messages; helpers to run SQL and read single values.

#include <QString>
#include <QVariant>

#include <memory>

class TfrmDorvaMain;
class TScriptedMessages;

namespace ServiceTest {
TfrmDorvaMain* Main();
TScriptedMessages& Messages();
// Runs statements on the main connection's write transaction and commits.
void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {});
// The first field of the first row (null when none), read on a fresh read transaction.
QVariant Value(const QString& sql, const QList<QPair<QString, QVariant>>& params = {});
// Closes the child windows and delivers their deletion.
void CloseAll();
}  // namespace ServiceTest
