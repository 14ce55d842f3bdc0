// The cash desk's tool bar and its commands.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "cagents/d_selcagent.h"
#include "core/u_utils.h"
#include "dialogs/d_login.h"
#include "dialogs/d_selconvert.h"
#include "f_cashdesk.h"
#include "f_timeacc.h"
#include "f_vimomain.h"
#include "link/u_pellix.h"
#include "main/u_commandbar.h"
#include "registry/u_shareddialogs.h"
#include "u_cashdeskslots.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

namespace {

// The tool bar in its order; a separator follows the buttons marked so.
const TCommand<TfrmVimoMain> kButtons[] = {
    {.Name = "tbtNew",
     .Hint = "Створити новий чек",
     .Click = &TfrmVimoMain::tbtNewClick,
     .Settings = "ButtonNewCheck"},
    {.Name = "tbtCommit",
     .Hint = "Завершити поточний чек",
     .Click = &TfrmVimoMain::tbtCommitClick,
     .Settings = "ButtonCloseCheck"},
    {.Name = "tbtDrop",
     .Hint = "Відмінити поточний чек",
     .Click = &TfrmVimoMain::tbtDropClick,
     .Settings = "ButtonCancelCheck"},
    {.Name = "tbtVisiblity",
     .Caption = "Показати видалені чеки",
     .Click = &TfrmVimoMain::tbtVisiblityClick,
     .Settings = "ButtonVisiblity"},
    {.Name = "tbtPreview",
     .Hint = "Перегляд",
     .Click = &TfrmVimoMain::tbtPreviewClick,
     .Settings = "ButtonPreview"},
    {.Name = "tbtPrint",
     .Hint = "Друк",
     .Click = &TfrmVimoMain::tbtPrintClick,
     .Settings = "ButtonPrint",
     .SeparatorAfter = true},
    {.Name = "tbtSelTovar",
     .Hint = "Вибрати товар зі списку",
     .Click = &TfrmVimoMain::tbtSelTovarClick,
     .Settings = "ButtonSelectTovar"},
    {.Name = "tbtChangeReceiver",
     .Hint = "Вибрати покупця",
     .Click = &TfrmVimoMain::tbtChangeReceiverClick,
     .Settings = "ButtonSelectClient"},
    {.Name = "tbtChangeInfo",
     .Hint = "Змінити інформацію про покупця",
     .Click = &TfrmVimoMain::tbtChangeInfoClick,
     .Settings = "ButtonChangeInfo"},
    {.Name = "tbtConvertDoc",
     .Hint = "Перетворити чек",
     .Click = &TfrmVimoMain::tbtConvertDocClick,
     .Settings = "ButtonConvert"},
    {.Name = "tbtGuaranty",
     .Hint = "Виписати гарантію",
     .Click = &TfrmVimoMain::tbtGuarantyClick,
     .Settings = "ButtonGuarantee"},
    {.Name = "tbtOrder",
     .Hint = "Замовлення",
     .Click = &TfrmVimoMain::tbtOrderClick,
     .Rights = TCommandRights::Opener,
     .Settings = "ButtonOrder"},
    {.Name = "tbtTimeAcc",
     .Hint = "Контроль часу",
     .Click = &TfrmVimoMain::tbtTimeAccClick,
     .Rights = TCommandRights::Opener,
     .Settings = "ButtonTimeAcc"},
    {.Name = "tbtVetService",
     .Caption = "Ветеринарні послуги",
     .Click = &TfrmVimoMain::tbtVetServiceClick,
     .Rights = TCommandRights::Opener,
     .Settings = "ButtonVetService"},
    {.Name = "tbtBirthday",
     .Hint = "Іменинники",
     .Click = &TfrmVimoMain::tbtBirthdayClick,
     .Settings = "ButtonBirthdays",
     .SeparatorAfter = true},
    {.Name = "tbsTakeMoney",
     .Hint = "Взяти гроші з каси",
     .Click = &TfrmVimoMain::tbsTakeMoneyClick,
     .Settings = "ButtonCash"},
    {.Name = "tbtBalance",
     .Hint = "Звіт по касі за день",
     .Click = &TfrmVimoMain::tbtBalanceClick,
     .Settings = "ButtonReport"},
    {.Name = "tbtTovarHistory",
     .Hint = "Історія руху товару",
     .Click = &TfrmVimoMain::tbtTovarHistoryClick,
     .Settings = "ButtonTovarHostory"},
    {.Name = "tbtCheckHistory",
     .Hint = "Подивитись чеки постійного покупця",
     .Click = &TfrmVimoMain::tbtCheckHistoryClick,
     .Settings = "ButtonClientHistory",
     .SeparatorAfter = true},
    // Its click and popup commands belong to the fiscal unit.
    {.Name = "tbtXReport", .Hint = "Роздрукувати Х-звіт", .Settings = "ButtonXReport"},
    {.Name = "tbtPassCash",
     .Hint = "Здати касу",
     .Click = &TfrmVimoMain::tbtPassCashClick,
     .Settings = "ButtonPassCash"},
};

}  // namespace

// The object names given here are the link to the rest of the window: Action() finds buttons by
// name, and ConnectFiscalCommands() finds the menu entries by the names set below. It must
// therefore run after this method, since a missing menu or an unmatched name only leaves the entry
// without a handler.
void TfrmVimoMain::BuildToolBar() {
  tlbMain = BuildCommandBar<TfrmVimoMain>(this, kButtons);
  Action("tbtVisiblity")->setCheckable(true);
  Action("tbtVisiblity")->setChecked(true);
  ppmMainbar = new QMenu(this);
  ppmMainbar->setObjectName(QStringLiteral("ppmMainbar"));
  for (const auto& [name, caption] : {std::pair{"mniECRXReport", "Друкувати X-звіт"},
                                      {"mniECRZReport", "Друкувати Z-звіт"},
                                      {"mniRROTaxReport", "Друкувати звіт по податках"},
                                      {"mniECRMoveCash", "Внесення/видача готівки"},
                                      {"mniRROCancelCheck", "Сторнувати поточний чек"}})
    ppmMainbar->addAction(QString::fromUtf8(caption))->setObjectName(QString::fromLatin1(name));
  // The button carries the fiscal menu but starts hidden. Its own click and the entries' clicks
  // are connected in ConnectFiscalCommands().
  Action("tbtXReport")->setMenu(ppmMainbar);
  Action("tbtXReport")->setVisible(false);
}

QList<QToolBar*> TfrmVimoMain::ProgramToolBars() const { return {tlbMain}; }

// Gives null both before BuildToolBar() has set tlbMain and for a name that no action bears.
// Callers that use the result directly rely on the name being in kButtons.
QAction* TfrmVimoMain::Action(const char* name) const {
  return tlbMain ? tlbMain->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// A window matches by its exact C++ class name or by the name it was registered under, which
// OpenButtonWindow() stores as a property. A form whose class has another name is thus still found
// when it was opened as "TfrmVetService". A base class name does not match.
TfrmParentChild* TfrmVimoMain::ActiveChildOf(const char* className) const {
  TfrmParentChild* child = ActiveListWindow();
  if (!child) return nullptr;
  const bool same = qstrcmp(child->metaObject()->className(), className) == 0 ||
                    child->property(kRegisteredClass).toString() == QLatin1String(className);
  return same ? child : nullptr;
}

// The member is looked up by name at run time, so it must be a slot or Q_INVOKABLE, and renaming
// it breaks the call without a compile error. The direct connection runs it before this returns.
// False means that there was no window or the call could not be made; it says nothing about the
// member's own outcome.
bool InvokeChild(QObject* window, const char* member) {
  return window && QMetaObject::invokeMethod(window, member, Qt::DirectConnection);
}

// The argument's type takes part in the lookup, so the member has to accept an int.
bool InvokeChild(QObject* window, const char* member, int argument) {
  return window &&
         QMetaObject::invokeMethod(window, member, Qt::DirectConnection, Q_ARG(int, argument));
}

namespace {
// These must stay equal to the names passed to OpenButtonWindow(), or ActiveChildOf() no longer
// recognises windows by their registered name.
const char* const kVetService = "TfrmVetService";
const char* const kTimeAcc = "TfrmTimeAcc";
}  // namespace

// The active window decides who gets the command: the sale screen directly, the vet-service form
// by member name. With another window in front the click does nothing, even if a sale screen is
// open behind it.
void TfrmVimoMain::tbtNewClick() {
  if (Cashdesk() && ActiveMDIChild() == Cashdesk()) return Cashdesk()->CreateNewCheck();
  if (TfrmParentChild* vet = ActiveChildOf(kVetService)) InvokeChild(vet, "CreateNewCheck");
}

// The receipt is closed by handing the active window a made-up scan, so the closing itself is done
// by that window's ScanInput(). A cancelled login or a user without rights sends nothing.
void TfrmVimoMain::tbtCommitClick() {
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo({});
  // The receipt's cashier becomes the till's user when the receipt closes.
  if (login->ShowAsLogin() != mrOk || login->UserRights <= 0) return;
  auto* child = qobject_cast<TfrmParentBase*>(ActiveMDIChild());
  // The scan text is the database prefix, then "13", then the user id without padding: user 7
  // gives the prefix followed by "137".
  if (child)
    child->ScanInput(QStringLiteral("%1%2%3")
                         .arg(Session().DatabaseUUID8(), QStringLiteral("13"))
                         .arg(login->UserID));
}

void TfrmVimoMain::tbtDropClick() {
  if (Cashdesk() && ActiveMDIChild() == Cashdesk()) return Cashdesk()->DeleteCheck();
  if (TfrmParentChild* vet = ActiveChildOf(kVetService)) InvokeChild(vet, "DeleteCheck");
}

// The field tbtVisiblityMarked holds the state, not the button. The sale screen receives the value
// from before this click, then the mark flips. Setting the button last makes it agree with the
// mark, whatever the click itself did to a checkable action.
void TfrmVimoMain::tbtVisiblityClick() {
  if (Cashdesk()) Cashdesk()->SetVisiblity(tbtVisiblityMarked);
  tbtVisiblityMarked = !tbtVisiblityMarked;
  Action("tbtVisiblity")->setChecked(tbtVisiblityMarked);
}

void TfrmVimoMain::tbtPreviewClick() {
  if (ActiveListWindow()) Reports().PreviewDocument(0);
}

void TfrmVimoMain::tbtPrintClick() {
  TfrmParentChild* child = ActiveListWindow();
  if (!child) return;
  // The hardware-service printer prints the active window's receipt: only when the sale
  // screen is the active child; any other window prints its own document by template.
  if (Pellix() && Pellix()->PrinterEnabled() && child == Cashdesk()) {
    // A sale screen without a receipt id prints nothing at all; it does not fall through to the
    // template printing below.
    if (Cashdesk()->CheckID() <= 0) return;
    if (!CashdeskSlots().PrintCheckToPellix)
      return TSharedDialogs::NotAvailable(QStringLiteral("Друк чеку"));
    CashdeskSlots().PrintCheckToPellix(Cashdesk()->CheckID());
    return;
  }
  // Reached by the other list windows, and by the sale screen too when the Pellix printer is
  // absent or switched off.
  Reports().PrintDocument(0);
}

void TfrmVimoMain::tbtSelTovarClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  // The picker starts from the goods currently selected on the sale screen, or from -1 when no
  // sale screen is open.
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(
      TWindowContext::Of(this),
      TGoodsPickRequest{false, Cashdesk() ? Cashdesk()->TovarID() : -1, {}});
  // The chosen goods go to the window that is active after the picker has closed, through the same
  // entry as a scanned code.
  auto* child = qobject_cast<TfrmParentBase*>(ActiveMDIChild());
  if (!pick || !child) return;
  // An 11-character code gets a leading zero, so "12345678901" is passed on as "012345678901".
  // Codes of other lengths go through unchanged.
  child->ScanInput(pick->TovarCode.size() == 11 ? QStringLiteral("0") + pick->TovarCode
                                                : pick->TovarCode);
}

void TfrmVimoMain::tbtChangeReceiverClick() {
  TfrmParentChild* vet = ActiveChildOf(kVetService);
  // The active window limits the counterparty types on offer: only 9 for the vet service, 4 and 9
  // for time accounting, and otherwise 1 to 9 without 2.
  const QString types = vet                       ? QStringLiteral("9")
                        : ActiveChildOf(kTimeAcc) ? QStringLiteral("4,9")
                                                  : QStringLiteral("1,3,4,5,6,7,8,9");
  TdlgSelCAgent* picker = dlgSelCAgent(TWindowContext::Of(this));
  picker->SetCType(types);
  // OK without a chosen counterparty leaves an id of 0 or below and counts as a cancel.
  if (picker->ShowModal() != mrOk || picker->CID() <= 0) return;
  if (vet) {
    InvokeChild(vet, "SetClientID", picker->CID());
    return;
  }
  TfrmCashdesk* sale = Cashdesk();
  if (!sale || ActiveMDIChild() != sale) return;
  // Type 1 is put on the receipt through a setter of its own; the other types become the receipt's
  // client.
  if (picker->CType() == QLatin1String("1"))
    sale->SetCheckIntCagent(picker->CID());
  else
    sale->SetClientID(picker->CID());
}

void TfrmVimoMain::tbtChangeInfoClick() {
  TfrmCashdesk* sale = Cashdesk();
  TfrmParentChild* timeAcc = ActiveChildOf(kTimeAcc);
  const bool onSale = sale && ActiveMDIChild() == sale;
  // Tested before the missing-dialog message, so the button stays silent in windows that have no
  // client to edit.
  if (!onSale && !timeAcc) return;
  if (!SharedDialogs().EditCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Картка контрагента"));
  if (timeAcc) {
    // ActiveChildOf() may have matched by the registered name alone, so the cast can give null.
    // The card then opens with -1, as it does for a form without a client.
    auto* form = qobject_cast<TfrmTimeAcc*>(timeAcc);
    const int client = form ? form->ClientID() : -1;
    SharedDialogs().EditCagent(TWindowContext::Of(this), client > 0 ? client : -1, -1);
    return;
  }
  // Zero stands for "type not known", and a failed query is deliberately treated the same way.
  // Client 57 of type 5 opens the card with 57 and 5; with the type unknown it opens with -1 and
  // 4.
  int ctype = 0;
  try {
    ctype = TFbQuery::SelectValue(fdbMain(), ftrRead(),
                                  QStringLiteral("select ctype from r_contragents where id = :ID"),
                                  {{QStringLiteral("ID"), sale->ClientID()}})
                .toInt();
  } catch (const std::exception&) {
    ctype = 0;
  }
  const std::optional<int> saved = SharedDialogs().EditCagent(
      TWindowContext::Of(this), ctype != 0 ? sale->ClientID() : -1, ctype != 0 ? ctype : 4);
  // A card closed without saving leaves the receipt's client as it was.
  if (!saved || *saved <= 0) return;
  // The edited counterparty becomes the receipt's client directly (its card code is not a
  // goods code).
  sale->SetClientID(*saved);
}

// Works on the sale screen's receipt even when another window is active, and asks for a login each
// time before the conversion dialog is shown.
void TfrmVimoMain::tbtConvertDocClick() {
  TfrmCashdesk* sale = Cashdesk();
  if (!sale) return;
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo({});
  if (login->ShowModal() != mrOk || login->UserRights < 1) return;
  TdlgSelConvert* convert = dlgSelConvert(TWindowContext::Of(this));
  convert->SetUserID(login->UserID);
  convert->SetDocID(static_cast<int>(sale->CheckID()));
  convert->SetDocType(3);
  convert->SetVisibled(sale->ConvertDocs());
  // The result is kept in a variable because the user id below has to be reset after a cancel as
  // well as after a conversion.
  const bool converted = convert->ShowModal() == mrOk;
  if (converted) {
    if (convert->PrintNewDoc())
      ShowInformation(QStringLiteral("Каса не може надрукувати даний документ."));
    // The source receipt is deleted only after a completed conversion and a separate yes;
    // otherwise it stays beside the new document.
    if (AskYesNo(QStringLiteral("Бажаєте видалити поточний чек?"))) sale->DeleteCheck();
  }
  // The conversion's worker is asked again next time.
  convert->SetUserID(0);
}

void TfrmVimoMain::tbtTovarHistoryClick() {
  // The history is asked for the goods selected on the sale screen, so without that screen there
  // is nothing to look up.
  if (!Cashdesk()) return;
  if (!SharedDialogs().GoodsHistory)
    return TSharedDialogs::NotAvailable(QStringLiteral("Історія руху товару"));
  SharedDialogs().GoodsHistory(TWindowContext::Of(this), Cashdesk()->TovarID(),
                               Cashdesk()->TovarName(), Cashdesk()->TovarSerial());
}
