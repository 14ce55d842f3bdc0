#pragma once
// TfrmSampleCagents: the read-only list of the counterparties that stands for the
// counterparties reference (document type 7) until that window is built. It is only its
// declaration: the base opens, reloads, lays out and routes scans.

#include "f_parentchild.h"

class TDBGrid;

class TfrmSampleCagents : public TfrmParentChild {
  Q_OBJECT

public:
  explicit TfrmSampleCagents(const TWindowContext& context = TWindowContext::Current(), QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbContents = nullptr;
};
