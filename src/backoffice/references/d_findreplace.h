#pragma once
// TdlgFindReplace: the texts of a find-and-replace ("Знайти", "Замінити на") and whether letter
// case is ignored. Made once and reused, so it keeps its last texts. Main thread only.

#include "forms/f_parentdlg.h"

class QCheckBox;
class QLineEdit;

class TdlgFindReplace : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgFindReplace(const TWindowContext& context, QWidget* parent = nullptr);

  QString TextFind() const;
  void SetTextFind(const QString& text);
  QString TextReplace() const;
  void SetTextReplace(const QString& text);
  bool IgnoreCase() const;
  void SetIgnoreCase(bool on);

  QLineEdit* edtFind = nullptr;
  QLineEdit* edtReplace = nullptr;
  QCheckBox* chbIgnoreCase = nullptr;
};

TdlgFindReplace* dlgFindReplace(const TWindowContext& context);
