// The revision's and the payment's templates printed from their journals.
#include <QFile>
#include <QTemporaryDir>

#include "f_dapayments.h"
#include "f_direvision.h"
#include "main/u_reportfunctions.h"
#include "revpay_fixture.h"
#include "testreports.h"

using namespace RevPayTest;

namespace {

using Printing = TRevPayTest;

// Stores a template of docType and exports it from the active journal as HTML; the text.
QString ExportedTemplate(int id, int docType, const QString& source, const QStringList& fields) {
  // The journal must already be open on the wanted document, as the export takes its values from
  // there. The id and document type identify the stored template, and source names the dataset the
  // fields are read from.
  QString texts;
  int left = 0;
  for (const QString& f : fields) {
    // The first arg call fills the position, the second fills source and field name in a single
    // pass. With source frdDetail and field AMOUNT as second entry the object stands at left 60
    // and holds [frdDetail."AMOUNT"].
    texts +=
        QStringLiteral("      <Text left=\"%1\" width=\"60\" height=\"6\">[%2.\"%3\"]</Text>\n")
            .arg(left)
            .arg(source, f);
    left += 60;
  }
  return KorvenaTest::ExportThroughTemplate(Main(), id, QStringLiteral("Шаблон"), docType, source,
                                            texts);
}

TEST_F(Printing, the_revision_template_prints_its_counted_lines) {
  TScriptedMessages messages;
  TfrmDIRevision* w = OpenChild<TfrmDIRevision>();
  w->fdsHeaders->Append();
  w->ScanInput(QStringLiteral("2000000001003"));
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "AMOUNT", "6");
  // The counted lines are printed from frdDetail; the payment below has its values in the header
  // record and uses frdMaster.
  const QString text =
      ExportedTemplate(7401, 4, QStringLiteral("frdDetail"), {"TOVAR_NAME", "AMOUNT"});
  EXPECT_TRUE(text.contains(QStringLiteral("Голландський"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("6"))) << text.toStdString();
}

TEST_F(Printing, the_payment_template_prints_the_current_payment) {
  TScriptedMessages messages;
  TfrmDAPayments* w = OpenChild<TfrmDAPayments>();
  w->fdsHeaders->Append();
  w->fdsHeaders->SetFieldValue("EXT_CONTRAGENT", 902);
  // Parsed from text, so the sum never passes through a binary double.
  w->fdsHeaders->SetFieldValue("PAY_SUMM", QVariant::fromValue(TDecimal::Parse("318.40")));
  w->fdsHeaders->SetFieldValue("DESTINATION", QStringLiteral("Оплата за товар"));
  w->fdsHeaders->Post();
  const QString text = ExportedTemplate(7801, 8, QStringLiteral("frdMaster"),
                                        {"EXT_NAME", "DESTINATION", "PAY_SUMM"});
  EXPECT_TRUE(text.contains(QStringLiteral("Постачальник"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Оплата за товар"))) << text.toStdString();
  // Only the whole part is looked for, so the check does not depend on the decimal separator.
  EXPECT_TRUE(text.contains(QStringLiteral("318"))) << text.toStdString();
}

}  // namespace
