#pragma once
// Report templates as files: the safe file names of exported templates and the stored
// template that an imported file replaces. A template's name is typed by users and may hold
// anything; as a file name it must stay inside the chosen folder and must not overwrite
// another template's file. Pure functions.

#include <QList>
#include <QString>
#include <QStringList>

// The extension of template files (the report engine's own template format).
inline constexpr char kTemplateFileExtension[] = ".fr3";

struct TStoredTemplate {
  int ID = 0;
  QString Name;
  int DocType = 0;  // 0: no document type
};

// A file base name for a template name: folder separators, characters that no file system
// takes and control characters become "_", leading dots and blanks go, and an empty result is
// "звіт". Never a path.
QString TemplateFileBase(const QString& name);

// The file of each chosen template inside folder, in order. Names are unique in the run
// (case-insensitively): a name already taken gets " (тип N)" for its document type, then a
// counter.
QStringList TemplateExportFiles(const QList<TStoredTemplate>& chosen, const QString& folder);

// The template name of an import file: its name without folder and last extension, trimmed;
// empty when that is empty or longer than the 256 characters of REPORT_NAME.
QString TemplateNameOfFile(const QString& path);

// The live template that an import named `name` replaces, when the active list window has
// document type activeType (0: none): one of that type, else one without a type; with no
// active window, the only one of that name. Null when a new template is stored; ambiguous is
// set when several templates of other types carry the name and no window says which.
const TStoredTemplate* TemplateToReplace(const QList<TStoredTemplate>& live, const QString& name,
                                         int activeType, bool* ambiguous);
