#pragma once
// The outgoing journals' cases: the document fixture (goods 1001 "Молоко", 1002 "Хліб", 1003
// "Сир", storage 1, workers, scripted answers) with buyers and suppliers of their own, a price
// row per goods item, and the tables of these journals emptied before every case.

#include <QFile>
#include <QProcess>

#include "core/u_settings.h"
#include "dialogs/d_login.h"
#include "doc_fixture.h"
#include "main/u_reportfunctions.h"
#include "testpicker.h"
#include "u_journaldecl.h"

namespace OutDocsTest {

using namespace DocTest;

inline constexpr int kBuyer = 931;     // a wholesale buyer
inline constexpr int kClient = 932;    // a regular client
inline constexpr int kSupplier = 933;  // a supplier
inline constexpr int kSystem = 902;    // the system counterparty (type 0)

inline void SeedOutDocsOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (931, 'Buyer', "
        "'Покупець', 3, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (932, 'Client', "
        "'Клієнт', 4, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (933, 'Vendor', "
        "'Постачальник Б', 2, 0); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
        "VALUES (9001, 1001, '2000000001001', 10, 15, '2026-01-01 10:00:00'); "
        "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, DATE_CHANGE) "
        "VALUES (9002, 1002, '4820000000011', 4, 6.5, '2026-01-01 10:00:00'); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

class TOutDocsTest : public TDocTest {
 protected:
  void SetUp() override {
    TDocTest::SetUp();
    SeedOutDocsOnce();
    for (const char* table : {"out_deliverybody", "out_delivery", "out_billbody", "out_bill",
                              "out_orderbody", "out_order", "inc_pricebody", "inc_price",
                              "m_doccalcs", "s_reducesystem", "inc_orderbody", "inc_order"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // Only the seeded price rows: the ones committed documents wrote go.
    Exec(QStringLiteral("delete from r_prices where id not in (9001, 9002)"));
    Exec(QStringLiteral(
        "delete from s_settings where key_name in ('REMEMBER_CLIENT_PRICE', 'PRICEADDIT', "
        "'PRICEPROVIDER')"));
  }
  // A case that stood in for the goods picker gives the program's own back.
  void TearDown() override {
    FPicker.reset();
    TDocTest::TearDown();
  }

  // A journal of class T opened on counterparty cagent.
  template <class T>
  T* OpenJournal(int cagent) {
    T* w = OpenChild<T>();
    EXPECT_TRUE(w->fdsContragents->Locate(QStringLiteral("ID"), cagent));
    w->fdsHeaders->SyncWithMaster();
    w->fdsContents->SyncWithMaster();
    return w;
  }
  // Positions journal w on document id.
  static void Select(TfrmParentDoc* w, qint64 id) {
    ASSERT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), id));
    w->fdsContents->SyncWithMaster();
  }
  // The goods picker answers with goods id and its code, until the case ends.
  void PickerGives(int tovar, const QString& code) {
    FPicker.reset();
    FPicker.emplace([tovar, code](const TWindowContext&,
                                  const TGoodsPickRequest&) -> std::optional<TGoodsPick> {
      return TGoodsPick{.TovarID = tovar, .TovarCode = code};
    });
  }
  // Three lines the ways a user adds them: a scan of 1001 (starting the document when there is
  // none), the code of 1002 typed into a new line, and 1003 from the goods picker.
  void AddLinesByScanCodeAndPicker(TfrmParentDoc* w) {
    w->ScanInput(QStringLiteral("2000000001001"));
    PostPending(w->fdsContents);
    w->fdsContents->Append();
    TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), QStringLiteral("TOVAR_CODE"),
                 QStringLiteral("4820000000011"));
    QCoreApplication::processEvents();
    PostPending(w->fdsContents);
    PickerGives(1003, QStringLiteral("2000000001003"));
    w->btnSelectTovarClick();
    PostPending(w->fdsContents);
  }
  // Deletes the current document, confirmed by worker 71's card.
  static void DeleteConfirmed(TfrmParentDoc* w) {
    ProgramLoginDialog(w->Context());
    OnNextDialog<TdlgLogin>({[](TdlgLogin* d) { d->ScanDocumentCode(13, 5550001); }});
    w->fdsHeaders->Delete();
  }
  // The text of template body printed from the active journal for document type docType
  // (forced to PDF and read back).
  static QString PrintedText(int docType, const QByteArray& body) {
    Exec(QStringLiteral(
             "update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
             "values (:ID, 'Бланк', :D, :B, 0) matching (ID)"),
         {{"ID", 800 + docType}, {"D", docType}, {"B", body}});
    return PrintedWith(docType, 800 + docType);
  }
  // The text of the template a new database ships for document type docType, printed so.
  static QString ShippedText(int docType) {
    const int id = Scalar(QStringLiteral("select min(ID) from S_REPORTS where REPORT_DOC = :D and "
                                         "ID < 100 and DELETED = 0"),
                          {{"D", docType}})
                       .toInt();
    if (id <= 0) return {};
    return PrintedWith(docType, id);
  }
  static QString PrintedWith(int docType, int reportId) {
    Main()
        ->CurrentSettings()
        ->Root()
        .AddOrSetMapping(QStringLiteral("Behaviour"))
        .AddOrSetMapping(QStringLiteral("printer"))
        .SetValue(QStringLiteral("ForcePDF"), QStringLiteral("~all~"));
    QString printed;
    Main()->Reports().PrintPdf = [&](const QString& file, QString*) {
      printed = file;
      return true;
    };
    Main()->Reports().PrintDocument(docType, reportId);
    if (printed.isEmpty()) return {};
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), printed, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // A template printing the current document's number and its lines' goods names.
  static QByteArray DocumentTemplate(const char* numberField) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Бланк">
  <Page>
    <ReportTitle height="8"><Text left="0" width="150" height="8">Документ [frdMaster."%1"]</Text></ReportTitle>
    <MasterData name="Lines" source="frdDetail" height="6">
      <Text left="0" width="150" height="6">[frdDetail."TOVAR_NAME"]</Text>
    </MasterData>
  </Page>
</Report>)")
        .arg(QLatin1String(numberField))
        .toUtf8();
  }
  // Posts a pending edit or insert, as the journal does before its next step.
  static void PostPending(TFbDataSet* ds) {
    if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert) ds->Post();
  }
  // CONVERT_DOCUMENT of document doc from type `from` into type `to`, a new document or into
  // (an open one); the resulting id.
  static QVariant Convert(qint64 doc, int from, int to, qint64 into = 0) {
    TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
    q.SetSQL(QStringLiteral("execute procedure CONVERT_DOCUMENT (:DOC, :F, :T, 71, :INTO, null)"));
    q.SetParams({{"DOC", doc}, {"F", from}, {"T", to}, {"INTO", into}});
    q.ExecQuery();
    const QVariant id = q.Value(QStringLiteral("DOC_NEWID"));
    q.Close();
    Main()->ftrWrite()->Commit();
    return id;
  }
  // Stock of goods at storage 1 as one booked receipt row.
  static void PutStock(int tovar, const QString& code, double amount) {
    Exec(
        QStringLiteral(
            "insert into m_tovar (id, doc_type, doc_id, tovar_id, tovar_code, amount, rcv_storage) "
            "values (gen_id(gen_m_tovar_id, 1), 1, 0, :T, :C, :A, 1)"),
        {{"T", tovar}, {"C", code}, {"A", amount}});
  }
  static TDecimal Dec(const QVariant& v) { return TDecimal::Parse(v.toString()); }

 private:
  std::optional<KorvenaTest::TGoodsPickerStandIn> FPicker;
};

}  // namespace OutDocsTest
