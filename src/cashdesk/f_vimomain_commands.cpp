// The cash desk's tool bar and its commands.
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "d_login.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_messages.h"
#include "u_pellix.h"
#include "u_saledata.h"
#include "u_shareddialogs.h"
#include "u_utils.h"

namespace {

struct TButtonDecl {
  const char* Name;
  const char* Caption;
  const char* Hint;
  void (TfrmVimoMain::*Click)();
};

const TButtonDecl kButtons[] = {
    {"tbtNew", "ButtonNewCheck", "Створити новий чек", &TfrmVimoMain::tbtNewClick},
    {"tbtCommit", "ButtonCloseCheck", "Завершити поточний чек", &TfrmVimoMain::tbtCommitClick},
    {"tbtDrop", "ButtonCancelCheck", "Відмінити поточний чек", &TfrmVimoMain::tbtDropClick},
    {"tbtVisiblity", "ButtonVisiblity", "", &TfrmVimoMain::tbtVisiblityClick},
    {"tbtPreview", "ButtonPreview", "Перегляд", &TfrmVimoMain::tbtPreviewClick},
    {"tbtPrint", "ButtonPrint", "Друк", &TfrmVimoMain::tbtPrintClick},
    {"tbtSelTovar", "ButtonSelectTovar", "Вибрати товар зі списку", &TfrmVimoMain::tbtSelTovarClick},
    {"tbtChangeReceiver", "ButtonSelectClient", "Вибрати покупця", &TfrmVimoMain::tbtChangeReceiverClick},
    {"tbtChangeInfo", "ButtonChangeInfo", "Змінити інформацію про покупця", &TfrmVimoMain::tbtChangeInfoClick},
    {"tbtTovarHistory", "ButtonTovarHostory", "Історія руху товару", &TfrmVimoMain::tbtTovarHistoryClick},
    {"tbtXReport", "ButtonXReport", "Роздрукувати Х-звіт", nullptr},
};

}  // namespace

void TfrmVimoMain::BuildToolBar() {
  tlbMain = new QToolBar(this);
  tlbMain->setObjectName(QStringLiteral("tlbMain"));
  addToolBar(tlbMain);
  for (const TButtonDecl& b : kButtons) {
    QAction* a = tlbMain->addAction(QString::fromLatin1(b.Caption));
    a->setObjectName(QString::fromLatin1(b.Name));
    a->setToolTip(QString::fromUtf8(b.Hint));
    if (b.Click) connect(a, &QAction::triggered, this, [this, click = b.Click] { (this->*click)(); });
    if (QByteArray(b.Name) == "tbtPrint") tlbMain->addSeparator();
  }
  Action("tbtVisiblity")->setCheckable(true);
  Action("tbtVisiblity")->setChecked(true);
  ppmMainbar = new QMenu(this);
  ppmMainbar->setObjectName(QStringLiteral("ppmMainbar"));
  for (const auto& [name, caption] : {std::pair{"mniECRXReport", "Друкувати X-звіт"}, {"mniECRZReport", "Друкувати Z-звіт"},
                                      {"mniRROTaxReport", "Друкувати звіт по податках"},
                                      {"mniECRMoveCash", "Внесення/видача готівки"},
                                      {"mniRROCancelCheck", "Сторнувати поточний чек"}})
    ppmMainbar->addAction(QString::fromUtf8(caption))->setObjectName(QString::fromLatin1(name));
  Action("tbtXReport")->setMenu(ppmMainbar);
  Action("tbtXReport")->setVisible(false);
}

QList<QToolBar*> TfrmVimoMain::ProgramToolBars() const { return {tlbMain}; }

QAction* TfrmVimoMain::Action(const char* name) const {
  return tlbMain ? tlbMain->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

void TfrmVimoMain::tbtNewClick() {
  if (ActiveMDIChild() == Cashdesk() && Cashdesk()) Cashdesk()->CreateNewCheck();
}

void TfrmVimoMain::tbtCommitClick() {
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  dlgLogin->SetMessageInfo({});
  if (dlgLogin->ShowModal() != mrOk || dlgLogin->UserRights <= 0) return;
  auto* child = qobject_cast<TfrmParentBase*>(ActiveMDIChild());
  if (child) child->ScanInput(QStringLiteral("%1%2%3").arg(DatabaseUUID8(), QStringLiteral("13")).arg(dlgLogin->UserID));
}

void TfrmVimoMain::tbtDropClick() {
  if (ActiveMDIChild() == Cashdesk() && Cashdesk()) Cashdesk()->DeleteCheck();
}

void TfrmVimoMain::tbtVisiblityClick() {
  if (Cashdesk()) Cashdesk()->SetVisiblity(tbtVisiblityMarked);
  tbtVisiblityMarked = !tbtVisiblityMarked;
  Action("tbtVisiblity")->setChecked(tbtVisiblityMarked);
}

void TfrmVimoMain::tbtPreviewClick() {
  if (ActiveListWindow()) PreviewDocument(0);
}

void TfrmVimoMain::tbtPrintClick() {
  TfrmParentChild* child = ActiveListWindow();
  if (!child) return;
  // The hardware-service printer prints the active window's receipt: only when the sale
  // screen is the active child; any other window prints its own document by template.
  if (Pellix() && Pellix()->PrinterEnabled() && child == Cashdesk()) {
    if (PrintCheckToPellix && Cashdesk()->CheckID() > 0) PrintCheckToPellix(Cashdesk()->CheckID());
    return;
  }
  PrintDocument(0);
}

void TfrmVimoMain::tbtSelTovarClick() {
  if (!SharedDialogs().PickGoods) return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(TGoodsPickRequest{false, Cashdesk() ? Cashdesk()->TovarID() : -1, {}});
  auto* child = qobject_cast<TfrmParentBase*>(ActiveMDIChild());
  if (!pick || !child) return;
  child->ScanInput(pick->TovarCode.size() == 11 ? QStringLiteral("0") + pick->TovarCode : pick->TovarCode);
}

void TfrmVimoMain::tbtChangeReceiverClick() {
  if (!SharedDialogs().PickCagent) return TSharedDialogs::NotAvailable(QStringLiteral("Вибір покупця"));
  const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(-1);
  if (!pick || pick->ID <= 0 || ActiveMDIChild() != Cashdesk() || !Cashdesk()) return;
  if (pick->CType == 1) Cashdesk()->SetCheckIntCagent(pick->ID);
  else Cashdesk()->SetClientID(pick->ID);
}

void TfrmVimoMain::tbtChangeInfoClick() {
  TfrmCashdesk* sale = Cashdesk();
  if (!sale || ActiveMDIChild() != sale) return;
  if (!SharedDialogs().EditCagent) return TSharedDialogs::NotAvailable(QStringLiteral("Картка контрагента"));
  int ctype = 0;
  try {
    ctype = TFbQuery::SelectValue(fdbMain(), ftrRead(), QStringLiteral("select ctype from r_contragents where id = :ID"),
                      {{QStringLiteral("ID"), sale->ClientID()}})
                .toInt();
  } catch (const std::exception&) {
    ctype = 0;
  }
  const std::optional<int> saved = SharedDialogs().EditCagent(ctype != 0 ? sale->ClientID() : -1, ctype != 0 ? ctype : 4);
  if (!saved || *saved <= 0) return;
  // The edited counterparty becomes the receipt's client directly (its card code is not a
  // goods code).
  sale->SetClientID(*saved);
}

void TfrmVimoMain::tbtTovarHistoryClick() {
  if (!Cashdesk() || !SharedDialogs().GoodsHistory) return;
  SharedDialogs().GoodsHistory(Cashdesk()->TovarID(), Cashdesk()->TovarName(), Cashdesk()->TovarSerial());
}
