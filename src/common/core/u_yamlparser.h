#pragma once
// Reads the system's YAML subset into the document model of u_yaml.h and creates documents.
// The subset: block mappings and sequences by indentation (blanks only), one-line flow
// "[...]" and "{...}", plain, single- and double-quoted one-line scalars, comments (kept on
// entries, items, the head and the foot) and the "---" / "..." markers. Texts stay texts.
//
// Every input ends in a document or an EYamlParseError, in time linear in its length.
#include "core/u_yaml.h"

class EYamlParseError : public std::runtime_error {
 public:
  EYamlParseError(const QString& msg, int aLine, int aCol)
      : std::runtime_error(msg.toStdString()), FMessage(msg), FLine(aLine), FCol(aCol) {}
  const QString& Message() const { return FMessage; }
  int Line() const { return FLine; }  // 1-based number of the offending line
  int Col() const { return FCol; }    // the indentation expected (a column for flow errors)

 private:
  QString FMessage;
  int FLine;
  int FCol;
};

// The largest file Load reads.
inline constexpr qint64 KMaxYamlFileBytes = 16 * 1024 * 1024;

// The document factory.
class TYamlDocument {
 public:
  static IYamlDocumentPtr CreateMapping();
  static IYamlDocumentPtr CreateSequence();
  // Throws EYamlParseError.
  static IYamlDocumentPtr Parse(const QString& data);
  // Reads the file as UTF-8 (a byte order mark is skipped), then Parse. Throws EFileRefused
  // (a std::runtime_error) for a file that is missing, not a regular file, longer than
  // KMaxYamlFileBytes or not UTF-8, EYamlParseError for bad text.
  static IYamlDocumentPtr Load(const QString& fileName);
};
