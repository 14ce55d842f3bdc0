#include "dialogs/d_mngcolumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_checklistbox.h"

namespace {
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint,
                        const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setText(text);
  return b;
}
}  // namespace

TdlgMngColumns::TdlgMngColumns(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgMngColumns"));
  setWindowTitle(QStringLiteral("Налаштування стовпчиків"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Виберіть, які стовпчики показувати"), ClientArea()));
  auto* row = new QHBoxLayout;
  clbColumns = new TCheckListBox(ClientArea());
  clbColumns->setObjectName(QStringLiteral("clbColumns"));
  row->addWidget(clbColumns, 1);
  auto* buttons = new QVBoxLayout;
  btnSelAll =
      MakeButton(ClientArea(), "btnSelAll", QStringLiteral("Вибрати все"), QStringLiteral("✓"));
  btnUncheckID =
      MakeButton(ClientArea(), "btnUncheckID", QStringLiteral("Зняти помітку з ідентифікаторів"),
                 QStringLiteral("ІД"));
  btnUncheckAll = MakeButton(ClientArea(), "btnUncheckAll",
                             QStringLiteral("Зняти помітку з усього"), QStringLiteral("✗"));
  btnSelDefaults = MakeButton(ClientArea(), "btnSelDefaults", QStringLiteral("Вибрати типові"),
                              QStringLiteral("★"));
  for (QToolButton* b : {btnSelAll, btnUncheckID, btnUncheckAll, btnSelDefaults})
    buttons->addWidget(b);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addLayout(row, 1);
  resize(360, 420);
  connect(btnSelAll, &QToolButton::clicked, this, [this] { btnSelAllClick(); });
  connect(btnUncheckID, &QToolButton::clicked, this, [this] { btnUncheckIDClick(); });
  connect(btnUncheckAll, &QToolButton::clicked, this, [this] { btnUncheckAllClick(); });
  connect(btnSelDefaults, &QToolButton::clicked, this, [this] { btnSelDefaultsClick(); });
}

void TdlgMngColumns::FormShow() {
  clbColumns->clear();
  for (const auto& entry : FVisibleColumns) clbColumns->AddItem(entry.first, entry.second, true);
  for (const auto& entry : FUnvisibleColumns) clbColumns->AddItem(entry.first, entry.second, false);
  clbColumns->SortAlphabetically();
  TfrmParentDlg::FormShow();
}

void TdlgMngColumns::btnOKClick() {
  FVisibleColumns.clear();
  for (int line = 0; line < clbColumns->Count(); ++line)
    if (clbColumns->Checked(line))
      FVisibleColumns.append({clbColumns->Text(line), clbColumns->Data(line)});
  TfrmParentDlg::btnOKClick();
}

void TdlgMngColumns::btnSelAllClick() { clbColumns->CheckAll(true); }
void TdlgMngColumns::btnUncheckAllClick() { clbColumns->CheckAll(false); }

void TdlgMngColumns::btnUncheckIDClick() {
  for (int line = 0; line < clbColumns->Count(); ++line)
    clbColumns->SetChecked(line, !clbColumns->Text(line).toUpper().contains(QStringLiteral("ІД")));
}

void TdlgMngColumns::btnSelDefaultsClick() {
  clbColumns->CheckAll(false);
  for (int line = 0; line < clbColumns->Count(); ++line)
    for (const auto& entry : FDefaultColumns)
      if (entry.second == clbColumns->Data(line)) clbColumns->SetChecked(line, true);
}

TdlgMngColumns* dlgMngColumns(const TWindowContext& context) {
  return SingleDialog<TdlgMngColumns>(context);
}
