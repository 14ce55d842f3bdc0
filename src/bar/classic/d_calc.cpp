/*
 * Turns taps and typed text into one expression string and evaluates it after each change. Keys go
 * through KeyClick and typing through textEdited, but both end in SetExpression, which computes
 * the value, hands it to SetExpResult and enables OK only when there is one. The type held in
 * FExpResult is the shared state: a TDecimal means a value, a string means none. Popup resets the
 * expression, stores the wanted position for FormShow and runs the dialog modally.
 */
#include "d_calc.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/calculator.h"

namespace {
// Takes the first character of the system locale's decimal point, or a comma if the locale gives
// none. Key input and result formatting both use it, so a shown result uses the same separator as
// the expression.
QChar DecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  return point.isEmpty() ? QChar(u',') : point[0];
}
}  // namespace

TdlgCalc::TdlgCalc(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCalc"));
  setWindowTitle(QStringLiteral("Калькулятор"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // Four 32-pixel keys with three 1-pixel gaps need 131 pixels, which fits this width. A larger
  // key or an extra column needs a new size here too.
  setFixedSize(136, 236);
  setBackgroundRole(QPalette::Dark);
  setAutoFillBackground(true);
  QFont f = font();
  f.setPixelSize(21);
  setFont(f);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  edtExpression = new QLineEdit(QStringLiteral("0"), ClientArea());
  edtExpression->setObjectName(QStringLiteral("edtExpression"));
  edtExpression->setAlignment(Qt::AlignRight);
  edtResult = new QLineEdit(QStringLiteral("0"), ClientArea());
  edtResult->setObjectName(QStringLiteral("edtResult"));
  edtResult->setAlignment(Qt::AlignRight);
  edtResult->setReadOnly(true);
  layout->addWidget(edtExpression);
  layout->addWidget(edtResult);
  auto* keys = new QGridLayout;
  keys->setSpacing(1);
  const char* rows[4][4] = {
      {"<-", "(", ")", "/"}, {"7", "8", "9", "x"}, {"4", "5", "6", "-"}, {"1", "2", "3", "+"}};
  // Makes one key, places it in the grid and records it in FKeys, where Key() looks it up by
  // caption. The click handler captures the caption by value because it outlives this call.
  auto makeKey = [&](const QString& caption, int row, int column) {
    auto* key = new QToolButton(ClientArea());
    key->setText(caption);
    key->setFixedSize(32, 32);
    keys->addWidget(key, row, column);
    FKeys << key;
    // Named for the input script: digits by their figure, the others by their role.
    static const QHash<QString, QString> roles = {
        {QStringLiteral("("), QStringLiteral("Open")},
        {QStringLiteral(")"), QStringLiteral("Close")},
        {QStringLiteral("/"), QStringLiteral("Divide")},
        {QStringLiteral("x"), QStringLiteral("Multiply")},
        {QStringLiteral("-"), QStringLiteral("Minus")},
        {QStringLiteral("+"), QStringLiteral("Plus")},
        {QStringLiteral(","), QStringLiteral("Separator")}};
    // Gives names such as btnKey7 or btnKeyPlus; a caption without a role is used as it is. The
    // back key is renamed just below.
    key->setObjectName(QStringLiteral("btnKey") + roles.value(caption, caption));
    if (caption == QLatin1String("<-")) {
      key->setObjectName(QStringLiteral("btnBack"));
      connect(key, &QToolButton::clicked, this, [this] {
        // Chopping the last character may leave an empty text. SetExpression then finds no value
        // and disables OK.
        QString text = Expression();
        text.chop(1);
        SetExpression(text);
      });
    } else {
      connect(key, &QToolButton::clicked, this, [this, caption] { KeyClick(caption); });
    }
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) makeKey(QString::fromLatin1(rows[r][c]), r, c);
  makeKey(QStringLiteral("0"), 4, 0);
  makeKey(QStringLiteral(","), 4, 1);
  // The dialog's own Cancel and OK become the last two keys.
  btnCancel->disconnect(this);
  btnCancel->setFixedSize(32, 32);
  btnOK->setFixedSize(32, 32);
  keys->addWidget(btnCancel, 4, 2);
  keys->addWidget(btnOK, 4, 3);
  // The inherited connection to this dialog was removed above, so CancelClick alone decides
  // whether a tap clears or closes. OK keeps its inherited handling.
  connect(btnCancel, &QToolButton::clicked, this, [this] { CancelClick(); });
  layout->addLayout(keys);
  // Typed text counts as much as tapped text.
  connect(edtExpression, &QLineEdit::textEdited, this,
          [this](const QString& text) { SetExpression(text); });
  // Run once here so that the result field and the OK button match the initial 0 from the start.
  SetExpression(QStringLiteral("0"));
}

QToolButton* TdlgCalc::Key(const QString& caption) const {
  for (QToolButton* key : FKeys)
    if (key->text() == caption) return key;
  return nullptr;
}

QString TdlgCalc::Expression() const { return edtExpression->text(); }

// Does not recurse when called from typing: setText does not emit textEdited, the signal that
// leads here.
void TdlgCalc::SetExpression(const QString& text) {
  // Text that came from the field itself is not written back, because setText would move the
  // cursor to the end while the user edits in the middle.
  if (edtExpression->text() != text) edtExpression->setText(text);
  QVariant value = QStringLiteral("N/A");
  // An expression still waiting for its next number ("1+") has no value yet.
  const QString trimmed = text.trimmed();
  // The empty test must come first, as back() needs at least one character. A text ending in an
  // operator or an opening bracket skips the calculator altogether.
  const bool open = trimmed.isEmpty() || QStringLiteral("+-*/(").contains(trimmed.back());
  if (!open) {
    // An expression the calculator rejects, such as one with an unclosed bracket, throws ECalc.
    // The value then stays N/A, which is the normal state during input and needs no message.
    try {
      value = QVariant::fromValue(TCalculator::CreateLocale(text)->Evaluate());
    } catch (const ECalc&) {
    }
  }
  SetExpResult(value);
  btnOK->setEnabled(HasResult());
}

void TdlgCalc::SetExpResult(const QVariant& value) {
  // Stored before the field is written, because HasResult() looks at FExpResult.
  FExpResult = value;
  edtResult->setText(HasResult() ? FormatResult(value.value<TDecimal>()) : value.toString());
}

// Works on the two-decimal text: 2.50 becomes 2.5 and then 2,5 in a comma locale, while 2.00 loses
// its zeros and then its point.
QString TdlgCalc::FormatResult(const TDecimal& value) {
  QString text = value.ToString(2);
  // Zeros are cut only after a point. Without this test a plain 100 would shrink to 1.
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // A small negative value such as -0.004 can round to -0.00, which the trimming turns into -0.
  if (text == QLatin1String("-0")) text = QStringLiteral("0");
  return text.replace(QLatin1Char('.'), DecimalSeparator());
}

// The caption is not always the character the calculator reads: x becomes * and the comma becomes
// the locale's separator. A lone 0 is a placeholder, so tapping 7 gives 7 and not 07.
void TdlgCalc::KeyClick(const QString& caption) {
  QString ch = caption;
  if (caption == QLatin1String("x")) ch = QStringLiteral("*");
  if (caption == QLatin1String(",")) ch = DecimalSeparator();
  SetExpression(Expression() == QLatin1String("0") ? ch : Expression() + ch);
}

void TdlgCalc::CancelClick() {
  // The first tap clears, the second closes.
  if (Expression() != QLatin1String("0"))
    SetExpression(QStringLiteral("0"));
  else
    SetModalResult(mrCancel);
}

// On a screen 1024 wide, X = 950 plus the width 136 is 1086, past the edge, so X becomes 814 and
// the right edge of the keypad meets the point.
int TdlgCalc::Popup(int X, int Y) {
  const QPoint point(X, Y);
  QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // QRect::right() is the last pixel inside, hence the + 1 in the comparisons below. With no
  // screen at all the huge area keeps the point practically unchanged.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
  if (X + width() > area.right() + 1) X -= width();
  if (Y + height() > area.bottom() + 1) Y -= height();
  SetExpression(QStringLiteral("0"));
  FPopupAt = QPoint(X, Y);
  return ShowModal();
}

void TdlgCalc::FormShow() {
  TfrmParentDlg::FormShow();
  // Moved after the inherited FormShow so that this position is the last one set. It is then
  // cleared, and a later showing without Popup is not moved here.
  if (FPopupAt) move(*FPopupAt);
  FPopupAt.reset();
}

// The modal test limits the cancel to a running showing; deactivation at other times changes
// nothing. The event still goes on to the base class.
bool TdlgCalc::event(QEvent* event) {
  // Losing the focus hides the keypad, which the caller takes for a cancel.
  if (event->type() == QEvent::WindowDeactivate && IsModalRunning() && isActiveWindow() == false)
    SetModalResult(mrCancel);
  return TfrmParentDlg::event(event);
}

TdlgCalc* dlgCalc(const TWindowContext& context) { return SingleDialog<TdlgCalc>(context); }
