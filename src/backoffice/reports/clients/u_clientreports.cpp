/*
 * Registers the windows of this report group and ties buttons to the presence of rows in a data
 * set.
 */
#include "u_clientreports.h"

#include <QAbstractButton>

#include "f_cashperiod.h"
#include "f_clients.h"
#include "f_givnguarant.h"
#include "f_repclpurchases.h"
#include "f_repnetmarketing.h"
#include "f_reprepairs.h"
#include "f_reprepairsdaily.h"
#include "f_repreparers.h"
#include "f_servclients.h"
#include "f_servguaranties.h"
#include "f_worktimes.h"
#include "registry/u_windowregistry.h"
#include "u_fbdataset.h"

// The class and the declaration on a line must belong together: a TReportDecl is plain data and
// does not say which C++ class it is for.
void RegisterClientReportWindows(TWindowRegistry& registry) {
  registry.Register(ReportEntry<TfrmRpClients>(TfrmRpClients::Decl()));
  registry.Register(ReportEntry<TfrmRpClientsPurchases>(TfrmRpClientsPurchases::Decl()));
  registry.Register(ReportEntry<TfrmRpNetMarketing>(TfrmRpNetMarketing::Decl()));
  registry.Register(ReportEntry<TfrmRpCashPeriod>(TfrmRpCashPeriod::Decl()));
  registry.Register(ReportEntry<TfrmWorkTimesReport>(TfrmWorkTimesReport::Decl()));
  registry.Register(ReportEntry<TfrmRpRepairs>(TfrmRpRepairs::Decl()));
  registry.Register(ReportEntry<TfrmRpReparers>(TfrmRpReparers::Decl()));
  registry.Register(ReportEntry<TfrmRpRepairsDaily>(TfrmRpRepairsDaily::Decl()));
  registry.Register(ReportEntry<TfrmServClients>(TfrmServClients::Decl()));
  registry.Register(ReportEntry<TfrmServGuaranties>(TfrmServGuaranties::Decl()));
  registry.Register(ReportEntry<TfrmGivenGuaranties>(TfrmGivenGuaranties::Decl()));
}

// The lambda runs once at the call to set the present state, then on each signal. The button is
// the context object of the connections, so they end when it is deleted and the lambda is not run
// on a dead button. The data set has to be alive at the call.
void EnableWithRows(QAbstractButton* button, TFbDataSet* dataSet) {
  auto update = [button, dataSet] { button->setEnabled(dataSet->Active() && !dataSet->IsEmpty()); };
  update();
  QObject::connect(dataSet, &TFbDataSet::ResetDone, button, update);
  QObject::connect(dataSet, &TFbDataSet::RowsInserted, button, update);
  QObject::connect(dataSet, &TFbDataSet::RowsRemoved, button, update);
  QObject::connect(dataSet, &TFbDataSet::StateChanged, button, update);
}
