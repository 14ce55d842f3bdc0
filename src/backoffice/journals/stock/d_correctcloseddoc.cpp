/*
 * Collects corrected numbers and a reason for a document line on top of the login dialog. The
 * caller fills the edits through the setters and shows the dialog, then reads the getters, which
 * take their values straight from the edits, so no second copy can fall out of step. OK passes
 * through the number checks here first and reaches the login dialog's own OK only when all three
 * numbers hold. Because one instance is reused, a caller should set every value before each
 * showing.
 */
#include "d_correctcloseddoc.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "u_decimaledit.h"
#include "widgets/u_messages.h"

TdlgCorrectClosedDoc::TdlgCorrectClosedDoc(const TWindowContext& context, QWidget* parent)
    : TdlgLogin(context, parent) {
  setObjectName(QStringLiteral("dlgCorrectClosedDoc"));
  setWindowTitle(QStringLiteral("Виправлення проведеного документу"));
  auto* form = new QFormLayout;
  edtAmount = new TDecimalEdit(3, ClientArea());
  edtAmount->setObjectName(QStringLiteral("edtAmount"));
  form->addRow(QStringLiteral("Нова кількість"), edtAmount);
  edtIncPrice = new TDecimalEdit(4, ClientArea());
  edtIncPrice->setObjectName(QStringLiteral("edtIncPrice"));
  edtIncPrice->setButtonSymbols(QAbstractSpinBox::NoButtons);
  form->addRow(QStringLiteral("Нова закуп.ціна"), edtIncPrice);
  edtOutPrice = new TDecimalEdit(2, ClientArea());
  edtOutPrice->setObjectName(QStringLiteral("edtOutPrice"));
  form->addRow(QStringLiteral("Нова продаж.ціна"), edtOutPrice);
  edtReason = new QLineEdit(ClientArea());
  edtReason->setObjectName(QStringLiteral("edtReason"));
  form->addRow(QStringLiteral("Причина зміни"), edtReason);
  // Index 1 puts the rows after the first item the login dialog laid out. The cast gives null for
  // a layout of another kind, and then nothing is inserted.
  if (auto* box = qobject_cast<QBoxLayout*>(ClientArea()->layout())) box->insertLayout(1, form);
  resize(360, 300);
}

TDecimal TdlgCorrectClosedDoc::Amount() const { return edtAmount->Value(); }
TDecimal TdlgCorrectClosedDoc::IncPrice() const { return edtIncPrice->Value(); }
TDecimal TdlgCorrectClosedDoc::OutPrice() const { return edtOutPrice->Value(); }
QString TdlgCorrectClosedDoc::Reason() const { return edtReason->text().trimmed(); }
void TdlgCorrectClosedDoc::SetAmount(const TDecimal& value) { edtAmount->SetValue(value); }
void TdlgCorrectClosedDoc::SetIncPrice(const TDecimal& value) { edtIncPrice->SetValue(value); }
void TdlgCorrectClosedDoc::SetOutPrice(const TDecimal& value) { edtOutPrice->SetValue(value); }
void TdlgCorrectClosedDoc::SetReason(const QString& text) { edtReason->setText(text); }

void TdlgCorrectClosedDoc::FormShow() {
  // The base runs first so that the focus set afterwards is the one that stays.
  TdlgLogin::FormShow();
  edtAmount->setFocus();
}

void TdlgCorrectClosedDoc::btnOKClick() {
  const std::pair<TDecimalEdit*, const char*> numbers[] = {{edtAmount, "Нова кількість"},
                                                           {edtIncPrice, "Нова закуп.ціна"},
                                                           {edtOutPrice, "Нова продаж.ціна"}};
  for (const auto& [edit, caption] : numbers) {
    TDecimal v;
    // Zero passes and a negative does not: 0 is accepted, -1 is refused. The edits are checked in
    // the order of the array, and the first bad one gets the warning and the focus.
    if (!edit->TryValue(&v) || v.IsNegative()) {
      ShowWarning(QStringLiteral("Поле \"") + QString::fromUtf8(caption) +
                      QStringLiteral("\" має містити невід'ємне число."),
                  this);
      edit->setFocus();
      // Leaving before the base call keeps the credentials unchecked until the numbers are right.
      return;
    }
  }
  TdlgLogin::btnOKClick();
}

TdlgCorrectClosedDoc* dlgCorrectClosedDoc(const TWindowContext& context) {
  return SingleDialog<TdlgCorrectClosedDoc>(context);
}
