#pragma once
// Windows as declarations: the data of a list window (its datasets with their statements, its
// grids with their columns, its document type and title) and of a reference-row edit dialog
// (its labelled fields). TfrmParentChild::Declare and TdlgRowEdit turn them into the named
// components the windows use; the window registry hands the same declarations to the test
// that prepares every declared statement against a fresh database.
//
// Declarations are plain values, usually static constants next to their window:
//   const TListWindowDecl kDecl{.Name = "frmRStorages", .DocumentType = 59, ...};

#include <QList>
#include <QString>
#include <QStringList>

#include "u_dbgridcolumn.h"

// One dataset: the select and the statements that write and re-read a row (the programs' names and
// parameter conventions, u_fbdataset.h). Master names another dataset of the same window.
struct TDataSetDecl {
  QString Name;
  QString SelectSQL;
  QString InsertSQL;
  QString UpdateSQL;
  QString DeleteSQL;
  QString RefreshSQL;
  QString KeyField;
  QString Generator;  // taken before posting a new row
  QString Master;
};

// One grid over a declared dataset. Lookup columns name a declared dataset in LookupSource.
struct TGridDecl {
  QString Name;
  QString DataSet;
  QList<TColumnDecl> Columns;
  bool ReadOnly = true;
  bool KeepsDeclaredLayout = false;
};

struct TListWindowDecl {
  QString Name;  // the component name, "frm..."
  int DocumentType = 0;
  QString Title;
  QList<TDataSetDecl> DataSets;
  QList<TGridDecl> Grids;
};

// Editors of a row edit dialog or an editor panel (d_rowedit.h).
enum class TFieldEditor { Text, Money, Date, Lookup, Choice, Check };

struct TRowFieldDecl {
  QString Field;
  QString Caption;
  TFieldEditor Editor = TFieldEditor::Text;
  QString Name;             // the editor's component name; "ed" + Field when empty
  int MaxLength = 0;        // text: the longest text typed (0: the field's own limit)
  bool Capitalize = false;  // first letters of words typed in upper case (names)
  bool Digits = false;      // text: decimal digits only
  QString Format;           // date: the display format
  // Choice: the texts offered and the values stored for them (numbers stored as numbers);
  // without keys the values are 1, 2, ...
  QStringList Keys;
  QStringList Picks;
  // Lookup: a declared dataset of the owning window (or a dataset the dialog is given) and
  // its key and shown fields.
  QString LookupSource;
  QString LookupKey = QStringLiteral("ID");
  QString LookupList = QStringLiteral("NAME");
};

struct TRowEditDecl {
  QString Name;  // the component name, "dlg..." (a panel's "pnl...")
  QString Title;
  QList<TRowFieldDecl> Fields;
  // The dialog's own datasets (their statements are checked like a window's).
  QList<TDataSetDecl> DataSets;
};

// The statements of one dataset that exist, with a label for messages ("fdsContents.select").
struct TDeclaredStatement {
  QString Label;
  QString SQL;
};
QList<TDeclaredStatement> DeclaredStatements(const QString& owner, const TDataSetDecl& dataSet);
QList<TDeclaredStatement> DeclaredStatements(const TListWindowDecl& window);
QList<TDeclaredStatement> DeclaredStatements(const TRowEditDecl& dialog);

// The datasets every window of the framework has: the base form's fdsSettings and the list
// window's fdsIntCagent.
const TDataSetDecl& SettingsDataSetDecl();
const TDataSetDecl& IntCagentDataSetDecl();
