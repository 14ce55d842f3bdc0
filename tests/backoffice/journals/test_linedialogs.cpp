// The journal line dialogs: labels queued by scan, serials of a line, the codes proposed for a
// delivery line, the list of unknown codes and the exact number edits.
#include <QListWidget>

#include "core/u_utils.h"
#include "d_codeslist.h"
#include "d_corbarcode.h"
#include "d_printlabels.h"
#include "d_serials.h"
#include "journal_fixture.h"
#include "u_decimaledit.h"

using namespace JournalTest;

namespace {
using LineDialogs = TJournalTest;

// Deleting first leaves exactly one row for the key, whatever value an earlier case stored. The
// new value applies to code that reads the setting after this call.
void SetSetting(const char* key, const char* value) {
  Exec("delete from s_settings where key_name = :K", {{"K", key}});
  Exec("insert into s_settings (key_name, key_value) values (:K, :V)", {{"K", key}, {"V", value}});
}
}  // namespace

// The refused code is scanned first, while the print queue is empty, so a count of 0 proves that a
// refusal writes nothing.
TEST_F(LineDialogs, a_scan_in_the_labels_dialog_queues_known_codes_and_refuses_unknown_ones) {
  const int doc = MakeDelivery({{1002, 1, 5}});
  // Gives the delivered line an outer code that differs from the code of the goods. Scanning
  // 4820000000028 must therefore end with 4820000000011 in the queue, the goods' own code.
  Exec("update inc_deliverybody set ext_ean13 = '4820000000028' where delivery_id = :D",
       {{"D", doc}});
  TdlgPrintLabels* dlg = dlgPrintLabels(KorvenaTest::LivingContext());
  // The amount is set before the scan because the scan itself writes the queue row; it comes back
  // as the last part of "4820000000011:1:3".
  dlg->SetTovarAmount(3);
  dlg->ScanBarcode(QStringLiteral("4820000009999"));
  EXPECT_EQ(Scalar("select count(*) from s_printing").toInt(), 0);
  EXPECT_EQ(dlg->lblTovarName->text(),
            QStringLiteral("Код 4820000009999 не знайдено у прихідних накладних"));

  dlg->ScanBarcode(QStringLiteral("4820000000028"));
  EXPECT_EQ(dlg->TovarCode(), QStringLiteral("4820000000011"));
  EXPECT_EQ(dlg->lblTovarName->text(), QStringLiteral("В чергу друку додано код 4820000000011"));
  EXPECT_EQ(
      Scalar("select tovar_code || ':' || print_id || ':' || amount from s_printing").toString(),
      QStringLiteral("4820000000011:1:3"));

  dlg->edtAmount->setText(QStringLiteral("2,5"));  // not a whole number: one label
  EXPECT_EQ(dlg->TovarAmount(), 1);
}

TEST_F(LineDialogs, a_serial_scanned_into_the_serials_dialog_is_listed_at_once_under_its_line) {
  const int doc = MakeDelivery({{1001, 2, 10}});
  // The delivery has one line, so the query yields a single id.
  const int pos =
      Scalar("select id from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toInt();
  TdlgSerials* dlg = dlgSerials(KorvenaTest::LivingContext());
  // Document, type, goods code and line together identify where a serial belongs. They are set
  // before the scan, since the scan stores all four with the serial.
  dlg->SetDocID(doc);
  dlg->SetDocType(1);
  dlg->SetTovarCode(QStringLiteral("4820000000011"));
  dlg->SetPosID(pos);
  EXPECT_EQ(dlg->fdsSerials->RecordCount(), 0);
  // No refresh follows the scan; the record count below must already include the new serial.
  dlg->ScanOtherCode(QStringLiteral("ZX-001"));
  ASSERT_EQ(dlg->fdsSerials->RecordCount(), 1);
  EXPECT_EQ(Scalar("select doc_id || '/' || doc_type || '/' || pos_id || '/' || ean13 from "
                   "c_eanserial where serial = 'ZX-001'")
                .toString(),
            QStringLiteral("%1/1/%2/4820000000011").arg(doc).arg(pos));
  // Deletes the serial just scanned, and the count over the whole table shows that it is gone from
  // the database and not just from the list.
  dlg->btnDeleteClick();
  EXPECT_EQ(Scalar("select count(*) from c_eanserial").toInt(), 0);
}

TEST_F(LineDialogs, codes_for_a_delivery_line_follow_the_history_and_the_price_method) {
  const QString validExt = AppendEANCheckDigit("482000000002");
  // Adding 1 modulo 10 always gives another single digit (3 becomes 4, 9 becomes 0), so the code
  // keeps its 13 characters and fails on the check digit alone.
  const QString badExt = validExt.left(12) + QString::number((validExt.right(1).toInt() + 1) % 10);
  const QString validInt = AppendEANCheckDigit("200000000100");
  const QString badInt = validInt.left(12) + QString::number((validInt.right(1).toInt() + 1) % 10);
  const QString made = QStringLiteral("made"), kept = QStringLiteral("kept");
  // Each row sets two switches and an optional earlier delivery, then names the outer and inner
  // code expected. A valid earlier outer code is reused under every pair of switches tried here;
  // the inner one is reused with last price, made anew with fifo and left alone with neither.
  struct {
    const char* Name;
    const char* LastPrice;
    const char* Fifo;
    QString EarlierExt, EarlierInt;  // the goods in an earlier delivery (empty: never delivered)
    QString Ext, Int;                // expected; "made" from the line id, "kept" the edit's text
  } cases[] = {
      {"never delivered, last price", "1", "0", {}, {}, made, made},
      {"valid earlier codes, last price", "1", "0", validExt, validInt, validExt, validInt},
      {"bad check digits, last price", "1", "0", badExt, badInt, made, made},
      {"fifo gives every line its own code", "0", "1", validExt, validInt, validExt, made},
      {"neither switch keeps the typed code", "0", "0", validExt, validInt, validExt, kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The lines go before their headers, and both go before each case, so no delivery of an
    // earlier case counts as history.
    Exec("delete from inc_deliverybody");
    Exec("delete from inc_delivery");
    SetSetting("PREFER_LAST_PRICE", c.LastPrice);
    SetSetting("PREFER_FIFO_PRICE", c.Fifo);
    // The earlier delivery is created before the one being edited, so its id is the lower one and
    // it counts as history. An empty EarlierExt skips it, which gives the goods never delivered.
    if (!c.EarlierExt.isEmpty()) {
      const int earlier = MakeDelivery({{1002, 1, 5}}, QStringLiteral("E-1"));
      Exec("update inc_deliverybody set ext_ean13 = :E, int_ean13 = :I where delivery_id = :D",
           {{"E", c.EarlierExt}, {"I", c.EarlierInt}, {"D", earlier}});
    }
    const int doc = MakeDelivery({{1002, 1, 5}});
    const qint64 pos =
        Scalar("select id from inc_deliverybody where delivery_id = :D", {{"D", doc}}).toLongLong();
    // The made code depends on the line id, which is new in each case, so it is worked out here
    // and cannot stand in the table.
    const QString own = QString::number(MakeInternalEAN13(pos));
    // Turns the markers into real codes: "made" into the code of this line, "kept" into the text
    // typed below, anything else stays as it is.
    auto expected = [&](const QString& e) {
      return e == made ? own : e == kept ? QStringLiteral("typed") : e;
    };
    TdlgCorBarcode* dlg = dlgCorBarcode(KorvenaTest::LivingContext());
    // The text is typed before the goods are set because setting them proposes the codes. Typed
    // later, it would overwrite the proposal and the "kept" case would prove nothing.
    dlg->edtIntCode->setText(QStringLiteral("typed"));
    dlg->SetDeliveryID(doc);
    dlg->SetTovarID(1002);
    EXPECT_EQ(dlg->PosID(), pos);
    EXPECT_EQ(dlg->ExtCode(), expected(c.Ext));
    EXPECT_EQ(dlg->IntCode(), expected(c.Int));
  }
}

// Uses TEST without the journal fixture, as neither part needs documents in the database.
TEST(LineDialogsPure, the_codes_list_is_replaced_and_decimal_edits_keep_exact_values) {
  TdlgCodesList list(KorvenaTest::LivingContext());
  list.SetCodesList({"1", "2"});
  // An empty list must clear the two codes set before it; a count of 2 would mean that the lists
  // are added up.
  list.SetCodesList({});
  EXPECT_EQ(list.lbxCodes->count(), 0);

  // The edit is made for three decimals, hence "0,1" reads back as "0.100". A decimal comma is
  // accepted on input while ToString writes a point.
  TDecimalEdit edit(3);
  const struct {
    const char* Text;
    bool Ok;
    const char* Value;
  } cases[] = {
      {"0,1", true, "0.100"}, {"1234.567", true, "1234.567"}, {"abc", false, ""}, {"", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    edit.SetValue(TDecimal());
    // Selecting all and pressing Backspace empties the edit, so the typed characters are not mixed
    // with the value set before. "abc" is refused character by character and ends like the empty
    // case, with no value.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QString::fromLatin1(c.Text));  // refused characters are not typed
    TDecimal v;
    EXPECT_EQ(edit.TryValue(&v), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v.ToString(), QString::fromLatin1(c.Value));
    }
  }
  edit.SetValue(TDecimal::Parse("0.1"));
  // Two steps add two whole units to 0.1. The result is compared as a decimal, with no tolerance,
  // so a detour through binary fractions would be noticed.
  edit.stepBy(2);
  EXPECT_EQ(edit.Value(), TDecimal::Parse("2.1"));
}
