// The cash desk's fiscal operations driven from the sale screen and Vimo's commands, against
// the hardware-service double over real sockets and the real database server: the fiscal
// shift, sale, return, storno, service cash, X, Z and tax reports, and what they print.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "d_ecrcash.h"
#include "d_fiscalqueue.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_seloptions.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix_client.h"
#include "pellixdouble.h"
#include "salefixture.h"
#include "u_prro.h"

#include <nlohmann/json.hpp>

namespace SaleTest {
namespace {

using KorvenaTest::TPellixReply;
using KorvenaTest::WaitUntil;

// The seed script and several queries in the tests spell this id out as a literal 81, so a change
// here has to be made there as well.
constexpr int kRRO = 81;
const char* const kRegNum = "4000000081";

// Common fixture for the cases that need a fiscal register. It points the host settings at the
// service double, seeds the register and its goods, and offers helpers to build a receipt, open
// the shift, and read back what was registered and printed. FiscalExcise derives from it and
// changes one setting.
class FiscalOps : public TSaleCase {
 protected:
  // GoogleTest runs this once per suite, and FiscalExcise inherits it, so the script can meet its
  // own rows again. UPDATE OR INSERT with MATCHING (ID) lets it run repeatedly without duplicate
  // keys.
  static void SetUpTestSuite() {
    SeedOnce();
    // The names and numbers written here come back literally in the expected printouts: the
    // register number 4000000081 appears as rro_fn in the header and as fn= in the QR link. The
    // excise is a chain of category, tax, dated rate and a link to goods 101; without the last row
    // bread would count as ordinary goods.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE OR INSERT INTO R_RRO (ID, NAME, ORGNM, TIN, POINTNM, POINTADDR, "
                       "CASHREGISTERNUM, CASHDESKNUM) "
                       "VALUES (81, 'ПРРО 81', 'ФОП Коваль', '3012345678', 'Кав''ярня Ранок', "
                       "'Київ, вул. Січова, 5', '4000000081', '1') "
                       "MATCHING (ID);"
                       "UPDATE OR INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES "
                       "(503, 'Ірина', 'Адмін', 3, 'admin') "
                       "MATCHING (ID);"
                       // Bread carries a retail excise.
                       "UPDATE OR INSERT INTO R_TAX_CATEGORIES (ID, CODE, NAME, CALC_KIND) VALUES "
                       "(901, 'RETAIL_EXCISE', 'Акциз', 2) "
                       "MATCHING (ID);"
                       "UPDATE OR INSERT INTO R_TAXES (ID, NAME, CATEGORY_ID) VALUES (901, 'Акциз "
                       "5%', 901) MATCHING (ID);"
                       "UPDATE OR INSERT INTO R_TAX_RATES (ID, TAX_ID, VALID_FROM, RATE) VALUES "
                       "(901, 901, '2020-01-01', 5) MATCHING (ID);"
                       "UPDATE OR INSERT INTO C_TOVAR_TAXES (ID, TOVAR_ID, TAX_ID, ACTION) VALUES "
                       "(901, 101, 901, 1) MATCHING (ID);"
                       "COMMIT;"));
    // The worker row has to exist before its password can be set. The queue dialog test logs in
    // with this pair when it needs an administrator.
    KorvenaTest::SetWorkerPassword(QStringLiteral("admin"), QStringLiteral("адмін-3"));
  }
  // HostExtra() writes this into the settings as the excise licence of the desk. It is virtual so
  // that a derived fixture can switch the licence on and keep the rest of the setup.
  virtual bool Excise() const { return false; }
  int HostRRO() const override { return kRRO; }
  // QString::arg replaces the numbered markers %1 and %2 and leaves the %s ones alone, so the QR
  // pattern reaches the settings with its five placeholders intact. They stand for tax number,
  // date, time, register number and sum, in that order.
  QString HostExtra() const override {
    return QStringLiteral(
               "pellix:\n  enabled: true\n  url: %1/\n  rro:\n    enabled: true\n    name: R81\n"
               "    excise: %2\n    qrcodeurl: "
               "'https://tax.example/cashregs/check?id=%s&date=%s&time=%s&fn=%s&sm=%s'\n"
               "  printer:\n    enabled: true\n    name: P1\n")
        .arg(Pellix.BaseURL(), Excise() ? QStringLiteral("true") : QStringLiteral("false"));
  }
  // Old shifts are ended rather than deleted, so rows of earlier cases stay in the tables; queries
  // therefore filter by shift or check id. The double's documents are cleared after the base
  // setup, so whatever was registered up to that point does not show up in Registered().
  void SetUp() override {
    // Every case starts without an open shift of the register and with an empty journal.
    KorvenaTest::RunIsql(
        QStringLiteral("UPDATE RRO_SHIFTS SET SHIFT_END = CURRENT_TIMESTAMP WHERE RRO_ID = 81 AND "
                       "SHIFT_END IS NULL; COMMIT;"));
    TSaleCase::SetUp();
    Pellix.ClearFiscalDocs();
  }

  // A closed receipt of in-shop items at 10.00 (one line per amount), shown as the current one.
  int ClosedReceipt(const QList<double>& amounts, int payForm = 1, const QString& note = {},
                    const char* code = kShopItem, int intCagent = 0,
                    const std::function<void(int)>& pay = {}) {
    // The id is drawn from the generator up front because the body rows, the pay hook and the
    // closing update all refer to it. An amount of 2 gives a line of 20.00, and a negative amount
    // makes a return line.
    const int id = Scalar("select gen_id(gen_out_check_id, 1) from rdb$database").toInt();
    // An empty note and a zero intCagent are stored as NULL, not as an empty string or 0. For a
    // return, the note carries the tax number of the original sale.
    Exec(
        "insert into vw_out_check (id, storage, cachedesk, pay_form, doc_date, note, "
        "int_contragent) "
        "values (:ID, 1, 1, :F, current_date, :N, :I)",
        {{"ID", id},
         {"F", payForm},
         {"N", note.isEmpty() ? QVariant() : QVariant(note)},
         {"I", intCagent ? QVariant(intCagent) : QVariant()}});
    for (double a : amounts)
      Exec("insert into vw_out_checkbody (check_id, tovar_code, amount) values (:ID, :CODE, :A)",
           {{"ID", id}, {"CODE", QString::fromLatin1(code)}, {"A", a}});
    // The hook runs after the lines are written and before the receipt closes, which is the place
    // for payment rows or extra lines that must exist at closing time.
    if (pay) pay(id);
    Exec("update out_check set commited = 1 where id = :ID", {{"ID", id}});
    // The fiscal commands work on the current row of the headers grid, so the new receipt is made
    // current before the id is returned. Building a second receipt moves the commands on to that
    // one.
    Show(id);
    return id;
  }
  void Show(int id) {
    // The receipt was written by plain SQL behind the dataset's back, so it has to be reloaded
    // before Locate can find the id.
    Sale->fdsHeaders->FullRefresh();
    Sale->fdsHeaders->Locate(QStringLiteral("ID"), id);
  }
  // Opens today's shift as the senior cashier.
  void OpenShift() {
    // The login is queued first because opening the shift asks for it. A failed ASSERT in this
    // helper ends the helper only; the calling test carries on.
    NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
    Sale->Fiscal()->CheckOpenRROShift();
    ASSERT_TRUE(Main->RequireFiscalFields().Register.IsActiveShift());
    // The register counts as open before its opening document is through, so this waits for the
    // document of type 100 to reach status 1. Without the wait, a test that then makes the service
    // fail or clears the recorded documents could catch the opening document half way.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return Scalar("select doc_status from rro_docs where doc_type = 100 and shift_id = :S",
                        {{"S", Shift()}})
                     .toInt() == 1;
        },
        300000));
  }
  int Shift() const { return Main->RequireFiscalFields().Register.ActiveShiftID(); }
  // Subtype 0 is a sale, 1 a return and 5 a storno, all filed under the id of the receipt they
  // belong to. While a document is still waiting in the queue the result is empty, which the tests
  // read as not registered.
  QString TaxNum(int check, int subtype = 0) {
    return Scalar(
               "select ordertaxnum from rro_docs where check_id = :C and doc_type = 0 and "
               "doc_subtype = :T",
               {{"C", check}, {"T", subtype}})
        .toString();
  }
  // The documents the service registered, by XML <DOCTYPE>/<DOCSUBTYPE>.
  QStringList Registered() const {
    // Entries come out in the order in which the double recorded them, so comparing the whole list
    // checks the sequence as well as the count.
    QStringList out;
    for (const auto& d : Pellix.FiscalDocs()) {
      const QByteArray& x = d.XML;
      // Cuts out the text between the first opening and closing tag. For <DOCTYPE>100</DOCTYPE> a
      // is 0, b is 12 and the name has 7 letters, so it takes 3 characters from position 9, giving
      // 100. A missing tag yields an empty string.
      auto tag = [&](const char* t) {
        const int a = x.indexOf(QByteArray("<") + t + ">"),
                  b = x.indexOf(QByteArray("</") + t + ">");
        return a < 0 ? QString()
                     : QString::fromUtf8(x.mid(a + int(strlen(t)) + 2, b - a - int(strlen(t)) - 2));
      };
      // A Z report has its own root element and no document type, so it is recognised by how the
      // XML starts. A shift opening has a type but no subtype and therefore reads "100/", with
      // nothing after the slash.
      out << (x.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZREP>")
                  ? QStringLiteral("Z")
                  : tag("DOCTYPE") + "/" + tag("DOCSUBTYPE"));
    }
    return out;
  }
  QStringList Prints() const {
    QStringList out;
    for (const auto& j : Pellix.PrintJobs()) out << QString::fromUtf8(j.Content);
    return out;
  }
  QString Status() const { return Main->StatusText(0); }
  QString Date() const { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

  // The double records both the registered documents and the print jobs, and can be told to give
  // other replies. Being a member of the fixture, it is built anew for each test, so replies set
  // in one do not leak into the next.
  KorvenaTest::TPellixDouble Pellix;
};

// No shift is opened beforehand: the sale itself has to do it, which is why a login is queued and
// why the opening document comes ahead of the sale in the list.
TEST_F(FiscalOps, a_sale_opens_the_shift_registers_once_and_prints_once) {
  const int check = ClosedReceipt({2});
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  ASSERT_TRUE(Sale->btnPrintFiscalCheck->isVisible());
  QTest::mouseClick(Sale->btnPrintFiscalCheck, Qt::LeftButton);
  EXPECT_EQ(Registered(), (QStringList{"100/", "0/0"}));
  EXPECT_EQ(Messages.Texts(), QStringList{"Ви справді хочете роздрукувати фіскальний чек?"});
  EXPECT_EQ(Main->RequireFiscalFields().Register.ActiveShiftCachier(),
            QStringLiteral("Петро Старший"));
  const QString taxnum = TaxNum(check);
  ASSERT_FALSE(taxnum.isEmpty());
  // The dataset is not refreshed by the test here, so this shows that the command itself brought
  // the new tax number into the grid.
  EXPECT_EQ(Sale->fdsHeaders->FieldValue(QStringLiteral("ORDERTAXNUM")).toString(), taxnum);
  // The printout and the QR link carry the receipt's stored time, not the moment of printing, so
  // the expected value is read from the database.
  const QString time = Scalar("select doc_time from out_check where id = :C", {{"C", check}})
                           .toTime()
                           .toString("hh:mm:ss");
  // Two pieces at 10.00 make sm=20.00. The link uses the date as yyyyMMdd, while the printed
  // header has dd.MM.yyyy.
  const QString qr =
      QStringLiteral(
          "https://tax.example/cashregs/check?id=%1&date=%2&time=%3&fn=4000000081&sm=20.00")
          .arg(taxnum, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), time);
  ASSERT_EQ(Prints().size(), 1);
  // ordered_json keeps the keys in the order they were sent, so the dump comparisons below also
  // pin the field order. They compare text, so 10.0 and 10 would count as different.
  const nlohmann::ordered_json printed =
      nlohmann::ordered_json::parse(Prints().first().toStdString());
  // The barcode value is the session's database identifier, then the literal 03, then the receipt
  // id without padding.
  EXPECT_EQ(
      printed["header"].dump(),
      R"({"rro_orgname":"ФОП Коваль","rro_pointname":"Кав'ярня Ранок","rro_pointaddr":"Київ, вул. Січова, 5",)"
      R"("rro_tin":"3012345678","rro_fn":"4000000081","rro_receiptno":")" +
          taxnum.toStdString() + R"(","date":")" + Date().toStdString() + R"(","time":")" +
          time.toStdString() + R"(","barcode":{"type":"CODE128","value":")" +
          Main->Session().DatabaseUUID8().toStdString() + "03" + std::to_string(check) + R"("}})");
  EXPECT_EQ(printed["content"].dump(),
            R"([{"name":"Товар магазину","code":"2000000000123","price":10.0,"amount":2.0}])");
  EXPECT_EQ(printed["footer"].dump(),
            R"({"summ":20.0,"discount":0.0,"total":20.0,"payments":[{"name":"Готівка",)"
            R"("value":20.0}],"qr":{"value":")" +
                qr.toStdString() + R"("}})");

  // Again: refused before anything is sent or printed.
  Messages.Clear();
  // The confirmation question still comes first and the refusal follows it, so two messages are
  // expected. The counts below stay at two documents and one print from the first attempt.
  EXPECT_TRUE(Aborted([&] { Sale->Fiscal()->btnPrintFiscalCheckClick(); }));
  EXPECT_EQ(Messages.Texts(), (QStringList{"Ви справді хочете роздрукувати фіскальний чек?",
                                           "Чек уже фіскалізовано."}));
  EXPECT_EQ(Registered().size(), 2);
  EXPECT_EQ(Prints().size(), 1);
}

TEST_F(FiscalOps, a_printer_that_loses_its_reply_prints_once_and_the_receipt_stays_fiscal) {
  OpenShift();
  TPellixReply lost;
  // Act makes the double carry out the request and Drop cuts the connection afterwards, so the
  // client cannot tell whether the job was printed.
  lost.Act = true;  // the printer takes the job, then the connection drops
  lost.Drop = true;
  Pellix.SetReply("POST", "/api/printer/*", lost);
  const int check = ClosedReceipt({1});
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  // The sale is registered before printing starts, so a printing failure must leave the tax number
  // in place. A single job in the list shows that the client did not send it again after losing
  // the reply.
  EXPECT_FALSE(TaxNum(check).isEmpty());
  EXPECT_EQ(Prints().size(), 1);
  ASSERT_FALSE(Messages.Texts().isEmpty());
  // Only the fixed beginning is compared, because the text after the line break depends on the
  // connection error.
  EXPECT_TRUE(Messages.Texts().last().startsWith(
      QStringLiteral("Не вдалося надрукувати документ через Pellix:\n")))
      << Messages.Texts().last().toStdString();
  EXPECT_EQ(Scalar("select commited from out_check where id = :C", {{"C", check}}).toInt(), 1);
}

TEST_F(FiscalOps, receipts_that_cannot_be_fiscalised_are_refused_before_anything_is_sent) {
  OpenShift();
  // Drops the shift's opening document from the record, so the lists below begin with the sale.
  Pellix.ClearFiscalDocs();
  const int sale = ClosedReceipt({1});
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  const QString saleNum = TaxNum(sale);
  // Each entry builds one unsuitable receipt, which becomes the current one, together with the
  // refusal expected for it. The good sale above is made first because its tax number is needed
  // for the valid return at the end.
  struct {
    const char* Name;
    std::function<void()> Make;
    const char* Message;
  } cases[] = {
      {"an open receipt", [this] { Sale->CreateNewCheck(); },
       "Не можна фіскалізовувати незакриті чеки."},
      {"a sale and a return together",
       [this] {
         ClosedReceipt({1, -1});
       },
       "Не можна фіскалізовувати чек де є одночасно продажі і повернення."},
      {"a return without the sale's number", [this] { ClosedReceipt({-1}); },
       "Потрібно вказати номер чеку, для якого робиться повернення"},
      {"excise goods on a desk without the excise licence",
       [this] { ClosedReceipt({1}, 1, {}, kBread); },
       "Це робоче місце не може продавати фіскальні товари."},
      {"a return naming no registered sale",
       [this] { ClosedReceipt({-1}, 1, QStringLiteral("999999")); },
       "Потрібно вказати ПРАВИЛЬНИЙ номер чеку, для якого робиться повернення"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Make();
    // Cleared after the receipt is built, so that messages from building it are not mistaken for
    // the refusal.
    Messages.Clear();
    EXPECT_TRUE(Aborted([&] { Sale->Fiscal()->btnPrintFiscalCheckClick(); }));
    EXPECT_EQ(Messages.Texts().last(), QString::fromUtf8(c.Message));
  }
  // Five refused receipts later the service still knows just the one good sale.
  EXPECT_EQ(Registered(), QStringList{"0/0"});
  // A return naming the sale goes through.
  const int back = ClosedReceipt({-1}, 1, saleNum);
  Messages.Clear();
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  EXPECT_EQ(Registered(), (QStringList{"0/0", "0/1"}));
  EXPECT_FALSE(TaxNum(back, 1).isEmpty());
  EXPECT_EQ(Prints().size(), 2);
}

TEST_F(FiscalOps, with_the_service_down_a_sale_waits_in_the_queue_and_is_registered_once_later) {
  OpenShift();
  // The failure is set up after OpenShift(), because the opening document has to get through
  // first. The 503 covers POST requests under the register's path.
  Pellix.SetReply("POST", "/api/rro/*",
                  TPellixReply{503, R"({"result":"Error","message":"ДПС недоступна"})"});
  const int check = ClosedReceipt({3});
  // This call is not wrapped in Aborted(): an unreachable service is a normal outcome for the sale
  // screen, which queues the document and reports it in the status bar.
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  EXPECT_EQ(Status(), QStringLiteral("ПРРО: сервер недоступний — чек у черзі фіскалізації"));
  EXPECT_TRUE(TaxNum(check).isEmpty());
  EXPECT_TRUE(Prints().isEmpty());
  // isHidden() tells whether the button itself was hidden, regardless of whether its parent window
  // is on screen.
  EXPECT_FALSE(Sale->btnFiscalQueue->isHidden());
  // Asking again while it waits never queues a second document.
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Sale->Fiscal()->btnPrintFiscalCheckClick(); }));
  EXPECT_EQ(
      Messages.Texts().last(),
      QStringLiteral("Чек уже стоїть у черзі фіскалізації; його буде фіскалізовано автоматично."));
  // The query has no filter on type or status, so a second document of whatever kind for this
  // receipt would make the count 2.
  EXPECT_EQ(Scalar("select count(*) from rro_docs where check_id = :C", {{"C", check}}).toInt(), 1);
  Pellix.ClearReplies();
  // The first round that starts after this kick finds the service up again.
  const quint64 kick = Sale->Fiscal()->DrainRROQueue();
  // DrainRROQueue() returns a number for this request, and the wait ends once the processed mark
  // reaches it. Waiting for that number, and not just for some round to finish, rules out a round
  // that began while the service was still failing.
  ASSERT_TRUE(WaitUntil([&] { return Sale->Fiscal()->DrainProcessedUpTo() >= kick; }, 300000));
  EXPECT_FALSE(TaxNum(check).isEmpty());
  EXPECT_EQ(Registered().count(QStringLiteral("0/0")), 1);
  // A receipt registered later from the queue gets its tax number but is not printed on its own.
  EXPECT_TRUE(Prints().isEmpty());
}

TEST_F(FiscalOps, a_storno_cancels_a_fiscal_receipt_once_and_prints_its_own_document) {
  OpenShift();
  const int plain = ClosedReceipt({1});
  Messages.Clear();
  // The receipt is closed but has no tax number yet, so there is nothing to cancel. The same
  // receipt is then fiscalised and the command repeated.
  EXPECT_TRUE(Aborted([&] { Main->mniRROCancelCheckClick(); }));
  EXPECT_EQ(Messages.Texts().last(),
            QStringLiteral("Ви не можете сторнувати нефіскалізований чек."));
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  ASSERT_FALSE(TaxNum(plain).isEmpty());
  Main->mniRROCancelCheckClick();
  // The storno is stored under the same receipt id with subtype 5, next to the original sale of
  // subtype 0, so both numbers can be looked up.
  const QString storno = TaxNum(plain, 5);
  ASSERT_FALSE(storno.isEmpty());
  ASSERT_EQ(Prints().size(), 2);
  const nlohmann::ordered_json st = nlohmann::ordered_json::parse(Prints().last().toStdString());
  EXPECT_EQ(st["header"]["title"], "Сторнування чеку");
  EXPECT_EQ(st["header"]["rro_receiptno"], storno.toStdString());
  // The storno prints as a single line with the receipt's total as its price, here 10.0, and its
  // own tax number as the code. The amount is the whole number 1, not 1.0.
  EXPECT_EQ(st["content"].dump(), R"([{"name":"Сторнування чеку","code":")" + storno.toStdString() +
                                      R"(","price":10.0,"amount":1}])");
  // The QR link must name the storno, not the cancelled sale. Including the & in the search keeps
  // a longer number with the same beginning from matching.
  EXPECT_TRUE(QString::fromStdString(st["footer"]["qr"]["value"].get<std::string>())
                  .contains("id=" + storno + "&"));
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Main->mniRROCancelCheckClick(); }));
  EXPECT_EQ(Messages.Texts().last(), QStringLiteral("Чек уже сторновано."));
  EXPECT_EQ(Registered(), (QStringList{"100/", "0/0", "0/5"}));
}

TEST_F(FiscalOps, service_cash_goes_through_the_register_and_out_only_what_the_register_holds) {
  // Cash in 100.50, typed with a slip corrected by Backspace.
  KorvenaTest::OnNextDialog<TdlgSelOptions>({[](TdlgSelOptions* d) { d->btnOKClick(); }});
  NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));
  // Prepares the answer for the next cash dialog, so it has to be called before the command that
  // opens the dialog. Both arguments are captured by value because the handler runs later, after
  // this lambda has returned. Operation 1 puts cash in and 0 takes it out; a '<' in keys stands
  // for Backspace.
  auto cash = [&](int operation, const QString& keys) {
    KorvenaTest::OnNextDialog<TdlgECRCash>({[operation, keys](TdlgECRCash* d) {
      d->cmbOperation->setCurrentIndex(operation);
      d->edtSumm->clear();
      d->edtSumm->setFocus();
      for (const QChar c : keys) {
        if (c == QLatin1Char('<'))
          QTest::keyClick(d->edtSumm, Qt::Key_Backspace);
        else
          QTest::keyClicks(d->edtSumm, QString(c));
      }
      d->btnOKClick();
    }});
  };
  // The field drops the x, so the keys build 10, then 109, then 10 after the Backspace, then 100
  // and finally 100,5, which is 100.50. No shift is open at this point, so the first cash-in also
  // has to open one.
  cash(1, QStringLiteral("10x9<0,5"));
  Main->mniECRMoveCashClick();
  ASSERT_TRUE(Main->RequireFiscalFields().Register.IsActiveShift());
  EXPECT_EQ(Scalar("select doc_sum from rro_docs where shift_id = :S and doc_subtype = 2",
                   {{"S", Shift()}})
                .toString(),
            QStringLiteral("100.5000"));
  ASSERT_EQ(Prints().size(), 1);
  nlohmann::ordered_json in = nlohmann::ordered_json::parse(Prints().last().toStdString());
  EXPECT_EQ(in["header"]["title"], "Внесення готівки");
  EXPECT_EQ(in["footer"]["summ"], 100.5);
  // More than the register holds is refused before anything is queued.
  cash(0, QStringLiteral("200"));
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Main->mniECRMoveCashClick(); }));
  EXPECT_EQ(Messages.Texts().last(), QStringLiteral("Ви намагаєтесь вилучити 200,00 грн. в той час "
                                                    "як сумарний виторг становить 100,50 грн."));
  cash(0, QStringLiteral("40"));
  Main->mniECRMoveCashClick();
  ASSERT_EQ(Prints().size(), 2);
  EXPECT_EQ(nlohmann::ordered_json::parse(Prints().last().toStdString())["header"]["title"],
            "Видача готівки");
  EXPECT_EQ(Registered(), (QStringList{"100/", "0/2", "0/4"}));
  // 100.50 in minus 40 out leaves 60.50; the refused 200 does not count.
  EXPECT_EQ(Main->ActiveShiftCash().ToString(2), QStringLiteral("60.50"));
}

TEST_F(FiscalOps, x_and_z_reports_compare_the_totals_and_the_z_report_closes_the_shift) {
  OpenShift();
  // Kept aside because the register has no active shift after the Z report, and the shift's row is
  // still to be checked.
  const int shift = Shift();
  // The zeros match a shift without sales, and the empty PayForm list is why the X report has no
  // line per payment form, just the four fixed ones.
  Pellix.SetShiftTotals(
      R"({"ShiftState":1,"Closed":false,"ZRepPresent":false,"Totals":{"Real":{"Sum":0,"PayForm":[],)"
      R"("Ret":0,"ServiceInput":0,"ServiceOutput":0},"Ret":{"Sum":0},"ServiceInput":0,"ServiceOutput":0}})");
  Main->tbtXReportClick();
  ASSERT_EQ(Prints().size(), 1);
  nlohmann::ordered_json x = nlohmann::ordered_json::parse(Prints().last().toStdString());
  EXPECT_EQ(x["meta"].dump(), R"({"type":"report"})");
  EXPECT_EQ(x["header"]["title"], "Х-звіт по фіскальній зміні");
  EXPECT_EQ(x["content"].dump(),
            R"([{"name":"Загальна виручка","price":0.0},{"name":"Повернення","price":0.0},)"
            R"({"name":"Службове внесення","price":0.0},{"name":"Службова видача","price":0.0}])");
  Main->mniECRZReportClick();
  // The service reports no Z report yet, so it is sent first and the closing document 101 follows.
  // The X report registers nothing and shows up in the prints only.
  EXPECT_EQ(Registered(), (QStringList{"100/", "Z", "101/"}));
  EXPECT_FALSE(Main->RequireFiscalFields().Register.IsActiveShift());
  EXPECT_FALSE(Scalar("select shift_end from rro_shifts where id = :S", {{"S", shift}}).isNull());
  ASSERT_EQ(Prints().size(), 2);
  EXPECT_EQ(nlohmann::ordered_json::parse(Prints().last().toStdString())["header"]["title"],
            "Z-звіт по фіскальній зміні");
}

TEST_F(FiscalOps,
       closing_yesterdays_shift_sends_only_what_the_service_lacks_and_keeps_todays_active) {
  OpenShift();
  const int today = Shift();
  Exec(
      "insert into rro_shifts (rro_id, cashier, shift_start) values (81, 'Вчора', dateadd(-1 day "
      "to current_timestamp))");
  // Rows from earlier runs may carry the same cashier name, so the highest id picks the one just
  // inserted.
  const int old =
      Scalar("select max(id) from rro_shifts where rro_id = 81 and cashier = 'Вчора'").toInt();
  // The register is put by hand into the state where yesterday's shift is still open beside
  // today's. The Z command has to act on the old one first.
  Main->RequireFiscalFields().Register.SetIsOldShift(true);
  Main->RequireFiscalFields().Register.SetOldShiftID(old);
  // ZRepPresent is true and Closed is false, so the closing document is all that is still lacking.
  // That is why 101/ stands alone below, without a Z.
  Pellix.SetShiftTotals(R"({"ShiftState":1,"Closed":false,"ZRepPresent":true})");
  Pellix.ClearFiscalDocs();
  Main->mniECRZReportClick();
  EXPECT_EQ(Registered(), QStringList{"101/"});
  EXPECT_FALSE(Main->RequireFiscalFields().Register.IsOldShift());
  EXPECT_TRUE(Main->RequireFiscalFields().Register.IsActiveShift());
  EXPECT_EQ(Main->RequireFiscalFields().Register.ActiveShiftID(), today);
  EXPECT_TRUE(Prints().isEmpty());
}

TEST_F(FiscalOps, the_tax_report_of_a_period_prints_its_rows_and_their_sum) {
  OpenShift();
  // Runs the report from yesterday to today through the period dialog and returns the last print
  // job as JSON. The dialog handler is queued on each call because it answers one dialog.
  auto report = [&] {
    // Fiscal documents carry the Kyiv day, which is not the machine's between 22:00 and 24:00 UTC.
    const QDate today = Main->KyivToday();
    KorvenaTest::OnNextDialog<TdlgCorPeriod>({[today](TdlgCorPeriod* d) {
      d->SetStartPeriod(today.addDays(-1));
      d->SetStopPeriod(today);
      d->btnOKClick();
    }});
    Main->mniRROTaxReportClick();
    return nlohmann::ordered_json::parse(Prints().last().toStdString());
  };
  ClosedReceipt({1});
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  // Documents that other cases registered today fall into the same period, so absolute sums cannot
  // be predicted. The test compares two reports instead: four pieces at 10.00 between them must
  // add exactly 40.0.
  const nlohmann::ordered_json before = report();
  ClosedReceipt({4});
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  const nlohmann::ordered_json after = report();
  ASSERT_EQ(after["content"].size(), 2u);
  EXPECT_EQ(after["content"][0]["name"], "Продажі без ПДВ");
  EXPECT_DOUBLE_EQ(
      after["content"][0]["price"].get<double>() - before["content"][0]["price"].get<double>(),
      40.0);
  EXPECT_EQ(after["footer"][0]["name"], "Всього за день");
  // The footer must equal the sum of the two content rows, whatever the totals of the day are.
  EXPECT_DOUBLE_EQ(
      after["footer"][0]["value"].get<double>(),
      after["content"][0]["price"].get<double>() + after["content"][1]["price"].get<double>());
}

TEST_F(FiscalOps, the_queue_dialog_lets_only_an_administrator_discard_a_document_that_never_left) {
  OpenShift();
  // A service-cash document without its sum has no XML: it fails and is never sent.
  Exec("insert into rro_docs (rro_id, shift_id, doc_type, doc_subtype) values (81, :S, 0, 2)",
       {{"S", Shift()}});
  const quint64 kick = Sale->Fiscal()->DrainRROQueue();
  ASSERT_TRUE(WaitUntil([&] { return Sale->Fiscal()->DrainProcessedUpTo() >= kick; }, 300000));
  ASSERT_EQ(Scalar("select last_error_kind from rro_docs where shift_id = :S and doc_subtype = 2",
                   {{"S", Shift()}})
                .toInt(),
            3);
  // The document was put into the table by SQL, so the screen is asked to look at the queue again
  // before the button is checked.
  Sale->Fiscal()->RefreshShiftInfo();
  ASSERT_FALSE(Sale->btnFiscalQueue->isHidden());
  // The -1 start values make the checks fail if the dialog handler never runs, since neither 1 nor
  // 0 could then come out.
  int listed = -1, after = -1;
  QString name;
  // The handler works inside the open dialog and writes to the locals by reference; that holds
  // because the click that opens the dialog comes before the end of this test. Each deletion
  // attempt gets its own login, queued right before it.
  KorvenaTest::OnNextDialog<TdlgFiscalQueue>({[&](TdlgFiscalQueue* d) {
    listed = d->fdsFiscalQueue->RecordCount();
    name = d->fdsFiscalQueue->FieldValue(QStringLiteral("DOC_NAME")).toString();
    NextLogin(QStringLiteral("senior"), QStringLiteral("старший-2"));  // not an administrator
    d->btnDelPosClick();
    NextLogin(QStringLiteral("admin"), QStringLiteral("адмін-3"));
    d->btnDelPosClick();
    after = d->fdsFiscalQueue->RecordCount();
    d->btnOKClick();
  }});
  // Answers are used up in order. The first three go to the senior cashier's attempt: Yes, the
  // reason, and OK to the message that follows. The last two are the administrator's Yes and
  // reason. Changing the number of prompts in the dialog would shift all later answers.
  Messages.Queue({TMsgAnswer::Yes, {}});
  Messages.Queue({TMsgAnswer::Ok, QStringLiteral("помилкове внесення")});
  Messages.Queue({TMsgAnswer::Ok, {}});
  Messages.Queue({TMsgAnswer::Yes, {}});
  Messages.Queue({TMsgAnswer::Ok, QStringLiteral("помилкове внесення")});
  QTest::mouseClick(Sale->btnFiscalQueue, Qt::LeftButton);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(name, QStringLiteral("Внесення (аванс)"));
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(Sale->btnFiscalQueue->isHidden());
}

TEST_F(FiscalOps, a_mixed_payment_goes_out_split_into_its_cash_and_card_parts) {
  OpenShift();
  // Its payment rows are there before it closes (a mixed receipt closes only so).
  const int check = ClosedReceipt({8}, 5, {}, kShopItem, 0, [this](int c) {
    Exec(
        "insert into m_money (pay_summ, pay_form, pay_type, incoming, commited, doc_type, doc_id) "
        "values (30, 1, 3, 1, 0, 3, :C)",
        {{"C", c}});
    Exec(
        "insert into m_money (pay_summ, pay_form, pay_type, incoming, commited, doc_type, doc_id) "
        "values (50, 3, 1, 1, 0, 3, :C)",
        {{"C", c}});
  });
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  ASSERT_FALSE(TaxNum(check).isEmpty());
  const QByteArray xml = Pellix.FiscalDocs().last().XML;
  // The service has its own codes: the database's form 1 goes out as 0 and form 3 as 1. The
  // fragment is compared in one piece, so the order of the rows and the sum ahead of them are
  // checked too.
  EXPECT_TRUE(
      xml.contains("<CHECKTOTAL><SUM>80.00</SUM></CHECKTOTAL><CHECKPAY><ROW "
                   "ROWNUM=\"1\"><PAYFORMCD>0</PAYFORMCD>"
                   "<PAYFORMNM>Готівка</PAYFORMNM><SUM>30.00</SUM></ROW><ROW "
                   "ROWNUM=\"2\"><PAYFORMCD>1</PAYFORMCD>"
                   "<PAYFORMNM>Платіжна картка</PAYFORMNM><SUM>50.00</SUM></ROW></CHECKPAY>"))
      << xml.toStdString();
  ASSERT_EQ(Prints().size(), 1);
  EXPECT_EQ(
      nlohmann::ordered_json::parse(Prints().last().toStdString())["footer"]["payments"].dump(),
      R"([{"name":"Готівка","value":30.0},{"name":"Платіжна картка","value":50.0}])");
  // The database's own summary has every payment form the receipts went out with: it agrees
  // with the service's on the cash and on the card part (no "Значення з БД" line).
  Pellix.SetShiftTotals(
      R"({"ShiftState":1,"Closed":false,"ZRepPresent":false,"Totals":{"Real":{"Sum":80,)"
      R"("PayForm":[{"PayFormName":"Готівка","Sum":30},{"PayFormName":"Платіжна картка","Sum":50}],)"
      R"("Ret":0,"ServiceInput":0,"ServiceOutput":0}}})");
  Main->tbtXReportClick();
  EXPECT_EQ(nlohmann::ordered_json::parse(Prints().last().toStdString())["content"].dump(),
            R"([{"name":"Загальна виручка","price":80.0},{"name":"Готівка","price":30.0},)"
            R"({"name":"Платіжна картка","price":50.0},{"name":"Повернення","price":0.0},)"
            R"({"name":"Службове внесення","price":0.0},{"name":"Службова видача","price":0.0}])");
  // Of the 80.00 only the cash part counts as money held in the register.
  EXPECT_EQ(Main->ActiveShiftCash().ToString(2), QStringLiteral("30.00"));
}

TEST_F(FiscalOps, the_receipt_and_the_day_report_print_from_the_database_figures) {
  const int check = ClosedReceipt({2, 1});
  // The operator is set so that the day report below has a cashier to name. The receipt itself is
  // not fiscalised: this printout works without an open shift.
  Exec("update out_check set operator = 501 where id = :C", {{"C", check}});
  const QString number =
      Scalar("select number from out_check where id = :C", {{"C", check}}).toString();
  Sale->Fiscal()->PrintCheckToPellix(check);
  ASSERT_EQ(Prints().size(), 1);
  const nlohmann::ordered_json r = nlohmann::ordered_json::parse(Prints().last().toStdString());
  EXPECT_EQ(r["meta"].dump(), R"({"type":"receipt"})");
  EXPECT_EQ(r["header"]["title"], number.toStdString());
  EXPECT_EQ(r["content"].size(), 2u);
  EXPECT_EQ(
      r["footer"].dump(),
      R"({"summ":30.0,"discount":0.0,"total":30.0,"payments":[{"name":"Готівка","value":30.0}]})");
  // A return prints its payments with its total's sign.
  const int refund = ClosedReceipt({-1});
  Sale->Fiscal()->PrintCheckToPellix(refund);
  EXPECT_EQ(
      nlohmann::ordered_json::parse(Prints().last().toStdString())["footer"].dump(),
      R"({"summ":-10.0,"discount":0.0,"total":-10.0,"payments":[{"name":"Готівка","value":-10.0}]})");

  // The third argument ends up as the amount left for tomorrow and the fourth as the amount handed
  // in, while the footer prints them the other way round.
  Sale->Fiscal()->PrintDayreportToPellix(QDate::currentDate(), TDecimal(15), TDecimal(120));
  const nlohmann::ordered_json d = nlohmann::ordered_json::parse(Prints().last().toStdString());
  EXPECT_EQ(d["header"]["title"], "Денний касовий звіт");
  EXPECT_EQ(d["header"]["date"], Date().toStdString());
  QStringList names;
  for (const auto& line : d["content"])
    names << QString::fromStdString(line["name"].get<std::string>());
  // Only the names of the first six lines are compared, because the figures depend on the other
  // receipts of the day. The cashier's line comes somewhere among the rest.
  EXPECT_EQ(names.mid(0, 6),
            (QStringList{"Чеків", "Продано на суму", "З них готівкою", "З них безготівково",
                         "Внесено готівки", "Видано готівки"}));
  EXPECT_TRUE(names.contains(QStringLiteral("Оксана Касир")));
  EXPECT_EQ(
      d["footer"].dump(),
      R"([{"name":"Здано за день","value":120.0},{"name":"Залишено на завтра","value":15.0}])");
}

TEST_F(FiscalOps, receipts_left_open_yesterday_are_counted_and_moved_to_today) {
  const int id = Scalar("select gen_id(gen_out_check_id, 1) from rdb$database").toInt();
  // The receipt is dated yesterday and never closed, which is what makes it count as left over.
  // The test goes straight to the database procedures without touching the sale screen.
  Exec(
      "insert into vw_out_check (id, storage, cachedesk, pay_form, doc_date) values (:ID, 1, 1, 1, "
      "current_date - 1)",
      {{"ID", id}});
  EXPECT_EQ(Scalar("select checks_count from select_prevchecks(1)").toInt(), 1);
  Exec("execute procedure move_checks(1)");
  EXPECT_EQ(Scalar("select doc_date from out_check where id = :ID", {{"ID", id}}).toDate(),
            QDate::currentDate());
  EXPECT_EQ(Scalar("select checks_count from select_prevchecks(1)").toInt(), 0);
}

// The same register and seed with the excise licence on, so bread passes the licence check and
// reaches the check on purchases.
class FiscalExcise : public FiscalOps {
 protected:
  bool Excise() const override { return true; }
};

TEST_F(FiscalExcise, excise_goods_are_sold_only_when_the_entrepreneur_bought_them) {
  OpenShift();
  const int check = ClosedReceipt({1}, 1, {}, kBread, 304);
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Sale->Fiscal()->btnPrintFiscalCheckClick(); }));
  EXPECT_EQ(Messages.Texts().last(),
            QStringLiteral("Підприємець ніколи не купував товар \"Хліб\""));
  // The delivery is the back office's: the till, with no one logged in, writes none.
  const int delivery = Scalar("select gen_id(gen_inc_delivery_id, 1) from rdb$database").toInt();
  // Booking the delivery writes its prices (the sale seed numbers its prices by hand).
  KorvenaTest::RunIsql(
      QStringLiteral(
          "insert into inc_delivery (id, int_contragent, storage, doc_date) values (%1, 304, 1, "
          "current_date); SET GENERATOR GEN_R_PRICES_ID TO 1000; insert into inc_deliverybody "
          "(delivery_id, tovar_id, amount, price, sell_price) values (%1, 101, 10, 18, 24.50); "
          "update inc_delivery set commited = 1 where id = %1; COMMIT;")
          .arg(delivery));
  // The same receipt as before, unchanged and still current: the booked delivery alone turns the
  // refusal into a registration.
  Sale->Fiscal()->btnPrintFiscalCheckClick();
  EXPECT_FALSE(TaxNum(check).isEmpty());
  // With excise goods on it, every line of the receipt must have been bought: milk never was.
  const int mixed = ClosedReceipt({1}, 1, {}, kBread, 304, [](int id) {
    Exec("insert into vw_out_checkbody (check_id, tovar_code, amount) values (:ID, :C, 1)",
         {{"ID", id}, {"C", QString::fromLatin1(kMilk)}});
  });
  Messages.Clear();
  EXPECT_TRUE(Aborted([&] { Sale->Fiscal()->btnPrintFiscalCheckClick(); }));
  EXPECT_EQ(Messages.Texts().last(),
            QStringLiteral("Підприємець ніколи не купував товар \"Молоко\""));
  EXPECT_TRUE(TaxNum(mixed).isEmpty());
}

// The hardware service switched off in the host settings.
class NoFiscal : public TSaleCase {};

TEST_F(NoFiscal, fiscal_commands_refuse_without_reaching_a_register) {
  struct {
    const char* Name;
    void (TfrmVimoMain::*Command)();
    const char* Message;
  } cases[] = {
      {"X report", &TfrmVimoMain::tbtXReportClick, "Для цього робочого місця не налаштовано ПРРО"},
      {"tax report", &TfrmVimoMain::mniRROTaxReportClick,
       "Для цього робочого місця не налаштовано ПРРО"},
      {"Z report", &TfrmVimoMain::mniECRZReportClick, "Це робоче місце не працює з ПРРО."},
      {"service cash", &TfrmVimoMain::mniECRMoveCashClick, "Це робоче місце не працює з ПРРО."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Clear();
    // The commands are called through member pointers on the main window, so one loop covers all
    // four. Comparing the complete message list shows that the refusal is the first and only thing
    // the user sees.
    EXPECT_TRUE(Aborted([&] { (Main.get()->*c.Command)(); }));
    EXPECT_EQ(Messages.Texts(), QStringList{QString::fromUtf8(c.Message)});
  }
  EXPECT_EQ(Sale->Fiscal()->PRRO(), nullptr);
  // isVisibleTo() asks whether the button would show if the sale screen did, so the result does
  // not depend on that screen being visible at the moment.
  EXPECT_FALSE(Sale->btnPrintFiscalCheck->isVisibleTo(Sale));
}

TEST(ECRCash, the_amount_reads_either_separator_and_typing_keeps_editing_keys) {
  TdlgECRCash d(KorvenaTest::LivingContext());
  struct {
    const char* Text;
    // Comma and point both work as the decimal separator, but a text with two separators, such as
    // 1.234,5, reads as 0.00 instead of being taken for a grouped number. An empty field is 0.00
    // too.
    const char* Summ;
  } texts[] = {{"12,5", "12.50"}, {"12.5", "12.50"}, {"1.234,5", "0.00"}, {"", "0.00"}};
  for (const auto& t : texts) {
    d.edtSumm->setText(QString::fromUtf8(t.Text));
    EXPECT_EQ(d.Summ().ToString(2), QString::fromLatin1(t.Summ)) << t.Text;
  }
  d.edtSumm->clear();
  // The a is dropped, leaving 12; Backspace makes it 1; then 3 and the comma are accepted, the
  // minus is dropped, and 5 completes 13,5.
  QTest::keyClicks(d.edtSumm, QStringLiteral("1a2"));
  QTest::keyClick(d.edtSumm, Qt::Key_Backspace);
  QTest::keyClicks(d.edtSumm, QStringLiteral("3,-5"));
  EXPECT_EQ(d.edtSumm->text(), QStringLiteral("13,5"));
  // A mantissa of 4250 with 2 decimals is 42.50. Double-clicking the label that shows today's cash
  // copies that sum into the amount field, replacing the 13,5 typed before.
  d.SetCashToday(TDecimal::FromMantissa(4250, 2));
  QTest::mouseDClick(d.lblCashToday, Qt::LeftButton);
  EXPECT_EQ(d.Summ().ToString(2), QStringLiteral("42.50"));
}

}  // namespace
}  // namespace SaleTest
