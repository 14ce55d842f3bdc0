#pragma once
// TfrmOnlOrder: the journal of online orders (document type 81) over VW_ONL_ORDER and
// VW_ONL_ORDERBODY. Main thread only.

#include "u_onljournal.h"

class TfrmOnlOrder : public TfrmOnlJournal {
  Q_OBJECT

 public:
  explicit TfrmOnlOrder(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};
