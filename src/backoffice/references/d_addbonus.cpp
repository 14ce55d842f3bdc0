/*
 * Takes a bonus sum with its reason and writes them as one row of s_discounts. The insert
 * statement is part of the dialog's declaration, but StoreBonus runs it directly, with the
 * counterparty passed in by the caller and the other values read from the editors. The dialog
 * therefore has to hold the entered values until StoreBonus has been called; the alias label is
 * for display only and plays no part in the insert.
 */
#include "d_addbonus.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "money/u_moneyinput.h"
#include "registry/u_windowcontext.h"

// The parameter names in InsertSQL must match those StoreBonus binds, and fdsBonus must stay the
// first data set, since StoreBonus takes it by position.
const TRowEditDecl& TdlgAddBonus::Decl() {
  static const TRowEditDecl decl{
      .Name = QStringLiteral("dlgAddBonus"),
      .Title = QStringLiteral("Додати бонус"),
      .Fields = {{.Field = "SUMM", .Caption = "Сума", .Name = "edtSumm"},
                 {.Field = "REASON",
                  .Caption = "Причина/примітка",
                  .Name = "edtReason",
                  .MaxLength = 256}},
      .DataSets = {{.Name = QStringLiteral("fdsBonus"),
                    .InsertSQL = QStringLiteral(
                        "insert into s_discounts (cagent_id, discount_summ, discount_note) "
                        "values (:CAGENT_ID, :DISCOUNT_SUMM, :DISCOUNT_NOTE)")}}};
  return decl;
}

TdlgAddBonus::TdlgAddBonus(const TWindowContext& context, QWidget* parent)
    : TdlgRowEdit(Decl(), context, parent) {
  edtSumm = qobject_cast<QLineEdit*>(Editor(QStringLiteral("SUMM")));
  edtReason = qobject_cast<QLineEdit*>(Editor(QStringLiteral("REASON")));
  lblCagentAlias = new QLabel(ClientArea());
  lblCagentAlias->setObjectName(QStringLiteral("lblCagentAlias"));
  Form()->insertRow(0, lblCagentAlias);
  EditValues();
  resize(380, 140);
}

void TdlgAddBonus::FormShow() {
  TdlgRowEdit::FormShow();
  edtSumm->setFocus();
  // With the old sum selected, the first key typed replaces it.
  edtSumm->selectAll();
}

void TdlgAddBonus::SetCagentAlias(const QString& alias) { lblCagentAlias->setText(alias); }

// Parses the editor's text on each call, so the result follows what is typed at that moment; a
// failed parse yields a default TDecimal, whatever was left in value.
TDecimal TdlgAddBonus::BonusSumm() const {
  TDecimal value;
  return TryReadUserNumber(EditorText(QStringLiteral("SUMM")), value) ? value : TDecimal();
}

void TdlgAddBonus::SetBonusSumm(const TDecimal& summ) {
  SetValue(QStringLiteral("SUMM"), summ.ToString());
}

QString TdlgAddBonus::BonusReason() const { return EditorText(QStringLiteral("REASON")); }

// Sends the sum as TDecimal's text rather than as a double, which keeps binary rounding out of it.
TFbExecResult TdlgAddBonus::StoreBonus(const QVariant& cagentId) const {
  return Context().Database->Execute(Decl().DataSets.first().InsertSQL,
                                     {{QStringLiteral("CAGENT_ID"), cagentId},
                                      {QStringLiteral("DISCOUNT_SUMM"), BonusSumm().ToString()},
                                      {QStringLiteral("DISCOUNT_NOTE"), BonusReason()}});
}

TdlgAddBonus* dlgAddBonus(const TWindowContext& context) {
  return SingleDialog<TdlgAddBonus>(context);
}
