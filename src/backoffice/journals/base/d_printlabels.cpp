/*
 * Runs the label dialog and puts labels into the print queue. A caller fills the fields through
 * the setters, and a scan while the dialog is open looks up the internal code, writes it into the
 * code field and queues labels with the amount and type now chosen. QueueLabels does the database
 * write and does not depend on the dialog.
 */
#include "d_printlabels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "registry/u_windowhost.h"
#include "u_decimaledit.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_journaldecl.h"
#include "widgets/u_messages.h"

TdlgPrintLabels::TdlgPrintLabels(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPrintLabels"));
  setWindowTitle(QStringLiteral("Друк етикеток"));
  auto* form = new QFormLayout(ClientArea());
  lblTovarName = new QLabel(ClientArea());
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  lblTovarName->setWordWrap(true);
  form->addRow(QStringLiteral("Назва товару"), lblTovarName);
  cmbLabelType = new QComboBox(ClientArea());
  cmbLabelType->setObjectName(QStringLiteral("cmbLabelType"));
  // The numbers 1 and 2 are what LabelType returns and QueueLabels sends as LABEL_TYPE; the texts
  // may change freely, the numbers may not.
  cmbLabelType->addItem(QStringLiteral("Штрих-кодова етикетка"), 1);
  cmbLabelType->addItem(QStringLiteral("Цінник"), 2);
  cmbLabelType->setCurrentIndex(0);
  form->addRow(QStringLiteral("Тип етикеток"), cmbLabelType);
  edtAmount = new QLineEdit(ClientArea());
  edtAmount->setObjectName(QStringLiteral("edtAmount"));
  form->addRow(QStringLiteral("Кількість"), edtAmount);
  edtTovarCode = new QLineEdit(ClientArea());
  edtTovarCode->setObjectName(QStringLiteral("edtTovarCode"));
  form->addRow(QStringLiteral("Код товару"), edtTovarCode);
  edtPrice = new QLineEdit(ClientArea());
  edtPrice->setObjectName(QStringLiteral("edtPrice"));
  // The price is for display only: it has no getter and is not sent to the queue.
  edtPrice->setReadOnly(true);
  form->addRow(QStringLiteral("Ціна"), edtPrice);
  resize(380, 200);
}

QString TdlgPrintLabels::TovarCode() const { return edtTovarCode->text().trimmed(); }
void TdlgPrintLabels::SetTovarCode(const QString& code) { edtTovarCode->setText(code); }
void TdlgPrintLabels::SetTovarName(const QString& name) { lblTovarName->setText(name); }

void TdlgPrintLabels::SetTovarPrice(const QVariant& price) {
  TDecimal value;
  // Shows two decimals with the locale's separator, so 12.5 reads 12,50 where that is a comma. A
  // null or non-numeric price empties the field.
  edtPrice->setText(DecimalOf(price, &value) ? value.ToString(2, QLocale().decimalPoint().at(0))
                                             : QString());
}

void TdlgPrintLabels::SetTovarAmount(qint64 amount) { edtAmount->setText(QString::number(amount)); }

// Never returns less than 1: "3" gives 3, while "0", "-2", "2.5" and an empty field all give 1.
int TdlgPrintLabels::TovarAmount() const {
  bool ok = false;
  const int amount = edtAmount->text().trimmed().toInt(&ok);
  return ok && amount > 0 ? amount : 1;
}

int TdlgPrintLabels::LabelType() const { return cmbLabelType->currentData().toInt(); }

void TdlgPrintLabels::FormShow() {
  TfrmParentDlg::FormShow();
  edtAmount->setFocus();
  // With the amount selected, typing replaces it at once.
  edtAmount->selectAll();
}

// A database error does not leave this function as an exception: it is logged, its user text goes
// to error if that is not null, and -1 is returned. A result of 0 is no failure; it means that
// nothing was queued.
int QueueLabels(TWindowHost& main, const QString& code, int amount, int labelType, QString* error) {
  try {
    TFbTransactionScope scope(*main.ftrWrite());
    const int queued =
        TFbQuery::SelectValue(
            main.fdbMain(), main.ftrWrite(),
            QStringLiteral("EXECUTE PROCEDURE ADDLABEL_TO_SPOOL (:CODE, :AMOUNT, "
                           ":LABEL_TYPE, :PARAM)"),
            {{"CODE", code}, {"AMOUNT", amount}, {"LABEL_TYPE", labelType}, {"PARAM", QString()}})
            .toInt();
    // Reached only when the procedure ran without an error.
    scope.Commit();
    return queued;
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Queueing labels of %1 failed: %2").arg(code, e.Message()));
    if (error) *error = e.ForUser();
    return -1;
  }
}

void TdlgPrintLabels::ScanBarcode(const QString& code) {
  TfrmParentMain* main = RequireHost().MainForm();
  // Takes the line with the highest id among those not deleted. No match gives an empty string,
  // handled below.
  const QString internal =
      TFbQuery::SelectValue(
          main->fdbMain(), main->ftrRead(),
          QStringLiteral("select first 1 int_ean13 from inc_deliverybody where ext_ean13 = :CODE "
                         "and deleted = 0 order by id desc"),
          {{"CODE", code}})
          .toString();
  // A code no delivery brought has no label to print: say so instead of queueing nothing.
  if (internal.isEmpty()) {
    lblTovarName->setText(QStringLiteral("Код ") + code +
                          QStringLiteral(" не знайдено у прихідних накладних"));
    return;
  }
  edtTovarCode->setText(internal);
  QString error;
  // The outcome replaces the goods name in the label, for queued rows and for none; only a failure
  // opens a message.
  const int queued = QueueLabels(RequireHost(), internal, TovarAmount(), LabelType(), &error);
  if (queued > 0)
    lblTovarName->setText(QStringLiteral("В чергу друку додано код ") + internal);
  else if (queued == 0)
    lblTovarName->setText(QStringLiteral("Нічого не додано в чергу друку для коду ") + internal);
  else
    ShowError(QStringLiteral("Не вдалось додати етикетки в чергу друку: ") + error, this);
}

// SingleDialog supplies the one shared instance, so fields may still hold earlier values until the
// caller sets them.
TdlgPrintLabels* dlgPrintLabels(const TWindowContext& context) {
  return SingleDialog<TdlgPrintLabels>(context);
}
