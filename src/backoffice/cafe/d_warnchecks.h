#pragma once
// TdlgWarnChecks: the alarming orders of a shift: orders whose recommended sum went below a
// state recorded earlier in their history. The upper list holds the recorded states of those
// orders, the lower one the lines recorded with the current state. Made once, reused.

#include <QDate>

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;

class TdlgWarnChecks : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgWarnChecks(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;

  // The shift whose alarming orders are listed.
  void SetCheckDate(const QDate& date);

  // The statements of the two lists, for the statement check.
  static const QString& DocHistorySQL();
  static const QString& LineHistorySQL();
  // The condition that makes an order of :CHECK_DATE alarming (also counted by the day report).
  static const QString& AlarmingOrdersSQL();

  TFbDataSet* fdsDocHistory = nullptr;
  TFbDataSet* fdsLineHistory = nullptr;
  TDBGrid* edbDocHistory = nullptr;
  TDBGrid* edbLineHistory = nullptr;
};

TdlgWarnChecks* dlgWarnChecks(const TWindowContext& context);
