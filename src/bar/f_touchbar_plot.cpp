// The touch screen's plan: hall panels ("Hall<id>") holding table buttons ("Table<id>") and bar
// buttons ("Bar<id>") on the plan, each tagged with its CBR_PLACES id; the captions from the
// table states; the plan editor (tables added, renamed and deleted, controls dragged and halls
// resized while editing is on; the layout itself is not stored).
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "dialogs/d_login.h"
#include "f_touchbar.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_touchbarsql.h"
#include "u_touchbutton.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kButton = 64;
constexpr int kStep = 74;    // a button and its gap
constexpr int kColumns = 5;  // table buttons per row of a hall
constexpr int kHallMargin = 22;

// A null object or one without the property gives 0, the value that also means no table is chosen.
int TagOf(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }
// Tests only how the name begins, and a null object never matches, so the menu handlers may pass
// an empty FPlotMenuTarget. A hall's title, "lblHall7", does not count as "Hall".
bool Named(const QObject* o, const char* prefix) {
  return o && o->objectName().startsWith(QLatin1String(prefix));
}

}  // namespace

// Serves tables and bars alike; the caller places the button afterwards. The parent matters beyond
// the position: HallOfTable reads a table's hall from the Tag of its button's parent.
QPushButton* TfrmTouchBar::MakeTableButton(QWidget* parent, const QString& prefix, int id,
                                           const QString& caption) {
  auto* b = new TTouchButton(caption, parent);
  b->setObjectName(prefix + QString::number(id));
  b->setProperty("Tag", id);
  // The bare name is kept apart from the text, to which RefreshPlot may add a sum.
  b->setProperty("PlaceName", caption);
  b->resize(kButton, kButton);
  b->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(b, &QWidget::customContextMenuRequested, this,
          [this, b](const QPoint& at) { PopupPlot(b, b->mapToGlobal(at)); });
  connect(b, &QPushButton::clicked, this, [this, b] {
    if (!FControlMoving) ChooseTable(TagOf(b), b->text());
  });
  // Lets eventFilter see a press before the button does, so a drag in edit mode does not end as a
  // click.
  b->installEventFilter(this);
  b->show();
  return b;
}

void TfrmTouchBar::BuildPlot() {
  // Only direct children are listed: deleting a hall also deletes its table buttons, and a
  // recursive list would still hold pointers to them.
  for (QWidget* w : pnlPlot->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (Named(w, "Hall") || Named(w, "Bar")) delete w;
  struct TPlace {
    int Id, Type, Parent;
    QString Name;
  };
  QList<TPlace> places;
  {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kPlacesSQL);
    // The query finds the cafe from the desk: a place of type 1 is the cafe itself, otherwise its
    // parent is. A desk of type 6 with parent 3 gets the halls and bars under 3.
    q.SetParam(QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID());
    q.ExecQuery();
    while (!q.Eof()) {
      places << TPlace{q.Field(0).Value().toInt(), q.Field(1).Value().toInt(),
                       q.Field(2).Value().toInt(), q.Field(3).AsString()};
      q.Next();
    }
  }
  // Halls one under the other, sized for their tables; the bars in a column right of them.
  int top = 8, widest = 0;
  // Type 2 is a hall, 3 a table and 6 a bar. The rows are read into a list first because each hall
  // runs through all of them to find its tables.
  for (const TPlace& hall : places) {
    if (hall.Type != 2) continue;
    auto* panel = new QFrame(pnlPlot);
    panel->setObjectName(QStringLiteral("Hall%1").arg(hall.Id));
    panel->setProperty("Tag", hall.Id);
    panel->setFrameShape(QFrame::StyledPanel);
    // Without this the Window color set by ppiChangeHallColorClick would not be painted.
    panel->setAutoFillBackground(true);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this, panel](const QPoint& at) { PopupPlot(panel, panel->mapToGlobal(at)); });
    panel->installEventFilter(this);
    // Move events must arrive with no button held too, or the cursor could not change over the
    // resize corner.
    panel->setMouseTracking(true);
    auto* title = new QLabel(hall.Name, panel);
    title->setObjectName(QStringLiteral("lblHall%1").arg(hall.Id));
    title->move(4, 2);
    int n = 0;
    for (const TPlace& table : places) {
      if (table.Type != 3 || table.Parent != hall.Id) continue;
      QPushButton* b = MakeTableButton(panel, QStringLiteral("Table"), table.Id, table.Name);
      // Fills each row from the left: n = 7 gives column 2 and row 1, so x = 22 + 148 = 170 and y
      // = 22 + 74 = 96.
      b->move(kHallMargin + (n % kColumns) * kStep, kHallMargin + (n / kColumns) * kStep);
      ++n;
    }
    // Rounds up: 7 tables give (7 + 4) / 5 = 2 rows. An empty hall still gets one row, so there is
    // a panel to click for adding tables.
    const int rows = std::max(1, (n + kColumns - 1) / kColumns);
    panel->setGeometry(8, top, 2 * kHallMargin + kColumns * kStep - (kStep - kButton),
                       2 * kHallMargin + rows * kStep);
    panel->show();
    top += panel->height() + 8;
    widest = std::max(widest, panel->width());
  }
  int barTop = 8;
  for (const TPlace& bar : places) {
    if (bar.Type != 6) continue;
    QPushButton* b = MakeTableButton(pnlPlot, QStringLiteral("Bar"), bar.Id, bar.Name);
    b->move(widest + 24, barTop);
    barTop += kStep;
  }
}

// Goes by the buttons on the plan, not by the database. A bar counts as its own hall, so its id
// comes back unchanged.
int TfrmTouchBar::HallOfTable(int tableId) const {
  for (QPushButton* b : pnlPlot->findChildren<QPushButton*>()) {
    if (TagOf(b) != tableId) continue;
    if (Named(b, "Table")) return TagOf(b->parentWidget());
    if (Named(b, "Bar")) return tableId;
  }
  // A table the plan does not show: the bar's own place stands for it.
  return Context().Main->Session().CachedeskID();
}

// Reopens the table states and writes them on the buttons; a button whose id has no row keeps its
// caption. After BuildPlot the captions are bare names until this runs.
void TfrmTouchBar::RefreshPlot() {
  fdsTableState->Close();
  fdsTableState->Open();
  fdsTableState->FetchAll();
  for (QPushButton* b : pnlPlot->findChildren<QPushButton*>()) {
    if (!Named(b, "Table") && !Named(b, "Bar")) continue;
    if (!fdsTableState->Locate(QStringLiteral("TABLE_ID"), TagOf(b))) continue;
    const QString name = fdsTableState->FieldValue(QStringLiteral("TABLE_NAME")).toString();
    const TDecimal sum = fdsTableState->FieldByName(QStringLiteral("ORDER_SUMM")).AsDecimal();
    b->setText(sum > TDecimal() ? name + QStringLiteral("\r\n") + UserNumberText(sum) : name);
  }
}

void TfrmTouchBar::ChooseTable(int tableId, const QString& caption) {
  // The caption may carry a sum: "A1\r\n120" is cut at the line feed to "A1\r", then the carriage
  // return goes and "A1" is left.
  QString name = caption.section(QLatin1Char('\n'), 0, 0);
  if (name.endsWith(QLatin1Char('\r'))) name.chop(1);
  lblActiveTable->setText(QStringLiteral("Вибраний столик: ") + name);
  // The label's Tag is where the chosen table is stored; ActiveTable reads it back.
  lblActiveTable->setProperty("Tag", tableId);
  FTicked.clear();
  fdsCheckList->SetParam(QStringLiteral("TID"), tableId);
  fdsCheckList->Close();
  fdsCheckList->Open();
  UpdateCloseCaption();
}

int TfrmTouchBar::ActiveTable() const { return TagOf(lblActiveTable); }

void TfrmTouchBar::BuildPlotMenu() {
  pppPlot = new QMenu(this);
  pppPlot->setObjectName(QStringLiteral("pppPlot"));
  const auto item = [&](const char* name, const QString& caption, std::function<void()> click) {
    QAction* a = pppPlot->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (click) connect(a, &QAction::triggered, this, std::move(click));
    return a;
  };
  QAction* edit = item("ppiChangePlot", QStringLiteral("Редагувати план закладу"),
                       [this] { SetEditPlotAllowed(!FEditPlotAllowed); });
  edit->setCheckable(true);
  item("ppiAddHall", QStringLiteral("Додати зал"), {});
  item("ppiAddTable", QStringLiteral("Додати столик"), [this] { ppiAddTableClick(); });
  item("ppiDelTable", QStringLiteral("Видалити столик"), [this] { ppiDelTableClick(); });
  item("ppiMoveTable", QStringLiteral("Перенести столик"), {})->setVisible(false);
  item("mniRenameTable", QStringLiteral("Перейменувати столик"), [this] { mniRenameTableClick(); });
  item("ppiChangeHallColor", QStringLiteral("Змінити фон залу"),
       [this] { ppiChangeHallColorClick(); });
  item("ppiChangeTableColor", QStringLiteral("Змінити колір столиків"), {});
  item("ppiChangeBarColor", QStringLiteral("Змінити колір бару"), {});
  item("ppiSavePlot", QStringLiteral("Зберегти налаштування"), {});
}

// Turning editing on takes a login confirmed with OK, a user id of at least 1 and rights of at
// least 3; otherwise FEditPlotAllowed keeps its value. Turning it off asks nothing.
void TfrmTouchBar::SetEditPlotAllowed(bool on) {
  if (on) {
    TdlgLogin* login = ProgramLoginDialog(Context());
    if (login->ShowModal() != mrOk || login->UserID < 1 || login->UserRights < 3) return;
  }
  FEditPlotAllowed = on;
  // The switch itself stays enabled, or editing could not be turned on again; the other items
  // follow the mode. They are told apart by object name, so a renamed action must be renamed here
  // too.
  for (QAction* a : pppPlot->actions()) {
    if (a->objectName() == QLatin1String("ppiChangePlot"))
      a->setChecked(on);
    else
      a->setEnabled(on);
  }
}

// popup() returns before an item is picked and the handlers take no arguments, so the clicked
// widget waits in FPlotMenuTarget.
void TfrmTouchBar::PopupPlot(QWidget* on, const QPoint& globalPos) {
  FPlotMenuTarget = on;
  pppPlot->popup(globalPos);
}

void TfrmTouchBar::ppiAddTableClick() {
  QWidget* hall = FPlotMenuTarget;
  if (!Named(hall, "Hall"))
    return ShowInformation(QStringLiteral("Виберіть зал куди слід додавати столик"), this);
  // Cancel and a blank answer both end as an empty name and are refused alike.
  const QString name =
      InputText(QStringLiteral("Новий столик"), QStringLiteral("Вкажіть назву столика"), {}, this)
          .value_or(QString())
          .trimmed();
  if (name.isEmpty())
    return ShowInformation(QStringLiteral("Необхідно вказати назву столика"), this);
  int id = 0;
  {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(kAddTableSQL);
    // 3 marks the place as a table. The hall's id goes in twice, as the parent and as the storage,
    // and the desk as its cash place.
    q.SetParam(QStringLiteral("p1"), 3);
    q.SetParam(QStringLiteral("p2"), TagOf(hall));
    q.SetParam(QStringLiteral("p3"), name);
    q.SetParam(QStringLiteral("p4"), Context().Main->Session().CachedeskID());
    q.SetParam(QStringLiteral("p5"), TagOf(hall));
    q.ExecQuery();
    id = q.Field(0).Value().toInt();
    q.Close();
    scope.Commit();
  }
  // Made only after the commit, with the id the insert returned. It takes the first cell even when
  // a table stands there; the next BuildPlot places it by id order.
  MakeTableButton(hall, QStringLiteral("Table"), id, name)->move(kHallMargin, kHallMargin);
}

void TfrmTouchBar::mniRenameTableClick() {
  QWidget* table = FPlotMenuTarget;
  if (!Named(table, "Table"))
    return ShowInformation(QStringLiteral("Виберіть який саме столик потрібно перейменовувати."),
                           this);
  const QString name = InputText(QStringLiteral("Перейменувати столик"),
                                 QStringLiteral("Вкажіть назву столика"), {}, this)
                           .value_or(QString())
                           .trimmed();
  if (name.isEmpty()) return;
  const TFbExecResult r = Context().Database->Execute(
      kRenameTableSQL, {{QStringLiteral("NAME"), name}, {QStringLiteral("ID"), TagOf(table)}});
  if (!r.Ok()) return ShowError(QStringLiteral("Не вдалось перейменувати столик"), this);
  // The text becomes the bare name, so a shown sum is gone until the next RefreshPlot. The cast
  // holds because "Table" names are given only in MakeTableButton.
  static_cast<QPushButton*>(table)->setText(name);
  table->setProperty("PlaceName", name);
}

void TfrmTouchBar::ppiDelTableClick() {
  // The message boxes run an event loop in which the button may be destroyed; QPointer then turns
  // null, which is tested before deleteLater.
  QPointer<QWidget> table = FPlotMenuTarget;
  if (!Named(table, "Table"))
    return ShowInformation(QStringLiteral("Виберіть який саме столик потрібно видалити."), this);
  const int id = TagOf(table);
  // A table with open checks stays: its orders would lose their place.
  const int open = TFbQuery::SelectValue(Context().Database, Context().Read, kTableOrdersSQL,
                                         {{QStringLiteral("ID"), id}})
                       .toInt();
  if (open > 0)
    return ShowWarning(QStringLiteral("На столику є незакриті чеки: його не можна видалити."),
                       this);
  if (!AskYesNo(
          QStringLiteral("Видалити столик «%1»?").arg(table->property("PlaceName").toString()),
          this, true))
    return;
  const TFbExecResult r = Context().Database->Execute(kDelTableSQL, {{QStringLiteral("ID"), id}});
  if (!r.Ok()) return ShowError(QStringLiteral("Не вдалось видалити столик"), this);
  // A deleted table can no longer be chosen.
  if (ActiveTable() == id) {
    lblActiveTable->setText(QStringLiteral("Обраний столик"));
    lblActiveTable->setProperty("Tag", 0);
    // Reopening with -1 takes the deleted table's checks off the screen.
    fdsCheckList->SetParam(QStringLiteral("TID"), -1);
    fdsCheckList->Close();
    fdsCheckList->Open();
  }
  if (table) table->deleteLater();
  // Keeps a later handler from working on the button that is about to be destroyed.
  FPlotMenuTarget = nullptr;
}

void TfrmTouchBar::ppiChangeHallColorClick() {
  QWidget* panel = FPlotMenuTarget;
  if (!panel || !(Named(panel, "Hall") || panel == pnlPlot)) return;
  const QColor color = QColorDialog::getColor(panel->palette().color(QPalette::Window), this);
  if (!color.isValid()) return;
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, color);
  panel->setPalette(p);
}

// --- dragging and resizing while editing --------------------------------------------------

bool TfrmTouchBar::PlotMouse(QWidget* control, QEvent* event) {
  // The cast is valid only because eventFilter passes on nothing but press, move and release
  // events.
  auto* m = static_cast<QMouseEvent*>(event);
  const QPoint pos = m->position().toPoint();
  const bool hall = Named(control, "Hall");
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (!FEditPlotAllowed || m->button() != Qt::LeftButton) return false;
      // The cursor shape is the state here: the move branch sets it over the corner, and a press
      // resizes only while it shows.
      if (hall && control->cursor().shape() == Qt::SizeFDiagCursor) {
        FResizing = true;
        return true;
      }
      // The right and bottom 10 pixels are the resize grip, never a move.
      if (pos.x() < control->width() - 10 && pos.y() < control->height() - 10) {
        FControlMoving = true;
        FPress = pos;
        return true;
      }
      return false;
    case QEvent::MouseMove:
      if (!FEditPlotAllowed) return false;
      // Updated only with the left button up, so the shape holds during a resize. For a hall 404
      // by 192 the corner begins at x = 399, y = 187.
      if (hall && !(m->buttons() & Qt::LeftButton))
        control->setCursor(pos.x() >= control->width() - 5 && pos.y() >= control->height() - 5
                               ? Qt::SizeFDiagCursor
                               : Qt::ArrowCursor);
      if (FResizing && (m->buttons() & Qt::LeftButton)) {
        control->resize(std::max(kButton, pos.x()), std::max(kButton, pos.y()));
        return true;
      }
      if (FControlMoving && (m->buttons() & Qt::LeftButton)) {
        // pos is relative to the control, so the offset from the press point is the step still to
        // go: pressed at (10, 10) and now at (25, 12), it moves by (15, 2).
        control->move(control->pos() + pos - FPress);
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      // Does not ask whether editing is on, so a drag ends even if the mode has changed meanwhile.
      if (FControlMoving || FResizing) {
        FControlMoving = false;
        FResizing = false;
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TfrmTouchBar::eventFilter(QObject* watched, QEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  if (w && (Named(w, "Hall") || Named(w, "Table") || Named(w, "Bar")) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    // Returning true keeps the event from the widget: a button whose press is taken for a drag is
    // never pressed and sends no clicked signal.
    if (PlotMouse(w, event)) return true;
  }
  return TfrmParentChild::eventFilter(watched, event);
}
