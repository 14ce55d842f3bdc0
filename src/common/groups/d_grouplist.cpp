/*
 * Offers the group tree as a flat check list and returns the ids of the chosen groups. FormCreate
 * reads the tree once and gives each line the indented name as its text and the group id as its
 * data. SetGroupList and GroupList go by that id, so callers need not know line positions.
 */
#include "groups/d_grouplist.h"

#include <QPointer>
#include <QVBoxLayout>

#include "registry/u_windowhost.h"
#include "u_checklistbox.h"
#include "u_fbdataset.h"

TdlgGroupList::TdlgGroupList(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgGroupList"));
  setWindowTitle(QStringLiteral("Виберіть список груп"));
  fdsRGroup = new TFbDataSet(Context().Database, this);
  fdsRGroup->setObjectName(QStringLiteral("fdsRGroup"));
  fdsRGroup->SetSelectSQL(
      QStringLiteral("select OID as ID, DEPTH, ONAME as NAME from GENERATE_GROUPSTREE(0)"));
  clbGroup = new TCheckListBox(ClientArea());
  clbGroup->setObjectName(QStringLiteral("clbGroup"));
  clbGroup->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(clbGroup);
  resize(360, 480);
}

void TdlgGroupList::FormCreate() {
  TfrmParentDlg::FormCreate();
  fdsRGroup->Open();
  // RecordCount sets the end of the loop below, so all rows must be fetched first.
  fdsRGroup->FetchAll();
  clbGroup->clear();
  // Kept outside the loop because rows deeper than 5 reuse it: a row of depth 2 gets 6 blanks, and
  // one of depth 6 right after depth 5 keeps 15.
  QString indent;
  for (int row = 0; row < fdsRGroup->RecordCount(); ++row) {
    const int depth = fdsRGroup->Value(row, 1).toInt();
    // Three blanks a level up to depth 5; deeper rows keep the indentation of the row above.
    if (depth <= 5) indent = QString(3 * std::max(0, depth), QLatin1Char(' '));
    clbGroup->AddItem(indent + fdsRGroup->Value(row, 2).toString(),
                      fdsRGroup->Value(row, 0).toInt());
  }
  fdsRGroup->Close();
}

QList<int> TdlgGroupList::GroupList() const {
  // Ticks win over highlighting: with one line ticked and three others highlighted, just the
  // ticked group is returned.
  QList<int> ids = clbGroup->CheckedData();
  if (!ids.isEmpty()) return ids;
  for (int line = 0; line < clbGroup->Count(); ++line)
    if (clbGroup->item(line)->isSelected()) ids << clbGroup->Data(line);
  return ids;
}

void TdlgGroupList::SetGroupList(const QList<int>& ids) {
  fGroupList = ids;
  // Every line may be ticked this way, the first (the root of the catalogue) included.
  for (int id : ids) {
    // An id with no line in the list is skipped without notice.
    const int line = clbGroup->IndexOfData(id);
    if (line >= 0) clbGroup->SetChecked(line, true);
  }
}

TdlgGroupList* dlgGroupList(const TWindowContext& context) {
  return SingleDialog<TdlgGroupList>(context);
}
