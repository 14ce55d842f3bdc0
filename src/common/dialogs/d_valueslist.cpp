/*
 * Shows the texts stored under one key name and lets the user add, delete or pick one. The list
 * widget is a copy of the table: adding writes a row and reads everything again, while deleting
 * removes the rows first and the widget's item after. Reads use the host's read transaction, and
 * each write has its own scope on the write transaction. SetValueType has to come first, as every
 * query here is bound to the key name it stores.
 */
#include "dialogs/d_valueslist.h"

#include <QFont>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "registry/u_windowhost.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

TdlgValuesList::TdlgValuesList(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgValuesList"));
  setWindowTitle(QStringLiteral("Виберіть значення"));
  lstValues = new QListWidget(ClientArea());
  lstValues->setObjectName(QStringLiteral("lstValues"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(16);
  lstValues->setFont(font);
  btnAdd = new QPushButton(QStringLiteral("Додати"), ClientArea());
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setAutoDefault(false);
  btnDel = new QPushButton(QStringLiteral("Видалити"), ClientArea());
  btnDel->setObjectName(QStringLiteral("btnDel"));
  btnDel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnDel);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lstValues, 1);
  layout->addLayout(buttons);
  resize(360, 320);
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
  // The double click has already made the item current, so confirming returns it through
  // CurrentValue.
  connect(lstValues, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
}

void TdlgValuesList::SetValueType(const QString& keyName) {
  PValueType = keyName;
  ReadValues();
}

// Clearing also drops the selection, so a caller that wants one has to set it afterwards, as
// btnAddClick does.
void TdlgValuesList::ReadValues() {
  lstValues->clear();
  TWindowHost* main = &RequireHost();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select key_value from s_settings where key_name = :KEY_NAME"));
  q.SetParam(QStringLiteral("KEY_NAME"), PValueType);
  QStringList values;
  for (q.ExecQuery(); !q.Eof(); q.Next()) values << q.Value(QStringLiteral("KEY_VALUE")).toString();
  q.Close();
  // Rows stored twice before duplicates were refused are listed once.
  values.removeDuplicates();
  // A plain comparison would go by character codes and put "і" (U+0456) after "я" (U+044F); the
  // locale's rules keep the alphabet's order.
  std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) {
    return QString::localeAwareCompare(a, b) < 0;
  });
  lstValues->addItems(values);
}

// A list widget can have a current item that is not selected. Such an item does not count as
// picked, so it is neither returned nor deleted.
bool TdlgValuesList::HasCurrentValue() const {
  return lstValues->currentItem() && lstValues->currentItem()->isSelected();
}

QString TdlgValuesList::CurrentValue() const {
  return HasCurrentValue() ? lstValues->currentItem()->text() : QString();
}

// The duplicate check runs against the values as last read and is case-sensitive, so "Kg" and "kg"
// can both be listed.
void TdlgValuesList::btnAddClick() {
  const std::optional<QString> typed = InputText(
      QStringLiteral("Нове значення"), QStringLiteral("Вкажіть нове значення"), QString(), this);
  if (!typed || typed->isEmpty()) return;
  const QString value = *typed;
  if (!lstValues->findItems(value, Qt::MatchExactly).isEmpty()) {
    LogLine(llInfo,
            QStringLiteral("Value \"%1\" is already in list %2; not added").arg(value, PValueType));
    ShowWarning(QStringLiteral("Значення '%1' вже є в переліку.").arg(value), this);
    return;
  }
  TWindowHost* main = &RequireHost();
  TFbTransactionScope scope(*main->ftrWrite());
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(QStringLiteral(
      "insert into s_settings (key_name, key_value) values (:KEY_NAME, :KEY_VALUE)"));
  q.SetParam(QStringLiteral("KEY_NAME"), PValueType);
  q.SetParam(QStringLiteral("KEY_VALUE"), value);
  q.ExecQuery();
  // The commit must precede ReadValues, which reads through the other transaction and would not
  // see an uncommitted row.
  scope.Commit();
  ReadValues();
  // Sorting decides where the new value lands, so it is looked up by its text.
  const auto found = lstValues->findItems(value, Qt::MatchExactly);
  if (!found.isEmpty()) lstValues->setCurrentItem(found.first());
}

// Rows are matched by key name and text, so a value stored twice, though listed once, goes away
// completely.
void TdlgValuesList::btnDelClick() {
  if (!HasCurrentValue()) return;
  const QString value = CurrentValue();
  if (!AskYesNo(QStringLiteral("Видалити з переліку '%1'?").arg(value), this)) return;
  TWindowHost* main = &RequireHost();
  TFbTransactionScope scope(*main->ftrWrite());
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(QStringLiteral(
      "delete from s_settings where key_name = :KEY_NAME and key_value = :KEY_VALUE"));
  q.SetParam(QStringLiteral("KEY_NAME"), PValueType);
  q.SetParam(QStringLiteral("KEY_VALUE"), value);
  q.ExecQuery();
  scope.Commit();
  // Deleting the item takes it out of the widget. This comes after the commit, so a failed delete
  // leaves the value listed.
  delete lstValues->currentItem();
}

TdlgValuesList* dlgValuesList(const TWindowContext& context) {
  return SingleDialog<TdlgValuesList>(context);
}
