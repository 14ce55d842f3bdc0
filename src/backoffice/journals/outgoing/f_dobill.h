#pragma once
// TfrmDOBill: the bills to buyers ("Рахунки-фактури", document type 9): a declaration over the
// journal base with the official and the real total of the current bill above the lines.
// Converts into outgoing deliveries (2). Main thread only.

#include "u_journaldecl.h"

class TfrmDOBill : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDOBill(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  // The totals label of the bill of the current line (empty without one).
  void UpdateTotals();
};
