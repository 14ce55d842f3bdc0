/*
 * Adds a gutter, colouring, search, completion and extra painting to QPlainTextEdit. The gutter is
 * a child widget that hands its painting back to the editor; a viewport margin keeps room for it,
 * and signals of the base class keep it in step with the text. Change marks come from comparing
 * block revisions with the one MarkUnchanged stored. Completion runs from a key press or the blank
 * timer to ShowCompletion, which asks CompletionProvider for values and a prefix, and ends in
 * InsertCompletion. Table names are kept in the editor, so they may be set before or after the SQL
 * syntax is chosen.
 */
#include "u_codeeditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

#include "synhighlighters.h"
#include "synhighlighteryaml.h"

namespace {

// The editor is also the Qt parent, so the gutter is deleted along with it.
class TLineNumberArea : public QWidget {
 public:
  explicit TLineNumberArea(TCodeEditor* editor) : QWidget(editor), FEditor(editor) {}
  QSize sizeHint() const override { return {FEditor->LineNumberAreaWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { FEditor->PaintLineNumbers(event); }

 private:
  TCodeEditor* FEditor;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The next occurrence from `from`; whole words count "_" as a letter, as identifiers do.
QTextCursor FindText(QTextDocument* document, const QString& text, QTextCursor from,
                     const TSearchOptions& options) {
  QTextDocument::FindFlags flags;
  if (options.MatchCase) flags |= QTextDocument::FindCaseSensitively;
  if (options.Backwards) flags |= QTextDocument::FindBackward;
  // With WholeWord a match that touches a word character is rejected and the search resumes beyond
  // it. For id in "idx id" the match at 0 fails on the x, the search goes on from 2 and the match
  // at 4 is returned.
  for (;;) {
    const QTextCursor found = document->find(text, from, flags);
    if (found.isNull() || !options.WholeWord) return found;
    // At the start of the document this asks for position -1. characterAt answers a position out
    // of range with a null character, which is no word character, so a match at the edge can be a
    // whole word.
    const QChar before = document->characterAt(found.selectionStart() - 1);
    const QChar after = document->characterAt(found.selectionEnd());
    if (!IsWordChar(before) && !IsWordChar(after)) return found;
    from = found;
    from.setPosition(options.Backwards ? found.selectionStart() : found.selectionEnd());
  }
}

}  // namespace

TCodeEditor::TCodeEditor(QWidget* parent) : QPlainTextEdit(parent) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(13);
  setFont(font);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  // Must exist before the handlers below can run: HighlightCurrentLine and UpdateLineNumberArea
  // use it without a null check.
  FLineNumbers = new TLineNumberArea(this);
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(LineNumberAreaWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, &TCodeEditor::UpdateLineNumberArea);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TCodeEditor::HighlightCurrentLine);
  // The signal reports later changes of the line count only, so the first margin is set here.
  setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
  HighlightCurrentLine();

  FCompletions = new QStringListModel(this);
  FCompleter = new QCompleter(FCompletions, this);
  FCompleter->setWidget(this);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  connect(FCompleter, qOverload<const QString&>(&QCompleter::activated), this,
          &TCodeEditor::InsertCompletion);
  FBlankTimer.setSingleShot(true);
  connect(&FBlankTimer, &QTimer::timeout, this, &TCodeEditor::ShowCompletion);
}

void TCodeEditor::SetSyntax(TCodeSyntax syntax) {
  FSyntax = syntax;
  // Removes the old highlighter before a new one is attached, so two never colour the same
  // document. The QPointer turns null when its object goes, also if the document deletes it, and
  // deleting null does nothing.
  delete FHighlighter;
  switch (syntax) {
    case TCodeSyntax::Yaml:
      FHighlighter = new TSynYAMLSyn(document());
      break;
    case TCodeSyntax::Json:
      FHighlighter = new TSynJSONSyn(document());
      break;
    case TCodeSyntax::Sql: {
      auto* sql = new TSynSQLSyn(document());
      // Hands over names set earlier, since SetTableNames reaches only a highlighter that already
      // exists.
      sql->SetTableNames(FTableNames);
      FHighlighter = sql;
      break;
    }
    case TCodeSyntax::Plain:
      FHighlighter = nullptr;
      break;
  }
}

void TCodeEditor::SetTableNames(const QStringList& names) {
  FTableNames = names;
  if (auto* sql = qobject_cast<TSynSQLSyn*>(FHighlighter.data())) sql->SetTableNames(names);
}

QString TCodeEditor::LinesText(const QString& eol) const {
  QString out;
  // The last line gets eol too. A document has at least one block, so an empty one gives a single
  // eol.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) out += b.text() + eol;
  return out;
}

int TCodeEditor::LineNumberAreaWidth() const {
  int digits = 1;
  for (int max = qMax(1, blockCount()); max >= 10; max /= 10) ++digits;
  // Room for the numbers and, at the right, the change mark.
  return 12 + fontMetrics().horizontalAdvance(u'9') * qMax(3, digits);
}

void TCodeEditor::MarkUnchanged() {
  // An edited block takes on a newer document revision, so lines count as changed only from their
  // next edit on.
  FUnchangedRevision = document()->revision();
  FLineNumbers->update();
}

QList<int> TCodeEditor::ChangedLines() const {
  QList<int> lines;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    if (b.revision() > FUnchangedRevision) lines << b.blockNumber();
  return lines;
}

void TCodeEditor::UpdateLineNumberArea(const QRect& rect, int dy) {
  // A nonzero dy means the text scrolled: the gutter's pixels move along and only the exposed part
  // needs painting.
  if (dy)
    FLineNumbers->scroll(0, dy);
  else
    FLineNumbers->update(0, rect.y(), FLineNumbers->width(), rect.height());
}

void TCodeEditor::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  const QRect cr = contentsRect();
  // The gutter lies in the margin beside the viewport, so it is placed by the editor's own
  // contentsRect. Qt also reports viewport resizes here, so a margin widened for more digits
  // brings the gutter to the new width.
  FLineNumbers->setGeometry(QRect(cr.left(), cr.top(), LineNumberAreaWidth(), cr.height()));
}

// Starts at the first visible block and stops below the area to paint, so long documents cost no
// more than short ones. The viewport has no top margin, so block positions in it serve as gutter
// positions too.
void TCodeEditor::PaintLineNumbers(QPaintEvent* event) {
  QPainter p(FLineNumbers);
  p.fillRect(event->rect(), palette().window());
  QTextBlock block = firstVisibleBlock();
  int number = block.blockNumber();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  const int current = textCursor().blockNumber();
  while (block.isValid() && top <= event->rect().bottom()) {
    const qreal height = blockBoundingRect(block).height();
    if (block.isVisible() && top + height >= event->rect().top()) {
      p.setPen(number == current ? palette().text().color() : palette().placeholderText().color());
      // Numbers end 8 pixels before the right edge and the change mark starts 4 before it, so they
      // do not overlap.
      p.drawText(QRectF(0, top, FLineNumbers->width() - 8, fontMetrics().height()), Qt::AlignRight,
                 QString::number(number + 1));
      if (block.revision() > FUnchangedRevision)
        p.fillRect(QRectF(FLineNumbers->width() - 4, top, 3, height), QColor(0xE0, 0xA0, 0x00));
    }
    block = block.next();
    top += height;
    ++number;
  }
}

void TCodeEditor::HighlightCurrentLine() {
  QList<QTextEdit::ExtraSelection> extra;
  QTextEdit::ExtraSelection line;
  line.format.setBackground(palette().alternateBase());
  line.format.setProperty(QTextFormat::FullWidthSelection, true);
  line.cursor = textCursor();
  // Works on a copy of the cursor, so the user's selection stays as it is while the background
  // covers just the caret's line.
  line.cursor.clearSelection();
  extra.append(line);
  // Replaces the whole list, so extra selections set by other code last only until the caret
  // moves.
  setExtraSelections(extra);
  FLineNumbers->update();
}

void TCodeEditor::paintEvent(QPaintEvent* event) {
  // The text is painted first, so the margin line and the hook's output lie on top of it.
  QPlainTextEdit::paintEvent(event);
  if (MarginColumn > 0) {
    // Confined to this block so that it ends before the next painter opens; a widget takes one
    // active painter at a time.
    QPainter margin(viewport());
    // contentOffset follows horizontal scrolling, which keeps the line at its column. One digit's
    // width stands for a column because the font is fixed-width.
    const qreal x = contentOffset().x() + document()->documentMargin() +
                    fontMetrics().horizontalAdvance(QString(MarginColumn, u'9'));
    margin.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    margin.drawLine(QPointF(x, event->rect().top()), QPointF(x, event->rect().bottom()));
  }
  if (!LinePainter) return;
  QPainter p(viewport());
  // The same painter goes to each call, so a pen or font set by LinePainter carries over to the
  // next line unless it is restored.
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    const QRectF r = blockBoundingGeometry(b).translated(contentOffset());
    if (r.top() > event->rect().bottom()) break;
    if (!b.isVisible()) continue;
    const QTextLine last = b.layout()->lineAt(b.layout()->lineCount() - 1);
    // naturalTextWidth does not include the document margin: with left at 0, a margin of 4 and
    // text 200 wide, textEnd is 204.
    const qreal textEnd =
        r.left() + (last.isValid() ? last.naturalTextWidth() : 0) + document()->documentMargin();
    LinePainter(p, b,
                QRectF(r.left(), r.top(), viewport()->width() - r.left(), fontMetrics().height()),
                textEnd);
  }
}

// Chooses a starting cursor and a scope, then accepts or refuses the one match FindText returns;
// it does not wrap around. With FromCaret the cursor keeps its selection and the search starts
// beyond it, so repeated calls step from match to match.
bool TCodeEditor::Find(const QString& text, const TSearchOptions& options) {
  if (text.isEmpty()) return false;
  QTextCursor from = textCursor();
  int scopeStart = 0, scopeEnd = document()->characterCount();
  if (options.SelectionOnly && from.hasSelection()) {
    scopeStart = from.selectionStart();
    scopeEnd = from.selectionEnd();
    from.setPosition(options.Backwards ? scopeEnd : scopeStart);
  } else if (!options.FromCaret) {
    from.movePosition(options.Backwards ? QTextCursor::End : QTextCursor::Start);
  }
  const QTextCursor found = FindText(document(), text, from, options);
  // A match that crosses the scope's border is refused: with a scope of 10 to 20, one from 18 to
  // 22 fails on its end.
  if (found.isNull() || found.selectionStart() < scopeStart || found.selectionEnd() > scopeEnd) {
    QApplication::beep();
    QTextCursor c = textCursor();
    c.setPosition(options.Backwards ? c.selectionStart() : c.selectionEnd());
    setTextCursor(c);
    return false;
  }
  setTextCursor(found);
  return true;
}

int TCodeEditor::ReplaceAll(const QString& text, const QString& replacement,
                            const TSearchOptions& options) {
  // Edits through a QTextCursor bypass the widget's read-only mode, so it is tested here.
  if (text.isEmpty() || isReadOnly()) return 0;
  TSearchOptions forward = options;
  // The moving end and the restart after each replacement work only from front to back.
  forward.Backwards = false;
  const QTextCursor caret = textCursor();
  int start = 0, end = document()->characterCount();
  if (options.SelectionOnly && caret.hasSelection()) {
    start = caret.selectionStart();
    end = caret.selectionEnd();
  } else if (options.FromCaret) {
    start = caret.position();
  }
  int count = 0;
  // Edit blocks are counted per document, so insertions through the other cursors join this group
  // and undo together.
  QTextCursor edit(document());
  edit.beginEditBlock();
  QTextCursor at(document());
  at.setPosition(start);
  const int delta = static_cast<int>(replacement.size() - text.size());
  for (;;) {
    const QTextCursor found = FindText(document(), text, at, forward);
    if (found.isNull() || found.selectionEnd() > end) break;
    QTextCursor r = found;
    r.insertText(replacement);
    // The scope grows or shrinks with the text. Replacing ab by abc in a selected "ab ab" moves
    // end from 5 to 6; the second match, now 4 to 6, would otherwise be cut off.
    end += delta;
    // Continues after the inserted text. Searching it again would never finish when the
    // replacement contains the search text, such as a replaced by aa.
    at = r;
    ++count;
  }
  edit.endEditBlock();
  if (count == 0) QApplication::beep();
  return count;
}

void TCodeEditor::ShowCompletion() {
  const QTextCursor c = textCursor();
  const QString line = c.block().text();
  const int column = c.positionInBlock();
  // Sent even when no provider is set, so a listener can react on its own.
  emit CompletionRequested(line, column);
  if (!CompletionProvider) return;
  QString prefix;
  const QStringList values = CompletionProvider(line, column, &prefix);
  if (values.isEmpty()) {
    FCompleter->popup()->hide();
    return;
  }
  FCompletionPrefix = prefix;
  FCompletions->setStringList(values);
  // The values come first, then the prefix that filters them, then the index, because row 0 of
  // completionModel is the first match. Selecting it lets Enter accept it at once.
  FCompleter->setCompletionPrefix(prefix);
  FCompleter->popup()->setCurrentIndex(FCompleter->completionModel()->index(0, 0));
  QRect r = cursorRect();
  // The popup takes its width from this rectangle, hence the room for the entries and the scroll
  // bar.
  r.setWidth(FCompleter->popup()->sizeHintForColumn(0) +
             FCompleter->popup()->verticalScrollBar()->sizeHint().width());
  FCompleter->complete(r);
}

void TCodeEditor::InsertCompletion(const QString& completion) {
  QTextCursor c = textCursor();
  // Selects the typed prefix so that insertText replaces it: with se typed and SELECT chosen, the
  // caret moves back 2 and the result is SELECT, not seSELECT. The prefix must therefore stand
  // directly before the caret.
  c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor,
                 static_cast<int>(FCompleter->completionPrefix().size()));
  c.insertText(completion);
  setTextCursor(c);
}

void TCodeEditor::keyPressEvent(QKeyEvent* event) {
  // While the list is open these keys belong to it; returning early keeps a line break or tab out
  // of the text.
  if (FCompleter->popup()->isVisible()) {
    switch (event->key()) {
      case Qt::Key_Enter:
      case Qt::Key_Return:
      case Qt::Key_Tab: {
        const QModelIndex i = FCompleter->popup()->currentIndex();
        if (i.isValid()) InsertCompletion(i.data().toString());
        FCompleter->popup()->hide();
        return;
      }
      case Qt::Key_Escape:
        FCompleter->popup()->hide();
        return;
      default:
        break;
    }
  }
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (ctrl && (event->key() == Qt::Key_J || event->key() == Qt::Key_Space)) {
    ShowCompletion();
    return;
  }
  // The base class inserts the character first, so the prefix read below already includes it.
  QPlainTextEdit::keyPressEvent(event);
  if (FCompleter->popup()->isVisible()) {
    // Narrow the list to what has been typed since it opened.
    QString prefix;
    const QTextCursor c = textCursor();
    // Called for the prefix alone; the values it returns are dropped and the list from
    // ShowCompletion is filtered further.
    if (CompletionProvider) CompletionProvider(c.block().text(), c.positionInBlock(), &prefix);
    FCompleter->setCompletionPrefix(prefix);
    if (FCompleter->completionCount() == 0)
      FCompleter->popup()->hide();
    else
      FCompleter->popup()->setCurrentIndex(FCompleter->completionModel()->index(0, 0));
  } else if (event->text() == u" " && CompleteAfterBlankMs > 0) {
    // Another blank restarts the timer, so the delay counts from the last one.
    FBlankTimer.start(CompleteAfterBlankMs);
  }
}
