/*
 * Registers this group's report windows, each as an entry made from its own declaration, so a new
 * report here needs its include and one more line.
 */
#include "u_salesreports.h"

#include "f_priceoffset.h"
#include "f_repbalancesheet.h"
#include "f_repbuhacc.h"
#include "f_repecr.h"
#include "f_repsalesbyprov.h"
#include "f_repsalesgraph.h"
#include "f_restexcise.h"
#include "f_salesreport.h"
#include "registry/u_windowregistry.h"

void RegisterSalesReportWindows(TWindowRegistry& registry) {
  registry.Register(ReportEntry<TfrmRpSaleReport>(TfrmRpSaleReport::Decl()));
  registry.Register(ReportEntry<TfrmRpPriceOffset>(TfrmRpPriceOffset::Decl()));
  registry.Register(ReportEntry<TfrmRpSalesByProvider>(TfrmRpSalesByProvider::Decl()));
  registry.Register(ReportEntry<TfrmGrGroupSales>(TfrmGrGroupSales::Decl()));
  registry.Register(ReportEntry<TfrmRepBalanceSheet>(TfrmRepBalanceSheet::Decl()));
  // This entry is held in a variable because its Give must be set before it is moved into the
  // registry. Give hands an account id to the form, and its cast relies on the form being the
  // class this entry was made for.
  TWindowEntry accounts = ReportEntry<TfrmRpBuhAccState>(TfrmRpBuhAccState::Decl());
  accounts.Give = [](TfrmParentBase* form, qint64 id) {
    static_cast<TfrmRpBuhAccState*>(form)->SetAccID(int(id));
  };
  registry.Register(std::move(accounts));
  registry.Register(ReportEntry<TfrmRepECR>(TfrmRepECR::Decl()));
  registry.Register(ReportEntry<TfrmRpRestExcise>(TfrmRpRestExcise::Decl()));
}
