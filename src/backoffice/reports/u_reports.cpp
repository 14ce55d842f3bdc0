/*
 * Adds the back office's report windows to the registry passed in. Each window class is paired
 * with its own static declaration, so what a report shows stays in its class and this function
 * only names it; two further calls add their own groups of reports.
 */
#include "u_reports.h"

#include "f_courses.h"
#include "f_priceanalyze.h"
#include "f_rpaccountstate.h"
#include "f_rpcashdesk.h"
#include "f_rpccalcs.h"
#include "f_rprestsnow.h"
#include "f_rpresttovar.h"
#include "f_rpsalestat.h"
#include "registry/u_windowregistry.h"
#include "u_clientreports.h"
#include "u_salesreports.h"

void RegisterReportWindows(TWindowRegistry& registry) {
  // The class stands twice in an entry, as the template argument and as the owner of Decl(); a
  // copied line needs both changed.
  registry.Register(ReportEntry<TfrmRpRestsNow>(TfrmRpRestsNow::Decl()));
  registry.Register(ReportEntry<TfrmRpRestTovar>(TfrmRpRestTovar::Decl()));
  registry.Register(ReportEntry<TfrmRpSaleStat>(TfrmRpSaleStat::Decl()));
  registry.Register(ReportEntry<TfrmRpCCalcs>(TfrmRpCCalcs::Decl()));
  registry.Register(ReportEntry<TfrmRpAccountState>(TfrmRpAccountState::Decl()));
  // The cash-desk day report, the suppliers' price analysis and the currencies with their rates.
  registry.Register(ReportEntry<TfrmRpCashdesk>(TfrmRpCashdesk::Decl()));
  registry.Register(ReportEntry<TfrmPriceAnalyze>(TfrmPriceAnalyze::Decl()));
  registry.Register(ReportEntry<TfrmCourses>(TfrmCourses::Decl()));
  // The sales, accounting, fiscal-register and excise reports.
  RegisterSalesReportWindows(registry);
  RegisterClientReportWindows(registry);
}
