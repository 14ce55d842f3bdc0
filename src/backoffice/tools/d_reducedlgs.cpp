/*
 * Collects the values of a discount rule: a sum with a percent in one dialog, a type with an
 * optional group in the other. Neither dialog writes to the database, and the getters read the
 * widgets directly, so the widgets are where the values are kept. In both, btnOKClick is the gate:
 * the base version is called after the checks pass and not before. With groups in use, a change of
 * type reloads the group list by a query.
 */
#include "d_reducedlgs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>

#include "registry/u_windowcontext.h"
#include "u_decimal.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

// The index is the type number stored with the list item, so entries must keep their places:
// "Оптовий покупець" is 3.
const char* const kTypes[] = {"Системний",          "Внутрішній",
                              "Постачальник",       "Оптовий покупець",
                              "Постійний клієнт",   "Постачальник і покупець",
                              "Працівник (знижка)", "Працівник (націнка)",
                              "Дистриб'ютор",       "Постійний покупець"};

}  // namespace

TdlgNewDiscount::TdlgNewDiscount(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgNewDiscount"));
  setWindowTitle(QStringLiteral("Додати знижку"));
  auto* form = new QFormLayout(ClientArea());
  edtSumm = new QLineEdit(QStringLiteral("0"), ClientArea());
  edtSumm->setObjectName(QStringLiteral("edtSumm"));
  edtPercent = new QLineEdit(QStringLiteral("0"), ClientArea());
  edtPercent->setObjectName(QStringLiteral("edtPercent"));
  // The validator limits typing, but an empty field or a value set from code can still break the
  // range, which is why btnOKClick checks the percent again.
  edtPercent->setValidator(new QIntValidator(0, 100, edtPercent));
  form->addRow(QStringLiteral("Сума покупок"), edtSumm);
  form->addRow(QStringLiteral("Відсоток знижки"), edtPercent);
}

// Gives the text with a decimal point, as it is fed to the parser: " 100,50 " becomes "100.50".
// Nothing is checked here, so before OK the result may not be a number.
QString TdlgNewDiscount::DiscountSumm() const {
  return edtSumm->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}
void TdlgNewDiscount::SetDiscountSumm(const QString& summ) { edtSumm->setText(summ); }
int TdlgNewDiscount::DiscountPercent() const { return edtPercent->text().toInt(); }
void TdlgNewDiscount::SetDiscountPercent(int percent) {
  edtPercent->setText(QString::number(percent));
}

void TdlgNewDiscount::btnOKClick() {
  TDecimal summ;
  bool percentOk = false;
  // percentOk tells an empty field from a typed 0; DiscountPercent gives 0 for both.
  const int percent = edtPercent->text().toInt(&percentOk);
  if (!TDecimal::TryParse(DiscountSumm(), summ) || summ.IsNegative()) {
    ShowWarning(QStringLiteral("Сума покупок має бути числом, не меншим за 0."), this);
    return;
  }
  if (!percentOk || percent < 0 || percent > 100) {
    ShowWarning(QStringLiteral("Відсоток знижки має бути цілим числом від 0 до 100."), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgSelCAgentType::TdlgSelCAgentType(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelCAgentType"));
  setWindowTitle(QStringLiteral("Виберіть тип"));
  auto* row = new QHBoxLayout(ClientArea());
  lstTypes = new QListWidget(ClientArea());
  lstTypes->setObjectName(QStringLiteral("lstTypes"));
  lstTypes->setFixedWidth(200);
  for (int type = 0; type < int(std::size(kTypes)); ++type) {
    auto* item = new QListWidgetItem(QString::fromUtf8(kTypes[type]), lstTypes);
    item->setData(Qt::UserRole, type);
  }
  lstSubtypes = new QListWidget(ClientArea());
  lstSubtypes->setObjectName(QStringLiteral("lstSubtypes"));
  lstSubtypes->setFixedWidth(200);
  row->addWidget(lstTypes);
  row->addWidget(lstSubtypes);
  SetUseSubtype(false);
  connect(lstTypes, &QListWidget::currentRowChanged, this, [this] {
    if (FUseSubtype) FillSubtypes();
  });
}

int TdlgSelCAgentType::CTypeID() const {
  return lstTypes->currentItem() ? lstTypes->currentItem()->data(Qt::UserRole).toInt() : -1;
}
void TdlgSelCAgentType::SetCTypeID(int type) {
  // A type that is not in the list leaves the selection as it was.
  for (int i = 0; i < lstTypes->count(); ++i)
    if (lstTypes->item(i)->data(Qt::UserRole).toInt() == type) lstTypes->setCurrentRow(i);
}
QString TdlgSelCAgentType::CTypeName() const {
  return lstTypes->currentItem() ? lstTypes->currentItem()->text() : QString();
}
void TdlgSelCAgentType::SetCTypeName(const QString& name) {
  const QList<QListWidgetItem*> found = lstTypes->findItems(name, Qt::MatchExactly);
  if (!found.isEmpty()) lstTypes->setCurrentItem(found.first());
}

// Both lists are fixed at 200 wide, so the client area becomes 408 with groups (200 + 200 + 8) and
// 205 without. Turning groups on also fills them for the type already selected, which would
// otherwise wait for the next change of row.
void TdlgSelCAgentType::SetUseSubtype(bool use) {
  FUseSubtype = use;
  lstSubtypes->setVisible(use);
  ClientArea()->setFixedWidth(use ? lstTypes->width() + lstSubtypes->width() + 8
                                  : lstTypes->width() + 5);
  if (use) FillSubtypes();
}

// Gives -1 both when groups are off and when none is selected.
int TdlgSelCAgentType::SubTypeID() const {
  if (!FUseSubtype || !lstSubtypes->currentItem()) return -1;
  return lstSubtypes->currentItem()->data(Qt::UserRole).toInt();
}
QString TdlgSelCAgentType::SubTypeName() const {
  if (!FUseSubtype || !lstSubtypes->currentItem()) return {};
  return lstSubtypes->currentItem()->text();
}

void TdlgSelCAgentType::FillSubtypes() {
  // Cleared before the early return, so that groups of the former type do not stay on offer when
  // no type is selected.
  lstSubtypes->clear();
  const TWindowContext& context = Context();
  if (!context.Database || CTypeID() < 0) return;
  TFbQuery q(context.Database, context.Read);
  // A retired group is never offered: the sale-time rule passes over its members.
  q.SetSQL(
      QStringLiteral("select ID, NAME from R_CONTRAGENTS_SUBTYPES where PARENT = :PARENT "
                     "and coalesce(DELETED, 0) = 0"));
  q.SetParam(QStringLiteral("PARENT"), CTypeID());
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    auto* item = new QListWidgetItem(q.Value(QStringLiteral("NAME")).toString(), lstSubtypes);
    item->setData(Qt::UserRole, q.Value(QStringLiteral("ID")));
  }
  q.Close();
}

void TdlgSelCAgentType::btnOKClick() {
  if (CTypeID() < 0) return;
  // A type that has no groups is accepted, and SubTypeID then gives -1.
  if (FUseSubtype && lstSubtypes->count() > 0 && !lstSubtypes->currentItem()) return;
  TfrmParentDlg::btnOKClick();
}
