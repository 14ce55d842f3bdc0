/*
 * Collects a search text, its replacement and a case option. The dialog does no searching itself:
 * its caller presets the fields through the setters, shows it and reads the same fields back
 * through the getters. The widgets are the only state, so what was typed stays in them until a
 * setter or the user changes it.
 */
#include "d_findreplace.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TdlgFindReplace::TdlgFindReplace(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgFindReplace"));
  setWindowTitle(QStringLiteral("Пошук і заміна"));
  auto* layout = new QFormLayout(ClientArea());
  edtFind = new QLineEdit(ClientArea());
  edtFind->setObjectName(QStringLiteral("edtFind"));
  edtReplace = new QLineEdit(ClientArea());
  edtReplace->setObjectName(QStringLiteral("edtReplace"));
  chbIgnoreCase = new QCheckBox(QStringLiteral("Ігнорувати регістр"), ClientArea());
  chbIgnoreCase->setObjectName(QStringLiteral("chbIgnoreCase"));
  layout->addRow(QStringLiteral("Знайти"), edtFind);
  layout->addRow(QStringLiteral("Замінити на"), edtReplace);
  // Added without a label, the check box spans both columns of the form.
  layout->addRow(chbIgnoreCase);
  resize(420, 150);
}

// Returned untrimmed, since leading and trailing spaces can be part of what is sought; an empty
// text is passed on as well, so the caller has to deal with it.
QString TdlgFindReplace::TextFind() const { return edtFind->text(); }
void TdlgFindReplace::SetTextFind(const QString& text) { edtFind->setText(text); }
QString TdlgFindReplace::TextReplace() const { return edtReplace->text(); }
void TdlgFindReplace::SetTextReplace(const QString& text) { edtReplace->setText(text); }
bool TdlgFindReplace::IgnoreCase() const { return chbIgnoreCase->isChecked(); }
void TdlgFindReplace::SetIgnoreCase(bool on) { chbIgnoreCase->setChecked(on); }

TdlgFindReplace* dlgFindReplace(const TWindowContext& context) {
  return SingleDialog<TdlgFindReplace>(context);
}
