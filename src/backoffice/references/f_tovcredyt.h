#pragma once
// TfrmTovCredyt: the goods-credit window (document type 19) as far as the workers reference
// needs it: the clients on the left and, for the chosen one, the goods handed on credit, rows
// queued for conversion on a yellow background. DocumentID (what ShowDocument gives it) makes
// that counterparty current; an id not in the list leaves the current row. Adding goods,
// queueing and conversion from this window are not built yet. Main thread only.

#include "f_parentchild.h"

class TDBGrid;
class TFbDataSet;

class TfrmTovCredyt : public TfrmParentChild {
  Q_OBJECT

public:
  explicit TfrmTovCredyt(const TWindowContext& context = TWindowContext::Current(), QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* ExtCAgentDS() const override;

  // The current counterparty's id (-1 when none).
  qint64 DocumentID() const override;
  void SetDocumentID(int cagentId);

  TFbDataSet* fdsContragents = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBGrid* edbContents = nullptr;
};
