/*
 * Edits the import configuration as YAML text and helps with it in three ways: value lists for
 * some keys, a colour picker for bg_color and grey notes beside the entries of the "fields" block.
 * The editor drives all of this through two callbacks, one asking for completions at the caret and
 * one for each line it paints. The notes are cached by line number, and FFieldIndentLevel doubles
 * as the cache flag: -1 means they have to be worked out, which the next FieldNotes call does.
 */
#include "dialogs/d_importsettings.h"

#include <QColorDialog>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

#include "synhighlighteryaml.h"
#include "u_codeeditor.h"

namespace {

// Only blanks count, so a tab ends the indentation. A list dash is not part of it: "  - name:" has
// 2.
int Indentation(const QString& line) {
  int n = 0;
  while (n < line.size() && line[n] == u' ') ++n;
  return n;
}

// A line that opens a mapping entry (key, colon, nothing but blanks): its key, else nullopt.
std::optional<QString> FieldLineKey(const QString& line) {
  // Traced on "  - Name:  ": the indentation and the "- " go, the colon is found at 4, only blanks
  // follow, and the key is "Name". "a: 1" gives nullopt because of the value.
  QString rest = line.mid(Indentation(line));
  if (rest.size() >= 2 && rest[0] == u'-' && (rest[1] == u' ' || rest[1] == u'\t'))
    rest = rest.mid(2);
  if (rest.startsWith(u'#')) return std::nullopt;
  // The search starts at 1, so a line that begins with its colon has no key.
  const qsizetype colon = rest.indexOf(u':', 1);
  if (colon < 1) return std::nullopt;
  // Just blanks are let through here; a tab or a comment behind the colon also makes this no
  // opening line.
  for (QChar c : rest.mid(colon + 1))
    if (c != u' ') return std::nullopt;
  return rest.left(colon).trimmed();
}

bool BlankOrComment(const QString& line) {
  const QString t = line.trimmed();
  return t.isEmpty() || t.startsWith(u'#');
}

}  // namespace

TdlgImportSettings::TdlgImportSettings(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgImportSettings"));
  setWindowTitle(QStringLiteral("Налаштування імпорту"));
  resize(800, 600);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  edtConfig = new TCodeEditor(ClientArea());
  edtConfig->setObjectName(QStringLiteral("edtConfig"));
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(13);
  edtConfig->setFont(font);
  edtConfig->SetSyntax(TCodeSyntax::Yaml);
  FSynYAMLSyn = qobject_cast<TSynYAMLSyn*>(edtConfig->Highlighter());
  layout->addWidget(edtConfig);

  // Keys must be in lower case, as Completions lowers the key at the caret before the lookup.
  FCompletionValues.insert(QStringLiteral("detect_method"),
                           {QStringLiteral("merged_cells"), QStringLiteral("background_color"),
                            QStringLiteral("first_column"), QStringLiteral("row_number")});
  FCompletionValues.insert(QStringLiteral("group_field"),
                           {QStringLiteral("category"), QStringLiteral("brand"),
                            QStringLiteral("subcategory"), QStringLiteral("supplier")});
  edtConfig->CompleteAfterBlankMs = 400;
  edtConfig->CompletionProvider = [this](const QString& line, int column, QString* prefix) {
    return Completions(line, column, prefix);
  };
  edtConfig->LinePainter = [this](QPainter& p, const QTextBlock& b, const QRectF& r, qreal end) {
    PaintNote(p, b, r, end);
  };
}

QString TdlgImportSettings::ConfigString() const {
  return edtConfig->LinesText(QStringLiteral("\r\n"));
}

void TdlgImportSettings::SetConfigString(const QString& text) {
  QString t = text;
  // The pairs have to go first: were the lone returns replaced before them, each "\r\n" would turn
  // into two line breaks.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(u'\r', u'\n');
  // The editor keeps lines; the text's last line break is the end of its last line.
  if (t.endsWith(u'\n')) t.chop(1);
  // Marked before the new text goes in, so that a repaint caused by it cannot draw notes at the
  // old text's line numbers.
  FFieldIndentLevel = -1;
  edtConfig->setPlainText(t);
  edtConfig->MarkUnchanged();
}

void TdlgImportSettings::SetFieldTitles(const QHash<QString, QString>& titles) {
  FFieldTitles = titles;
  FFieldIndentLevel = -1;
  // The repaint is what brings the new titles on screen, as PaintNote rebuilds the notes through
  // FieldNotes.
  edtConfig->viewport()->update();
}

QString TdlgImportSettings::CaretLineKey(const QString& line, int column) {
  // A line of the editor holds no line breaks, so the highlighter's key rule is this one.
  const int colon = TSynYAMLSyn::KeyColonPos(line);
  // The caret must stand behind the character after the colon ("key: |").
  if (colon < 0 || column < colon + 2) return {};
  // A list item's dash is dropped: "- brand: x" yields "brand". A lone dash is kept as the key.
  QString key = line.left(colon).trimmed();
  if (key.startsWith(u'-') && key.size() > 1) key = key.mid(1).trimmed();
  return key;
}

// Returns the values to offer at the caret, and an empty list when there is no key, when the key
// has no list, or when it is bg_color, which opens the picker instead.
QStringList TdlgImportSettings::Completions(const QString& line, int column, QString* prefix) {
  FCurrentKey = CaretLineKey(line, column).toLower();
  if (FCurrentKey.isEmpty()) return {};
  if (FCurrentKey == QLatin1String("bg_color")) {
    // The picker opens once the key event that asked for it is done.
    QTimer::singleShot(0, this, &TdlgImportSettings::PickColor);
    return {};
  }
  const auto values = FCompletionValues.constFind(FCurrentKey);
  if (values == FCompletionValues.constEnd()) return {};
  // What has been typed after the colon is the prefix the list completes.
  const qsizetype colon = line.lastIndexOf(u':', column - 1);
  // In "detect_method: mer" with the caret at 18 the colon is at 13, so four characters are taken
  // and trimmed to "mer". The caller may pass null when it needs no prefix.
  if (prefix) *prefix = line.mid(colon + 1, column - colon - 1).trimmed();
  return *values;
}

void TdlgImportSettings::PickColor() {
  // exec() below runs its own event loop, in which another queued call can arrive; this keeps a
  // second picker from opening over the first.
  if (FColorDialog) return;
  QTextCursor cursor = edtConfig->textCursor();
  const QString line = cursor.block().text();
  const qsizetype sep = line.indexOf(QStringLiteral(": "));
  if (sep < 0) return;
  const QString value = line.mid(sep + 2).trimmed();
  // Colours stand in the text as six hex digits without "#", because in YAML a "#" after a blank
  // starts a comment. Any other value leaves the picker at its default colour.
  static const QRegularExpression rgb(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  QColorDialog dialog(this);
  dialog.setObjectName(QStringLiteral("dlgColor"));
  if (rgb.match(value).hasMatch()) dialog.setCurrentColor(QColor(QLatin1Char('#') + value));
  // Points to a local object, so it is cleared as soon as exec() returns.
  FColorDialog = &dialog;
  const int result = dialog.exec();
  FColorDialog = nullptr;
  if (result != QDialog::Accepted) return;
  const QString picked = dialog.selectedColor().name(QColor::HexRgb).mid(1).toUpper();
  // Selects the whole line and replaces it: the part up to and including the first ": " is kept,
  // everything behind it gives way to the picked colour.
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(line.left(sep + 2) + picked);
  edtConfig->setTextCursor(cursor);
}

void TdlgImportSettings::WorkOutNoteLayout() {
  QStringList lines;
  for (QTextBlock b = edtConfig->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  FFieldIndentLevel = INT_MAX;
  FFieldsStartLine = 0;
  FFieldsEndLine = INT_MAX;
  int fieldsIndent = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const std::optional<QString> key = FieldLineKey(lines[i]);
    if (!key) continue;
    const int indent = Indentation(lines[i]);
    // The level is the smallest indentation above zero among the opening lines of the whole text,
    // not just of the block.
    if (indent > 0) FFieldIndentLevel = std::min(FFieldIndentLevel, indent);
    if (FFieldsStartLine == 0 && key->compare(QLatin1String("fields"), Qt::CaseInsensitive) == 0) {
      FFieldsStartLine = int(i) + 1;
      fieldsIndent = indent;
    }
  }
  if (FFieldIndentLevel == INT_MAX) FFieldIndentLevel = 0;
  if (FFieldsStartLine == 0) return;
  // The 1-based number of the "fields" line is also the 0-based index of the line after it, where
  // the search begins. Blank and comment lines never end the block, however little they are
  // indented.
  for (qsizetype i = FFieldsStartLine; i < lines.size(); ++i) {
    if (!BlankOrComment(lines[i]) && Indentation(lines[i]) <= fieldsIndent) {
      FFieldsEndLine = int(i) + 1;
      break;
    }
  }
}

QMap<int, QString> TdlgImportSettings::FieldNotes() {
  // WorkOutNoteLayout leaves a level of 0 or more, so the notes, even an empty set, are built once
  // and reused until the flag is reset.
  if (FFieldIndentLevel != -1) return FNotes;
  WorkOutNoteLayout();
  FNotes.clear();
  if (FFieldTitles.isEmpty() || FFieldsStartLine == 0) return FNotes;
  int number = 1;
  for (QTextBlock b = edtConfig->document()->begin(); b.isValid(); b = b.next(), ++number) {
    if (number <= FFieldsStartLine || number >= FFieldsEndLine) continue;
    const std::optional<QString> key = FieldLineKey(b.text());
    // Opening lines nested deeper inside a field have a larger indentation and get no note.
    if (!key || Indentation(b.text()) != FFieldIndentLevel) continue;
    // Titles are looked up in upper case, so FFieldTitles needs upper-case keys. A field without a
    // title gets the fallback caption.
    FNotes.insert(number, FFieldTitles.value(key->toUpper(), QStringLiteral("Віртуальне поле")));
  }
  return FNotes;
}

void TdlgImportSettings::PaintNote(QPainter& painter, const QTextBlock& block,
                                   const QRectF& lineRect, qreal textEnd) {
  if (FFieldTitles.isEmpty()) return;
  // One layout per text set (or titles given); FieldNotes works it out when it is due.
  FieldNotes();
  // Block numbers start at 0, the notes' line numbers at 1.
  const auto note = FNotes.constFind(block.blockNumber() + 1);
  if (note == FNotes.constEnd()) return;
  // The note takes the room right of the text: with the text ending at 300 and the line at 780 it
  // gets 312 to 776. Below 20 pixels it is left out, and a longer note is cut with an ellipsis.
  const qreal left = textEnd + 12, right = lineRect.right() - 4;
  if (right - left < 20) return;
  const QFontMetrics fm(edtConfig->font());
  const QString text =
      fm.elidedText(QStringLiteral("← ") + *note, Qt::ElideRight, int(right - left));
  // The painter belongs to the editor, so its font and pen are put back for whatever is drawn
  // next.
  painter.save();
  painter.setFont(edtConfig->font());
  painter.setPen(edtConfig->palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(QRectF(left, lineRect.top(), right - left, lineRect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
  painter.restore();
}

TdlgImportSettings* dlgImportSettings(const TWindowContext& context) {
  return SingleDialog<TdlgImportSettings>(context);
}
