#pragma once
// TdlgSelTovarTouch ("Вибір товару"): a waiter picks dishes from the day's menu on a touch
// screen: group buttons on the left, one page of large dish buttons per menu group on the
// right, and a counter for the amount of the current dish. Created once at program start,
// after the settings of this computer are loaded (it takes the cafe then); the menu is built
// then and again whenever the dialog is shown on a later database date.
//
// A dish click makes the dish current and puts it into TovarList ("goods id=amount"), with
// amount 1, or one more when the dish is there already; the counter buttons then change the
// current dish's amount. Main thread only.

#include <QDate>
#include <QStringList>

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"
#include "u_decimal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

// "Замовлення порожнє." or "Замовлено N позицію/позиції/позицій." by the Ukrainian rule.
QString OrderInfoText(int count);
// The font size of a dish button by its caption's length (0: the dialog's font).
int DishFontSize(const QString& caption);
// A dish name as its button shows it: a blank after the first "-".
QString DishCaption(const QString& name);
// An amount as the counter shows it ("0.##" in the user's format).
QString CounterText(const TDecimal& value);

class TdlgSelTovarTouch : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelTovarTouch(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Declaration();

  void FormCreate() override;
  int ShowModal() override;

  // The chosen dishes, "goods id=amount", in the order of their first click.
  QStringList TovarList;
  // The date of the menu shown.
  QDate MenuDate() const { return FMenuDate; }
  // Rebuilds the groups and dishes from the database for its current date.
  void BuildMenu();

  // The current dish (0: none) and its amount as the counter shows it.
  int CurrentDish() const;
  QString CountText() const;

  void GroupClick(int groupId);
  void DishClick(int tovarId);
  // "+" 1, ">" 0.5, "-" 1 and "<" 0.5.
  void CounterStep(const TDecimal& step);
  void edtCountClick();

  QWidget* pnlMain = nullptr;
  QTabWidget* pgcMenu = nullptr;
  QLineEdit* edtCount = nullptr;
  QLabel* lblOrderInfo = nullptr;
  QToolButton* btnLess = nullptr;
  QToolButton* btnMinus = nullptr;
  QToolButton* btnPlus = nullptr;
  QToolButton* btnMore = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ClearMenu();
  void PlaceMenu();
  void SetCount(const TDecimal& value);
  void WriteCurrentEntry();
  void UpdateInfo();
  int EntryIndex(int tovarId) const;
  QDate DatabaseDate() const;
  QDate FMenuDate;
  QList<QPushButton*> FGroupButtons;
};

TdlgSelTovarTouch* dlgSelTovarTouch(const TWindowContext& context);
