/*
 * Fills function slots, kept by the shared-dialogs object and by two dialog classes, with lambdas
 * that open the matching dialogs. A lambda that returns a result takes the dialog for the caller's
 * context, loads the arguments, shows it modally and reads the answer back from it. Its result is
 * an empty optional unless the user confirmed with mrOk. The two functions fill different slots
 * and do not depend on each other.
 */
#include "dialogs/u_commondialogs.h"

#include "cagents/d_addcagent.h"
#include "cagents/d_payment.h"
#include "cagents/d_selcagent.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_dochistory.h"
#include "dialogs/d_importsettings.h"
#include "dialogs/d_mngcolumns.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_translations.h"
#include "groups/d_addgroup.h"
#include "groups/d_selonegroup.h"
#include "registry/u_shareddialogs.h"
#include "tags/d_seltag.h"

void RegisterCommonDialogs() {
  SharedDialogs().DocumentHistory = [](const TWindowContext& context, int documentType,
                                       qint64 documentId) {
    ShowDocumentHistory(context, documentType, documentId);
  };
  SharedDialogs().EditCagent = [](const TWindowContext& context, int newId,
                                  int ctype) -> std::optional<int> {
    TdlgAddCAgent* card = dlgAddCAgent(context);
    card->NewID = newId;
    // Type 0 is passed on as a real type; a negative one means no type was given, and the card's
    // own is left alone.
    if (ctype >= 0) card->SetCType(ctype);
    if (card->ShowModal() != mrOk) return std::nullopt;
    return card->NewID;
  };
  SharedDialogs().PickCagent = [](const TWindowContext& context,
                                  int ctype) -> std::optional<TCagentPick> {
    TdlgSelCAgent* picker = dlgSelCAgent(context);
    // The picker holds the type as text: 2 becomes "2", and a negative type becomes an empty text.
    // On the way back toInt gives 0 for a text that is not a number.
    picker->SetCType(ctype < 0 ? QString() : QString::number(ctype));
    // Confirming without a counterparty counts as no choice, so a returned pick has an id of 0 or
    // more.
    if (picker->ShowModal() != mrOk || picker->CID() < 0) return std::nullopt;
    return TCagentPick{picker->CID(), picker->CType().toInt()};
  };
  TdlgAddGroup::SelectTag = [](const TWindowContext& context) { return SelectTagModal(context); };
  // The dialog's result is not passed on: the caller cannot tell a confirmed payment from a
  // cancelled one.
  TdlgSelConvert::ShowPayment = [](const TWindowContext& context, const TPaymentPrefill& p) {
    TdlgPayment* d = dlgPayment(context);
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

void RegisterFrameworkDialogs() {
  TSharedDialogs& dialogs = SharedDialogs();
  dialogs.ManageColumns = [](const TWindowContext& context,
                             const TColumnChoice& choice) -> std::optional<QList<int>> {
    TdlgMngColumns* dlg = dlgMngColumns(context);
    dlg->FVisibleColumns = choice.Visible;
    dlg->FUnvisibleColumns = choice.Hidden;
    dlg->FDefaultColumns = choice.Defaults;
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    QList<int> visible;
    // Just the second member of each pair is returned, in the order the dialog leaves the visible
    // list.
    for (const auto& entry : dlg->FVisibleColumns) visible << entry.second;
    return visible;
  };
  dialogs.EditTranslations = [](const TWindowContext& context, const TTranslationRequest& request) {
    TdlgTranslations* dlg = dlgTranslations(context);
    // The type and field name must be in place before SetEntityID, which queries with them at
    // once; set later, they would leave the previous request's rows in the list. The original
    // value touches only the caption.
    dlg->SetEntityType(request.EntityType);
    dlg->SetFieldName(request.FieldName);
    dlg->SetEntityID(request.EntityID);
    dlg->SetOriginalValue(request.OriginalValue);
    dlg->ShowModal();
  };
  dialogs.EditGroup = [](const TWindowContext& context,
                         const TGroupEdit& group) -> std::optional<TGroupEdit> {
    TdlgAddGroup* dlg = dlgAddGroup(context);
    dlg->SetGroupID(group.GroupID);
    dlg->SetParentID(group.ParentID);
    dlg->SetParentName(group.ParentName);
    dlg->SetGroupName(group.GroupName);
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    // The result is read back from the dialog, the id and parent included, so a change to any of
    // them reaches the caller.
    return TGroupEdit{dlg->GroupID(), dlg->ParentID(), dlg->ParentName(), dlg->GroupName(),
                      dlg->GroupNote()};
  };
  dialogs.PickGroup = [](const TWindowContext& context, int groupId) -> std::optional<int> {
    TdlgSelOneGroup* picker = dlgSelOneGroup(context);
    picker->SetGroupID(groupId);
    if (picker->ShowModal() != mrOk) return std::nullopt;
    return picker->GroupID();
  };
  dialogs.CorrectPeriod = [](const TWindowContext& context, const QDate& start,
                             const QDate& stop) -> std::optional<QPair<QDate, QDate>> {
    TdlgCorPeriod* dlg = dlgCorPeriod(context);
    dlg->SetStartPeriod(start);
    dlg->SetStopPeriod(stop);
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    return QPair<QDate, QDate>(dlg->StartPeriod(), dlg->StopPeriod());
  };
  dialogs.EditImportConfig =
      [](const TWindowContext& context, const QString& text,
         const QHash<QString, QString>& fieldTitles) -> std::optional<QString> {
    TdlgImportSettings* dlg = dlgImportSettings(context);
    dlg->SetFieldTitles(fieldTitles);
    dlg->SetConfigString(text);
    // An empty optional means cancelled, while an empty text is a confirmed empty configuration.
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    return dlg->ConfigString();
  };
}
