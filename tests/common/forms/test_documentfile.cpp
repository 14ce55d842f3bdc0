// The JSON document file's bytes: layout, code pages, dates and the files it refuses.
#include <QStringEncoder>

#include <gtest/gtest.h>

#include "docfiles/u_documentfile.h"
#include "u_codepage.h"

namespace {

// The quotes and the backslash are there to need escaping in JSON, and the numbers to show how
// decimals are written. Several tests share this sample, and one compares it with a literal, so a
// changed value has to be changed there too.
TDocumentFile Sample() {
  TDocumentFile f;
  f.DocumentType = 1;
  f.AppVersion = QStringLiteral("3.2.0.17");
  f.DatabaseID = QStringLiteral("{6F1C}");
  f.ContragentName = QStringLiteral("ТОВ \"Ромашка\"");
  f.DocNumber = QStringLiteral("ПН-7");
  f.DocDate = QDate(2026, 3, 5);
  f.Note = QStringLiteral("рядок\\шлях");
  TDocumentItem a;
  a.TovarID = 15;
  a.TovarName = QStringLiteral("Кава зернова");
  a.TovarCode = QStringLiteral("4820000000017");
  a.TovarQty = TDecimal::Parse("2.5");
  a.TovarIncPrice = TDecimal::Parse("120.40");
  a.TovarOutPrice = 150;
  a.TovarSllPrice = TDecimal::Parse("149.99");
  a.TovarNote = QStringLiteral("мішок");
  f.Items = {a};
  return f;
}

}  // namespace

// Compares the entire output, so the order of members, the spacing and the number format are all
// fixed by this test.
TEST(DocumentFile, is_one_line_of_ordered_members_in_code_page_1251) {
  const QByteArray bytes = EncodeDocumentFile(Sample());
  // 120.40 loses its trailing zero and becomes 120.4, while the whole number 150 gains one and
  // becomes 150.0. The structure version is supplied by the encoder, as the sample does not set
  // it.
  const QString expected = QStringLiteral(
      "{\"meta\":{\"document_type\":1,\"app_version\":\"3.2.0.17\",\"structure_version\":1,"
      "\"database_id\":\"{6F1C}\"},"
      "\"contragent\":{\"name\":\"ТОВ \\\"Ромашка\\\"\"},"
      "\"header\":{\"doc_number\":\"ПН-7\",\"doc_date\":\"2026-03-05\",\"note\":\"рядок\\\\шлях\"},"
      "\"items\":[{\"TovarID\":15,\"TovarName\":\"Кава "
      "зернова\",\"TovarCode\":\"4820000000017\",\"TovarQty\":2.5,"
      "\"TovarIncPrice\":120.4,\"TovarOutPrice\":150.0,\"TovarSllPrice\":149.99,\"Note\":\"мішок\"}"
      "]}\r\n");
  EXPECT_EQ(bytes, ToCp1251(expected));
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  // The single line break is the closing CRLF.
  EXPECT_EQ(bytes.count('\n'), 1);
}

// Number, date and note are optional, and those left unset are omitted rather than written as
// null. A name that was never set comes out as Undefined.
TEST(DocumentFile, writes_only_the_header_members_the_journal_has) {
  TDocumentFile f;
  f.DocumentType = 18;
  const QByteArray bytes = EncodeDocumentFile(f);
  EXPECT_TRUE(
      bytes.contains("\"contragent\":{\"name\":\"Undefined\"},\"header\":{},\"items\":[]}\r\n"))
      << bytes.constData();
  EXPECT_FALSE(bytes.contains("database_id"));
}

// The cup sign alone has no place in 1251, and that one character moves the whole file to UTF-8;
// the Ukrainian letters and the angle quotes would have fitted.
TEST(DocumentFile, a_text_1251_cannot_hold_is_written_in_utf8_with_its_mark) {
  TDocumentFile f = Sample();
  f.Items[0].TovarName = QStringLiteral("Чай ☕ «Ліс»");
  const QByteArray bytes = EncodeDocumentFile(f);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(DecodeDocumentFile(bytes, QStringLiteral("f.json")).Items.value(0).TovarName,
            f.Items[0].TovarName);
}

TEST(DocumentFile, reads_1251_and_files_with_a_utf8_or_utf16_mark_alike) {
  // All four inputs are made from this one text, so they differ in nothing but their encoding.
  const QString text = FromCp1251(EncodeDocumentFile(Sample()));
  // These encoders write no byte order mark by default, so it is put in front by hand below.
  QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
  const QPair<const char*, QByteArray> inputs[] = {
      {"1251", ToCp1251(text)},
      {"utf-8 mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"utf-16le mark", QByteArray("\xFF\xFE") + QByteArray(le(text))},
      {"utf-16be mark", QByteArray("\xFE\xFF") + QByteArray(be(text))},
  };
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    const TDocumentFile f = DecodeDocumentFile(bytes, QStringLiteral("f.json"));
    EXPECT_EQ(f.ContragentName, QStringLiteral("ТОВ \"Ромашка\""));
    EXPECT_EQ(f.DatabaseID, QStringLiteral("{6F1C}"));
    // value_or turns a missing member into a failed comparison.
    EXPECT_EQ(f.DocNumber.value_or(QString()), QStringLiteral("ПН-7"));
    EXPECT_EQ(f.Note.value_or(QString()), QStringLiteral("рядок\\шлях"));
    // Stops here on a wrong count, before the items are indexed.
    ASSERT_EQ(f.Items.size(), 1);
    EXPECT_EQ(f.Items[0].TovarName, QStringLiteral("Кава зернова"));
    EXPECT_EQ(f.Items[0].TovarSllPrice, TDecimal::Parse("149.99"));
  }
}

// Covers the day-first date next to the ISO one, and null both in the header and in the items.
TEST(DocumentFile, reads_both_date_forms_and_counts_null_as_absent) {
  const QByteArray bytes = ToCp1251(QStringLiteral(
      "{\"meta\":{},\"contragent\":{},\"header\":{\"doc_date\":\"05.03.2026\",\"note\":null},"
      "\"items\":[{\"TovarCode\":\"A1\",\"TovarQty\":3,\"TovarName\":null},{\"TovarID\":null}]}"));
  const TDocumentFile f = DecodeDocumentFile(bytes, QStringLiteral("old.json"));
  EXPECT_EQ(f.DocDate.value_or(QDate()), QDate(2026, 3, 5));
  EXPECT_FALSE(f.Note.has_value());
  EXPECT_FALSE(f.DocNumber.has_value());
  ASSERT_EQ(f.Items.size(), 2);
  // -1 stands for no id, whether the member is absent, as here, or null, as in the second item.
  EXPECT_EQ(f.Items[0].TovarID, -1);
  EXPECT_EQ(f.Items[0].TovarCode, QStringLiteral("A1"));
  EXPECT_EQ(f.Items[0].TovarQty, TDecimal(3));
  EXPECT_TRUE(f.Items[0].TovarName.isEmpty());
  EXPECT_EQ(f.Items[1].TovarID, -1);
  EXPECT_EQ(ParseDocumentFileDate(QStringLiteral("2026-12-31")), QDate(2026, 12, 31));
  // An unknown form gives an invalid date instead of an exception.
  EXPECT_FALSE(ParseDocumentFileDate(QStringLiteral("31/12/2026")).isValid());
}

TEST(DocumentFile, refuses_unreadable_files_with_a_message_for_the_user) {
  const QString name = QStringLiteral("/home/u/doc.json");
  const QString unreadable = QStringLiteral("Не вдається прочитати файл /home/u/doc.json");
  const QString incomplete =
      QStringLiteral("У файлі /home/u/doc.json немає всіх необхідних даних.");
  // Bytes that cannot be decoded, broken JSON and a top level that is not an object count as
  // unreadable. A proper object with a section absent or null counts as incomplete; the header is
  // the exception, where null is accepted.
  const QPair<QByteArray, QString> cases[] = {
      {"[1, 2]", unreadable},
      {"{\"meta\": ", unreadable},
      {"\x98", unreadable},  // a byte 1251 leaves undefined
      {"{\"meta\":{},\"contragent\":{},\"header\":{}}", incomplete},
      {"{\"meta\":null,\"contragent\":{},\"header\":{},\"items\":[]}", incomplete},
      {"{\"meta\":{},\"contragent\":{},\"header\":{},\"items\":null}", incomplete},
  };
  for (const auto& [bytes, message] : cases) {
    SCOPED_TRACE(bytes.constData());
    // Only the document file error is caught, so an exception of another type fails the test.
    try {
      DecodeDocumentFile(bytes, name);
      ADD_FAILURE() << "accepted";
    } catch (const EDocumentFileError& e) {
      EXPECT_EQ(e.Message, message);
      EXPECT_FALSE(e.LogText.isEmpty());
    }
  }
  // A null header is an empty one.
  EXPECT_NO_THROW(
      DecodeDocumentFile("{\"meta\":{},\"contragent\":{},\"header\":null,\"items\":[]}", name));
}

TEST(DocumentFile, a_stored_price_differs_only_beyond_a_thousandth) {
  // The limit itself is still equal: 10.001 against 10.0 does not differ, 10.0011 does, and the
  // order of the two prices does not matter. The values are parsed from text as decimals because a
  // binary double cannot hold 10.001 exactly.
  const struct {
    const char *File, *Stored;
    bool Differs;
  } cases[] = {{"10.0", "10.0", false},   {"10.001", "10.0", false}, {"10.0", "10.001", false},
               {"10.0011", "10.0", true}, {"0.0", "0.0011", true},   {"149.99", "150.0", true}};
  for (const auto& c : cases)
    EXPECT_EQ(DocumentPriceDiffers(TDecimal::Parse(c.File), TDecimal::Parse(c.Stored)), c.Differs)
        << c.File << " / " << c.Stored;
}
