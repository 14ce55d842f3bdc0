#pragma once
// TdlgImportSettings: the editor of a document-import configuration (YAML): colouring, value
// completion for the keys with a fixed list of values, a colour picker for bg_color values
// and a grey note behind each entry of "fields" naming the journal's column it fills. Made on
// first use and kept; each use sets the titles and the text anew. Main thread only.

#include <QHash>
#include <QMap>
#include <QStringList>

#include "forms/f_parentdlg.h"

class QColorDialog;
class TCodeEditor;
class TSynYAMLSyn;

class TdlgImportSettings : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgImportSettings(const TWindowContext& context, QWidget* parent = nullptr);

  // Read: the editor's lines, each followed by CR LF. Write: line breaks made CR LF, the
  // note layout worked out again at the next paint.
  QString ConfigString() const;
  void SetConfigString(const QString& text);
  // Column name in upper case to its title; replaces the previous titles.
  void SetFieldTitles(const QHash<QString, QString>& titles);

  // The key of a line for a caret at column (0-based), lower case kept; empty when none.
  static QString CaretLineKey(const QString& line, int column);
  // The notes the editor paints: line number (1-based) to the text after the arrow; none
  // without titles.
  QMap<int, QString> FieldNotes();
  // The colour picker while it is open (null otherwise).
  QColorDialog* ColorDialog() const { return FColorDialog; }
  // Opens the colour picker for the caret's line (what bg_color completion does).
  void PickColor();

  TCodeEditor* edtConfig = nullptr;

 private:
  QStringList Completions(const QString& line, int column, QString* prefix);
  void WorkOutNoteLayout();
  void PaintNote(QPainter& painter, const class QTextBlock& block, const QRectF& lineRect,
                 qreal textEnd);

  TSynYAMLSyn* FSynYAMLSyn = nullptr;
  QHash<QString, QStringList> FCompletionValues;
  QString FCurrentKey;
  QHash<QString, QString> FFieldTitles;
  int FFieldIndentLevel = -1;
  int FFieldsStartLine = 0;
  int FFieldsEndLine = 0;
  QMap<int, QString> FNotes;  // the notes of the layout in effect
  QColorDialog* FColorDialog = nullptr;
};

TdlgImportSettings* dlgImportSettings(const TWindowContext& context);
