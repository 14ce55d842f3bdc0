#pragma once
// TdlgTovarHistExcise ("Історія руху акцизного товару"): the movements of one excise goods item
// with the running rest and each line's excise mark; read-only, on the last movement. 80 % of
// the main window's monitor. Made once; callers set TovarID and show it. Main thread only.

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;
struct TDataSetDecl;

class TdlgTovarHistExcise : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTovarHistExcise(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  int TovarID() const { return fTovarID; }
  // Fills the history for that goods item (the layout kept), the last row current.
  void SetTovarID(int id);

  TDBGrid* edbHistory = nullptr;
  TFbDataSet* fdsHistory = nullptr;

 private:
  int fTovarID = 0;
};

const TDataSetDecl& TovarHistExciseDataSetDecl();

TdlgTovarHistExcise* dlgTovarHistExcise(const TWindowContext& context);
