#pragma once
// TfrmInventory ("Інвентаризація"): the bar's count of the goods on hand, one count per day and
// storage (the main window's). Opening finds today's count of this storage or makes it, with
// the goods of the storage's previous count at 0, in one database step that two desks opening
// at once cannot duplicate. The staff type or weigh the amounts; "Закрити" may finish the count.

#include "forms/f_parentchild.h"

class QPushButton;
class TBarScale;
class TDBGrid;
class TDecimal;
class TFbDataSet;

class TfrmInventory : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmInventory(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  void InitializeForm() override;

  // Today's count of the storage, found or made (the database's find-or-create).
  static qint64 OpenTodaysCount(TFbDatabase* database, int storageId, int operatorId);
  qint64 CountID() const { return FCountID; }

  void btnAddClick();
  void btnDelClick();
  void btnRefreshClick();
  void btnOKClick();

  TFbDataSet* fdsInventory = nullptr;
  TDBGrid* edbInventory = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnRefresh = nullptr;
  QPushButton* btnOK = nullptr;
  TBarScale* Weight = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void WeightRead(const TDecimal& weight);
  qint64 FCountID = 0;
  bool InProcess = false;
};
