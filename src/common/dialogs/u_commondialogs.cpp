#include "u_commondialogs.h"

#include "d_addcagent.h"
#include "d_addgroup.h"
#include "d_dochistory.h"
#include "d_payment.h"
#include "d_selcagent.h"
#include "d_selconvert.h"
#include "d_seltag.h"
#include "u_shareddialogs.h"

void RegisterCommonDialogs() {
  SharedDialogs().DocumentHistory = [](int documentType, qint64 documentId) {
    ShowDocumentHistory(documentType, documentId);
  };
  SharedDialogs().EditCagent = [](int newId, int ctype) -> std::optional<int> {
    TdlgAddCAgent* card = dlgAddCAgent();
    card->NewID = newId;
    if (ctype >= 0) card->SetCType(ctype);
    if (card->ShowModal() != mrOk) return std::nullopt;
    return card->NewID;
  };
  SharedDialogs().PickCagent = [](int ctype) -> std::optional<TCagentPick> {
    TdlgSelCAgent* picker = dlgSelCAgent();
    picker->SetCType(ctype < 0 ? QString() : QString::number(ctype));
    if (picker->ShowModal() != mrOk || picker->CID() < 0) return std::nullopt;
    return TCagentPick{picker->CID(), picker->CType().toInt()};
  };
  TdlgAddGroup::SelectTag = [](QWidget*) { return SelectTagModal(); };
  TdlgSelConvert::ShowPayment = [](const TPaymentPrefill& p) {
    TdlgPayment* d = dlgPayment();
    d->SetPaymentID(p.PaymentID);
    d->SetSenderID(p.SenderID);
    d->SetReceiverID(p.ReceiverID);
    d->SetIncoming(p.Incoming);
    d->SetPayForm(p.PayForm);
    d->SetPayType(p.PayType);
    d->SetSumm(p.Summ);
    d->SetReason(p.Reason);
    d->SetCource(p.Cource);
    d->SetCurrency(p.Currency);
    d->SetUserID(p.UserID);
    d->ShowModal();
  };
}
