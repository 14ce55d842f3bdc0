#pragma once
// TdlgSelCAgent: picks one counterparty from the list restricted to a type filter, can mark
// several (CList: alias and id of every marked row) and can create a new one through the card.
// Marks are kept by id and start empty at every showing, so one caller's marks never reach
// the next. Created once. Main thread only.

#include <QList>
#include <QPair>
#include <QSet>

#include "forms/f_parentdlg.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgSelCAgent : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelCAgent(const TWindowContext& context, QWidget* parent = nullptr);

  int CID() const;
  void SetCID(int id);
  QString CName() const;
  QString CAlias() const;
  QString CType() const;
  // "" removes the filter; else comma-separated type numbers ("2,3,4").
  void SetCType(const QString& types);
  QString CEAN8() const;
  void SetCEAN8(const QString& code);
  // The marked counterparties in marking order: alias and id.
  QList<QPair<QString, int>> CList() const { return FList; }
  void SetCList(const QList<QPair<QString, int>>& list);
  void FullRefresh();

  // Sets the mark of the row of counterparty id (1 marks, anything else unmarks).
  void SetMultiCheck(int id, int value);

  int ShowModal() override;

  TDBGrid* edbCAgents = nullptr;
  TFbDataSet* fdsCAgents = nullptr;
  QToolButton* btnAddCAgent = nullptr;

 public slots:
  void btnAddCAgentClick();

 protected:
  void FormShow() override;

 private:
  void OpenList();
  void ReopenKeeping(int locateId);
  QString FTypes;  // the filter as integers joined by ","
  QList<QPair<QString, int>> FList;
  QSet<int> FMarked;
};

TdlgSelCAgent* dlgSelCAgent(const TWindowContext& context);
