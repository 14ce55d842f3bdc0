/*
 * Proposes and collects the external and internal barcode of one delivery line. SetTovarID looks
 * up earlier lines of the same goods and fills both edits according to the price settings,
 * ScanBarcode then overwrites one or both, and the caller reads ExtCode and IntCode. The lookups
 * use FDeliveryID, so it has to be set before SetTovarID.
 */
#include "d_corbarcode.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "main/f_parentmain.h"
#include "u_fberror.h"
#include "u_fbquery.h"

// Recomputes the check digit from the first twelve digits and compares: 200000000001 has the
// weighted sum 2 + 3 * 1 = 5, so its digit is 5 and 2000000000015 passes while 2000000000014
// fails.
bool IsValidEAN13(const QString& code) {
  if (code.size() != 13) return false;
  for (QChar c : code)
    if (!c.isDigit()) return false;
  return AppendEANCheckDigit(code.left(12)) == code;
}

TdlgCorBarcode::TdlgCorBarcode(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCorBarcode"));
  setWindowTitle(QStringLiteral("Уточнення штрих-коду"));
  auto* form = new QFormLayout(ClientArea());
  edtExtCode = new QLineEdit(ClientArea());
  edtExtCode->setObjectName(QStringLiteral("edtExtCode"));
  form->addRow(QStringLiteral("Зовнішній код"), edtExtCode);
  edtIntCode = new QLineEdit(ClientArea());
  edtIntCode->setObjectName(QStringLiteral("edtIntCode"));
  form->addRow(QStringLiteral("Внутрішній код"), edtIntCode);
  resize(340, 130);
}

QString TdlgCorBarcode::ExtCode() const { return edtExtCode->text().trimmed(); }
QString TdlgCorBarcode::IntCode() const { return edtIntCode->text().trimmed(); }

namespace {

// The first column of the statement's first row, or an empty value (a failed read logged).
QVariant FirstValue(TWindowHost& main, const QString& sql, const TFbParamList& params) {
  // A failed read looks the same as a missing row, so callers go on with their fallback: 0 for a
  // setting, the line's own code for a barcode.
  try {
    return TFbQuery::SelectValue(main.fdbMain(), main.ftrRead(), sql, params);
  } catch (const EFbError& e) {
    LogLine(llError,
            QStringLiteral("Reading codes of a delivery line failed: %1").arg(e.Message()));
    return {};
  }
}

}  // namespace

void TdlgCorBarcode::SetTovarID(qint64 tovarId, qint64 posId) {
  FTovarID = tovarId;
  FPosID = posId;
  // Without a line id, the goods' first undeleted line in this delivery stands in; if there is
  // none, the id becomes 0 and the own code stays empty.
  if (FPosID <= 0)
    FPosID =
        FirstValue(
            RequireHost(),
            QStringLiteral(
                "select first 1 id from inc_deliverybody where delivery_id = :D and tovar_id = :T "
                "and deleted = 0 order by id"),
            {{"D", FDeliveryID}, {"T", tovarId}})
            .toLongLong();
  const QString own = FPosID > 0 ? QString::number(MakeInternalEAN13(FPosID)) : QString();
  const QString ext =
      FirstValue(
          RequireHost(),
          QStringLiteral("select first 1 ext_ean13 from inc_deliverybody where tovar_id = :T "
                         "and delivery_id <> :D and deleted = 0 and ext_ean13 is not null "
                         "order by ext_ean13 desc"),
          {{"D", FDeliveryID}, {"T", tovarId}})
          .toString();
  // The highest external code from other deliveries is proposed just when its check digit holds;
  // otherwise the line's own code is used.
  edtExtCode->setText(IsValidEAN13(ext) ? ext : own);
  // The max yields a row even when the setting is absent, and coalesce turns that into '0', so a
  // missing setting reads as switched off.
  const int lastPrice =
      FirstValue(RequireHost(),
                 QStringLiteral("select coalesce(max(key_value), '0') from s_settings "
                                "where key_name = 'PREFER_LAST_PRICE'"),
                 {})
          .toString()
          .toInt();
  if (lastPrice != 1) {
    const int fifo =
        FirstValue(RequireHost(),
                   QStringLiteral("select coalesce(max(key_value), '0') from s_settings "
                                  "where key_name = 'PREFER_FIFO_PRICE'"),
                   {})
            .toString()
            .toInt();
    // Each line its own code, so that batches with their own purchase prices stay apart.
    if (fifo == 1) edtIntCode->setText(own);
    return;
  }
  // Here lines of the same goods share one internal code: the highest from other deliveries is
  // taken over. A '0' means none was found, and the external code just chosen is tried instead.
  QString internal =
      FirstValue(RequireHost(),
                 QStringLiteral("select coalesce(max(int_ean13), '0') from inc_deliverybody "
                                "where tovar_id = :T and delivery_id <> :D and deleted = 0"),
                 {{"D", FDeliveryID}, {"T", tovarId}})
          .toString();
  if (internal == QLatin1String("0")) internal = edtExtCode->text();
  edtIntCode->setText(IsValidEAN13(internal) ? internal : own);
}

// Method 3 uses one code for both edits. Otherwise method 4, or a prefix of 20, sends the scan to
// the internal edit, and other codes go to the external one. Without a main form the method counts
// as 0, so the prefix alone decides.
void TdlgCorBarcode::ScanBarcode(const QString& code) {
  TfrmParentMain* main = RequireHost().MainForm();
  const int method = main ? main->Session().AccountingMethod() : 0;
  if (method == 3) {
    edtIntCode->setText(code);
    edtExtCode->setText(code);
  } else if (method == 4 || code.startsWith(QLatin1String("20"))) {
    edtIntCode->setText(code);
  } else {
    edtExtCode->setText(code);
  }
}

TdlgCorBarcode* dlgCorBarcode(const TWindowContext& context) {
  return SingleDialog<TdlgCorBarcode>(context);
}
