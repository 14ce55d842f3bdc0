#include "u_reports.h"

#include "f_rprestsnow.h"
#include "f_rpresttovar.h"
#include "f_rpsalestat.h"
#include "u_windowregistry.h"

void RegisterReportWindows(TWindowRegistry& registry) {
  registry.Register(ReportEntry<TfrmRpRestsNow>(TfrmRpRestsNow::Decl()));
  registry.Register(ReportEntry<TfrmRpRestTovar>(TfrmRpRestTovar::Decl()));
  registry.Register(ReportEntry<TfrmRpSaleStat>(TfrmRpSaleStat::Decl()));
}
