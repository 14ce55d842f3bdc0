#pragma once
// TfrmParentChild: the base of every window that opens inside a main window (reference books,
// reports, journals, the sale, bar and repair windows): document type, options panel with the
// internal counterparty, the work period and the goods-groups tree, the guarded opening
// step, progress and message panels. Main thread only.

#include <QDate>

#include "f_parentbase.h"

class TfrmParentChild : public TfrmParentBase {
  Q_OBJECT

public:
  explicit TfrmParentChild(QWidget* parent = nullptr);
  ~TfrmParentChild() override;

  int DocumentType() const { return FDocumentType; }
  QDate StartDate() const { return FStartDate; }
  QDate StopDate() const { return FStopDate; }
  void SetStartDate(const QDate& date) { FStartDate = date; }
  void SetStopDate(const QDate& date);
  virtual void PeriodChanged() {}
  // A database message shown over the window.
  virtual void ShowDBMessage(const QString& messageText);
  QString LastDBMessage() const { return FLastDBMessage; }

protected:
  int FDocumentType = 0;
  QDate FStartDate;
  QDate FStopDate;
  QString FLastDBMessage;
};
