#pragma once
// TfrmSampleCagents: a read-only list of the counterparties, declared as every list window is:
// its dataset and SQL, its grid columns and captions, its document type and the hooks it needs.
// Everything else (options panel, period, groups tree, layouts, keys, scans) is the base's.

#include "f_parentchild.h"

class QMenu;
class TDBGrid;
class TfrmParentMain;

class TfrmSampleCagents : public TfrmParentChild {
  Q_OBJECT

public:
  explicit TfrmSampleCagents(QWidget* parent = nullptr);

  void InitializeForm() override;
  void ReloadForm() override;
  void IntCagentChanged() override;

  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbContents = nullptr;
};

// Opens the window inside the main window.
TfrmSampleCagents* OpenSampleCagents(TfrmParentMain* main);
// The menu entry that opens it.
void AddSampleCagentsMenu(TfrmParentMain* main, QMenu* menu);
