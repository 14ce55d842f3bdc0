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

#include <functional>

#include "u_dbgridcolumn.h"
#include "u_dbnavigator.h"

class QLayout;
class QObject;
class QWidget;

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

// Editors of a row edit dialog or an editor panel (d_rowedit.h).
// Secret is a masked line edit bound to no field: the window reads what was typed (a new
// password), and the editor never shows a stored value.
enum class TFieldEditor { Text, Money, Date, Lookup, Choice, Check, Secret };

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
  QString Placeholder;  // text: what an empty editor shows
};

struct TRowEditDecl {
  QString Name;  // the component name, "dlg..." (a panel's "pnl...")
  QString Title;
  QList<TRowFieldDecl> Fields;
  // The dialog's own datasets (their statements are checked like a window's).
  QList<TDataSetDecl> DataSets;
};

// Builds a command row into parent (its buttons added to layout), for the window given; made from
// the window's TCommand rows by CommandRow (ui/u_commands.h).
using TCommandRow = std::function<void(QObject* window, QWidget* parent, QLayout* layout)>;

// One pane of a list window's content, for windows whose grids do not simply stand one above
// the other:
//   Grid    a declared grid (Name), placed here;
//   Editor  a TRowEditPanel (Editor, named by it) over the declared DataSet, Commands a row of
//           buttons under its fields;
//   Tools   a row: the navigator Navigator over the declared grid Grid with Buttons, then
//           Commands; with a Name it is a panel of that name, without one a bare row in the
//           enclosing box (its buttons belong to the box);
//   Split   a splitter (Name, Orientation) of Panes, its panels' fractions saved by their names;
//   Box     a panel (Name) with Panes in a row or a column (Orientation), no margins.
// Stretch is the pane's share of a box's free room.
enum class TPaneKind { Grid, Editor, Tools, Split, Box };

struct TPaneDecl {
  TPaneKind Kind = TPaneKind::Grid;
  QString Name;
  Qt::Orientation Orientation = Qt::Vertical;
  QList<TPaneDecl> Panes;
  int Stretch = 0;
  const TRowEditDecl* Editor = nullptr;
  QString DataSet;
  QString Navigator;
  QString Grid;
  QList<TDBNavigator::TButton> Buttons;
  TCommandRow Commands;
};

// Without Panes the grids stand in the content area: one alone, several in the vertical
// splitter splContents. With Panes the content area holds them, and every grid is placed once.
struct TListWindowDecl {
  QString Name;  // the component name, "frm..."
  int DocumentType = 0;
  QString Title;
  QList<TDataSetDecl> DataSets;
  QList<TGridDecl> Grids;
  QList<TPaneDecl> Panes;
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
