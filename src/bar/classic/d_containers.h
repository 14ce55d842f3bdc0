#pragma once
// TdlgContainers ("Виберіть контейнер"): the containers (kegs, bottles) with the names of their
// goods; and the tool bar's "Прийняти контейнер": a login, the choice, then the database books
// the take-in at this cash desk. A failed booking is reported. Created once; the list is read
// at the first showing only.

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class TDBGrid;
class TFbDataSet;
class TfrmParentMain;

class TdlgContainers : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgContainers(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  // The current row's container, 0 when none.
  int ContainerID() const;

  TFbDataSet* fdsContainers = nullptr;
  TDBGrid* edbContainers = nullptr;

 protected:
  void FormShow() override;
};

TdlgContainers* dlgContainers(const TWindowContext& context);

// "Прийняти контейнер"; true when the take-in was booked.
bool TakeContainerCommand(TfrmParentMain* main);
