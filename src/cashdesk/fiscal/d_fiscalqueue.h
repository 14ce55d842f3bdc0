#pragma once
// TdlgFiscalQueue ("Черга фіскалізації"): the fiscal documents of a shift that still wait
// for registration, with the last attempt's error. Retry kicks the drain through OnRetry;
// deleting a row hands it to OnDiscard, which asks for the rights and reports whether the
// queue let the document go (a document that may have reached the service never goes). The
// sale screen sets both while the dialog is shown. Created once. Main thread only.

#include <functional>

#include "forms/f_parentdlg.h"

class QPushButton;
class TDBGrid;
class TFbDataSet;

class TdlgFiscalQueue : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgFiscalQueue(const TWindowContext& context, QWidget* parent = nullptr);

  // Opens the list of shift `shiftId` of register `rroId`.
  void OpenQueue(int shiftId, int rroId);
  void CloseQueue();

  std::function<void()> OnRetry;
  // The queue document id and its local number; true when it was discarded.
  std::function<bool(int docId, int localNum)> OnDiscard;

  TDBGrid* edbFiscalQueue = nullptr;
  TFbDataSet* fdsFiscalQueue = nullptr;
  QPushButton* btnDelPos = nullptr;
  QPushButton* btnRetry = nullptr;

 public slots:
  void btnRetryClick();
  void btnDelPosClick();
};

TdlgFiscalQueue* dlgFiscalQueue(const TWindowContext& context);
