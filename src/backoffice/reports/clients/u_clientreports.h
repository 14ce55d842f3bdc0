#pragma once
// The client, cash-period, work-time, repair, service-order and warranty reports: one
// registration call for the back office's report registration, and the small helper their
// buttons share.

class QAbstractButton;
class TFbDataSet;
class TWindowRegistry;

void RegisterClientReportWindows(TWindowRegistry& registry);

// Keeps button enabled exactly while dataSet is open with a row (an action on an empty list
// would act on nothing or on id 0).
void EnableWithRows(QAbstractButton* button, TFbDataSet* dataSet);
