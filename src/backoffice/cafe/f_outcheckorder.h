#pragma once
// TfrmDOCheckOrder: the cafe's orders (document type 46) as the bar's terminals write them,
// in a document journal of the period by order time, with their lines. Main thread only.

#include "u_journaldecl.h"

class TfrmDOCheckOrder : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDOCheckOrder(const TWindowContext& context, QWidget* parent = nullptr);

  static const TJournalDecl& Decl();
  static const TListWindowDecl& RegistryDecl();
};
