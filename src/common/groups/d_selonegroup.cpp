/*
 * Lets the user choose one group from the tree. FormCreate copies the rows of the tree procedure
 * into a memory table, and the grid builds its nodes from OID and OPARENT there, so later lookups
 * need no database read. The grid's current node is the only record of the choice: SetGroupID
 * moves it, GroupID and GroupName read it.
 */
#include "groups/d_selonegroup.h"

#include <QHeaderView>
#include <QPointer>
#include <QVBoxLayout>

#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "u_dbtreegrid.h"
#include "u_fbdataset.h"
#include "u_memtable.h"

TdlgSelOneGroup::TdlgSelOneGroup(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelOneGroup"));
  setWindowTitle(QStringLiteral("Виберіть групу"));
  fdsGroupTree = new TFbDataSet(Context().Database, this);
  fdsGroupTree->setObjectName(QStringLiteral("fdsGroupTree"));
  // FormCreate copies these columns by position, so their order must stay that of the AddField
  // calls below.
  fdsGroupTree->SetSelectSQL(
      QStringLiteral("select oid, oparent, depth, oname from generate_groupstree(0)"));
  mteGroupTree = new TMemTable(this);
  mteGroupTree->setObjectName(QStringLiteral("mteGroupTree"));
  mteGroupTree->AddField(QStringLiteral("OID"), QMetaType::Int, 0, QStringLiteral("ІД групи"));
  mteGroupTree->AddField(QStringLiteral("OPARENT"), QMetaType::Int, 0, QStringLiteral("ІД предка"));
  mteGroupTree->AddField(QStringLiteral("DEPTH"), QMetaType::Int, 0, QStringLiteral("Глибина"));
  mteGroupTree->AddField(QStringLiteral("ONAME"), QMetaType::QString, 256,
                         QStringLiteral("Назва групи"));
  edbGroupTree = new TDBTreeGrid(ClientArea());
  edbGroupTree->setObjectName(QStringLiteral("edbGroupTree"));
  edbGroupTree->SetTable(mteGroupTree, QStringLiteral("OID"), QStringLiteral("OPARENT"));
  edbGroupTree->SetColumns({QStringLiteral("ONAME")}, {QStringLiteral("Назва групи")});
  edbGroupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbGroupTree);
  resize(360, 480);
  connect(edbGroupTree, &QAbstractItemView::doubleClicked, this, [this] { btnOKClick(); });
}

void TdlgSelOneGroup::FormCreate() {
  TfrmParentDlg::FormCreate();
  if (fdsGroupTree->Active()) fdsGroupTree->Close();
  fdsGroupTree->Open();
  fdsGroupTree->FetchAll();
  // Emptied before filling, so that a repeated call does not add each group twice.
  mteGroupTree->Clear();
  for (int row = 0; row < fdsGroupTree->RecordCount(); ++row)
    mteGroupTree->Append({fdsGroupTree->Value(row, 0), fdsGroupTree->Value(row, 1),
                          fdsGroupTree->Value(row, 2), fdsGroupTree->Value(row, 3)});
  fdsGroupTree->Close();
  // Opens the root, key 0, so that its direct subgroups are visible at once.
  edbGroupTree->SetExpandedKeys({0});
}

// Returns -1 when no node is current. The root has id 0, so a caller that accepts the root must
// test for a negative value, not for zero.
int TdlgSelOneGroup::GroupID() const {
  const QVariant key = edbGroupTree->CurrentKey();
  return key.isValid() ? key.toInt() : -1;
}

void TdlgSelOneGroup::SetGroupID(int id) { edbGroupTree->Locate(id); }

QString TdlgSelOneGroup::GroupName() const {
  return edbGroupTree->CurrentValue(QStringLiteral("ONAME")).toString();
}

// Searches the whole memory table, not just the current node; -1 means the group is not in it,
// whereas 0 means its parent is the root.
int TdlgSelOneGroup::ParentOf(int id) const {
  const int row = mteGroupTree->Locate(QStringLiteral("OID"), id);
  return row < 0 ? -1 : mteGroupTree->Value(row, QStringLiteral("OPARENT")).toInt();
}

TdlgSelOneGroup* dlgSelOneGroup(const TWindowContext& context) {
  return SingleDialog<TdlgSelOneGroup>(context);
}
