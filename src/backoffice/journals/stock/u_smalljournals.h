#pragma once
// The stock journals without behaviour of their own, each a declaration over the journal
// base: returns from buyers (11) and to suppliers (12), write-offs (16), returns of goods from
// suppliers (20) and to buyers (21), and repairs (32, the repair desk's documents seen from the
// back office). The move (10) adds its header pick lists, the sender's defaults and the print
// queue of its lines (f_dimove.cpp). Main thread only, like every window.

#include "u_journaldecl.h"

class QToolButton;
class TWindowRegistry;

class TfrmDIReturn : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIReturn(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};

class TfrmDOReturn : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDOReturn(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};

class TfrmDIOff : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIOff(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};

class TfrmDIReturnG : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIReturnG(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};

class TfrmDOReturnG : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDOReturnG(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();
};

class TfrmDIRepair : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIRepair(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

 protected:
  // A repair taken in here is taken in now, by the program's clock.
  void fdsHeadersNewRecord() override;
};

class TfrmDIMove : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIMove(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void FillHeaderPickLists() override;
  // "Додати етикетки та цінники з накладної в чергу друку": one label row per line of the
  // current move; lines that cannot be queued are skipped and counted, and the outcome is told.
  void btnAddToPrintQueueClick();

  QToolButton* btnAddToPrintQueue = nullptr;

 protected:
  // A new move leaves from the window's internal counterparty and the program's storage.
  void fdsHeadersNewRecord() override;
};

// Registers the journals of this unit.
void RegisterSmallJournalWindows(TWindowRegistry& registry);
