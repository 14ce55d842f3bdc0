#pragma once
// TdlgDeposit ("Замовлення наперед"): the date, time, deposit and note of an order taken for a
// later day; and the tool bar's "Завдатки", which moves the order to that day and books the
// deposit as cash put in. Created once.
//
// The order's update and the money row are one transaction: a deposit is never booked for an
// order that did not move, nor an order moved without its money. The money row follows the
// suite's convention for cash put in (PAY_TYPE 3, INCOMING 1, cash) and names the order
// (DOC_TYPE 46, DOC_ID). The hour runs 0 to 23; the deposit takes digits and the editing keys.

#include <QDate>
#include <QTime>

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"
#include "u_decimal.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QSpinBox;
class TfrmParentMain;

class TdlgDeposit : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgDeposit(const TWindowContext& context, QWidget* parent = nullptr);

  void SetOrderNumberInfo(const QString& text);
  QDate OrderDate() const;
  void SetOrderDate(const QDate& date);
  QTime OrderTime() const;
  void SetOrderTime(const QTime& time);
  // The deposit as money; false when the field is empty.
  bool OrderDeposit(TDecimal& value) const;
  QString OrderNote() const;

  QLabel* lblInfo = nullptr;
  QCalendarWidget* clnDate = nullptr;
  QSpinBox* edeHour = nullptr;
  QSpinBox* edeMin = nullptr;
  QLineEdit* edtDeposit = nullptr;
  QLineEdit* edtNote = nullptr;

 public slots:
  void btnOKClick() override;
};

TdlgDeposit* dlgDeposit(const TWindowContext& context);

// The statements of the command (checked against the schema with the program's windows).
const TListWindowDecl& DepositStatements();

// "Завдатки" on an order (its id): refused with a message above state 2; otherwise the dialog
// and, on OK, the order update with its money row. True when the deposit was booked.
bool DepositCommand(TfrmParentMain* main, qint64 orderId);
