/*
 * Shows a grid's columns as one ticked list and gives back the ticked ones. The caller's lists are
 * copied into the check list on each show, the buttons change ticks there, and OK rebuilds the
 * visible list from it. Until OK the caller's lists stay untouched, so cancelling needs no undo.
 */
#include "dialogs/d_mngcolumns.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_checklistbox.h"
#include "ui/u_commands.h"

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
  // Each row ties a caption, hint and handler to the member that receives the created button. The
  // order of rows is the order in which the buttons are declared to the layout.
  static const TCommand<TdlgMngColumns> kCommands[] = {
      {.Name = "btnSelAll",
       .Caption = "✓",
       .Hint = "Вибрати все",
       .Click = &TdlgMngColumns::btnSelAllClick,
       .Button = &TdlgMngColumns::btnSelAll},
      {.Name = "btnUncheckID",
       .Caption = "ІД",
       .Hint = "Зняти помітку з ідентифікаторів",
       .Click = &TdlgMngColumns::btnUncheckIDClick,
       .Button = &TdlgMngColumns::btnUncheckID},
      {.Name = "btnUncheckAll",
       .Caption = "✗",
       .Hint = "Зняти помітку з усього",
       .Click = &TdlgMngColumns::btnUncheckAllClick,
       .Button = &TdlgMngColumns::btnUncheckAll},
      {.Name = "btnSelDefaults",
       .Caption = "★",
       .Hint = "Вибрати типові",
       .Click = &TdlgMngColumns::btnSelDefaultsClick,
       .Button = &TdlgMngColumns::btnSelDefaults},
  };
  AddCommandButtons<TdlgMngColumns>(this, ClientArea(), buttons, kCommands);
  buttons->addStretch(1);
  row->addLayout(buttons);
  layout->addLayout(row, 1);
  resize(360, 420);
}

// The instance is reused, so the old lines are cleared before both lists are added. Each line
// carries its column index as data, which keeps it identifiable after sorting.
void TdlgMngColumns::FormShow() {
  clbColumns->clear();
  for (const auto& entry : FVisibleColumns) clbColumns->AddItem(entry.first, entry.second, true);
  for (const auto& entry : FUnvisibleColumns) clbColumns->AddItem(entry.first, entry.second, false);
  clbColumns->SortAlphabetically();
  TfrmParentDlg::FormShow();
}

// The result follows the sorted lines of the list, not the order the caller passed in.
// FUnvisibleColumns is not rebuilt, so the caller must fill the lists again before the next show.
void TdlgMngColumns::btnOKClick() {
  FVisibleColumns.clear();
  for (int line = 0; line < clbColumns->Count(); ++line)
    if (clbColumns->Checked(line))
      FVisibleColumns.append({clbColumns->Text(line), clbColumns->Data(line)});
  TfrmParentDlg::btnOKClick();
}

void TdlgMngColumns::btnSelAllClick() { clbColumns->CheckAll(true); }
void TdlgMngColumns::btnUncheckAllClick() { clbColumns->CheckAll(false); }

// Sets every line from its caption: "ІД контрагента" loses its tick, while "Назва" gets one even
// if it had none. Upper-casing makes the test ignore case.
void TdlgMngColumns::btnUncheckIDClick() {
  for (int line = 0; line < clbColumns->Count(); ++line)
    clbColumns->SetChecked(line, !clbColumns->Text(line).toUpper().contains(QStringLiteral("ІД")));
}

// Defaults are matched by column index, so captions may differ. A default that is not in the list
// is skipped, and with no defaults nothing stays ticked.
void TdlgMngColumns::btnSelDefaultsClick() {
  clbColumns->CheckAll(false);
  for (int line = 0; line < clbColumns->Count(); ++line)
    for (const auto& entry : FDefaultColumns)
      if (entry.second == clbColumns->Data(line)) clbColumns->SetChecked(line, true);
}

TdlgMngColumns* dlgMngColumns(const TWindowContext& context) {
  return SingleDialog<TdlgMngColumns>(context);
}
