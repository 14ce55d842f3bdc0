/*
 * Turns money amounts, dates and names into Ukrainian text for printed documents, builds internal
 * goods codes, finds a version marker inside a program file, and offers small string helpers and a
 * reversible credential scrambler. AmountToWords cuts an amount into groups of three digits, and
 * NumberGroupToWords spells each group, choosing the numeral by gender and the noun through
 * FormOf. Two pieces of shared state, the message hook and the credential key, each have their own
 * mutex. Scrambling and unscrambling must run under the same key, so SetCredentialKey belongs
 * before the first use of either.
 */
#include "core/u_utils.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <mutex>
#include <stdexcept>

#include "core/u_logger.h"
#include "u_buildinfo.h"

extern char** environ;

namespace {

// Feminine forms, as hryvnia, thousand and kopeck need them; NumberGroupToWords replaces 1 and 2
// itself for masculine nouns. Each word carries its trailing blank, so words are simply appended.
const char* const KUnits[] = {"",       "одна ",  "дві ", "три ",   "чотири ",
                              "п'ять ", "шість ", "сім ", "вісім ", "дев'ять "};
const char* const KTens[] = {"",           "десять ",    "двадцять ", "тридцять ",   "сорок ",
                             "п'ятдесят ", "шістдесят ", "сімдесят ", "вісімдесят ", "дев'яносто "};
// Indexed by value - 10, so 11 is slot 1. Slot 0 is a filler: ten itself comes from KTens.
const char* const KTeens[] = {"",
                              "одинадцять ",
                              "дванадцять ",
                              "тринадцять ",
                              "чотирнадцять ",
                              "п'ятнадцять ",
                              "шістнадцять ",
                              "сімнадцять ",
                              "вісімнадцять ",
                              "дев'ятнадцять "};
const char* const KHundreds[] = {"",         "сто ",     "двісті ", "триста ",   "чотириста ",
                                 "п'ятсот ", "шістсот ", "сімсот ", "вісімсот ", "дев'ятсот "};
// Forms are in the order of FormOf's result: the noun after 1, after 2-4, and after the rest.
struct TGroupWords {
  const char* Forms[3];
};
// No trailing blank here, unlike the other groups: the kopecks close the phrase.
const TGroupWords KKopecks{{"копійка", "копійки", "копійок"}};
const TGroupWords KHryvnias{{"гривня ", "гривні ", "гривень "}};
const TGroupWords KThousands{{"тисяча ", "тисячі ", "тисяч "}};
const TGroupWords KMillions{{"мільйон ", "мільйони ", "мільйонів "}};
const TGroupWords KBillions{{"мільярд ", "мільярди ", "мільярдів "}};
const TGroupWords KTrillions{{"трильйон ", "трильйони ", "трильйонів "}};
const TGroupWords KCents{{"цент ", "центи ", "центів "}};
const TGroupWords KDollars{{"долар ", "долари ", "доларів "}};
// The blanks on both sides are the separators in FormatDateForDocs, which adds none.
const char* const KMonths[] = {" січня ",   " лютого ", " березня ",   " квітня ",
                               " травня ",  " червня ", " липня ",     " серпня ",
                               " вересня ", " жовтня ", " листопада ", " грудня "};

// 0: form 1 (ends in 1, not 11), 1: form 2 (2-4, not 12-14), 2: form 3.
int FormOf(int n) {
  const int lastTwo = n % 100, last = n % 10;
  // Tested before the last digit: 112 leaves 12 and takes form 3, while 122 leaves 22 and takes
  // form 2.
  if (lastTwo >= 11 && lastTwo <= 19) return 2;
  if (last == 1) return 0;
  if (last >= 2 && last <= 4) return 1;
  return 2;
}

QString U(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// A value of 0 yields no numeral but still the noun in form 3, so callers skip a zero group or
// handle it themselves. For example 234 in group 1 (hryvnias) becomes "двісті тридцять чотири
// гривні ".
QString NumberGroupToWords(int value, int group, bool fraction, bool dollars) {
  const TGroupWords* words = nullptr;
  switch (group) {
    case 1:
      words = fraction ? (dollars ? &KCents : &KKopecks) : (dollars ? &KDollars : &KHryvnias);
      break;
    case 2:
      words = &KThousands;
      break;
    case 3:
      words = &KMillions;
      break;
    case 4:
      words = &KBillions;
      break;
    case 5:
      words = &KTrillions;
      break;
    default:
      break;
  }
  // Мільйон, мільярд, трильйон, долар and цент are masculine: один, два.
  const bool masculine = group >= 3 || (group == 1 && dollars);
  // Keeps the table indexes in range: value / 100 is then at most 9.
  value = qBound(0, value, 999);
  QString out;
  if (value >= 100) {
    out += U(KHundreds[value / 100]);
    // From here value is the last two digits, which is also all that FormOf needs below.
    value %= 100;
  }
  // Ten is not among the teens: it takes the other branch, as KTens[1] with unit 0.
  if (value >= 11 && value <= 19) {
    out += U(KTeens[value - 10]);
  } else {
    if (value >= 10) out += U(KTens[value / 10]);
    const int unit = value % 10;
    if (unit == 1 && masculine)
      out += U("один ");
    else if (unit == 2 && masculine)
      out += U("два ");
    else if (unit > 0)
      out += U(KUnits[unit]);
  }
  // A group outside 1..5 has no noun and ends after the numeral.
  if (words) out += U(words->Forms[FormOf(value)]);
  return out;
}

QString KopecksToText(int kopecks, bool asDigits, bool dollars) {
  kopecks = qBound(0, kopecks, 99);
  const TGroupWords& words = dollars ? KCents : KKopecks;
  if (asDigits)
    return QStringLiteral("%1 ").arg(kopecks, 2, 10, QChar(u'0')) + U(words.Forms[FormOf(kopecks)]);
  // Zero has no numeral in the tables, so even the worded form shows digits. The trim removes the
  // blank that the cent forms end with.
  if (kopecks == 0) return U("00 ") + U(words.Forms[2]).trimmed();
  return NumberGroupToWords(kopecks, 1, true, dollars);
}

QString PluralUk(qint64 n, const QString& one, const QString& few, const QString& many) {
  // The last two digits decide the form, so a count too large for an int is reduced before the
  // cast.
  const int form = FormOf(int((n < 0 ? -n : n) % 100));
  return form == 0 ? one : form == 1 ? few : many;
}

// Example: -12345600 has the magnitude 12345600, so whole is 1234 and kopecks 56. The loop writes
// "одна тисяча ", the rest 234 gives "двісті тридцять чотири гривні ", then come "п'ятдесят шість
// копійок" and the leading "Мінус ".
QString AmountToWords(qint64 amount4, bool kopecksAsDigits, bool dollars) {
  const bool negative = amount4 < 0;
  // The magnitude of any qint64 fits an unsigned 64-bit value.
  const quint64 magnitude =
      negative ? 0 - static_cast<quint64>(amount4) : static_cast<quint64>(amount4);
  quint64 whole = magnitude / 10000;
  // The last two of the four decimals are dropped, not rounded: 12345678 leaves 5678 and gives 56.
  const int kopecks = static_cast<int>(magnitude % 10000 / 100);
  QString out;
  const quint64 scales[] = {1000000000000ULL, 1000000000ULL, 1000000ULL, 1000ULL};
  // Index 0 is trillions, group 5, down to index 3, thousands, group 2. The largest qint64 holds
  // 922 trillion whole units, so n stays within the 0..999 that NumberGroupToWords accepts.
  for (int i = 0; i < 4; ++i) {
    const quint64 n = whole / scales[i];
    whole %= scales[i];
    if (n > 0) out += NumberGroupToWords(static_cast<int>(n), 5 - i, false, dollars);
  }
  // The currency noun is due even when the last three digits are zero: 1000 gives "одна тисяча
  // гривень".
  if (whole == 0)
    out += dollars ? U(KDollars.Forms[2]) : U(KHryvnias.Forms[2]);
  else
    out += NumberGroupToWords(static_cast<int>(whole), 1, false, dollars);
  out += KopecksToText(kopecks, kopecksAsDigits, dollars);
  // Below one whole unit no numeral has been written yet: 5600 gives "Нуль гривень п'ятдесят шість
  // копійок".
  if (magnitude < 10000) out.prepend(U("Нуль "));
  if (negative) {
    // The capital of "Нуль" must go once "мінус" precedes it; the final step then raises the first
    // letter of the whole phrase.
    if (!out.isEmpty()) out[0] = out[0].toLower();
    out.prepend(U("мінус "));
  }
  if (!out.isEmpty()) out[0] = out[0].toUpper();
  return out.left(256);
}

// Weights 3 and 1 alternate from the rightmost digit, so the length of the code does not matter.
// For 200000000001 the sum is 1*3 + 2*1 = 5 and the check digit 10 - 5 = 5. The text must hold
// digits only; nothing here checks it.
QString AppendEANCheckDigit(const QString& digits) {
  int sum = 0;
  int weight = 3;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += (digits[i].unicode() - u'0') * weight;
    weight = weight == 3 ? 1 : 3;
  }
  // The second modulo keeps the result within 0..9 even for a negative sum.
  const int last = ((sum % 10) + 10) % 10;
  return digits + QString::number(last == 0 ? 0 : 10 - last);
}

qint64 MakeInternalEAN13(qint64 number) {
  // The bound keeps the sum at 12 digits beginning with 2, so the result has 13 digits: number 1
  // gives 2000000000015.
  if (number < 0 || number >= 100000000000LL)
    throw std::out_of_range("MakeInternalEAN13: number out of range");
  return AppendEANCheckDigit(QString::number(200000000000LL + number)).toLongLong();
}

QString ExpandInternalCode(const QString& code) {
  // "12345" becomes "2", seven zeros and "12345". A code of 12 or more characters is not cut, so
  // the result can exceed 13 characters.
  return u'2' + (code.size() >= 12 ? code : QString(12 - code.size(), u'0') + code);
}

// ---- Version record ---------------------------------------------------------------------

namespace {
// Carried by every program file; GetFileVersionString assembles the marker at run time, so
// that this record is the only place where it stands whole.
__attribute__((used)) const char KVersionRecord[] = "KORVENA-FILE-VERSION:" KORVENA_FILE_VERSION;
}  // namespace

// 21 is the length of the marker up to and including its colon. The record, this offset and the
// marker in GetFileVersionString must change together.
QString ProgramFileVersion() { return QString::fromLatin1(KVersionRecord + 21); }

QString GetFileVersionString(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  // Mapping spares reading a large file into memory. Where it is refused, or the size is reported
  // as 0, the content is read into copy, which must outlive the view in bytes.
  const uchar* data = size > 0 ? file.map(0, size) : nullptr;
  QByteArray copy;
  QByteArrayView bytes;
  if (data) {
    bytes = QByteArrayView(data, size);
  } else {
    copy = file.readAll();
    bytes = copy;
  }
  QByteArray marker("KORVENA-FILE");
  marker += "-VERSION:";
  static const QRegularExpression version(
      QStringLiteral("^\\d{1,9}\\.\\d{1,9}\\.\\d{1,9}\\.\\d{1,9}$"));
  // The marker may also occur in front of other bytes, so the search goes on until a version in
  // the right form follows it.
  for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
    const qsizetype from = at + marker.size();
    // The text ends at a NUL, at the end of the file or after 48 bytes. The longest version
    // accepted has 4 * 9 digits and 3 dots, 39 characters, so the limit cuts none.
    qsizetype end = from;
    while (end < bytes.size() && end - from < 48 && bytes[end] != '\0') ++end;
    const QString text = QString::fromLatin1(bytes.sliced(from, end - from));
    if (version.match(text).hasMatch()) return text;
  }
  return {};
}

// ---- Documents ----------------------------------------------------------------------------

QString FormatDateForDocs(const QDate& date) {
  if (!date.isValid()) return {};
  return QString::number(date.day()) + U(KMonths[date.month() - 1]) +
         QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0')) + U(" р.");
}

// With three or more words the last two become initials and all before them stay whole, so a
// surname of several words survives: "A B C D" gives "A B C. D.".
QString MakeInitials(const QString& fullName) {
  const QStringList words = fullName.simplified().split(u' ', Qt::SkipEmptyParts);
  if (words.size() < 2) return words.isEmpty() ? QString() : words.front();
  // Passes over leading signs such as an apostrophe to the first letter; a word without letters
  // gives an empty text.
  auto initial = [](const QString& word) -> QString {
    for (QChar c : word)
      if (c.isLetter()) return QString(c.toUpper()) + u'.';
    return {};
  };
  if (words.size() == 2) return words[0] + u' ' + initial(words[1]);
  const qsizetype n = words.size();
  QString out = words.mid(0, n - 2).join(u' ');
  out += u' ' + initial(words[n - 2]);
  const QString last = initial(words[n - 1]);
  if (!last.isEmpty()) out += u' ' + last;
  return out;
}

// ---- Abort --------------------------------------------------------------------------------

namespace {
std::mutex GHookLock;
std::function<void(const QString&)> GShowMessage;
}  // namespace

void SetShowMessageHook(std::function<void(const QString&)> hook) {
  std::lock_guard<std::mutex> guard(GHookLock);
  GShowMessage = std::move(hook);
}

void ShowMessageAndAbort(const QString& text) {
  std::function<void(const QString&)> hook;
  {
    // The hook is copied under the lock and called after its release, so a hook that itself calls
    // SetShowMessageHook does not deadlock.
    std::lock_guard<std::mutex> guard(GHookLock);
    hook = GShowMessage;
  }
  if (hook)
    hook(text);
  else if (Logger)
    Logger->Log(llWarn, text);
  // Reached whether the text was shown, logged or, with neither hook nor logger, dropped.
  throw EAbort();
}

bool IsRunningUnderWine() { return false; }

// ---- Text helpers ---------------------------------------------------------------------------

QByteArray URLEncode(const QByteArray& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // As a signed char, a byte from 0x80 up would be negative and c >> 4 would index before the
    // table. "a b/" gives "a+b%2F".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void Split(QChar delimiter, const QString& text, QStringList* output) {
  if (!output) throw std::invalid_argument("Не ініціалізовано Output");
  output->clear();
  *output = text.split(delimiter, Qt::KeepEmptyParts);
}

// The first character of a run is the one kept: a tab followed by blanks leaves the tab. Line
// breaks do not count as blanks and end a run.
QString CollapseWhitespace(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inRun = false;
  for (QChar c : text) {
    const bool ws = c == u' ' || c == u'\t';
    if (!ws || !inRun) out += c;
    inRun = ws;
  }
  return out;
}

// An empty text becomes "/", which as a path means the root.
QString IncludeTrailingSlash(const QString& text) {
  return text.endsWith(u'/') ? text : text + u'/';
}

// Removes a single slash: "a//" gives "a/", and "/" gives an empty text.
QString ExcludeTrailingSlash(const QString& text) {
  return text.endsWith(u'/') ? text.left(text.size() - 1) : text;
}

QStringList GetEnvironmentList() {
  QStringList list;
  for (char** e = environ; e && *e; ++e) list << QString::fromLocal8Bit(*e);
  return list;
}

// Removes one CR LF pair at most; a lone LF stays.
QString StripTrailingCRLF(const QString& text) {
  return text.endsWith(QLatin1String("\r\n")) ? text.left(text.size() - 2) : text;
}

QString KeepPrintableASCII(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (c.unicode() >= 32 && c.unicode() <= 127) out += c;
  return out;
}

// True for an empty text, so a caller that needs at least one digit must check for that too.
bool IsDigitsOnly(const QString& text) {
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Removes one pair, and only if both ends are the same quote; the size check keeps a lone quote
// from counting as both.
QString StripQuotes(const QString& text) {
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
      text.back() == text.front())
    return text.mid(1, text.size() - 2);
  return text;
}

// ---- Credential scrambler -----------------------------------------------------------------

namespace {
std::mutex GKeyLock;
QString GCredentialKey;

// The environment is read when no key is set yet, and the choice is then kept, so a later change
// of the variable has no effect. A value that is not 14 characters long is passed over for the
// default, because XorWithKey indexes the key modulo 14.
QString CredentialKey() {
  std::lock_guard<std::mutex> guard(GKeyLock);
  if (GCredentialKey.isEmpty()) {
    const QString fromEnv = qEnvironmentVariable("KORVENA_CREDENTIAL_KEY");
    GCredentialKey = fromEnv.size() == 14 ? fromEnv : QStringLiteral("KorvenaSettKey");
  }
  return GCredentialKey;
}

// Breaks the text into lines of 76 characters with CR LF between them and none at the end; 100
// characters give lines of 76 and 24.
QByteArray Base64Mime(const QByteArray& bytes) {
  const QByteArray flat = bytes.toBase64();
  if (flat.size() <= 76) return flat;
  QByteArray out;
  for (qsizetype i = 0; i < flat.size(); i += 76) {
    if (i) out += "\r\n";
    out += flat.mid(i, 76);
  }
  return out;
}

// Line breaks must go first, since the strict decoding refuses them. If it still fails, bad is set
// and the lenient decoding returns what it can; bad is never cleared, so the caller initialises
// it.
QByteArray DecodeBase64(const QString& stored, bool& bad) {
  QByteArray text = stored.toLatin1();
  text.replace("\r", "").replace("\n", "");
  const auto strict = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (strict) return *strict;
  bad = true;
  return QByteArray::fromBase64(text);
}
}  // namespace

void SetCredentialKey(const QString& key14) {
  if (key14.size() != 14)
    throw std::invalid_argument("The credential key must be 14 characters long");
  std::lock_guard<std::mutex> guard(GKeyLock);
  GCredentialKey = key14;
}

// Applying it twice with the same key restores the text, so it serves both directions. It works on
// UTF-16 units, hence ScrambleCredential encodes its result as UTF-8 before Base64.
QString XorWithKey(const QString& text) {
  const QString key = CredentialKey();
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = QChar(static_cast<char16_t>(out[i].unicode() ^ key[i % 14].unicode()));
  return out;
}

QString InvertBits(const QString& text) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = QChar(static_cast<char16_t>(~out[i].unicode()));
  return out;
}

QString ScrambleCredential(const QString& text) {
  return QString::fromLatin1(Base64Mime(XorWithKey(text).toUtf8()));
}

// The stored text itself tells the form. Inverted bits turn "A" (0x41) into U+FFBE, in UTF-8 EF BE
// BE, in Base64 "776+"; text of low code points thus starts with "77" and is undone by InvertBits,
// the rest by XorWithKey. The decoder's error state is read after the conversion, which is what
// sets it.
QString UnscrambleCredential(const QString& stored) {
  if (stored.isEmpty()) return {};
  bool bad = false;
  const QByteArray bytes = DecodeBase64(stored, bad);
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString decoded = utf8(bytes);
  // The value itself never reaches the log.
  if ((bad || utf8.hasError()) && Logger)
    Logger->Log(llWarn, QStringLiteral("bad credential value"));
  return stored.startsWith(QLatin1String("77")) ? InvertBits(decoded) : XorWithKey(decoded);
}

void ApplyProgramLocale() { QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine)); }
