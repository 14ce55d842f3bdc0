#pragma once
// TdlgCompareGroups ("Співставте групи товарів постачальника зі своїми"): maps a supplier's
// goods groups (his articles) onto own goods groups, and tells whether each is imported.
// Groups the supplier sends that are not known yet are added unmapped (UnknownGroupsList) and
// listed for mapping. Every change is stored at once. Main thread only.

#include <QStringList>

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;

class TdlgCompareGroups : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCompareGroups(const TWindowContext& context, QWidget* parent = nullptr);

  void SetCAgentID(int id) { FCagent = id; }
  int CAgentID() const { return FCagent; }
  // Adds one unmapped row per article of the supplier; false with the failure's text.
  bool SetUnknownGroupsList(const QStringList& articles, QString* error = nullptr);
  // The group picker chose groupId for the current row: stored and re-read.
  void MapCurrentRow(int groupId);

  TDBGrid* edbGroups = nullptr;
  TFbDataSet* fdsGroups = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  int FCagent = 0;
};
