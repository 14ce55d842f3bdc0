// The table panels of the classic order list: one coloured square per table of the cash
// desk's halls, one row per hall; a click finds the table's order, Ctrl + click or a right
// click moves the current order (after a login) or its ticked lines (all in one transaction)
// to that table.
#include <QLabel>
#include <QMouseEvent>

#include "core/u_logger.h"
#include "dialogs/d_login.h"
#include "f_bar.h"
#include "main/f_parentmain.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_orderstates.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kSquare = 32;
// The property that ties a square to its table ID; lookup, redrawing and clicks all go through it.
const char* const kTableTag = "TableTag";

// A label that knows its table and passes clicks to the form. The panel given as parent owns it,
// while FBar is only borrowed and must outlive it. The class has no Q_OBJECT, so the code below
// searches for QLabel and casts; pnlTablesState must therefore hold no labels of another kind.
class TTableSquare : public QLabel {
 public:
  TTableSquare(TfrmBar* bar, int tableId, const QString& name, QWidget* parent)
      : QLabel(name, parent), FBar(bar) {
    setProperty(kTableTag, tableId);
    setObjectName(QStringLiteral("pnlTable%1").arg(tableId));
    setToolTip(name);
    setFixedSize(kSquare, kSquare);
    setAlignment(Qt::AlignCenter);
    // Without this a child widget does not paint its own background, and the state colour set
    // through the palette would not show.
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
  }
  // The text turns white on dark colours and black on light ones: a dark blue (0, 0, 128) has a
  // lightness of about 64 and gets white, a grey (200, 200, 200) gets black.
  void SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, color.lightness() < 128 ? Qt::white : Qt::black);
    setPalette(p);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    const bool move =
        event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
      FBar->TableSquareClick(property(kTableTag).toInt(), move);
  }

 private:
  TfrmBar* FBar;
};

}  // namespace

QWidget* TfrmBar::TableSquare(int tableId) const {
  for (QLabel* l : pnlTablesState->findChildren<QLabel*>())
    if (l->property(kTableTag).toInt() == tableId) return l;
  return nullptr;
}

// Places and colours the squares from qryTablesState, then lets RenewTableTimes set their texts
// and recolour them by the latest order.
void TfrmBar::BuildTablePanels() {
  // A call that arrives while a redraw is running returns without doing anything.
  if (RedrawInProcess) return;
  RedrawInProcess = true;
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(Declaration().DataSets[4].SelectSQL);
    q.SetParam(QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID());
    q.ExecQuery();
    // The height starts at one row, so the panel keeps 32 pixels even when the desk has no tables.
    int height = kSquare, left = 0, top = 0;
    QVariant hall;
    for (; !q.Eof(); q.Next()) {
      const QVariant rowHall = q.Value(QStringLiteral("HALL_ID"));
      if (hall.isValid() && rowHall != hall) {
        height += kSquare;
        left = 0;
        top += kSquare;
      }
      hall = rowHall;
      // Wraps a hall that is too wide. In a panel of 100 pixels the squares stand at 0, 32 and 64;
      // the fourth would end at 128, so it goes to the next row. The check on left keeps a panel
      // narrower than one square from adding an empty row before each table.
      if (pnlTablesState->width() < left + kSquare && left > 0) {
        height += kSquare;
        left = 0;
        top += kSquare;
      }
      const int tableId = q.Value(QStringLiteral("TABLE_ID")).toInt();
      auto* square = static_cast<TTableSquare*>(TableSquare(tableId));
      // Existing squares are reused and not deleted. This matters because a move started by a
      // click gets here while that square's own mouse handler is still running.
      if (!square) {
        square = new TTableSquare(this, tableId, q.Value(QStringLiteral("TABLE_NAME")).toString(),
                                  pnlTablesState);
        // A child created after its parent became visible stays hidden until it is shown.
        square->show();
      }
      square->move(left, top);
      square->SetColor(OrderStateColor(q.Value(QStringLiteral("TABLE_STATE")).toInt()));
      left += kSquare;
    }
    q.Close();
    pnlTablesState->setFixedHeight(height);
    RedrawInProcess = false;
    RenewTableTimes();
  } catch (...) {
    // If the flag stayed set, each later redraw would return at once. The error is passed on after
    // that.
    RedrawInProcess = false;
    LogLine(llError, QStringLiteral("Error while tables redrawing."));
    throw;
  }
}

void TfrmBar::RenewTableTimes() {
  if (fdsTableTimes->Active())
    fdsTableTimes->FullRefresh();
  else
    fdsTableTimes->Open();
  // The search below runs up to RecordCount, so the rows have to be fetched first.
  fdsTableTimes->FetchAll();
  const int idField = fdsTableTimes->FieldIndex(QStringLiteral("ID"));
  const int stateField = fdsTableTimes->FieldIndex(QStringLiteral("ORDER_STATE"));
  const int timeField = fdsTableTimes->FieldIndex(QStringLiteral("ORDER_TIME"));
  const int nameField = fdsTableTimes->FieldIndex(QStringLiteral("PLACE_NAME"));
  for (QLabel* l : pnlTablesState->findChildren<QLabel*>()) {
    const int tag = l->property(kTableTag).toInt();
    int row = -1;
    // The first match wins, and the select puts the latest order's state first: with state 2 from
    // 19:10 and state 5 from 18:00, the square shows state 2.
    for (int r = 0; r < fdsTableTimes->RecordCount() && row < 0; ++r)
      if (fdsTableTimes->Value(r, idField).toInt() == tag) row = r;
    if (row < 0) {
      // A table that has a square but no row here shows its ID, such as "7!!!", and keeps the
      // colour it had.
      l->setText(QString::number(tag) + QStringLiteral("!!!"));
      continue;
    }
    const QVariant state = fdsTableTimes->Value(row, stateField);
    // A null state means the table has no order in this shift, and it is painted as state 0.
    static_cast<TTableSquare*>(l)->SetColor(OrderStateColor(state.isNull() ? 0 : state.toInt()));
    // An unpaid order shows the time passed since ORDER_TIME, 01:30 for an hour and a half; a paid
    // one or none shows the table's name.
    if (!state.isNull() && state.toInt() != kOrderStatePaid)
      l->setText(fdsTableTimes->Value(row, timeField).toTime().toString(QStringLiteral("hh:mm")));
    else
      l->setText(fdsTableTimes->Value(row, nameField).toString());
  }
}

void TfrmBar::TableSquareClick(int tableId, bool move) {
  if (!move) {
    // Searches only the loaded list, so an order left out by the waiter or closed-order setting is
    // not found.
    fdsHeaders->Locate(QStringLiteral("TABLE_ID"), tableId);
    return;
  }
  if (CurrentOrderID() <= 0) return;
  // Ticked lines take precedence: while there are any, the order itself stays at its table.
  if (!GlobalCheckList.isEmpty())
    MoveTickedLines(tableId);
  else
    MoveOrder(tableId);
}

void TfrmBar::MoveOrder(int tableId) {
  // A whole order goes only to a free table: one whose newest order of the shift that has
  // begun is not open.
  const QVariant state = TFbQuery::SelectValue(
      Context().Database, Context().Read, Declaration().DataSets[11].SelectSQL,
      {{QStringLiteral("TID"), tableId},
       {QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID()}});
  // Null means no order that has begun, so the table counts as free, as it does with state 0 or 5.
  if (!state.isNull() && state.toInt() >= 1 && state.toInt() <= 4) {
    ShowInformation(QStringLiteral("Цей столик зайнятий."));
    return;
  }
  if (!AskYesNo(QStringLiteral("Поміняти столик для вибраного замовлення?"))) return;
  TdlgLogin* login = ProgramLoginDialog(Context());
  // The login comes before anything is written, so cancelling it or having no rights leaves the
  // order as it was.
  if (login->ShowModal() != mrOk || login->UserRights <= 0) return;
  PostPending();
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("TABLE_ID"), tableId);
  fdsHeaders->Post();
  // The update writes only TABLE_ID; the new TABLE_NAME comes from the view when the row is read
  // again.
  fdsHeaders->Refresh();
  BuildTablePanels();
}

void TfrmBar::MoveTickedLines(int tableId) {
  // Lines join the open order of the target table, so that table is busy by definition: no
  // busy check here.
  if (!AskYesNo(QStringLiteral("Поміняти столик для вибраних позицій?"))) return;
  PostPending();
  const qint64 from = CurrentOrderID();
  const QList<qint64> ticked = GlobalCheckList;
  try {
    const QVariant target = TFbQuery::SelectValue(
        Context().Database, Context().Read, Declaration().DataSets[12].SelectSQL,
        {{QStringLiteral("TID"), tableId},
         {QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID()}});
    // Thrown so that a missing target order ends in the same log row and message as a failed
    // update.
    if (target.isNull()) throw EFbError(QStringLiteral("table %1 has no open order").arg(tableId));
    // All ticked lines or none.
    TFbTransactionScope scope(*Context().Write);
    for (qint64 id : ticked) {
      TFbQuery q(Context().Database, Context().Write);
      q.SetSQL(Declaration().DataSets[13].SelectSQL);
      q.SetParam(QStringLiteral("HEAD_ID"), target);
      q.SetParam(QStringLiteral("ID"), id);
      q.SetParam(QStringLiteral("OLD_HEAD"), from);
      q.ExecQuery();
      // If the second of three lines is no longer in the order, the exception leaves the scope
      // before Commit, so the first line is not moved either.
      if (q.RowsAffected() != 1)
        throw EFbError(QStringLiteral("line %1 is not a line of order %2").arg(id).arg(from));
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Moving the ticked lines of order %1 to table %2 failed: %3")
                         .arg(from)
                         .arg(tableId)
                         .arg(e.Message()));
    ShowError(
        QStringLiteral("Не вдалось змінити столик для вибраних позицій. \r\nМожливо ви вказали "
                       "столик, на якому немає "
                       "замовлення."));
    return;
  }
  // Reached only after the commit; after a failure the ticks stay, so the user can pick another
  // table.
  GlobalCheckList.clear();
  // The lines were moved by direct statements that the dataset knows nothing of, so it has to be
  // read again.
  fdsContents->FullRefresh();
  RereadOrder();
  BuildTablePanels();
}
