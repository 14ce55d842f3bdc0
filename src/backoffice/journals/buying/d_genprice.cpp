/*
 * Collects the parameters for generating an optimal price list by one of two methods and stores
 * them as settings rows. Whichever group the user touched last decides the method: clicking a
 * supplier or typing a column chooses the price lists, typing a mark-up chooses the deliveries.
 * Each supplier's list item carries its ID and price column, so the single column box only edits
 * the current item. OK checks the input, replaces the rows of the chosen method in one
 * transaction, and closes the dialog only if that worked.
 */
#include "d_genprice.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
// Data kept on each supplier's item: its ID and the price column to analyse.
constexpr int kCagentRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole + 1;
}  // namespace

TdlgGenPrice::TdlgGenPrice(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgGenPrice"));
  setWindowTitle(QStringLiteral("Формування оптимального прайсу"));
  grbPriceLists = new QGroupBox(QStringLiteral("На основі прайс-листів"), ClientArea());
  lstProviders = new QListWidget(grbPriceLists);
  lstProviders->setObjectName(QStringLiteral("lstProviders"));
  edtColumn = new QLineEdit(QStringLiteral("0"), grbPriceLists);
  edtColumn->setObjectName(QStringLiteral("edtColumn"));
  auto* lists = new QFormLayout(grbPriceLists);
  lists->addRow(new QLabel(QStringLiteral("Постачальники"), grbPriceLists));
  lists->addRow(lstProviders);
  lists->addRow(QStringLiteral("Аналізувати колонку"), edtColumn);
  grbDeliveries = new QGroupBox(QStringLiteral("На основі прихідних накладних"), ClientArea());
  auto* deliveries = new QFormLayout(grbDeliveries);
  // Pointers to the member pointers let one loop create the three boxes and assign them to their
  // fields.
  QLineEdit** edits[] = {&edtAddon1, &edtAddon2, &edtAddon3};
  const char* captions[] = {"Націнка для першого стовпчика", "Націнка для другого стовпчика",
                            "Націнка для третього стовпчика"};
  for (int i = 0; i < 3; ++i) {
    *edits[i] = new QLineEdit(QStringLiteral("0"), grbDeliveries);
    (*edits[i])->setObjectName(QStringLiteral("edtAddon%1").arg(i + 1));
    deliveries->addRow(QString::fromUtf8(captions[i]), *edits[i]);
    // Qt emits textEdited only for the user's typing, not for setText, so filling a box from code
    // does not choose a method.
    connect(*edits[i], &QLineEdit::textEdited, this, [this] { FPriceMethod = kFromDeliveries; });
  }
  auto* layout = new QVBoxLayout(ClientArea());
  layout->addWidget(grbPriceLists);
  layout->addWidget(grbDeliveries);
  connect(lstProviders, &QListWidget::itemClicked, this, &TdlgGenPrice::ProviderClicked);
  connect(edtColumn, &QLineEdit::textEdited, this, &TdlgGenPrice::ColumnEdited);
  LoadSettings();
}

void TdlgGenPrice::LoadSettings() {
  FLoading = true;
  lstProviders->clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("SELECT id, alias from r_contragents where ctype in (2,5) order by alias"));
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    auto* item = new QListWidgetItem(q.Value(QStringLiteral("ALIAS")).toString(), lstProviders);
    item->setData(kCagentRole, q.Value(QStringLiteral("ID")).toInt());
    // Column 1 holds until a stored row or the user's typing gives another.
    item->setData(kColumnRole, 1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  q.Close();
  q.SetSQL(QStringLiteral(
      "select key_value, key_comment from s_settings where key_name = 'PRICEPROVIDER'"));
  // Each row names a supplier in KEY_VALUE and its column in KEY_COMMENT: 12 with "3" ticks
  // supplier 12 and gives it column 3. An empty comment keeps column 1, and a supplier not in the
  // list is passed over.
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const int cagent = q.Value(QStringLiteral("KEY_VALUE")).toInt();
    const QString column = q.Value(QStringLiteral("KEY_COMMENT")).toString().trimmed();
    for (int i = 0; i < lstProviders->count(); ++i) {
      QListWidgetItem* item = lstProviders->item(i);
      if (item->data(kCagentRole).toInt() != cagent) continue;
      item->setCheckState(Qt::Checked);
      if (!column.isEmpty()) item->setData(kColumnRole, column.toInt());
    }
  }
  q.Close();
  // Loading is not a choice: until the user touches something, OK has nothing to store.
  FPriceMethod = kNoMethod;
  FLoading = false;
}

void TdlgGenPrice::ProviderClicked(QListWidgetItem* item) {
  if (!item) return;
  // Shows the clicked supplier's own column. As setText does not emit textEdited, ColumnEdited
  // does not run and the item's data stays as it is.
  edtColumn->setText(QString::number(item->data(kColumnRole).toInt()));
  FPriceMethod = kFromPriceLists;
}

// The column belongs to the price lists: it is the clicked supplier's, and keeps method 16.
void TdlgGenPrice::ColumnEdited(const QString& text) {
  if (FLoading) return;
  bool ok = false;
  const int column = text.trimmed().toInt(&ok);
  // Only 1 to 3 reach the item. While the box is empty or holds 4, the supplier keeps its last
  // valid column, though the method still becomes the price lists.
  if (QListWidgetItem* item = lstProviders->currentItem(); item && ok && column >= 1 && column <= 3)
    item->setData(kColumnRole, column);
  FPriceMethod = kFromPriceLists;
}

// Works in two stages: the rows are gathered and checked first, then written. Only the chosen
// method's key is replaced; the other method's rows stay. The error pointer must not be null.
bool TdlgGenPrice::StoreSettings(QString* error) {
  QList<QPair<QString, QString>> rows;  // value, comment
  QString key;
  if (FPriceMethod == kFromDeliveries) {
    key = QStringLiteral("PRICEADDIT");
    const QLineEdit* edits[] = {edtAddon1, edtAddon2, edtAddon3};
    for (int n = 1; n <= 3; ++n) {
      bool ok = false;
      // Spaces around the number are allowed: " 15 " in the second box gives the row value 15,
      // comment 2. An empty box is refused like any other text that is not a whole number.
      const int addon = edits[n - 1]->text().trimmed().toInt(&ok);
      if (!ok) {
        *error = QStringLiteral("Націнка для стовпчика %1 має бути цілим числом: \"%2\"")
                     .arg(n)
                     .arg(edits[n - 1]->text());
        return false;
      }
      rows.append({QString::number(addon), QString::number(n)});
    }
  } else if (FPriceMethod == kFromPriceLists) {
    key = QStringLiteral("PRICEPROVIDER");
    // With no supplier ticked the list stays empty, and the step below then only deletes the old
    // rows.
    for (int i = 0; i < lstProviders->count(); ++i) {
      const QListWidgetItem* item = lstProviders->item(i);
      if (item->checkState() == Qt::Checked)
        rows.append({QString::number(item->data(kCagentRole).toInt()),
                     QString::number(item->data(kColumnRole).toInt())});
    }
  } else {
    // No method chosen counts as success, so OK closes the dialog with the settings untouched.
    return true;
  }
  // All rows or none: the old parameters stay until the new ones are stored.
  try {
    TFbTransactionScope scope(*Context().Write, TFbJoin::Savepoint);
    TFbQuery q(Context().Database, Context().Write);
    // The insert adds rows without looking for old ones, so this must run first or suppliers no
    // longer ticked would remain.
    q.SetSQL(QStringLiteral("delete from s_settings where key_name = :KEY"));
    q.SetParam(QStringLiteral("KEY"), key);
    q.ExecQuery();
    q.SetSQL(QStringLiteral(
        "insert into s_settings (key_name, key_value, key_comment) values (:KEY, :V, :C)"));
    for (const auto& [value, comment] : rows) {
      q.SetParam(QStringLiteral("KEY"), key);
      q.SetParam(QStringLiteral("V"), value);
      q.SetParam(QStringLiteral("C"), comment);
      q.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Storing the optimal price parameters failed: ") + e.Message());
    *error = QStringLiteral("Параметри не збережено: ") + TFbExecResult(e).UserMessage();
    return false;
  }
  return true;
}

void TdlgGenPrice::btnOKClick() {
  QString error;
  if (!StoreSettings(&error)) {
    ShowError(error, this);
    // The base step is skipped, so the dialog stays open with the input for correction.
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgGenPrice* dlgGenPrice(const TWindowContext& context) {
  static QPointer<TdlgGenPrice> dialog;
  // One made for another program (a test's earlier main window) no longer serves.
  if (dialog && dialog->Host() != context.Host) delete dialog;
  // A new dialog has loaded its settings in the constructor; a reused one must re-read them, which
  // also drops the earlier choice of method.
  if (!dialog)
    dialog = CreateForm<TdlgGenPrice>(context);
  else
    dialog->LoadSettings();
  return dialog;
}
