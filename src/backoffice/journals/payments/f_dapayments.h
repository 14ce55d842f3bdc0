#pragma once
// TfrmDAPayments: the payments journal (document type 8, "Платіжне доручення"): the money
// movements of the internal counterparty (payment orders, cash expenses and receipts, debt
// obligations) over M_MONEY. It has no lines; the payments are the internal counterparty's
// list and the counterparty list shows the current payment's counterparty. A payment links
// to the incoming deliveries it pays (each delivery once), takes the payee's bank account and
// a reason from a stored list; a committed payment takes none of them (un-book it first). The
// current payment is published as the main window's last payment for report templates.
// Committing books the settlement (the database). Main thread only.

#include "u_journaldecl.h"

class QToolButton;

class TfrmDAPayments : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDAPayments(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void FillHeaderPickLists() override;

  // ---- Commands (the ellipsis buttons of the payments and the reason button).
  void LinkDocuments();
  void ChoosePayeeAccount();
  void ChangeCounterparty();
  void btnSetReasonClick();

  QToolButton* btnSetReason = nullptr;

 protected:
  void fdsHeadersNewRecord() override;

 private:
  void PaymentScrolled();
  // Refuses a change of a committed payment.
  void RefuseCommitted();
  // Edits one field of the current payment and posts it.
  void SetPaymentField(const QString& field, const QVariant& value);
};
