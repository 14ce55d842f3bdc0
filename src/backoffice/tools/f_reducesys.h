#pragma once
// TfrmReduceSystem ("Система знижок", document type 38): the discount rules of S_REDUCESYSTEM
// in four tabs: goods and group rules, personal rules, accumulative rules by counterparty type,
// and every rule with an editor below. The window only keeps the rules; the database applies
// them to sales. The editor refuses a choice with nothing picked, a payment change without a
// method and sums or numbers that are not numbers, before anything is written; every delete
// asks first. Main thread only.

#include "forms/f_parentchild.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TFbDataSet;
class TFbDataSetModel;

class TfrmReduceSystem : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmReduceSystem(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void ReloadForm() override;
  QAbstractItemModel* PrintingDS() const override;

  // Tab "Знижки на окремі товари".
  void btnAddGoodsClick();
  void btnAddGroupClick();
  // Tab "Персональні знижки".
  void btnAddPersonClick();
  void btnAddPersonGoodsClick();
  // Tab "Накопичувальні знижки": the new rule and the renumbering in one unit of work.
  void btnAddAccumClick();
  // Deletes the current rule of the active tab after the user confirms.
  void DeleteCurrent();
  // Tab "Усі знижки".
  void LoadEditor();
  void btnForWhatClick();
  void btnForWhomClick();
  void ActionChanged(bool byUser);
  void btnEditAddClick();
  void btnApplyClick();

  TFbDataSet* fdsReduceGoods = nullptr;
  TFbDataSet* fdsReducePersonal = nullptr;
  TFbDataSet* fdsReduceDiscount = nullptr;
  TFbDataSet* fdsReduceSystem = nullptr;
  TDBGrid* edbReduceGoods = nullptr;
  TDBGrid* edbReducePersonal = nullptr;
  TDBGrid* edbReduceDiscount = nullptr;
  TDBGrid* edbReduceSystem = nullptr;
  QTabWidget* pgcReduce = nullptr;
  QToolButton* btnAddGoods = nullptr;
  QToolButton* btnAddGroup = nullptr;
  QToolButton* btnDelGoods = nullptr;
  QToolButton* btnAddPerson = nullptr;
  QToolButton* btnAddPersonGoods = nullptr;
  QToolButton* btnDelPerson = nullptr;
  QToolButton* btnAddAccum = nullptr;
  QToolButton* btnDelAccum = nullptr;
  QLineEdit* edtPriority = nullptr;
  QLineEdit* edtSumm = nullptr;
  QLineEdit* edtPercent = nullptr;
  QButtonGroup* rgrForWhat = nullptr;
  QButtonGroup* rgrForWhom = nullptr;
  QToolButton* btnForWhat = nullptr;
  QToolButton* btnForWhom = nullptr;
  QLabel* lblForWhat = nullptr;
  QLabel* lblForWhom = nullptr;
  QComboBox* cmbAction = nullptr;
  QComboBox* cmbActionParam = nullptr;
  QLineEdit* edtNote = nullptr;
  QToolButton* btnEditAdd = nullptr;
  QToolButton* btnEditDelete = nullptr;
  QToolButton* btnApply = nullptr;

  int ReduceTovarID = -1;
  int ReduceGroupID = -1;
  int ReduceCagentID = -1;
  int ReduceCagentGroup = -1;
  int ReduceCagentType = -1;

 private:
  void PostSoon(TFbDataSet* ds);
  void RefreshAll(int locateId);
  TFbDataSetModel* FSystemModel = nullptr;
  bool FLoading = false;
};
