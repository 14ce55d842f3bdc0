/*
 * Connects the shared goods slots to their dialogs, so that a caller needs just SharedDialogs()
 * and a request, not the dialog classes. The picker and card slots work in one order: get the
 * dialog, fill it from the request, show it, then read the result back from the dialog. An empty
 * optional tells the caller that nothing was chosen or stored.
 */
#include "goods/u_goodsdialogs.h"

#include "goods/d_addtovar.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/d_tovarselection.h"
#include "registry/u_shareddialogs.h"

void RegisterGoodsDialogs() {
  TSharedDialogs& dialogs = SharedDialogs();
  dialogs.PickGoods = [](const TWindowContext& context,
                         const TGoodsPickRequest& request) -> std::optional<TGoodsPick> {
    TdlgSelTovar* dlg = dlgSelTovar(context);
    dlg->SetAllowEdits(request.AllowEdits);
    // The code the catalogue lacks is the web search's: a search box holding it would show an
    // empty list, and the one shared picker would keep it for the next caller.
    dlg->SetQueryCode(request.QueryText);
    if (!dlg->edtSearch->text().isEmpty()) dlg->SetSearchText(QString());
    if (request.TovarID > 0) dlg->SetTovarID(request.TovarID);
    // OK with no current item counts as a cancel, so a returned pick has a TovarID above 0.
    if (dlg->ShowModal() != mrOk || dlg->TovarID() <= 0) return std::nullopt;
    return TGoodsPick{dlg->TovarID(), dlg->TovarCode(), dlg->TovarName(), dlg->TovarSerial()};
  };
  dialogs.SelectGoods = [](const TWindowContext& context, int tovarId) {
    return SelectTovar(context, tovarId);
  };
  dialogs.EditGoods = [](const TWindowContext& context, int tovarId) {
    return EditTovarCard(context, tovarId);
  };
  dialogs.GoodsCard = [](const TWindowContext& context,
                         const TGoodsCardRequest& request) -> std::optional<int> {
    TdlgAddTovar* dlg = dlgAddTovar(context);
    dlg->SetTovarID(request.TovarID);
    // The suggested name goes in just for id 0, a new item; a request for an existing item leaves
    // its name alone even when NewName is filled.
    if (request.TovarID == 0) dlg->SetNewName(request.NewName);
    if (request.Groups) dlg->SetGroups(*request.Groups);
    if (dlg->ShowModal() != mrOk) return std::nullopt;
    return dlg->TovarID();
  };
  dialogs.GoodsHistory = [](const TWindowContext& context, int tovarId, const QString& name,
                            const QString& serial) {
    ShowTovarHistory(context, tovarId, name, serial);
  };
}
