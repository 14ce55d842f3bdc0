/*
 * Shows a list of codes in a dialog that is kept between uses, filled and read back as plain
 * strings.
 */
#include "d_codeslist.h"

#include <QListWidget>
#include <QVBoxLayout>

TdlgCodesList::TdlgCodesList(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCodesList"));
  setWindowTitle(QStringLiteral("Список невідомих кодів"));
  lbxCodes = new QListWidget(ClientArea());
  lbxCodes->setObjectName(QStringLiteral("lbxCodes"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lbxCodes);
  resize(300, 360);
}

// Clearing first matters because the same dialog serves again and would otherwise still show the
// previous codes.
void TdlgCodesList::SetCodesList(const QStringList& codes) {
  lbxCodes->clear();
  lbxCodes->addItems(codes);
}

// Rebuilt from the rows in display order, duplicates included.
QStringList TdlgCodesList::CodesList() const {
  QStringList out;
  for (int i = 0; i < lbxCodes->count(); ++i) out << lbxCodes->item(i)->text();
  return out;
}

TdlgCodesList* dlgCodesList(const TWindowContext& context) {
  return SingleDialog<TdlgCodesList>(context);
}
