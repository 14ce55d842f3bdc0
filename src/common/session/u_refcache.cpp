/*
 * Keeps document types, storages and the group tree in memory, filled by one reload per part or by
 * PreloadAll for all three. Each load first empties its part and clears its loaded flag, so a
 * query that throws leaves the part marked as not loaded. Groups are held by id in FGroups and in
 * tree order in FGroupsOrder, and the two must be filled and cleared together. The group lookups
 * read only what is in memory and never start a load.
 */
#include "session/u_refcache.h"

#include "u_fbdatabase.h"
#include "u_fbquery.h"

// The SQL must return columns named ID and NAME; if an id repeats, the last row wins.
QHash<int, QString> TRefCache::LoadNames(const QString& sql) {
  QHash<int, QString> names;
  TFbQuery q(FDatabase, FDatabase->ReadTransaction());
  q.SetSQL(sql);
  q.ExecQuery();
  while (!q.Eof()) {
    names.insert(q.Value("ID").toInt(), q.Value("NAME").toString());
    q.Next();
  }
  return names;
}

namespace {

// The reloads and the start's one statement read each part through the same text.
const QString kDocTypesSQL =
    QStringLiteral("select id, name from r_doctypes where coalesce(deleted, 0) = 0");
const QString kStoragesSQL =
    QStringLiteral("select id, name from r_storages where coalesce(deleted, 0) = 0");
// In the tree's order: parents before their children.
const QString kGroupsSQL = QStringLiteral(
    "select oid as id, oname as name, oparent as parent, depth, r.note as note "
    "from generate_groupstree(0) left join r_groups r on r.id = oid");

}  // namespace

void TRefCache::TakeGroup(TFbQuery& q) {
  TGroupInfo g;
  g.ID = q.Value("ID").toInt();
  g.ParentID = q.Value("PARENT").toInt();
  g.Depth = q.Value("DEPTH").toInt();
  g.Name = q.Value("NAME").toString();
  g.Note = q.Value("NOTE").toString();
  FGroups.insert(g.ID, g);
  // Appends without checking for repeats, so the order list must be empty before a load, or
  // EnumGroups would visit groups twice.
  FGroupsOrder.append(g.ID);
}

void TRefCache::DocTypesRead() {
  // Call after FDocTypes is filled: ids 3, 9 and 5 give 9, an empty list gives 0.
  FMaxDocTypeID = 0;
  for (auto it = FDocTypes.cbegin(); it != FDocTypes.cend(); ++it)
    FMaxDocTypeID = std::max(FMaxDocTypeID, it.key());
  FDocTypesLoaded = true;
}

void TRefCache::ReloadDocTypes() {
  FDocTypes.clear();
  FDocTypesLoaded = false;
  FDocTypes = LoadNames(kDocTypesSQL);
  DocTypesRead();
}

void TRefCache::ReloadStorages() {
  FStorages.clear();
  FStoragesLoaded = false;
  FStorages = LoadNames(kStoragesSQL);
  FStoragesLoaded = true;
}

void TRefCache::ReloadGroups() {
  FGroups.clear();
  FGroupsOrder.clear();
  FGroupsLoaded = false;
  TFbQuery q(FDatabase, FDatabase->ReadTransaction());
  q.SetSQL(kGroupsSQL);
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) TakeGroup(q);
  FGroupsLoaded = true;
  // Counts finished loads only; a failed query does not reach this line, and InvalidateAll leaves
  // the count alone.
  ++FGroupLoads;
}

void TRefCache::PreloadAll() {
  // The start reads all three in one statement (one round trip), each part as its own reload
  // reads it; the groups keep their tree order.
  InvalidateAll();
  TFbQuery q(FDatabase, FDatabase->ReadTransaction());
  // The three parts must agree in number and order of columns: kind, id, name, parent, depth,
  // note. Because of g.*, a column added to or moved in kGroupsSQL must be matched in the other
  // two parts.
  q.SetSQL(
      QStringLiteral("select 1 as kind, d.id, d.name, cast(null as integer) as parent, "
                     "cast(null as integer) as depth, cast(null as varchar(1024)) as note from (") +
      kDocTypesSQL +
      QStringLiteral(") d union all select 2, s.id, s.name, null, null, null from (") +
      kStoragesSQL + QStringLiteral(") s union all select 3, g.* from (") + kGroupsSQL +
      QStringLiteral(") g"));
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) {
    switch (q.Value("KIND").toInt()) {
      case 1:
        FDocTypes.insert(q.Value("ID").toInt(), q.Value("NAME").toString());
        break;
      case 2:
        FStorages.insert(q.Value("ID").toInt(), q.Value("NAME").toString());
        break;
      default:
        TakeGroup(q);
    }
  }
  DocTypesRead();
  FStoragesLoaded = true;
  FGroupsLoaded = true;
  ++FGroupLoads;
}

void TRefCache::InvalidateAll() {
  FDocTypes.clear();
  FStorages.clear();
  FGroups.clear();
  FGroupsOrder.clear();
  FMaxDocTypeID = 0;
  FDocTypesLoaded = FStoragesLoaded = FGroupsLoaded = false;
}

QString TRefCache::GroupName(int id, const QString& def) const {
  const auto it = FGroups.constFind(id);
  return it == FGroups.constEnd() ? def : it->Name;
}

// On an unknown id info is left untouched.
bool TRefCache::TryGroupInfo(int id, TGroupInfo& info) const {
  const auto it = FGroups.constFind(id);
  if (it == FGroups.constEnd()) return false;
  info = *it;
  return true;
}

void TRefCache::EnumGroups(const TGroupVisitor& visitor) const {
  if (!visitor) return;
  // The visitor runs while this list is being walked, so it must not reload or invalidate the
  // groups.
  for (int id : FGroupsOrder) {
    const auto it = FGroups.constFind(id);
    if (it != FGroups.constEnd()) visitor(*it);
  }
}

// A group counts as part of its own branch. If 7 has parent 3, asking for 7 under 3 moves up once
// and returns true.
bool GroupInBranch(const TRefCache& cache, int group, int root) {
  // Up the parents from the group; the root of the catalogue names itself as its parent.
  for (int steps = 0; steps <= cache.GroupCount() + 1; ++steps) {
    if (group == root) return true;
    TGroupInfo info;
    // Checked after the comparison with root, so a root of 0 still matches a chain that climbs to
    // 0.
    if (group == 0 || !cache.TryGroupInfo(group, info) || info.ParentID == group) return false;
    group = info.ParentID;
  }
  // Reached when the parents form a loop without root, such as 2 to 5 and back to 2; a chain
  // without repeats ends before the step limit.
  return false;
}
