#pragma once
// The back office's report windows: one registration call for the program's RegisterWindows.

class TWindowRegistry;

void RegisterReportWindows(TWindowRegistry& registry);
