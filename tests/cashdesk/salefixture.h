/*
 * Starts the real cash desk program for each test case and gives the case helpers to drive it and
 * read it back. The catalogue, clients and workers are seeded once per process, while the host
 * settings block is rewritten for each case before its main window is created. SetUp then shows
 * the window, runs its after-load step, takes the sale screen from it and opens an empty receipt;
 * TearDown ends the window. The database outlives the window, so rows written by one case are
 * still there for the next unless that case removes them.
 */
#pragma once
// The cash desk started for real on this executable's database: desk 1 of storage 1, a small
// catalogue with codes and prices, client cards with discount rules, two workers with
// passwords. Each case gets a fresh main window with its sale screen.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

#include "core/u_utils.h"
#include "dialogs/d_login.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "testmainwindow.h"
#include "testpicker.h"
#include "testprocess.h"
#include "u_cashdeskslots.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

// The pointer argument picks this overload by its type; its value is not read, so a null pointer
// will do.
inline TCashdeskSlots& SlotsOf(TCashdeskSlots*) { return CashdeskSlots(); }

namespace SaleTest {

// These codes repeat the literals in the seed script below, so a changed code or price has to be
// changed in both places and in the expected sums of the cases.
inline const char* const kBread = "4820000000017";     // 24.50, indivisible
inline const char* const kMilk = "4820000000024";      // 39.90
inline const char* const kCheese = "2000000000031";    // weighed, divisible, 365.00
inline const char* const kWater8 = "48200011";         // EAN-8, 14.00
// Twelve digits here, while the seed stores 0036000291452: a lookup has to put one more zero in
// front to find the juice.
inline const char* const kJuiceUpc = "036000291452";   // UPC-A typed; stored as 13 digits
inline const char* const kPhone = "2000000000062";     // sold by serial number, 5000.00
inline const char* const kShopItem = "2000000000123";  // in-shop number 123, 10.00

inline void SeedOnce() {
  // A function-local static runs the lambda on the first call and skips it later. The script has
  // plain INSERTs with fixed ids, so a second run would insert the same rows again.
  static const bool seeded = [] {
    // Cases that add goods or codes of their own pick ids outside those used here (goods 101 to
    // 107, code links 1 to 7, clients 301 to 308). The \n in the settings block at the end reaches
    // the database as a real line break, which YAML needs.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CACHEDESKS (ID, NAME) VALUES (1, 'Каса 1');"
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
        "'2026-01-01') MATCHING (KEY_NAME);"
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
        "'2026-12-31') MATCHING (KEY_NAME);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (101, 'Хліб', 1, 1, "
        "0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (102, 'Молоко', 1, 1, "
        "0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (103, 'Сир ваговий', "
        "1, 2, 1);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (104, 'Вода', 1, 1, "
        "0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (105, 'Сік', 1, 1, 0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (106, 'Телефон', 1, "
        "1, 0);"
        "INSERT INTO R_TOVAR (ID, NAME, TTYPE, MEASURE_ID, DIVISIBLE) VALUES (107, 'Товар "
        "магазину', 1, 1, 0);"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (1, 101, '4820000000017');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (2, 102, '4820000000024');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (3, 103, '2000000000031');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (4, 104, '48200011');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (5, 105, '0036000291452');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (6, 106, '2000000000062');"
        "INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (7, 107, '2000000000123');"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (1, 101, "
        "'4820000000017', 18, 24.50);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (2, 102, "
        "'4820000000024', 30, 39.90);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (3, 103, "
        "'2000000000031', 280, 365);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (4, 104, "
        "'48200011', 9, 14);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (5, 105, "
        "'0036000291452', 20, 31);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (6, 106, "
        "'2000000000062', 4000, 5000);"
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) VALUES (7, 107, "
        "'2000000000123', 7, 10);"
        "INSERT INTO C_EANSN (ID, DOC_TYPE, DOC_ID, TOVAR_ID, SER_NUMB) VALUES (1, 1, 1, 106, "
        "'SN00098');"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (301, "
        "'Клієнт', 'Клієнт', 4, '301', 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED, DISABLED) VALUES "
        "(302, 'Блок', 'Блок', 4, '302', 0, 1);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (303, "
        "'Постачальник', 'Пост', 2, '303', 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (304, "
        "'Агент', 'Агент', 8, '304', 0);"
        "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, PERCENT_VALUE) VALUES (1, 301, 5);"
        // A printed card number with leading zeros, as the demo's cards have.
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (308, "
        "'Нулі', 'Нулі', 4, '00000017', 0);"
        // A personal price of the weighed cheese; 10 % to be paid by the card terminal; 3 %
        // to be taken on goods credit, which a till does not take.
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (305, "
        "'Ціна', 'Ціна', 4, '305', 0);"
        "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, TOVAR_ID, PRICE_VALUE) VALUES (20, "
        "305, 103, 299.99);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (306, "
        "'Термінал', 'Термінал', 4, '306', 0);"
        "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, PERCENT_VALUE, REDUCE_ACTION_TYPE, "
        "REDUCE_ACTION_PARAM) VALUES (20, 306, 10, 1, 3);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8, DELETED) VALUES (307, "
        "'Кредит', 'Кредит', 4, '307', 0);"
        "INSERT INTO S_REDUCESYSTEM (PRIORITY, CONTRAGENT_ID, PERCENT_VALUE, REDUCE_ACTION_TYPE, "
        "REDUCE_ACTION_PARAM) VALUES (20, 307, 3, 1, 4);"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (501, 'Оксана', 'Касир', "
        "0, 'cashier');"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (502, 'Петро', 'Старший', "
        "2, 'senior');"
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) VALUES "
        "(GEN_ID(GEN_S_BLOCKYAML_ID, 1), "
        "'app_vimo', 'default', NULL, 'Behaviour:\n  cashdesk:\n    strict_new_check: false\n    "
        "strict_close_check: false\n');"
        "COMMIT;"));
    // Comes after the script's COMMIT because the logins named here belong to the workers it
    // inserts.
    KorvenaTest::SetWorkerPassword(QStringLiteral("cashier"), QStringLiteral("касир-1"));
    KorvenaTest::SetWorkerPassword(QStringLiteral("senior"), QStringLiteral("старший-2"));
    return true;
  }();
  (void)seeded;
}

// This computer's settings block (replaced per case: the hardware service's port changes).
inline void SetHostBlock(const QString& extra = {}, int rro = 0) {
  // The number is filled in before the extra text is appended, so a percent sign in the extra text
  // is not taken for a placeholder.
  QString yaml =
      QStringLiteral("location:\n  storage: 1\n  cashdesk: 1\n  rro: %1\n").arg(rro) + extra;
  // The YAML goes inside a quoted SQL literal, so each apostrophe is doubled: it's becomes it''s.
  // Without this an apostrophe would end the literal early.
  yaml.replace(QLatin1Char('\''), QStringLiteral("''"));
  // Deletes host blocks whatever their name, then inserts one, so settings of an earlier case
  // cannot remain beside the new ones.
  KorvenaTest::RunIsql(
      QStringLiteral(
          "DELETE FROM S_BLOCKYAML WHERE BLOCK_TYPE = 'host'; "
          "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
          "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, '%1'); COMMIT;")
          .arg(yaml));
}

inline QVariant Scalar(const QString& sql, const TFbParamList& params = {}) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  main->ftrRead()->Commit();  // a fresh view of what others committed
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  const QVariant v = q.Eof() ? QVariant() : q.Field(0).Value();
  q.Close();
  return v;
}

// The fatal assertion leaves this helper and not the test that called it: after a failed statement
// the case is marked failed but its next lines still run.
inline void Exec(const QString& sql, const TFbParamList& params = {}) {
  const TFbExecResult r = KorvenaTest::LivingContext().Main->fdbMain()->Execute(sql, params);
  ASSERT_TRUE(r.Ok()) << r.UserMessage().toStdString() << " in " << sql.toStdString();
}

// Runs an action that may end with the silent abort (after its message).
template <class F>
bool Aborted(F&& action) {
  // Other exceptions pass through and fail the case; a false result means the action ran to its
  // end.
  try {
    action();
  } catch (const EAbort&) {
    return true;
  }
  return false;
}

// Answers the next login dialog with a worker's credentials (or cancels it).
inline void NextLogin(const QString& login, const QString& password) {
  // Must be called before the action that opens the dialog. Login and password are captured by
  // copy, since the handler runs after this function has returned.
  KorvenaTest::OnNextDialog<TdlgLogin>({[login, password](TdlgLogin* d) {
    if (login.isEmpty()) return d->CancelDialog();
    d->edtUsername->setText(login);
    d->edtPassword->setText(password);
    d->btnOKClick();
  }});
}

// Subclasses vary the start through HostExtra, HostRRO and MakeMain. These are called from SetUp
// and not from a constructor, so the overrides take effect.
class TSaleCase : public ::testing::Test {
 protected:
  virtual QString HostExtra() const { return {}; }
  virtual int HostRRO() const { return 0; }
  // The program's main window; a case may watch it through a subclass.
  virtual std::unique_ptr<TfrmVimoMain> MakeMain() {
    return CreateMainForm<TfrmVimoMain>(KorvenaTest::DatabaseInputs());
  }
  void SetUp() override {
    // Seeds and host block are committed before the window exists, so they are in place when the
    // program starts and reads its settings.
    SeedOnce();
    SetHostBlock(HostExtra(), HostRRO());
    Main = MakeMain();
    Main->show();
    Main->DoStuffAfterLoad();
    Sale = frmCashdesk();
    // A fatal failure in SetUp skips the test body, so cases may use Sale without checking it;
    // TearDown still runs.
    ASSERT_NE(Sale, nullptr);
    // The hook is shared by the whole process and not tied to this window, which is why TearDown
    // resets it.
    SetShowMessageHook([](const QString& text) { ShowInformation(text); });
    QCoreApplication::processEvents();
    // Every case starts on an empty receipt of its own.
    StartTexts = Messages.Texts();
    Sale->CreateNewCheck();
    // Drops what the start and the new receipt reported, so a case can compare the whole message
    // list with what it caused itself. The start's own texts stay in StartTexts.
    Messages.Clear();
  }
  void TearDown() override {
    SetShowMessageHook(nullptr);
    // Sale is a borrowed pointer to a screen of the program; it is cleared first so that it does
    // not dangle once the window is ended.
    Sale = nullptr;
    KorvenaTest::EndMainWindow(Main);
  }
  // The current receipt's lines as "code x amount = sum".
  QStringList Lines() const {
    // The amount is printed in the general format, without trailing zeros, and the sum with two
    // decimals: 1.25 kg of cheese at 365.00 reads "2000000000031 x 1.25 = 456.25".
    QStringList out;
    TFbDataSet* l = Sale->fdsContents;
    for (int r = 0; r < l->RecordCount(); ++r)
      out << QStringLiteral("%1 x %2 = %3")
                 .arg(l->Value(r, l->FieldIndex(QStringLiteral("TOVAR_CODE"))).toString())
                 .arg(l->Value(r, l->FieldIndex(QStringLiteral("AMOUNT"))).toDouble())
                 .arg(l->Value(r, l->FieldIndex(QStringLiteral("SLL_SUMM"))).toDouble(), 0, 'f', 2);
    return out;
  }
  double Header(const char* field) const {
    // Reads the current row of the receipts list as the screen holds it. Cases that must know what
    // was stored use Scalar instead.
    return Sale->fdsHeaders->FieldValue(QString::fromLatin1(field)).toDouble();
  }

  // A client card as the scanner reads it: the database tag, kind 7, the card number.
  QString Card(int number) const {
    // The seeds give clients 301 to 307 a card number equal to their id. Leading zeros cannot be
    // passed through an int, so the card of client 308 is built by hand in its case.
    return Main->Session().DatabaseUUID8() + QStringLiteral("07") + QString::number(number);
  }

  // Declared before Main and therefore destroyed after it, so it is still there if the window
  // reports something while closing.
  TScriptedMessages Messages;
  QStringList StartTexts;  // shown while the window started
  std::unique_ptr<TfrmVimoMain> Main;
  TfrmCashdesk* Sale = nullptr;
};

}  // namespace SaleTest
