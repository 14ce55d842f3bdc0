#pragma once
// JSON and SQL colouring for the code editor. The JSON colouring also reads the YAML the
// configuration editor shows (keys before a colon, strings, numbers, literals, "#" comments);
// the SQL colouring knows the statements of the Firebird dialect and the database's table
// names, which the editor loads at creation.

#include <QRegularExpression>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TSynJSONSyn : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSynJSONSyn(QTextDocument* document = nullptr);
  static QString DefaultFilter() { return QStringLiteral("JSON (*.json)|*.json"); }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat FKey, FString, FNumber, FLiteral, FSymbol, FComment;
};

class TSynSQLSyn : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSynSQLSyn(QTextDocument* document = nullptr);
  // Table names shown in their own colour (any case).
  void SetTableNames(const QStringList& names);
  static bool IsKeyword(const QString& word);
  static QString DefaultFilter() { return QStringLiteral("SQL (*.sql)|*.sql"); }

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QSet<QString> FTables;
  QTextCharFormat FKeyword, FTable, FString, FNumber, FComment, FParam;
};
