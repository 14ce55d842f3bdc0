#pragma once
// The cafe's report windows over the database's report procedures: products made
// (TfrmRpProduce, 25) and raw materials spent (TfrmRpProduceRaw, 42) in the period within the
// goods group chosen in the options panel, the period's summary with its days
// (TfrmRpCaffeGen, 44) and the waiters' work with their orders (TfrmRepWaiters, 45). Main
// thread only.

#include <QTimer>

#include "forms/f_parentchild.h"

class TDBGrid;
class TFbDataSet;

// A products or raw-materials list: one procedure over the period and the selected group.
class TfrmRpProduceBase : public TfrmParentChild {
  Q_OBJECT

 public:
  TfrmRpProduceBase(const TListWindowDecl& decl, const TWindowContext& context, QWidget* parent);
  void InitializeForm() override;
  void PeriodChanged() override;
  void ReloadForm() override;
  QAbstractItemModel* PrintingDS() const override;

  TFbDataSet* fdsReport = nullptr;
  TDBGrid* edbReport = nullptr;

 protected:
  static TListWindowDecl DeclOf(const char* name, int type, const char* title,
                                const char* procedure, const char* codeCaption,
                                const char* nameCaption, const char* outCaption);

 private:
  void Reopen();
  QTimer FGroupSettled;
};

class TfrmRpProduce : public TfrmRpProduceBase {
  Q_OBJECT
 public:
  explicit TfrmRpProduce(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();
};

class TfrmRpProduceRaw : public TfrmRpProduceBase {
  Q_OBJECT
 public:
  explicit TfrmRpProduceRaw(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();
};

class TfrmRpCaffeGen : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmRpCaffeGen(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* FilteredDS() const override;

  TFbDataSet* fdsGeneral = nullptr;
  TFbDataSet* fdsDays = nullptr;
  TDBGrid* edbGeneral = nullptr;
  TDBGrid* edbDays = nullptr;
};

class TfrmRepWaiters : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmRepWaiters(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();
  void InitializeForm() override;
  void PeriodChanged() override;
  QAbstractItemModel* PrintingDS() const override;

  TFbDataSet* fdsWaiters = nullptr;
  TFbDataSet* fdsOrders = nullptr;
  TDBGrid* edbWaiters = nullptr;
  TDBGrid* edbOrders = nullptr;
};
