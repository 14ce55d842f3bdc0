#pragma once
// The sales, accounting, fiscal-register and excise reports: one registration call for the
// report windows' RegisterReportWindows.

class TWindowRegistry;

void RegisterSalesReportWindows(TWindowRegistry& registry);
