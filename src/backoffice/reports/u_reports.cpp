#include "u_reports.h"

#include "f_rprestsnow.h"
#include "f_rpresttovar.h"
#include "f_rpsalestat.h"
#include "f_rpaccountstate.h"
#include "f_rpccalcs.h"
#include "u_clientreports.h"
#include "u_windowregistry.h"

void RegisterReportWindows(TWindowRegistry& registry) {
  registry.Register(ReportEntry<TfrmRpRestsNow>(TfrmRpRestsNow::Decl()));
  registry.Register(ReportEntry<TfrmRpRestTovar>(TfrmRpRestTovar::Decl()));
  registry.Register(ReportEntry<TfrmRpSaleStat>(TfrmRpSaleStat::Decl()));
  registry.Register(ReportEntry<TfrmRpCCalcs>(TfrmRpCCalcs::Decl()));
  registry.Register(ReportEntry<TfrmRpAccountState>(TfrmRpAccountState::Decl()));
  RegisterClientReportWindows(registry);
}
