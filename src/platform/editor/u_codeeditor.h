#pragma once
// TCodeEditor: the plain-text editor of the configuration windows: line numbers in a gutter,
// the current line marked, colouring for YAML, JSON or SQL, find and replace, value
// completion through a hook, and a hook that paints after a line's text (notes behind
// entries). Main thread only.

#include <QPlainTextEdit>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTimer>

#include <functional>

class QCompleter;
class QStringListModel;

enum class TCodeSyntax { Plain, Yaml, Json, Sql };

struct TSearchOptions {
  bool MatchCase = false;
  bool WholeWord = false;
  bool Backwards = false;
  bool FromCaret = true;  // false: the whole text, from its start (or end, backwards)
  bool SelectionOnly = false;
};

class TCodeEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TCodeEditor(QWidget* parent = nullptr);

  void SetSyntax(TCodeSyntax syntax);
  TCodeSyntax Syntax() const { return FSyntax; }
  QSyntaxHighlighter* Highlighter() const { return FHighlighter; }
  // Table names for the SQL colouring.
  void SetTableNames(const QStringList& names);

  // The lines joined with eol after each line.
  QString LinesText(const QString& eol = QStringLiteral("\r\n")) const;

  // Finds the next occurrence and selects it. Not found: a beep, and the selection collapses
  // to its end (to its beginning backwards) with the caret there.
  bool Find(const QString& text, const TSearchOptions& options);
  // Replaces every occurrence in the scope (the selection, or the text from the caret or
  // from the start) without asking, in one undo step; returns how many.
  int ReplaceAll(const QString& text, const QString& replacement, const TSearchOptions& options);

  // Completion: given the caret's line and column, the values to offer and the typed prefix
  // they complete. Ctrl+J (or Ctrl+Space) opens the list; with CompleteAfterBlankMs > 0 a
  // typed blank opens it after that delay. Tab or Enter completes.
  std::function<QStringList(const QString& line, int column, QString* prefix)> CompletionProvider;
  int CompleteAfterBlankMs = 0;
  void ShowCompletion();
  QCompleter* Completer() const { return FCompleter; }

  // Paints after the text of each visible line: the block, the line's rectangle in viewport
  // coordinates and the x where its text ends.
  std::function<void(QPainter& painter, const QTextBlock& block, const QRectF& lineRect,
                     qreal textEnd)>
      LinePainter;

  // Change tracking: lines edited since the last MarkUnchanged (0-based), marked in the gutter.
  void MarkUnchanged();
  QList<int> ChangedLines() const;
  // The right margin's column (0: none), drawn as a thin line.
  int MarginColumn = 80;

  int LineNumberAreaWidth() const;
  void PaintLineNumbers(QPaintEvent* event);

 signals:
  void CompletionRequested(const QString& line, int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void InsertCompletion(const QString& completion);
  void UpdateLineNumberArea(const QRect& rect, int dy);
  void HighlightCurrentLine();

  QWidget* FLineNumbers;
  QPointer<QSyntaxHighlighter> FHighlighter;
  TCodeSyntax FSyntax = TCodeSyntax::Plain;
  QStringList FTableNames;
  QCompleter* FCompleter;
  QStringListModel* FCompletions;
  QString FCompletionPrefix;
  QTimer FBlankTimer;
  int FUnchangedRevision = 0;
};
