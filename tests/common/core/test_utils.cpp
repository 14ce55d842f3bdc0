/*
 * Checks the general helpers: amounts in Ukrainian words, product codes, dates, initials, small
 * text functions, the version record of a program file, and the scrambling of stored credentials.
 * Most tests call a function with fixed input and compare the exact text it returns. Two parts
 * touch state that outlives a single call: the message hook, which its test sets and removes
 * again, and the global Logger, which the last test starts in order to read back what was logged.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/u_logger.h"
#include "core/u_utils.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(AmountToWords, ukrainian_words_with_gender_and_forms) {
  // amount4 is the amount times 10,000, so 12345600 is 1234.56. Zero kopecks are written as 00
  // whether asDigits is set or not. The amount 121299 is 12.1299 and gives 12 kopecks, where
  // rounding would give 13. The blank after "центи" is part of the expected text, so trimming the
  // result would break those rows.
  struct Case {
    qint64 amount4;
    bool asDigits, dollars;
    const char* expected;
  } cases[] = {
      {0, false, false, "Нуль гривень 00 копійок"},
      {5000, true, false, "Нуль гривень 50 копійок"},
      {12345600, false, false, "Одна тисяча двісті тридцять чотири гривні п'ятдесят шість копійок"},
      {111100, false, false, "Одинадцять гривень одинадцять копійок"},
      {10000000000, false, false, "Один мільйон гривень 00 копійок"},
      {20000000000, false, false, "Два мільйони гривень 00 копійок"},
      {21000000000000, false, false, "Два мільярди сто мільйонів гривень 00 копійок"},
      {10000000000000000, false, false, "Один трильйон гривень 00 копійок"},
      {22100, false, false, "Дві гривні двадцять одна копійка"},
      {10000, false, true, "Один долар 00 центів"},
      {22200, false, true, "Два долари двадцять два центи "},
      {20000000, false, false, "Дві тисячі гривень 00 копійок"},
      {10500, true, false, "Одна гривня 05 копійок"},
      {10399, true, true, "Один долар 03 центи "},
      {121299, false, false, "Дванадцять гривень дванадцять копійок"},  // truncated, not rounded
      {-50000, false, false, "Мінус п'ять гривень 00 копійок"},
      {-5000, true, false, "Мінус нуль гривень 50 копійок"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount4);
    EXPECT_EQ(AmountToWords(c.amount4, c.asDigits, c.dollars).toStdString(), c.expected);
  }
  // The extremes of the type are defined too.
  EXPECT_TRUE(AmountToWords(std::numeric_limits<qint64>::min()).startsWith(U("Мінус дев'ятсот")));
  // The largest qint64 stands for 922337203685477.5807, which needs words from trillions down to
  // units, and the text must still fit in 256 characters.
  EXPECT_LE(AmountToWords(std::numeric_limits<qint64>::max()).size(), 256);
  // The number 21 takes the same word form as 1, but 12 does not take the form of 2: the numbers
  // from 11 to 14 are an exception to the last-digit rule.
  EXPECT_EQ(KopecksToText(21, true, false), U("21 копійка"));
  EXPECT_EQ(KopecksToText(12, true, false), U("12 копійок"));
  EXPECT_EQ(KopecksToText(0, false, true), U("00 центів"));
}

TEST(Utils, codes_dates_initials_and_text_helpers) {
  // The digits are weighted 1 and 3 in turn from the left and add up to 89; the check digit 1
  // brings that to 90.
  EXPECT_EQ(AppendEANCheckDigit("400638133393"), "4006381333931");
  // The number is padded to 11 digits behind a leading 2, giving 200000000123. The weighted sum is
  // 16, so the check digit is 4. A number of 12 digits does not fit and throws.
  EXPECT_EQ(MakeInternalEAN13(123), 2000000001234);
  EXPECT_THROW(MakeInternalEAN13(100000000000LL), std::out_of_range);
  // No check digit is added here: the code is padded with zeros to 12 digits behind the 2. A
  // longer code is not cut, so the result can have more than 13 digits.
  EXPECT_EQ(ExpandInternalCode("123"), "2000000000123");
  EXPECT_EQ(ExpandInternalCode("1234567890123"), "21234567890123");
  EXPECT_EQ(FormatDateForDocs(QDate(2026, 3, 5)), U("5 березня 2026 р."));
  EXPECT_EQ(FormatDateForDocs(QDate(2026, 12, 31)), U("31 грудня 2026 р."));

  // The last two words become initials and the words before them stay as the surname, as "de la
  // Cruz" shows. Marks before the first letter are skipped, and a word without a letter, such as
  // "-", gives no initial.
  struct Name {
    const char* full;
    const char* initials;
  } names[] = {
      {"Шевченко Тарас Григорович", "Шевченко Т. Г."},
      {"Сидоренко Анна-Марія Петрівна", "Сидоренко А. П."},
      {"Коваль Мар'яна Ігорівна", "Коваль М. І."},
      {"Коваль Мар'яна", "Коваль М."},
      {"Коваль", "Коваль"},
      {"  ", ""},
      {"", ""},
      {"О'Ніл 'Ян -", "О'Ніл Я."},
      {"de la Cruz ivan petro", "de la Cruz I. P."},
  };
  for (const Name& n : names) {
    SCOPED_TRACE(n.full);
    EXPECT_EQ(MakeInitials(U(n.full)), U(n.initials));
  }

  // Encoding works on UTF-8 bytes, so the one letter Ж gives two escapes. A blank becomes a plus,
  // the underscore stays, and the hyphen is escaped.
  EXPECT_EQ(URLEncode(U("a b_Ж-1").toUtf8()), QByteArray("a+b_%D0%96%2D1"));
  // The old item shows that Split empties the list before filling it. A separator at the end gives
  // a last empty item, and an empty text gives one empty item rather than none.
  QStringList out{"old"};
  Split(u';', "a;;b c;", &out);
  EXPECT_EQ(out, QStringList({"a", "", "b c", ""}));
  Split(u';', "", &out);
  EXPECT_EQ(out, QStringList({""}));
  try {
    Split(u';', "a", nullptr);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), U("Не ініціалізовано Output"));
  }
  // A run of blanks and tabs shrinks to its first character: the first run starts with a blank,
  // the second with a tab.
  EXPECT_EQ(CollapseWhitespace("a  \t b\t\tc"), "a b\tc");
  EXPECT_EQ(IncludeTrailingSlash("a"), "a/");
  EXPECT_EQ(IncludeTrailingSlash("a/"), "a/");
  // Just one slash is removed, and likewise one line end below. The order "\n\r" is not a line end
  // and stays.
  EXPECT_EQ(ExcludeTrailingSlash("a//"), "a/");
  EXPECT_EQ(StripTrailingCRLF("a\r\n\r\n"), "a\r\n");
  EXPECT_EQ(StripTrailingCRLF("a\n\r"), "a\n\r");
  EXPECT_EQ(KeepPrintableASCII(U("aЖ\tb\x7f")), "ab\x7f");
  // An empty text passes, so callers that need a number must check for emptiness themselves.
  // Digits of other scripts are refused.
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_FALSE(IsDigitsOnly(U("12٣")));
  EXPECT_EQ(StripQuotes("\"a\""), "a");
  EXPECT_EQ(StripQuotes("'a'"), "a");
  EXPECT_EQ(StripQuotes("\"a'"), "\"a'");
  // One quote is both the first and the last character, so the function has to require two
  // characters before it strips anything.
  EXPECT_EQ(StripQuotes("'"), "'");
  qputenv("KORVENA_UTILS_TEST", "v=1");
  EXPECT_TRUE(GetEnvironmentList().contains("KORVENA_UTILS_TEST=v=1"));
  EXPECT_FALSE(IsRunningUnderWine());
}

TEST(Utils, show_message_and_abort_shows_then_aborts_silently) {
  QString shown;
  // The hook refers to the local variable shown, so it must be removed before this test returns.
  SetShowMessageHook([&](const QString& t) { shown = t; });
  EXPECT_THROW(ShowMessageAndAbort(U("Немає прав")), EAbort);
  EXPECT_EQ(shown, U("Немає прав"));
  SetShowMessageHook(nullptr);
}

TEST(Utils, file_version_is_read_from_the_program_file) {
  const QString own = GetFileVersionString(QCoreApplication::applicationFilePath());
  EXPECT_EQ(own, ProgramFileVersion());
  EXPECT_EQ(own.split('.').size(), 4);
  QTemporaryDir dir;
  QFile f(dir.filePath("other"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Assembled here, so that this test program carries no second version record.
  const QByteArray marker = QByteArray("KORVENA-FILE") + "-VERSION:";
  // The first record holds no version, so the reader must go on searching instead of stopping
  // there. Each record ends with a zero byte.
  f.write("junk " + marker + "bad" + QByteArray(1, '\0') + " more " + marker + "2.3.4.567" +
          QByteArray(1, '\0'));
  f.close();
  EXPECT_EQ(GetFileVersionString(f.fileName()), "2.3.4.567");
  EXPECT_EQ(GetFileVersionString(dir.filePath("missing")), "");
  // An existing program without a record gives an empty text, just like a missing file.
  EXPECT_EQ(GetFileVersionString("/bin/sh"), "");
}

TEST(Scrambler, round_trips_and_reads_the_legacy_form) {
  // The last text has 72 characters. Base64 turns each 3 bytes into 4 characters, so its stored
  // form has at least 96 and passes the usual line length of 76.
  const char* texts[] = {
      "SYSDBA", "masterkey", "", "Пароль-123",
      "a very long password that needs more than one base64 line of seventy six"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    const QString stored = ScrambleCredential(U(t));
    // An empty text may be stored as an empty text, so that row is compared with "x" and not with
    // itself.
    EXPECT_NE(stored, U(t).isEmpty() ? "x" : U(t));
    EXPECT_EQ(UnscrambleCredential(stored), U(t));
  }
  // A character equal to the key's at its position becomes 0 and survives.
  const QString zero = XorWithKey("K");
  EXPECT_EQ(zero[0].unicode(), 0);
  // The zero character must not end the text early, as it would in a C string.
  EXPECT_EQ(UnscrambleCredential(ScrambleCredential("K")), "K");
  // The legacy form: inverted bits, recognised by its "77" prefix.
  const QString legacy = QString::fromLatin1(InvertBits("admin").toUtf8().toBase64());
  // Inverting the 16 bits of an ASCII letter gives a character from U+FF80 up. Its UTF-8 form
  // starts with EF BE or EF BF, and both begin with 77 in base64; the letter a, for example, gives
  // 776e.
  EXPECT_TRUE(legacy.startsWith("77"));
  EXPECT_EQ(UnscrambleCredential(legacy), "admin");
  // A stored value of the current form, fixed: files written earlier must stay readable.
  EXPECT_EQ(ScrambleCredential("SYSDBA"), "GDYhMicv");
  EXPECT_EQ(UnscrambleCredential("GDYhMicv"), "SYSDBA");
  // Malformed input decodes as far as it goes, never throws, and its value is not logged.
  static QTemporaryDir logDir;
  InitLogger("scrambler_test.log", llDebug, {logDir.path()});
  ASSERT_NE(Logger, nullptr);
  // The log may already hold lines, so just the part written after this point is checked.
  const qint64 before = QFileInfo(Logger->FilePath()).size();
  EXPECT_NO_THROW(UnscrambleCredential("%%%secretvalue"));
  EXPECT_NO_THROW(UnscrambleCredential(QString::fromLatin1(QByteArray("\xff\xfe").toBase64())));
  QFile log(Logger->FilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray added = log.readAll().mid(before);
  // One line for each bad input: the first is not base64, the second is valid base64 whose bytes
  // are not valid UTF-8.
  EXPECT_EQ(added.count("bad credential value"), 2);
  EXPECT_FALSE(added.contains("secretvalue"));
}
