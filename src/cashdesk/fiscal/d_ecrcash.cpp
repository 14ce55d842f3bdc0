/*
 * Shows today's and yesterday's cash of a register and collects an operation, an amount and a note
 * for the caller to read back. The caller fills the two cash figures through their setters, which
 * keep the value and its label in step. One event filter serves two widgets: it copies today's
 * cash into the amount field on a double click and drops unwanted characters typed there. The
 * amount stays plain text until Summ() parses it.
 */
#include "d_ecrcash.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "money/u_moneyinput.h"
#include "u_cashsql.h"

bool ECRCashAcceptsChar(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
         c == QLatin1Char('.');
}

TdlgECRCash::TdlgECRCash(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgECRCash"));
  setWindowTitle(QStringLiteral("Готівка в касовому реєстраторі"));
  auto* form = new QFormLayout(ClientArea());
  form->setContentsMargins(0, 0, 0, 0);
  lblCashToday = new QLabel(ClientArea());
  lblCashToday->setObjectName(QStringLiteral("lblCashToday"));
  lblCashToday->setToolTip(QStringLiteral("Подвійне клацання переносить суму в поле \"Сума\""));
  lblCashToday->installEventFilter(this);
  form->addRow(QStringLiteral("Сьогоднішня готівка:"), lblCashToday);
  lblCashYesterday = new QLabel(ClientArea());
  lblCashYesterday->setObjectName(QStringLiteral("lblCashYesterday"));
  form->addRow(QStringLiteral("Вчорашня готівка:"), lblCashYesterday);
  cmbOperation = new QComboBox(ClientArea());
  cmbOperation->setObjectName(QStringLiteral("cmbOperation"));
  // The order of the items is a contract: Operation() returns the bare index. That index is not a
  // document subtype, for ServiceCashinout takes 2 or 4 and refuses 0 and 1.
  cmbOperation->addItems(
      {QStringLiteral("Видача готівки з каси"), QStringLiteral("Внесення готівки в касу")});
  cmbOperation->setCurrentIndex(0);
  form->addRow(QStringLiteral("Операція"), cmbOperation);
  edtSumm = new QLineEdit(ClientArea());
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  edtSumm->setAlignment(Qt::AlignRight);
  edtSumm->installEventFilter(this);
  form->addRow(QStringLiteral("Сума"), edtSumm);
  edtNote = new QLineEdit(ClientArea());
  edtNote->setObjectName(QStringLiteral("edtNote"));
  form->addRow(QStringLiteral("Примітка"), edtNote);
  // Fills both labels from the start, so they show a formatted zero until the caller sets real
  // figures.
  SetCashToday({});
  SetCashYestday({});
}

void TdlgECRCash::SetCashToday(const TDecimal& value) {
  FCashToday = value;
  lblCashToday->setText(UserCurrencyText(value));
}

void TdlgECRCash::SetCashYestday(const TDecimal& value) {
  FCashYestday = value;
  lblCashYesterday->setText(UserCurrencyText(value));
}

TDecimal TdlgECRCash::Summ() const {
  // The text as typed, then with either separator (a pasted amount may carry the other one).
  const QString text = edtSumm->text().trimmed();
  // The first form that parses wins. For "12,50" the tries are "12,50", "12.50" and "12,50" again,
  // so one of them fits whichever separator the parser takes.
  for (const QString& t : {text, QString(text).replace(QLatin1Char(','), QLatin1Char('.')),
                           QString(text).replace(QLatin1Char('.'), QLatin1Char(','))}) {
    TDecimal v;
    if (TDecimal::TryParse(t, v)) return v;
  }
  return {};
}

void TdlgECRCash::SetSumm(const TDecimal& value) { edtSumm->setText(UserNumberText(value, 2)); }

int TdlgECRCash::Operation() const { return cmbOperation->currentIndex(); }
void TdlgECRCash::SetOperation(int index) { cmbOperation->setCurrentIndex(index); }
QString TdlgECRCash::Note() const { return edtNote->text(); }

bool TdlgECRCash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lblCashToday && event->type() == QEvent::MouseButtonDblClick) {
    SetSumm(FCashToday);
    return true;
  }
  // Covers key presses only; pasted text does not pass this check, so Summ() must cope with
  // anything. Returning true swallows the key: a typed minus or letter never reaches the field.
  if (watched == edtSumm && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only printable characters are filtered: editing and dialog keys go through.
    if (text.size() == 1 && text.at(0).isPrint() &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !ECRCashAcceptsChar(text.at(0)))
      return true;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

TdlgECRCash* dlgECRCash(const TWindowContext& context) {
  return SingleDialog<TdlgECRCash>(context);
}
