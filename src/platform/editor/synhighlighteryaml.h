#pragma once
// YAML colouring for the code editor: one line at a time, by the first character of each token
// (comments, keys before the key colon, values, quoted strings, numbers, booleans and null,
// anchors and aliases, document markers, symbols).

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

enum class TtkTokenKind {
  tkComment,
  tkKey,
  tkValue,
  tkString,
  tkNumber,
  tkBoolNull,
  tkAnchor,
  tkDirective,
  tkSymbol,
  tkSpace,
  tkNull,
  tkUnknown
};

struct TYamlToken {
  int Start = 0;
  int Length = 0;
  TtkTokenKind Kind = TtkTokenKind::tkUnknown;
};

class TSynYAMLSyn : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSynYAMLSyn(QTextDocument* document = nullptr);

  // Position of the colon that ends the line's key (followed by the end of the line, TAB, LF,
  // CR or a blank, outside quotes and before any "#"); -1 when none.
  static int KeyColonPos(const QString& line);
  static QList<TYamlToken> Tokenize(const QString& line);
  // The format of a token kind: colour and style of its attribute.
  static QTextCharFormat Attribute(TtkTokenKind kind);
  static QString LanguageName() { return QStringLiteral("YAML"); }

 protected:
  void highlightBlock(const QString& text) override;
};
