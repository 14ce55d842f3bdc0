#pragma once
// TdlgMngColumns: the column manager of a grid (Ctrl+D, the grid menu's first item). The caller
// fills the three lists (caption, column index), shows it, and on OK reads FVisibleColumns:
// the ticked entries. Created once and reused.

#include <QList>
#include <QPair>

#include "forms/f_parentdlg.h"

class QLabel;
class QToolButton;
class TCheckListBox;

class TdlgMngColumns : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgMngColumns(const TWindowContext& context, QWidget* parent = nullptr);

  using TEntries = QList<QPair<QString, int>>;
  TEntries FVisibleColumns;
  TEntries FUnvisibleColumns;
  TEntries FDefaultColumns;

  TCheckListBox* clbColumns = nullptr;
  QToolButton* btnSelAll = nullptr;
  QToolButton* btnUncheckID = nullptr;
  QToolButton* btnUncheckAll = nullptr;
  QToolButton* btnSelDefaults = nullptr;

  void btnSelAllClick();
  void btnUncheckIDClick();
  void btnUncheckAllClick();
  void btnSelDefaultsClick();

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;
};

// The shared instance, made on first use.
TdlgMngColumns* dlgMngColumns(const TWindowContext& context);
