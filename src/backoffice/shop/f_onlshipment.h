#pragma once
// TfrmOnlShipment: the journal of online shipments (document type 82) over VW_ONL_SHIPMENT and
// VW_ONL_SHIPMENT_BODY. Main thread only.

#include "u_onljournal.h"

class TfrmOnlShipment : public TfrmOnlJournal {
  Q_OBJECT

 public:
  explicit TfrmOnlShipment(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};
