#pragma once
// TdlgExtOrderInfo ("Інформація про замовлення"): one supplier order's header and its editable
// lines (each change committed at once), with three commands that end it: finish the order,
// clear its lines, delete it. Made once and reused; callers set OrderID. Main thread only.

#include "forms/f_parentdlg.h"

class QBoxLayout;
class QLabel;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
struct TDataSetDecl;

// The results besides mrOk and mrCancel.
enum TExtOrderResult { mrOrderFinished = 10, mrOrderCleared = 11, mrOrderDeleted = 12 };

class TdlgExtOrderInfo : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgExtOrderInfo(const TWindowContext& context, QWidget* parent = nullptr);

  void FormCreate() override;
  int OrderID() const { return FOrderID; }
  void SetOrderID(int id);

  void btnFinishClick();
  void btnClearClick();
  void btnDeleteClick();

  QLabel* lblInfo = nullptr;
  TDBGrid* edbLines = nullptr;
  TFbDataSet* fdsLines = nullptr;
  // First line, last line, delete the line.
  TDBNavigator* dbnLines = nullptr;
  QToolButton* btnFinish = nullptr;
  QToolButton* btnClear = nullptr;
  QToolButton* btnDelete = nullptr;

 private:
  void Status(const QString& text);
  int FOrderID = 0;
  QBoxLayout* FButtonRow = nullptr;
};

const TDataSetDecl& ExtOrderLinesDataSetDecl();
// The statements of the three commands and the header information.
QString ExtOrderInfoSQL();
QString ExtOrderFinishSQL();
QString ExtOrderClearSQL();
QString ExtOrderDeleteSQL();

TdlgExtOrderInfo* dlgExtOrderInfo(const TWindowContext& context);
