/*
 * Shows the day's menu as touch buttons and collects the chosen dishes with their amounts.
 * BuildMenu reads groups and dishes and makes a page per group; DishClick picks a dish, and the
 * counter buttons or the number prompt change its amount. The current dish's id lives in
 * edtCount's Tag property, 0 for none, and the order is TovarList, text entries of the form
 * id=amount with the amount as the counter shows it. SetCount has to run before WriteCurrentEntry,
 * because the entry is made from the counter's text.
 */
#include "d_seltovar_touch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_barslots.h"
#include "u_fbquery.h"
#include "u_touchbutton.h"

namespace {

const QString kGroupsSQL = QStringLiteral(
    "select g.oid, g.oname from generate_groupstree(0) g join s_settings s on s.key_value = g.oid "
    "and s.key_name = 'CBR_MENU_GROUP' order by g.oname");
const QString kDishesSQL = QStringLiteral(
    "select out_tid, out_gid, out_tname, out_gname from cbr_showmenu(current_date, :CAFFEE_ID)");
// The menu query uses the server's current_date; asking the server for the date as well keeps both
// on the same clock.
const QString kTodaySQL = QStringLiteral("select current_date from rdb$database");
// The group buttons' column: the page control starts right of two buttons.
constexpr int kGroupsWidth = 302;

int PageTag(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }

}  // namespace

// The ending follows Ukrainian plural rules: 1 and 21 take "позицію", 3 and 22 "позиції", 5 and 11
// "позицій". The last two digits are needed for the teens: 112 ends in 2, but its 12 leads to
// "позицій".
QString OrderInfoText(int count) {
  if (count <= 0) return QStringLiteral("Замовлення порожнє.");
  const int last = count % 10, lastTwo = count % 100;
  QString ending = QStringLiteral(" позицій.");
  if (last == 1 && lastTwo != 11)
    ending = QStringLiteral(" позицію.");
  else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
    ending = QStringLiteral(" позиції.");
  return QStringLiteral("Замовлено ") + QString::number(count) + ending;
}

// BuildMenu passes the caption after DishCaption, which can add a blank: 17 characters with a dash
// become 18 and drop from 14 to 12 points. 0, for an empty text or more than 50 characters, means
// the button keeps its own font size.
int DishFontSize(const QString& caption) {
  const int n = int(caption.size());
  if (n >= 1 && n <= 17) return 14;
  if (n >= 18 && n <= 29) return 12;
  if (n >= 30 && n <= 50) return 10;
  return 0;
}

QString DishCaption(const QString& name) {
  QString caption = name;
  const int dash = int(caption.indexOf(QLatin1Char('-')));
  if (dash >= 0) caption.insert(dash + 1, QLatin1Char(' '));
  return caption;
}

// 1.5 goes from "1,50" to "1,5", and 2 from "2,00" over "2," to "2". A text without a comma loses
// no zeros, so "10" stays.
QString CounterText(const TDecimal& value) {
  QString text = UserNumberText(value, 2);
  // "0.##": no trailing zeros, no bare separator.
  while (text.endsWith(QLatin1Char('0')) && text.contains(QLatin1Char(','))) text.chop(1);
  if (text.endsWith(QLatin1Char(','))) text.chop(1);
  return text;
}

const TListWindowDecl& TdlgSelTovarTouch::Declaration() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("dlgSelTovarTouch"),
      .DataSets = {{.Name = QStringLiteral("qryGroups"), .SelectSQL = kGroupsSQL},
                   {.Name = QStringLiteral("qryDishes"), .SelectSQL = kDishesSQL},
                   {.Name = QStringLiteral("qryToday"), .SelectSQL = kTodaySQL}}};
  return decl;
}

TdlgSelTovarTouch::TdlgSelTovarTouch(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelTovarTouch"));
  setWindowTitle(QStringLiteral("Вибір товару"));
  pnlMain = new QWidget(ClientArea());
  pnlMain->setObjectName(QStringLiteral("pnlMain"));
  pnlMain->installEventFilter(this);
  pgcMenu = new QTabWidget(pnlMain);
  pgcMenu->setObjectName(QStringLiteral("pgcMenu"));
  pgcMenu->tabBar()->hide();
  auto* pnlCounter = new QWidget(ClientArea());
  pnlCounter->setObjectName(QStringLiteral("pnlCounter"));
  auto* counter = new QHBoxLayout(pnlCounter);
  counter->setContentsMargins(1, 1, 1, 1);
  // The click handler keeps the amount pointer itself, so callers must pass string literals, which
  // outlive the button.
  const auto step = [&](const char* name, const char* caption, const char* amount) {
    auto* b = new QToolButton(pnlCounter);
    b->setObjectName(QLatin1String(name));
    b->setText(QLatin1String(caption));
    b->setFixedSize(32, 32);
    connect(b, &QToolButton::clicked, this,
            [this, amount] { CounterStep(TDecimal::Parse(QLatin1String(amount))); });
    return b;
  };
  btnLess = step("btnLess", "<", "-0.5");
  btnMinus = step("btnMinus", "-", "-1");
  edtCount = new QLineEdit(QStringLiteral("1"), pnlCounter);
  edtCount->setObjectName(QStringLiteral("edtCount"));
  edtCount->setReadOnly(true);
  edtCount->setAlignment(Qt::AlignCenter);
  edtCount->setFixedSize(80, 32);
  edtCount->setProperty("Tag", 0);
  edtCount->installEventFilter(this);
  btnPlus = step("btnPlus", "+", "1");
  btnMore = step("btnMore", ">", "0.5");
  lblOrderInfo = new QLabel(QStringLiteral("Інформація про замовлення"), pnlCounter);
  lblOrderInfo->setObjectName(QStringLiteral("lblOrderInfo"));
  for (QWidget* w : {static_cast<QWidget*>(btnLess), static_cast<QWidget*>(btnMinus),
                     static_cast<QWidget*>(edtCount), static_cast<QWidget*>(btnPlus),
                     static_cast<QWidget*>(btnMore)})
    counter->addWidget(w);
  counter->addSpacing(20);
  counter->addWidget(lblOrderInfo, 1);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlMain, 1);
  layout->addWidget(pnlCounter);
}

// The size is set before BuildMenu, which works out the dish columns from width(). Without a
// screen, 1024 by 768 gives 973 by 730.
void TdlgSelTovarTouch::FormCreate() {
  TfrmParentDlg::FormCreate();
  const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                     : QRect(0, 0, 1024, 768);
  resize(int(std::lround(0.95 * screen.width())), int(std::lround(0.95 * screen.height())));
  BuildMenu();
}

QDate TdlgSelTovarTouch::DatabaseDate() const {
  if (!Context().Database) return {};
  return TFbQuery::SelectValue(Context().Database, Context().Read, kTodaySQL).toDate();
}

// A rebuild leaves TovarList alone, so dishes already in it stay in the order; the label is
// refreshed from that list before the dialog shows.
int TdlgSelTovarTouch::ShowModal() {
  // A program left running overnight shows the new day's menu.
  if (DatabaseDate() != FMenuDate) BuildMenu();
  UpdateInfo();
  return TfrmParentDlg::ShowModal();
}

// removeTab does not delete the page, so that is done here, and the dish buttons go with it as its
// children. The Tag is reset because the dish it names has lost its button.
void TdlgSelTovarTouch::ClearMenu() {
  qDeleteAll(FGroupButtons);
  FGroupButtons.clear();
  while (pgcMenu->count() > 0) {
    QWidget* page = pgcMenu->widget(0);
    pgcMenu->removeTab(0);
    delete page;
  }
  edtCount->setProperty("Tag", 0);
}

// Works in two passes: first the groups get their buttons and pages while the dishes are gathered,
// then the dish buttons are placed, when the pages they need exist. Without a database or main
// window the menu stays empty.
void TdlgSelTovarTouch::BuildMenu() {
  ClearMenu();
  if (!Context().Database || !Context().Main) return;
  FMenuDate = DatabaseDate();
  const int pageWidth = std::max(256, width() - kGroupsWidth - 24);
  pgcMenu->setGeometry(kGroupsWidth, 0, pageWidth + 8, std::max(200, height() - 80));
  int groupLeft = 1, groupTop = 2;
  const auto addGroup = [&](int id, const QString& name) {
    auto* b = new QPushButton(name, pnlMain);
    b->setObjectName(QStringLiteral("btnGroup%1").arg(id));
    b->setProperty("Tag", id);
    b->setGeometry(groupLeft, groupTop, 150, 40);
    QFont f = b->font();
    f.setPointSize(12);
    b->setFont(f);
    b->show();
    connect(b, &QPushButton::clicked, this, [this, id] { GroupClick(id); });
    FGroupButtons << b;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsGroup%1").arg(id));
    page->setProperty("Tag", id);
    pgcMenu->addTab(page, name);
    // x() is kGroupsWidth, 302. At 1 the test 302 < 301 fails, so the next button goes to 151;
    // there 302 < 451 starts a new row. That makes two columns of 150.
    if (pgcMenu->x() < groupLeft + 300) {
      groupTop += 40;
      groupLeft = 1;
    } else {
      groupLeft += 150;
    }
  };
  const auto pageOf = [this](int group) -> QWidget* {
    for (int i = 0; i < pgcMenu->count(); ++i)
      if (PageTag(pgcMenu->widget(i)) == group) return pgcMenu->widget(i);
    return nullptr;
  };
  {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kGroupsSQL);
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) addGroup(q.Field(0).Value().toInt(), q.Field(1).AsString());
  }
  struct TDish {
    int Tovar, Group;
    QString Name;
  };
  QList<TDish> dishes;
  {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kDishesSQL);
    q.SetParam(QStringLiteral("CAFFEE_ID"), Context().Main->Session().StorageID());
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      const int group = q.Field(1).Value().toInt();
      // A dish put on the menu by hand keeps its own goods group, which is no menu group: that
      // group gets a page of its own, after the menu groups, so every dish of the menu is
      // offered.
      if (!pageOf(group)) {
        const QString name = q.Field(3).AsString();
        addGroup(group, name.isEmpty() ? QStringLiteral("Інше") : name);
      }
      dishes.append({q.Field(0).Value().toInt(), group, q.Field(2).AsString()});
    }
  }
  // Where the next dish of each page goes: a group's dishes need not come one after another.
  QHash<QWidget*, QPoint> next;
  for (const TDish& dish : std::as_const(dishes)) {
    const int tovar = dish.Tovar;
    QWidget* active = pageOf(dish.Group);
    if (active) {
      if (!next.contains(active)) next.insert(active, QPoint(1, 1));
      // References into the hash, so the steps below are kept for the page's next dish; nothing is
      // inserted while they are held.
      int& left = next[active].rx();
      int& top = next[active].ry();
      const QString caption = DishCaption(dish.Name);
      auto* b = new TTouchButton(caption, active);
      b->setObjectName(QStringLiteral("btnDish%1").arg(tovar));
      b->setProperty("Tag", tovar);
      b->setGeometry(left, top, 128, 64);
      if (const int size = DishFontSize(caption)) {
        QFont f = b->font();
        f.setPointSize(size);
        b->setFont(f);
      }
      connect(b, &QPushButton::clicked, this, [this, tovar] { DishClick(tovar); });
      // A new row starts when another 128 would not fit. A dialog 973 wide gives a pageWidth of
      // 647: places 1, 129, 257, 385 and 513 are used, and at 513 the test 647 < 769 wraps.
      if (pageWidth < left + 256) {
        top += 64;
        left = 1;
      } else {
        left += 128;
      }
    }
  }
  if (pgcMenu->count() > 0) pgcMenu->setCurrentIndex(0);
}

void TdlgSelTovarTouch::resizeEvent(QResizeEvent* event) {
  TfrmParentDlg::resizeEvent(event);
  PlaceMenu();
}

// Called from resizeEvent and again when pnlMain itself is resized, since the layout may set its
// size after the dialog's own event. It moves the page control only; dish buttons keep the columns
// BuildMenu gave them.
void TdlgSelTovarTouch::PlaceMenu() {
  // Right of the group buttons, over the whole height of the main panel.
  if (pgcMenu)
    pgcMenu->setGeometry(kGroupsWidth, 0, std::max(256, pnlMain->width() - kGroupsWidth),
                         std::max(200, pnlMain->height()));
}

int TdlgSelTovarTouch::CurrentDish() const { return edtCount->property("Tag").toInt(); }

QString TdlgSelTovarTouch::CountText() const { return edtCount->text(); }

// No dish is current after a group button is pressed, so the counter cannot alter an entry of the
// group just left.
void TdlgSelTovarTouch::GroupClick(int groupId) {
  edtCount->setProperty("Tag", 0);
  for (int i = 0; i < pgcMenu->count(); ++i)
    if (PageTag(pgcMenu->widget(i)) == groupId) pgcMenu->setCurrentIndex(i);
}

// The "=" belongs to the key: without it, 12 would also match the entry "123=1".
int TdlgSelTovarTouch::EntryIndex(int tovarId) const {
  const QString key = QString::number(tovarId) + QLatin1Char('=');
  for (int i = 0; i < TovarList.size(); ++i)
    if (TovarList.at(i).startsWith(key)) return i;
  return -1;
}

// The Tag is set first because WriteCurrentEntry reads the dish from it. A new dish starts at 1;
// for an entry "15=1,5" another click gives "15=2,5". An unreadable amount counts as 0 and so
// becomes 1.
void TdlgSelTovarTouch::DishClick(int tovarId) {
  edtCount->setProperty("Tag", tovarId);
  const int at = EntryIndex(tovarId);
  if (at < 0) {
    SetCount(TDecimal::FromInt64(1));
    TovarList << QString::number(tovarId) + QLatin1Char('=') + edtCount->text();
  } else {
    // One more of a dish already chosen.
    TDecimal amount;
    if (!TryReadUserNumber(TovarList.at(at).section(QLatin1Char('='), 1), amount))
      amount = TDecimal();
    SetCount(amount + TDecimal::FromInt64(1));
    WriteCurrentEntry();
  }
  UpdateInfo();
}

void TdlgSelTovarTouch::SetCount(const TDecimal& value) { edtCount->setText(CounterText(value)); }

// Replaces the dish's entry if there is one, so changing an amount does not enter the dish twice.
// With no current dish the list stays as it is, though the counter's text may have changed.
void TdlgSelTovarTouch::WriteCurrentEntry() {
  const int dish = CurrentDish();
  if (dish <= 0) return;
  const QString entry = QString::number(dish) + QLatin1Char('=') + edtCount->text();
  const int at = EntryIndex(dish);
  if (at >= 0)
    TovarList[at] = entry;
  else
    TovarList << entry;
}

// From 1,5 the "-" button gives 0,5; a further press finds 0.5 <= 1 and returns, so stepping down
// does not reach zero.
void TdlgSelTovarTouch::CounterStep(const TDecimal& step) {
  TDecimal value;
  if (!TryReadUserNumber(edtCount->text(), value)) value = TDecimal::FromInt64(1);
  // Stepping down stops at the smallest amount of the step.
  if (step.IsNegative() && value <= step.Abs()) return;
  SetCount(value + step);
  WriteCurrentEntry();
  UpdateInfo();
}

// Cancelling, or entering zero or less, leaves the counter as it was, and the entry is then
// rewritten with the same text.
void TdlgSelTovarTouch::edtCountClick() {
  TDecimal value;
  if (!TryReadUserNumber(edtCount->text(), value)) value = TDecimal::FromInt64(1);
  const std::optional<TDecimal> result =
      AskBarNumber(Context(), edtCount->mapToGlobal(QPoint(0, edtCount->height())), value, this);
  // An amount is above zero.
  if (result && *result > TDecimal()) SetCount(*result);
  WriteCurrentEntry();
  UpdateInfo();
}

void TdlgSelTovarTouch::UpdateInfo() {
  lblOrderInfo->setText(OrderInfoText(int(TovarList.size())));
}

bool TdlgSelTovarTouch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlMain && event->type() == QEvent::Resize) PlaceMenu();
  if (watched == edtCount && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    edtCountClick();
    return true;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

TdlgSelTovarTouch* dlgSelTovarTouch(const TWindowContext& context) {
  return SingleDialog<TdlgSelTovarTouch>(context);
}
