/*
 * Converts a goods document to and from JSON bytes, and single lines to and from dataset rows.
 * Encoding builds the JSON tree with decimals as marked strings, dumps it, unquotes those decimals
 * and then chooses the encoding. Decoding runs the other way: it finds the encoding, parses with
 * fractional numbers kept as text, checks the four top-level sections and fills the structure. No
 * amount or price passes through a binary floating-point number on either path. A file that cannot
 * be used raises EDocumentFileError with a text for the user and a more technical one.
 */
#include "docfiles/u_documentfile.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include "core/calculator.h"
#include "money/u_moneyinput.h"
#include "u_codepage.h"
#include "u_fbdataset.h"

using json = nlohmann::ordered_json;

namespace {

// The first of the columns the list has whose value is not empty; empty when none.
QVariant FirstValue(TFbDataSet& lines, std::initializer_list<const char*> columns) {
  for (const char* c : columns) {
    const QString name = QString::fromLatin1(c);
    if (!lines.HasField(name)) continue;
    const QVariant v = lines.FieldValue(name);
    // An empty text is skipped like a null, so an empty TOVAR_NAME falls through to NAME. A
    // numeric 0 has the text "0" and is returned.
    if (!v.isNull() && !v.toString().isEmpty()) return v;
  }
  return {};
}

// The first of the columns the list has (empty when none).
QString FirstColumn(TFbDataSet& lines, std::initializer_list<const char*> columns) {
  for (const char* c : columns)
    if (lines.HasField(QString::fromLatin1(c))) return QString::fromLatin1(c);
  return {};
}

std::string Utf8(const QString& s) { return s.toStdString(); }
// A code written without quotes, 4820 instead of "4820", reads the same. Other kinds, such as
// booleans and objects, give an empty text.
QString Text(const json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  return {};
}

// Numbers of a file are decimals: the reader keeps a fractional number as the text it was
// written in (see TDecimalSax), so that 149.99 reads as 149.99 and never as its binary
// neighbour.
TDecimal Number(const json& v, const TDecimal& def) {
  if (v.is_number_integer()) return TDecimal::FromInt64(v.get<qint64>());
  // A string here is either a fractional number kept by TDecimalSax or a number the file itself
  // has in quotes. The point is tried before the comma, so "12.5" and "12,5" both give 12.5; a
  // text that fits neither gives the default.
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
    TDecimal d;
    if (ParseCalcNumber(text, u'.', d) || ParseCalcNumber(text, u',', d)) return d;
  }
  return def;
}

// Going through TDecimal lets 2, 2.0 and "2" all read as 2, while 2.7 is cut to 2. An
// EDecimalError from the conversion gives the default instead of stopping the import.
int IntNumber(const json& v, int def) {
  try {
    return static_cast<int>(Number(v, TDecimal(def)).ToInt64Truncated());
  } catch (const EDecimalError&) {
    return def;
  }
}

// Builds the document as the library's own reader does, except that a fractional number is
// kept as its source text (a string), which Number reads exactly.
class TDecimalSax {
 public:
  // The second argument turns the library's exceptions off, so a syntax error comes back as a
  // false result and not as an exception.
  explicit TDecimalSax(json& result) : FDom(result, false) {}
  bool null() { return FDom.null(); }
  bool boolean(bool v) { return FDom.boolean(v); }
  bool number_integer(json::number_integer_t v) { return FDom.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return FDom.number_unsigned(v); }
  bool number_float(json::number_float_t /*binary value, not used*/, const json::string_t& text) {
    // FDom.string takes a non-const reference, and the source text arrives as const, hence the
    // copy.
    json::string_t copy = text;
    return FDom.string(copy);
  }
  bool string(json::string_t& v) { return FDom.string(v); }
  bool binary(json::binary_t& v) { return FDom.binary(v); }
  bool start_object(std::size_t n) { return FDom.start_object(n); }
  bool key(json::string_t& v) { return FDom.key(v); }
  bool end_object() { return FDom.end_object(); }
  bool start_array(std::size_t n) { return FDom.start_array(n); }
  bool end_array() { return FDom.end_array(); }
  // After an error the tree may be partly built, so the outcome has to be checked before anything
  // is read from it.
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& e) {
    FFailed = true;
    return FDom.parse_error(position, token, e);
  }
  bool Failed() const { return FFailed; }

 private:
  nlohmann::detail::json_sax_dom_parser<json> FDom;
  bool FFailed = false;
};

// A decimal written as a JSON number: marked as a string while the document is built and
// unquoted once it is dumped ("150.0", "149.99": at least one digit after the point, as the
// format's readers expect of a fractional member).
std::string DecimalMember(const TDecimal& v) {
  // Trailing zeros are dropped until one decimal place is left: 150.00 is 15000 at scale 2 and
  // becomes 1500 at scale 1, written as 150.0. 149.99 ends in 9 and stays whole, and a plain 150
  // at scale 0 is rescaled to 150.0.
  TDecimal t = v;
  while (t.Scale() > 1 && t.Mantissa() % 10 == 0)
    t = TDecimal::FromMantissa(t.Mantissa() / 10, t.Scale() - 1);
  if (t.Scale() == 0) t = t.Rescaled(1);
  // The leading character 1 is the mark UnquoteDecimals looks for. A note reading 150.5 has no
  // mark and keeps its quotes.
  return "\x01" + t.ToString().toStdString();
}
QString UnquoteDecimals(QString text) {
  static const QRegularExpression marked(QStringLiteral("\"\\\\u0001(-?[0-9]+\\.[0-9]+)\""));
  return text.replace(marked, QStringLiteral("\\1"));
}

// A member whose value is null counts as absent.
const json* Member(const json& o, const char* key) {
  // The pointer refers into o, so it must not be used once o is changed or gone.
  const auto it = o.find(key);
  return it == o.end() || it->is_null() ? nullptr : &*it;
}

// The members are written in the order given here, because the json type in use is the ordered
// one. IntCode appears only when there is a code, and its absence reads back as an empty one.
json ItemJson(const TDocumentItem& item) {
  json o{{"TovarID", item.TovarID},
         {"TovarName", Utf8(item.TovarName)},
         {"TovarCode", Utf8(item.TovarCode)},
         {"TovarQty", DecimalMember(item.TovarQty)},
         {"TovarIncPrice", DecimalMember(item.TovarIncPrice)},
         {"TovarOutPrice", DecimalMember(item.TovarOutPrice)},
         {"TovarSllPrice", DecimalMember(item.TovarSllPrice)},
         {"Note", Utf8(item.TovarNote)}};
  if (!item.TovarIntCode.isEmpty()) o["IntCode"] = Utf8(item.TovarIntCode);
  return o;
}

// An absent or null member leaves the item's default in place. An entry that is not an object
// gives an item of defaults, so the number of lines still matches the file.
TDocumentItem ItemFromJson(const json& o) {
  TDocumentItem item;
  if (!o.is_object()) return item;
  // An id that cannot be read becomes -1, which AppendTo treats as no id.
  if (const json* v = Member(o, "TovarID")) item.TovarID = IntNumber(*v, -1);
  if (const json* v = Member(o, "TovarName")) item.TovarName = Text(*v);
  if (const json* v = Member(o, "TovarCode")) item.TovarCode = Text(*v);
  if (const json* v = Member(o, "Note")) item.TovarNote = Text(*v);
  if (const json* v = Member(o, "TovarQty")) item.TovarQty = Number(*v, TDecimal());
  if (const json* v = Member(o, "TovarIncPrice")) item.TovarIncPrice = Number(*v, TDecimal());
  if (const json* v = Member(o, "TovarOutPrice")) item.TovarOutPrice = Number(*v, TDecimal());
  if (const json* v = Member(o, "TovarSllPrice")) item.TovarSllPrice = Number(*v, TDecimal());
  if (const json* v = Member(o, "IntCode")) item.TovarIntCode = Text(*v);
  return item;
}

// A byte order mark decides the encoding and is cut off before decoding: UTF-8, or UTF-16 in
// either byte order. Bytes without a mark are read as code page 1251, the form EncodeDocumentFile
// writes when the text fits it.
QString DecodeBytes(const QByteArray& bytes, const QString& fileName) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
  if (bytes.startsWith("\xFE\xFF")) return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
  try {
    return FromCp1251(bytes);
  } catch (const ECodePageError& e) {
    throw EDocumentFileError(QStringLiteral("Не вдається прочитати файл ") + fileName,
                             QStringLiteral("Document file %1 is not in code page 1251: %2")
                                 .arg(fileName, QString::fromUtf8(e.what())));
  }
}

}  // namespace

void TDocumentItem::FillFromRow(TFbDataSet& lines) {
  const QVariant id = FirstValue(lines, {"TOVAR_ID"});
  TovarID = id.isNull() ? -1 : id.toInt();
  TovarName = FirstValue(lines, {"TOVAR_NAME", "NAME"}).toString();
  TovarCode = FirstValue(lines, {"TOVAR_CODE", "EXT_EAN13"}).toString();
  TovarIntCode = FirstValue(lines, {"INT_EAN13"}).toString();
  // Codes of the in-store range (EAN-13 prefixes 20 to 29) are numbered by each database and
  // would name other goods elsewhere.
  if (TovarIntCode.size() == 13 && TovarIntCode.startsWith(u'2')) TovarIntCode.clear();
  TovarNote = FirstValue(lines, {"NOTE"}).toString();
  TovarQty = DecimalValue(FirstValue(lines, {"AMOUNT"}));
  TovarIncPrice = DecimalValue(FirstValue(lines, {"INC_PRICE", "PRICE"}));
  TovarOutPrice = DecimalValue(FirstValue(lines, {"OUT_PRICE", "SELL_PRICE"}));
  // SELL_PRICE can stand in for either price, as lists differ in their columns. When neither
  // selling column has a value, the selling price follows the outgoing one: OUT_PRICE 12 alone
  // gives 12 for both.
  const QVariant sll = FirstValue(lines, {"SLL_PRICE", "SELL_PRICE"});
  TovarSllPrice = sll.isNull() ? TovarOutPrice : DecimalValue(sll);
}

void TDocumentItem::AppendTo(TFbDataSet& lines, bool useTovarID) const {
  lines.Append();
  // The fields below can be set only while the row is being edited, so if Append left the dataset
  // in another state, Edit is called.
  if (lines.State() != TFbDataSetState::Insert && lines.State() != TFbDataSetState::Edit)
    lines.Edit();
  // FirstColumn gives an empty name for a column the list lacks, and the call then does nothing.
  // This lets one sequence of calls serve lists with different columns.
  auto set = [&](const QString& column, const QVariant& value) {
    if (!column.isEmpty()) lines.SetFieldValue(column, value);
  };
  try {
    const QString codeColumn = FirstColumn(lines, {"TOVAR_CODE", "EXT_EAN13"});
    set(codeColumn, TovarCode.isEmpty() ? QVariant() : QVariant(TovarCode));
    // A line without a code of its own is found by its catalogue code when its id is not used.
    if ((!useTovarID || TovarID <= 0) && TovarCode.isEmpty() && !TovarIntCode.isEmpty())
      set(lines.HasField(QStringLiteral("INT_EAN13")) ? QStringLiteral("INT_EAN13") : codeColumn,
          TovarIntCode);
    set(FirstColumn(lines, {"INC_PRICE", "PRICE"}), QVariant::fromValue(TovarIncPrice));
    set(FirstColumn(lines, {"OUT_PRICE"}), QVariant::fromValue(TovarOutPrice));
    set(FirstColumn(lines, {"SLL_PRICE", "SELL_PRICE"}), QVariant::fromValue(TovarSllPrice));
    // An id of no goods (-1) or of another database's goods is left out: the database then
    // finds the goods by the code.
    set(FirstColumn(lines, {"TOVAR_ID"}),
        useTovarID && TovarID > 0 ? QVariant(TovarID) : QVariant());
    set(FirstColumn(lines, {"TOVAR_NAME", "NAME"}), TovarName);
    set(FirstColumn(lines, {"NOTE"}), TovarNote);
    set(FirstColumn(lines, {"CONCURRENCE_TYPE"}), 1);
    set(FirstColumn(lines, {"AMOUNT"}), QVariant::fromValue(TovarQty));
    lines.Post();
  } catch (...) {
    // Whether a field or the posting failed, the half-filled row is cancelled so that it does not
    // stay open in the list, and the error goes on to the caller. The state is checked first
    // because the dataset may have left editing already.
    if (lines.State() == TFbDataSetState::Insert || lines.State() == TFbDataSetState::Edit)
      lines.Cancel();
    throw;
  }
}

bool DocumentPriceDiffers(const TDecimal& filePrice, const TDecimal& storedPrice) {
  // The tolerance is 1 at scale 3, that is 0.001, and a difference of exactly that much still
  // counts as equal: 10.000 and 10.001 match, 10.000 and 10.002 differ.
  return (filePrice - storedPrice).Abs() > TDecimal::FromMantissa(1, 3);
}

QString DocumentFileDateText(const QDate& date) {
  return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The year-first form is tried before the day-first form with points. A text in neither form gives
// an invalid date, not an error.
QDate ParseDocumentFileDate(const QString& text) {
  const QString t = text.trimmed();
  QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
  return d;
}

QByteArray EncodeDocumentFile(const TDocumentFile& file) {
  json root = json::object();
  root["meta"] = json{{"document_type", file.DocumentType},
                      {"app_version", Utf8(file.AppVersion)},
                      {"structure_version", file.StructureVersion}};
  if (!file.DatabaseID.isEmpty()) root["meta"]["database_id"] = Utf8(file.DatabaseID);
  root["contragent"] = json{{"name", Utf8(file.ContragentName)}};
  // The number, date and note are optional, and only those that are set get a member, so the file
  // keeps "not given" apart from "given but empty". A date that is set but invalid is written as
  // an empty text and decodes to a set, invalid date again.
  json header = json::object();
  if (file.DocNumber) header["doc_number"] = Utf8(*file.DocNumber);
  if (file.DocDate)
    header["doc_date"] =
        file.DocDate->isValid() ? Utf8(DocumentFileDateText(*file.DocDate)) : std::string();
  if (file.Note) header["note"] = Utf8(*file.Note);
  root["header"] = header;
  json items = json::array();
  for (const TDocumentItem& item : file.Items) items.push_back(ItemJson(item));
  root["items"] = items;
  // The dump is one line and leaves letters outside ASCII unescaped, which is why the choice of
  // encoding below matters. Unquoting has to follow the dump, since the mark is recognised by its
  // escaped form.
  const QString text =
      UnquoteDecimals(QString::fromStdString(root.dump(-1, ' ', false))) + QStringLiteral("\r\n");
  // One character outside code page 1251, such as "ł", switches the whole file to UTF-8, with the
  // mark in front that DecodeBytes needs to recognise it.
  if (CanEncodeCp1251(text)) return ToCp1251(text);
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Trouble with the file as a whole (encoding, syntax, a missing section) throws, while an
// unreadable value inside a section falls back to a default.
TDocumentFile DecodeDocumentFile(const QByteArray& bytes, const QString& fileName) {
  const QString text = DecodeBytes(bytes, fileName);
  json root;
  TDecimalSax sax(root);
  const bool parsed = json::sax_parse(text.toStdString(), &sax) && !sax.Failed();
  if (!parsed || root.is_discarded() || !root.is_object())
    throw EDocumentFileError(QStringLiteral("Не вдається прочитати файл ") + fileName,
                             QStringLiteral("Document file %1 is not a JSON object").arg(fileName));
  const QString incomplete =
      QStringLiteral("У файлі ") + fileName + QStringLiteral(" немає всіх необхідних даних.");
  // A key whose value is null passes this check. The next one refuses null for the other three
  // sections, but a null header is accepted.
  for (const char* key : {"meta", "contragent", "header", "items"}) {
    if (!root.contains(key))
      throw EDocumentFileError(
          incomplete,
          QStringLiteral("Document file %1: key '%2' not found").arg(fileName, QLatin1String(key)));
  }
  const json& meta = root["meta"];
  const json& contragent = root["contragent"];
  const json& items = root["items"];
  if (meta.is_null() || contragent.is_null() || items.is_null() || !items.is_array())
    throw EDocumentFileError(incomplete,
                             QStringLiteral("Document file %1 lacks required data").arg(fileName));
  TDocumentFile file;
  if (meta.is_object()) {
    if (const json* v = Member(meta, "document_type")) file.DocumentType = IntNumber(*v, 0);
    if (const json* v = Member(meta, "app_version")) file.AppVersion = Text(*v);
    // A version that is present but unreadable counts as 1.
    if (const json* v = Member(meta, "structure_version")) file.StructureVersion = IntNumber(*v, 1);
    if (const json* v = Member(meta, "database_id")) file.DatabaseID = Text(*v);
  }
  if (contragent.is_object())
    if (const json* v = Member(contragent, "name")) file.ContragentName = Text(*v);
  // A null header is an empty one.
  const json& header = root["header"];
  if (header.is_object()) {
    // An absent or null member leaves the optional unset, while an empty text sets it to an empty
    // value, mirroring EncodeDocumentFile.
    if (const json* v = Member(header, "doc_number")) file.DocNumber = Text(*v);
    if (const json* v = Member(header, "doc_date")) file.DocDate = ParseDocumentFileDate(Text(*v));
    if (const json* v = Member(header, "note")) file.Note = Text(*v);
  }
  for (const json& item : items) file.Items.append(ItemFromJson(item));
  return file;
}
