#pragma once
// TdlgTovarArticles ("Артикули і назви товару у постачальників"): the articles, names and codes
// one goods item has at suppliers (CR_TOVAR_ARTICLES), edited in place; every change is stored
// at once. Main thread only.

#include "forms/f_parentdlg.h"

class QLabel;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;

class TdlgTovarArticles : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarArticles(const TWindowContext& context, QWidget* parent = nullptr);

  // Re-opens the goods item's articles; new rows belong to it.
  void SetTovarID(int id);
  int TovarID() const { return FTovarID; }
  // The panel above the grid: four blanks and the name.
  void SetTovarName(const QString& name);

  QLabel* pnlTovarName = nullptr;
  TDBGrid* edbArticles = nullptr;
  TFbDataSet* fdsArticles = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  int FTovarID = 0;
};

void ShowTovarArticles(const TWindowContext& context, QWidget* parent, int tovarId,
                       const QString& tovarName);
