// Hardware-service settings, the status model's JSON and the receipt-check URL.
#include "core/u_yamlparser.h"
#include "link/u_pellix.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// The `pellix` node of a host-settings text.
TPellixSettings FromYaml(const QString& yaml) {
  // The vector is static, so a parsed document lives until the process ends, and settings made by
  // an earlier call can still be read while later calls add documents.
  static std::vector<IYamlDocumentPtr> keep;  // the node handles point into their document
  keep.push_back(TYamlDocument::Parse(yaml));
  return TPellixSettings::LoadFromNode(keep.back()->RootNode().GetChild(QStringLiteral("pellix")));
}

}  // namespace

TEST(PellixSettings, reads_the_node_with_its_defaults) {
  // The text has no pellix key, so these settings come from a node that is absent. They read as
  // disabled with receipt template 0; a node that is present but names no template gives -1, as
  // the next block shows.
  TPellixSettings missing = FromYaml(QStringLiteral("other: 1\n"));
  EXPECT_FALSE(missing.Enabled());
  EXPECT_EQ(missing.RROReceiptTemplate(), 0);
  EXPECT_EQ(missing.URL(), QString());

  // Only two keys are given, so the getters for the rest show their defaults: -1 for a template
  // and 0 for the id. The slash at the end of the URL is kept as written.
  TPellixSettings bare =
      FromYaml(QStringLiteral("pellix:\n  enabled: true\n  url: http://127.0.0.1:8765/\n"));
  EXPECT_TRUE(bare.Enabled());
  EXPECT_EQ(bare.URL(), QStringLiteral("http://127.0.0.1:8765/"));
  EXPECT_EQ(bare.RROReceiptTemplate(), -1);
  EXPECT_EQ(bare.RROTaxreportTemplate(), -1);
  EXPECT_EQ(bare.RROID(), 0);
  EXPECT_FALSE(bare.ScanerEnabled());

  // The rro name is empty and its id is 7, so RRODeviceParam gives the id as text, "7". No X
  // report template and no scales section are given, which leaves -1 and disabled for them. The %s
  // in qrcodeurl must come through untouched, because it is a place for FormatRROQRCodeURL to
  // fill.
  TPellixSettings full =
      FromYaml(QStringLiteral("pellix:\n"
                              "  enabled: true\n"
                              "  rro:\n"
                              "    enabled: true\n"
                              "    id: 7\n"
                              "    name: ''\n"
                              "    checktemplate: 12\n"
                              "    zreptemplate: 14\n"
                              "    excise: false\n"
                              "    testmode: yes\n"
                              "    qrcodeurl: https://tax.example/cashregs/check?id=%s\n"
                              "  scaner:\n"
                              "    enabled: true\n"
                              "    name: SC1\n"
                              "  printer:\n"
                              "    enabled: true\n"
                              "    name: Каса 1\n"));
  EXPECT_TRUE(full.RROEnabled());
  EXPECT_EQ(full.RROID(), 7);
  EXPECT_EQ(full.RRODeviceParam(), QStringLiteral("7"));
  EXPECT_EQ(full.RROReceiptTemplate(), 12);
  EXPECT_EQ(full.RROZReportTemplate(), 14);
  EXPECT_EQ(full.RROXReportTemplate(), -1);
  EXPECT_FALSE(full.RROExciseEnabled());
  EXPECT_EQ(full.RROQRCodeURL(), QStringLiteral("https://tax.example/cashregs/check?id=%s"));
  EXPECT_EQ(full.ScanerName(), QStringLiteral("SC1"));
  EXPECT_EQ(full.PrinterName(), QStringLiteral("Каса 1"));
  EXPECT_TRUE(full.PrinterEnabled());
  EXPECT_FALSE(full.ScalesEnabled());

  // One name serves for several devices here: RRODeviceParam and ScalesName both return SC9. The
  // id is 0, so the parameter comes from the name, the opposite of the case above.
  TPellixSettings redirect =
      TPellixSettings::CreateForRedirect(QStringLiteral("http://10.0.0.2:8765"), "SC9");
  EXPECT_TRUE(redirect.Enabled());
  EXPECT_EQ(redirect.RRODeviceParam(), QStringLiteral("SC9"));
  EXPECT_EQ(redirect.ScalesName(), QStringLiteral("SC9"));
  EXPECT_EQ(redirect.RROID(), 0);
}

// One message and the state expected after loading it. In a row that is not accepted, the expected
// texts and the worker count are not read; the loop compares with the earlier state instead.
struct TStatusCase {
  const char* name;
  const char* json;
  bool accepted;
  const char* global;
  const char* version;
  int workers;
  // Null skips the comparison, as in the accepted rows that expect no workers.
  const char* firstWorker;  // "name|type|status|device"
};

TEST(PellixStatus, loads_good_and_malformed_messages) {
  // A missing text reads as "n/a" and a missing status as "Error", both for the message and for a
  // worker, so the worker {} becomes "n/a|n/a|Error|n/a". In the legacy form the key is the
  // worker's name and the value its state: "SC7":false gives a scaner with status Error, while the
  // empty object of R1 gives OK. The rro entry comes ahead of the scaner entry, so R1 is the first
  // of two.
  const TStatusCase cases[] = {
      {"full message",
       R"({"type":"status","version":"2.4","status":"OK","startupTimestamp":"2026-12-15T08:00:00",
         "workers":[{"workerName":"SC1","status":"OK","device":"Zebra","deviceType":"scaner","deviceSubtype":"usb",
                     "lastActivity":"2026-12-15T09:00:00","totalEvents":12},
                    {"workerName":"P1","status":"Warning","deviceType":"printer"}]})",
       true, "OK", "2.4", 2, "SC1|scaner|OK|Zebra"},
      {"no version, no status", R"({"workers":[]})", true, "Error", "n/a", 0, nullptr},
      {"worker defaults", R"({"status":"Warning","workers":[{}]})", true, "Warning", "n/a", 1,
       "n/a|n/a|Error|n/a"},
      {"legacy scaner false", R"({"status":"OK","scaner_status":{"SC7":false}})", true, "OK", "n/a",
       1, "SC7|scaner|Error|Legacy"},
      {"legacy rro and scaner", R"({"rro_status":{"R1":{}},"scaner_status":{"SC7":true}})", true,
       "Error", "n/a", 2, "R1|prro|OK|Legacy"},
      {"empty legacy objects", R"({"rro_status":{},"scaner_status":{}})", true, "Error", "n/a", 0,
       nullptr},
      {"elements that are not objects are skipped",
       R"({"status":"OK","workers":[1,"x",{"workerName":"A"},null]})", true, "OK", "n/a", 1,
       "A|n/a|Error|n/a"},
      {"bad timestamp does not block the rest",
       R"({"status":"OK","startupTimestamp":"15.12.2026 08:00","workers":[{"workerName":"B","lastActivity":"yesterday"}]})",
       true, "OK", "n/a", 1, "B|n/a|Error|n/a"},
      {"not JSON", "{\"status\":\"OK\"", false, nullptr, nullptr, 0, nullptr},
      {"an array", "[1,2]", false, nullptr, nullptr, 0, nullptr},
      {"empty text", "", false, nullptr, nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPellixStatus status;
    // Each message is loaded over a status that is already filled. Version 1.0 and the worker
    // "old" occur in none of the expected results, so anything left over from this load would
    // show; after a rejected message they are what must remain.
    ASSERT_TRUE(status.LoadFromJSON(
        R"({"version":"1.0","status":"Warning","workers":[{"workerName":"old"}]})"));
    EXPECT_EQ(status.LoadFromJSON(QString::fromUtf8(c.json)), c.accepted);
    if (!c.accepted) {
      // A message that is not an object changes nothing.
      EXPECT_EQ(status.GlobalStatus(), QStringLiteral("Warning"));
      EXPECT_EQ(status.Version(), QStringLiteral("1.0"));
      ASSERT_EQ(status.Workers().size(), 1);
      // The expected texts of a rejected row are null, so the comparisons below must not run for
      // it.
      continue;
    }
    EXPECT_EQ(status.GlobalStatus(), QString::fromUtf8(c.global));
    EXPECT_EQ(status.Version(), QString::fromUtf8(c.version));
    // This check is fatal because first() below needs a list that is not empty.
    ASSERT_EQ(status.Workers().size(), c.workers);
    if (c.firstWorker) {
      const TWorkerStatus w = status.Workers().first();
      EXPECT_EQ(QStringList({w.WorkerName, w.DeviceType, w.Status, w.Device}).join('|'),
                QString::fromUtf8(c.firstWorker));
    }
  }
}

TEST(PellixStatus, timestamps_are_read_in_machine_form_whatever_the_locale) {
  // A default-constructed QLocale is a copy of the current default. The default belongs to the
  // whole process, so it is put back for the tests that follow.
  QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  TPellixStatus status;
  // The two message times differ in their separator, "T" and a space, and both forms have to
  // parse. The fraction .250 must survive as 250 ms.
  ASSERT_TRUE(status.LoadFromJSON(
      R"({"startupTimestamp":"2026-12-15T08:05:00","currentTimestamp":"2026-12-15 09:30:15",
          "workers":[{"workerName":"A","lastActivity":"2026-12-15T09:00:00.250","lastEventTimestamp":"n/a"}]})"));
  QLocale::setDefault(saved);
  // The texts carry no zone offset, so they are compared with QDateTime values built in local
  // time.
  EXPECT_EQ(status.StartTime(), QDateTime(QDate(2026, 12, 15), QTime(8, 5)));
  EXPECT_EQ(status.CurrentTime(), QDateTime(QDate(2026, 12, 15), QTime(9, 30, 15)));
  EXPECT_EQ(status.Workers()[0].LastActivity, QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 250)));
  // A text that is no timestamp leaves an invalid value and does not make the load fail.
  EXPECT_FALSE(status.Workers()[0].LastEvent.isValid());
  EXPECT_FALSE(ParsePellixTimestamp(QStringLiteral("15.12.2026 08:00")).isValid());
}

TEST(PellixStatus, redirects_gist_and_reset) {
  TPellixStatus status;
  // The redirect subtype alone does not make a redirect; the address and name come from the
  // details. SC2 has the subtype without details, and R1 has details without an address, so
  // neither counts as one.
  ASSERT_TRUE(status.LoadFromJSON(QStringLiteral(
      R"({"version":"2.4","status":"Warning","startupTimestamp":"2026-12-15T08:00:00",
    "workers":[
      {"workerName":"SC1","status":"OK","deviceType":"scaner","deviceSubtype":"redirect",
       "details":{"redirect_url":"http://10.0.0.2:8765","redirect_name":"SC-Front"}},
      {"workerName":"SC2","status":"OK","deviceType":"Scaner","deviceSubtype":"redirect"},
      {"workerName":"P1","status":"OK","deviceType":"printer","deviceSubtype":"redirect",
       "details":{"redirect_url":"http://10.0.0.3:8765","redirect_name":"P-Back"}},
      {"workerName":"R1","status":"Error","statusMessage":"Ключ","deviceType":"prro","deviceSubtype":"soft",
       "details":{"key_expiry_date":"2027-01-01","remote_status":"online"}}]})")));
  auto pairs = status.GetScannerRedirectURLs();
  ASSERT_EQ(pairs.size(), 1);  // SC2 has no details, P1 is a printer
  EXPECT_EQ(pairs[0].first, QStringLiteral("http://10.0.0.2:8765"));
  EXPECT_EQ(pairs[0].second, QStringLiteral("SC-Front"));

  QString url, name;
  // The name is found without regard to case: "p1" matches the worker P1.
  EXPECT_TRUE(status.GetWorkerRedirect(QStringLiteral("p1"), url, name));
  EXPECT_EQ(name, QStringLiteral("P-Back"));
  // The url still holds P1's address from the call above, so the empty check below proves that a
  // failed lookup clears its output.
  EXPECT_FALSE(status.GetWorkerRedirect(QStringLiteral("R1"), url, name));
  EXPECT_TRUE(url.isEmpty());

  // The known type names are translated by exact spelling: "scaner" is, while the "Scaner" of SC2
  // is shown as received. A redirect adds the bracketed part, R1's message follows a colon, and
  // its key date and server state are appended. The lines are joined by CRLF, with none after the
  // last.
  EXPECT_EQ(status.Gist(),
            QStringLiteral(
                "Pellix v.2.4 -> Warning (запущено 15.12.2026 08:00)\r\n"
                "сканер SC1 -> OK [переспрямування → SC-Front @ http://10.0.0.2:8765]\r\n"
                "Scaner SC2 -> OK\r\n"
                "принтер P1 -> OK [переспрямування → P-Back @ http://10.0.0.3:8765]\r\n"
                "ПРРО R1 -> Error: Ключ, ключ дійсний до: 2027-01-01, стан серверів ДПС: online"));
  // A reset status is "Undefined", unlike the "Error" of a message that has no status. With the
  // version and start time gone too, the gist shrinks to its bare first line.
  status.Reset();
  EXPECT_EQ(status.GlobalStatus(), QStringLiteral("Undefined"));
  EXPECT_TRUE(status.Workers().isEmpty());
  EXPECT_EQ(status.Gist(), QStringLiteral("Pellix v. -> Undefined"));
}

TEST(PellixQRCode, fills_the_template_in_order_encoded_and_tolerant) {
  QLocale saved;
  // A Ukrainian locale writes a decimal comma, while the URL must have a point, as in sm=12.50.
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  // The one-digit day, hour, minute and second show the zero padding: 20261205 and 09:07:03.
  const QDate date(2026, 12, 5);
  const QTime time(9, 7, 3);
  // The places are filled in the order receipt, date, time, 4000111, sum. Values without a place
  // are dropped, a sixth place becomes empty, %% becomes % and %d is left alone. Sums get two
  // decimals with halves away from zero: 1.005 gives 1.01 and -1.005 gives -1.01. They are parsed
  // from text because the double nearest to 1.005 lies slightly below it and would round to 1.00.
  struct {
    const char* name;
    QString tmpl;
    QString receipt;
    TDecimal sum;
    QString expected;
  } cases[] = {
      {"the default query",
       QStringLiteral("https://tax.example") + QString::fromLatin1(RROQRCodeURLPathAndQuery),
       QStringLiteral("123"), TDecimal::Parse("12.5"),
       QStringLiteral("https://tax.example/cashregs/"
                      "check?id=123&date=20261205&time=09:07:03&fn=4000111&sm=12.50")},
      {"values are URL-encoded", QStringLiteral("x?id=%s&d=%s"), QStringLiteral("1&sm=0 #"), 1,
       QStringLiteral("x?id=1%26sm%3D0%20%23&d=20261205")},
      {"more places than values", QStringLiteral("%s/%s/%s/%s/%s/%s"), QStringLiteral("A"),
       TDecimal::Parse("0.005"), QStringLiteral("A/20261205/09:07:03/4000111/0.01/")},
      {"half a kopeck rounds away from zero", QStringLiteral("%s|%s|%s|%s|sm=%s"),
       QStringLiteral("R"), TDecimal::Parse("1.005"),
       QStringLiteral("R|20261205|09:07:03|4000111|sm=1.01")},
      {"a refund rounds away from zero too", QStringLiteral("%s|%s|%s|%s|sm=%s"),
       QStringLiteral("R"), TDecimal::Parse("-1.005"),
       QStringLiteral("R|20261205|09:07:03|4000111|sm=-1.01")},
      {"percent signs", QStringLiteral("100%% %d %s"), QStringLiteral("N"), 3,
       QStringLiteral("100% %d N")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString url;
    // The argument order differs from the order in the URL: the time is passed ahead of the date
    // but written after it, and the sum is written last.
    FormatRROQRCodeURL(c.tmpl, c.receipt, QStringLiteral("4000111"), url, c.sum, time, date);
    EXPECT_EQ(url, c.expected);
  }
  QLocale::setDefault(saved);
}
