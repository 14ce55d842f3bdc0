/*
 * Formats amounts for the bar's fields and opens the calculator under a clicked field.
 * AttachKeypad hangs an event filter on the field, and the filter hands the calculator's result to
 * the caller's function; updating the field's text is left to that function.
 */
#include "u_keypadfield.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "d_calc.h"
#include "money/u_moneyinput.h"

// "62,5000" ends as "62,5", and "62,0000" goes over "62," to "62". Without a comma nothing is cut,
// so "100" keeps its zeros.
QString PlainAmountText(const TDecimal& value, int scale) {
  QString text = UserNumberText(value.Round(scale), scale);
  if (text.contains(QLatin1Char(','))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char(','))) text.chop(1);
  }
  return text;
}

namespace {
// The field is the parent, so the filter does not outlive the field it points to.
class TKeypadClick : public QObject {
 public:
  TKeypadClick(const TWindowContext& context, QLineEdit* field,
               std::function<void(const TDecimal&)> accepted)
      : QObject(field), FContext(context), FField(field), FAccepted(std::move(accepted)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FField && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      const QPoint at = FField->mapToGlobal(QPoint(0, FField->height()));
      TdlgCalc* calc = dlgCalc(FContext);
      if (calc->Popup(at.x(), at.y()) == mrOk && calc->HasResult())
        FAccepted(calc->ExpResult().value<TDecimal>().Round(4));
    }
    return false;
  }

 private:
  TWindowContext FContext;
  QLineEdit* FField;
  std::function<void(const TDecimal&)> FAccepted;
};
}  // namespace

void AttachKeypad(const TWindowContext& context, QLineEdit* field,
                  std::function<void(const TDecimal&)> accepted) {
  field->installEventFilter(new TKeypadClick(context, field, std::move(accepted)));
}
