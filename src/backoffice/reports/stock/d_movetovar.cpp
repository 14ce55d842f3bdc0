/*
 * Takes a sender, a receiver and a quantity and books the move with one database statement. Each
 * party is a pair of lists, counterparty and storage, whose entries carry the database id as item
 * data; the getters and setters work on these ids through IdOf and Choose. FillLists loads the
 * lists on demand, so callers may set properties in any order before showing the dialog. TovarCode
 * is a plain field that is read only when OK is pressed.
 */
#include "d_movetovar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include "main/f_parentmain.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {
QComboBox* List(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setEditable(false);
  return c;
}
int IdOf(const QComboBox* c) { return c->currentIndex() < 0 ? -1 : c->currentData().toInt(); }
// findData gives -1 for an id that is not in the list; passing that on would clear the selection,
// so the old choice is kept instead.
void Choose(QComboBox* c, int id) {
  const int at = c->findData(id);
  if (at >= 0) c->setCurrentIndex(at);
}
}  // namespace

TdlgMoveTovar::TdlgMoveTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgMoveTovar"));
  setWindowTitle(QStringLiteral("Передача товару"));
  auto* layout = new QFormLayout(ClientArea());
  cmbSndCAgent = List(ClientArea(), "cmbSndCAgent");
  cmbSndStorage = List(ClientArea(), "cmbSndStorage");
  cmbRcvCAgent = List(ClientArea(), "cmbRcvCAgent");
  cmbRcvStorage = List(ClientArea(), "cmbRcvStorage");
  edtAmount = new QLineEdit(ClientArea());
  edtAmount->setObjectName(QStringLiteral("edtAmount"));
  layout->addRow(QStringLiteral("Відправник"), cmbSndCAgent);
  layout->addRow(QStringLiteral("зі складу"), cmbSndStorage);
  layout->addRow(QStringLiteral("Одержувач"), cmbRcvCAgent);
  layout->addRow(QStringLiteral("на склад"), cmbRcvStorage);
  layout->addRow(QStringLiteral("Кількість"), edtAmount);
  resize(420, 220);
}

// Runs the two queries once for the life of the dialog, so storages or counterparties added later
// do not appear in it.
void TdlgMoveTovar::FillLists() {
  if (FFilled) return;
  FFilled = true;
  // One query fills both lists of a pair, so sender and receiver offer the same entries in the
  // same order. Field 0 is the id stored with the entry, field 1 the text shown.
  auto fill = [this](const QString& sql, std::initializer_list<QComboBox*> lists) {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(sql);
    for (q.ExecQuery(); !q.Eof(); q.Next())
      for (QComboBox* c : lists)
        c->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
    q.Close();
  };
  fill(RestsSql::Storages(), {cmbSndStorage, cmbRcvStorage});
  fill(RestsSql::InternalCagents(), {cmbSndCAgent, cmbRcvCAgent});
}

int TdlgMoveTovar::SndCAgent() const { return IdOf(cmbSndCAgent); }
// The lists must be filled before the choice: in an empty list no id is found and the setting
// would be lost. The other three setters follow the same order.
void TdlgMoveTovar::SetSndCAgent(int id) {
  FillLists();
  Choose(cmbSndCAgent, id);
}
int TdlgMoveTovar::SndStorage() const { return IdOf(cmbSndStorage); }
void TdlgMoveTovar::SetSndStorage(int id) {
  FillLists();
  Choose(cmbSndStorage, id);
}
int TdlgMoveTovar::RcvCAgent() const { return IdOf(cmbRcvCAgent); }
void TdlgMoveTovar::SetRcvCAgent(int id) {
  FillLists();
  Choose(cmbRcvCAgent, id);
}
int TdlgMoveTovar::RcvStorage() const { return IdOf(cmbRcvStorage); }
void TdlgMoveTovar::SetRcvStorage(int id) {
  FillLists();
  Choose(cmbRcvStorage, id);
}

TDecimal TdlgMoveTovar::Amount() const {
  TDecimal d;
  return ReadDecimal(edtAmount->text(), &d) ? d : TDecimal();
}
void TdlgMoveTovar::SetAmount(const TDecimal& amount) { edtAmount->setText(amount.ToString()); }

// Books the move and lets the base class accept the dialog only when the statement succeeded.
// FillLists is called for the case that no setter ran before; otherwise it returns at once.
void TdlgMoveTovar::btnOKClick() {
  FillLists();
  const TfrmParentMain* main = Context().Main;
  // Three decimals, as amounts are kept: rounding to two would move more than is there.
  const TFbExecResult result = Context().Database->Execute(
      RestsSql::AddItemToMove(),
      {{QStringLiteral("SND_CAGENT"), SndCAgent()},
       {QStringLiteral("SND_STORAGE"), SndStorage()},
       {QStringLiteral("RCV_CAGENT"), RcvCAgent()},
       {QStringLiteral("RCV_STORAGE"), RcvStorage()},
       {QStringLiteral("TOVAR_CODE"), TovarCode},
       {QStringLiteral("AMOUNT"), QVariant::fromValue(Amount().Round(3))},
       {QStringLiteral("USER_ID"), main ? main->Session().UserID() : 0}});
  if (!result) {
    ShowError(QStringLiteral("Товар не передано.\r\n") + result.UserMessage(), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgMoveTovar* dlgMoveTovar(const TWindowContext& context) {
  return SingleDialog<TdlgMoveTovar>(context);
}
