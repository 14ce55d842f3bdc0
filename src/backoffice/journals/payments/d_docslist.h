#pragma once
// TdlgDocsList ("Список документів"): the deliveries of one counterparty that a payment can
// pay, newest first; by default committed ones only, with the box "Показати незакриті
// документи" for the open ones too. A buyer's outgoing deliveries (document type 2) and a
// supplier's incoming deliveries (1) are listed, each with its type. Created once and reused.
// Main thread only.

#include "forms/f_parentdlg.h"

class QCheckBox;
class TDBGrid;
class TFbDataSet;

class TdlgDocsList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgDocsList(const TWindowContext& context, QWidget* parent = nullptr);

  // Re-reads the list of counterparty id (layout kept).
  void SetExtCagentID(int id);
  int ExtCagentID() const { return FExtCagent; }
  // 1 lists committed deliveries only, 0 committed and open ones; the box shows the opposite.
  void SetShowUncommited(int value);
  int ShowUncommited() const { return FShowUncommited; }
  // The current row's delivery and its document type; -1 when the list is empty.
  int DocumentID() const;
  int DocumentType() const;
  static QString ListSQL();

  TDBGrid* edbDocs = nullptr;
  TFbDataSet* fdsDocs = nullptr;
  QCheckBox* chbShowUncommited = nullptr;

 private:
  void Reopen();
  int FExtCagent = -1;
  int FShowUncommited = 1;
};

TdlgDocsList* dlgDocsList(const TWindowContext& context);
