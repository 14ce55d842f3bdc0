#pragma once
// The JSON document file: one document of a journal (header members and lines) as one JSON
// line + CR LF in code page 1251 without a byte order mark; read back from 1251, or from UTF-8
// or UTF-16 when the file starts with their byte order mark. Members keep their order:
// "meta", "contragent", "header", "items". "meta" also names the database the file was
// written from ("database_id"), so that a reader elsewhere attaches lines by goods code
// instead of by another database's goods id.
//
// Dates are written as yyyy-MM-dd; dd.MM.yyyy (files of earlier versions) is read too.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include "u_decimal.h"

class TFbDataSet;

// One line between a line list's row and the file.
struct TDocumentItem {
  int TovarID = -1;
  QString TovarName;
  QString TovarCode;
  QString TovarNote;
  TDecimal TovarQty;
  TDecimal TovarIncPrice;
  TDecimal TovarOutPrice;
  TDecimal TovarSllPrice;
  // The goods' catalogue code (INT_EAN13, not of the in-store range), written after the format's
  // other members ("IntCode"): it finds the goods in another database when the line has no code of
  // its own.
  QString TovarIntCode;

  // From the current row of a line list (the columns it has, with their fallbacks).
  void FillFromRow(TFbDataSet& lines);
  // Appends a row to the line list, assigns the columns it has and posts. With useTovarID
  // false (or no id in the file) TOVAR_ID stays empty and the database resolves the goods by
  // code. Throws what the post throws; the failed row is then cancelled.
  void AppendTo(TFbDataSet& lines, bool useTovarID) const;
};

struct TDocumentFile {
  int DocumentType = 0;
  QString AppVersion;
  int StructureVersion = 1;
  QString DatabaseID;  // empty: a file that does not say where it comes from
  QString ContragentName = QStringLiteral("Undefined");
  // Header members, present only when the journal's header has such a column.
  std::optional<QString> DocNumber;
  std::optional<QDate> DocDate;
  std::optional<QString> Note;
  QList<TDocumentItem> Items;
};

// A file that cannot be read: Message is the user's (Ukrainian), LogText the log's (English).
class EDocumentFileError : public std::runtime_error {
 public:
  EDocumentFileError(const QString& message, const QString& logText)
      : std::runtime_error(logText.toStdString()), Message(message), LogText(logText) {}
  QString Message;
  QString LogText;
};

// The file's bytes: 1251 when every text fits it, else UTF-8 with its byte order mark (a text
// is never changed to fit).
QByteArray EncodeDocumentFile(const TDocumentFile& file);
// Throws EDocumentFileError; fileName is only for the messages.
TDocumentFile DecodeDocumentFile(const QByteArray& bytes, const QString& fileName);

// A price the database stored differs from the file's by more than 0.001 (exactly 0.001 is
// rounding, not a change).
bool DocumentPriceDiffers(const TDecimal& filePrice, const TDecimal& storedPrice);

QString DocumentFileDateText(const QDate& date);
// yyyy-MM-dd or dd.MM.yyyy (an invalid date for anything else).
QDate ParseDocumentFileDate(const QString& text);
