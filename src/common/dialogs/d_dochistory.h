#pragma once
// TdlgDocHistory: every saved state of a document's header, newest first, and for the chosen
// state the line states of the same save. A save's header and line rows share the history's
// change-set id, so that saves within one second stay apart; a save that changed the header
// more than once shows its last state. Read only. Created once and reused.

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;

class TdlgDocHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgDocHistory(const TWindowContext& context, QWidget* parent = nullptr);

  // Set the type first, then the id (which opens the history).
  void SetDocumentType(int type);
  void SetDocumentID(qint64 id);
  void ScanBarcode(const QString& code) override;

  TDBGrid* edbHeadersHistory = nullptr;
  TDBGrid* edbContentsHistory = nullptr;
  TFbDataSet* fdsHeadersHistory = nullptr;
  TFbDataSet* fdsContentsHistory = nullptr;
};

TdlgDocHistory* dlgDocHistory(const TWindowContext& context);
// Shows the history of a document (the shared dialogs' DocumentHistory slot).
void ShowDocumentHistory(const TWindowContext& context, int documentType, qint64 documentId);
