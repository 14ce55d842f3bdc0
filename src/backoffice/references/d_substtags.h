#pragma once
// TdlgSubstTags: which tag ("Параметр") corresponds to which ("відповідає параметру"), both
// chosen from the tags re-read at every showing. OK stays disabled until both lists have a tag.

#include "forms/f_parentdlg.h"

class QComboBox;

class TdlgSubstTags : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSubstTags(const TWindowContext& context, QWidget* parent = nullptr);

  // The ids of the chosen tags (0: none).
  int Tag1() const;
  int Tag2() const;

  QComboBox* cmbTag1 = nullptr;
  QComboBox* cmbTag2 = nullptr;

 protected:
  void FormShow() override;

 private:
  void UpdateOK();
};
