#pragma once
// TSalePaid: the sale screen's paid field and its change. Keys typed into the field (digits,
// "," or "." as ",", backspace) build the paid sum; the change is shown in the change label,
// and the typed text stays as typed, whatever refresh passes, until the cashier leaves the
// field: then it is stored as the receipt's PAY_SUMM. Owner: the sale screen, which keeps
// the two widgets; main thread only. A failed store is logged and loses only the stored sum.

#include <QObject>
#include <QString>

#include <optional>

#include "registry/u_windowcontext.h"
#include "u_salescreen.h"

class QLabel;
class QLineEdit;

class TSalePaid : public QObject {
 public:
  // Takes the field's character keys and its focus loss.
  TSalePaid(const TWindowContext& context, TSaleScreenSide& screen, QLineEdit* paid,
            QLabel* change);

  // A key typed into the paid field; true: the key was taken (or discarded).
  bool edtPayedKeyPress(QChar key);
  // Stores the typed paid sum as the receipt's PAY_SUMM (when the cashier leaves the field).
  void StorePaidField();
  // The text typed for receipt `checkId` and not stored yet, if any.
  std::optional<QString> TypedFor(qint64 checkId) const;
  bool Typing() const { return FPaidTypedFor != 0; }
  // The typed text is the receipt's now (or belongs to no receipt any more).
  void Forget() { FPaidTypedFor = 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TWindowContext FContext;
  TSaleScreenSide& FScreen;
  QLineEdit* edtPayed;
  QLabel* lblRest;
  // The receipt whose paid field holds typed text not yet stored (0: none).
  qint64 FPaidTypedFor = 0;
  QString FPaidTyped;
};
