#pragma once
// TdlgCalc: the small borderless keypad of the touch screen. The user taps an arithmetic
// expression, sees its value at once and confirms; callers read ExpResult after OK. Created
// once and reused.
//
// The expression is evaluated whenever it changes, typed on a keyboard as well as tapped (the
// value that OK returns is always the one shown), and the "," key enters the decimal
// separator the calculator reads in the user's locale. An empty expression has no value.

#include <QPoint>
#include <QVariant>

#include <optional>

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QLineEdit;
class QToolButton;

class TdlgCalc : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCalc(const TWindowContext& context, QWidget* parent = nullptr);

  QString Expression() const;
  // Shows the text and evaluates it.
  void SetExpression(const QString& text);
  // The last value (a TDecimal), or the text "N/A" when the expression has none.
  QVariant ExpResult() const { return FExpResult; }
  void SetExpResult(const QVariant& value);
  // The value, when there is one.
  bool HasResult() const { return FExpResult.metaType() == QMetaType::fromType<TDecimal>(); }
  // Shows the keypad with its top left corner at the screen point, moved left of and above it
  // where it would leave the screen; modal; returns mrOk or mrCancel.
  int Popup(int X, int Y);
  // The value formatted "0.##" with the locale's separator (2.5 -> "2,5", 2 -> "2").
  static QString FormatResult(const TDecimal& value);

  QLineEdit* edtExpression = nullptr;
  QLineEdit* edtResult = nullptr;
  // The keys by their captions ("<-", "7", "x", ",", ...); Cancel and OK are btnCancel, btnOK.
  QToolButton* Key(const QString& caption) const;

 protected:
  bool event(QEvent* event) override;
  void FormShow() override;

 private:
  void KeyClick(const QString& text);
  void CancelClick();
  QVariant FExpResult;
  std::optional<QPoint> FPopupAt;
  QList<QToolButton*> FKeys;
};

TdlgCalc* dlgCalc(const TWindowContext& context);
