#pragma once
// TdlgTovarSelection: picks a goods item while showing what is known of it: the groups tree
// with an optional tag filter, the goods of the chosen group and of every group below it
// (goods, services and price-list goods, each once, with the highest of its linked groups
// there), the supplier offers of the highlighted item, its main picture and its description.
// Made once; the node, the list and the filter persist between showings. Clearing the tag
// filter also drops its condition and reads the list again. Main thread only.

#include <memory>

#include "forms/f_parentdlg.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class TDBGrid;
class TDBTreeGrid;
class TFbDataSet;
class TMemTable;
class TTagPanelBuilder;

class TdlgTovarSelection : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarSelection(const TWindowContext& context, QWidget* parent = nullptr);
  ~TdlgTovarSelection() override;
  void FormCreate() override;

  int TovarID() const;
  // Locates the goods item in the list (the list stays where it is when it is not there).
  void SetTovarID(int id);
  int GroupID() const;
  // Makes a group the current node and reads its goods.
  void SetGroupID(int id);

  void FillTags();
  void TagFilterChanged();
  void ShowGoodsDetails(int id);
  void ReloadForm() override;
  void chbFilterTagsClick();
  // The condition the goods statement holds now ("1 = 1" without a filter).
  QString TagFilter() const { return FTagFilter; }
  TTagPanelBuilder* TagPanel() const { return FTagPanel.get(); }

  TMemTable* mteGroupTree = nullptr;
  TDBTreeGrid* edbGroupTree = nullptr;
  QCheckBox* chbFilterTags = nullptr;
  QWidget* pnlTags = nullptr;
  TFbDataSet* fdsSelectTovar = nullptr;
  TDBGrid* edbSelectTovar = nullptr;
  TFbDataSet* fdsPosPriceInfo = nullptr;
  TDBGrid* edbPosPriceInfo = nullptr;
  QPlainTextEdit* memDescription = nullptr;
  QLabel* imgPhoto = nullptr;

 protected:
  void FormShow() override;

 private:
  void FillTree();
  void OpenGoods();
  QTimer* FSettle = nullptr;
  std::unique_ptr<TTagPanelBuilder> FTagPanel;
  QString FTagFilter;
  QStringList FTagIDs;
  QStringList FTagValues;
  int FShownGroup = -1;
};

TdlgTovarSelection* dlgTovarSelection(const TWindowContext& context);
// The shared SelectGoods slot: the chosen goods id on OK.
std::optional<int> SelectTovar(const TWindowContext& context, int tovarId);
