#pragma once
// TdlgTagValues: the allowed values of one list tag, edited in place; every change is stored
// at once and the list re-read. Created once and reused.

#include "forms/f_parentdlg.h"

class QLabel;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgTagValues : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTagValues(const TWindowContext& context, QWidget* parent = nullptr);

  int TagID() const { return fTagID; }
  // Reopens the list for the tag and shows its name.
  void SetTagID(int id);
  // The current row's ID and TAG_VALUE (0 and empty on an empty list).
  int ValueID() const;
  QString ValueStr() const;
  // Appends a row to edit in the grid; removes the current row, or drops the one being added.
  void btnAddValueClick();
  void btnDelValueClick();

  QLabel* lblTagName = nullptr;
  TDBGrid* edbTagValues = nullptr;
  TFbDataSet* fdsTagValues = nullptr;
  QToolButton* btnAddValue = nullptr;
  QToolButton* btnDelValue = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  int fTagID = 0;
};

TdlgTagValues* dlgTagValues(const TWindowContext& context);
