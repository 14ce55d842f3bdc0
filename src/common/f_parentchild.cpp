/*
 * Keeps the work period; only SetStopDate calls PeriodChanged, so set the start date before it.
 */
#include "f_parentchild.h"

TfrmParentChild::TfrmParentChild(QWidget* parent) : TfrmParentBase(parent) {}

TfrmParentChild::~TfrmParentChild() = default;

void TfrmParentChild::SetStopDate(const QDate& date) {
  FStopDate = date;
  PeriodChanged();
}

void TfrmParentChild::ShowDBMessage(const QString& messageText) { FLastDBMessage = messageText; }
