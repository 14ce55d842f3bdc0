#include "session/u_refcache.h"

#include "u_fbdatabase.h"
#include "u_fbquery.h"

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

void TRefCache::ReloadDocTypes() {
  FDocTypes.clear();
  FDocTypesLoaded = false;
  FDocTypes = LoadNames(
      QStringLiteral("select id, name from r_doctypes where coalesce(deleted, 0) = 0 order by id"));
  FMaxDocTypeID = 0;
  for (auto it = FDocTypes.cbegin(); it != FDocTypes.cend(); ++it)
    FMaxDocTypeID = std::max(FMaxDocTypeID, it.key());
  FDocTypesLoaded = true;
}

void TRefCache::ReloadStorages() {
  FStorages.clear();
  FStoragesLoaded = false;
  FStorages = LoadNames(
      QStringLiteral("select id, name from r_storages where coalesce(deleted, 0) = 0 order by id"));
  FStoragesLoaded = true;
}

void TRefCache::ReloadGroups() {
  FGroups.clear();
  FGroupsOrder.clear();
  FGroupsLoaded = false;
  TFbQuery q(FDatabase, FDatabase->ReadTransaction());
  q.SetSQL(QStringLiteral(
      "select oid, oparent, depth, oname, r.note as note from generate_groupstree(0) "
      "left join r_groups r on r.id = oid"));
  q.ExecQuery();
  while (!q.Eof()) {
    TGroupInfo g;
    g.ID = q.Value("OID").toInt();
    g.ParentID = q.Value("OPARENT").toInt();
    g.Depth = q.Value("DEPTH").toInt();
    g.Name = q.Value("ONAME").toString();
    g.Note = q.Value("NOTE").toString();
    FGroups.insert(g.ID, g);
    FGroupsOrder.append(g.ID);
    q.Next();
  }
  FGroupsLoaded = true;
  ++FGroupLoads;
}

void TRefCache::PreloadAll() {
  ReloadDocTypes();
  ReloadStorages();
  ReloadGroups();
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

bool TRefCache::TryGroupInfo(int id, TGroupInfo& info) const {
  const auto it = FGroups.constFind(id);
  if (it == FGroups.constEnd()) return false;
  info = *it;
  return true;
}

void TRefCache::EnumGroups(const TGroupVisitor& visitor) const {
  if (!visitor) return;
  for (int id : FGroupsOrder) {
    const auto it = FGroups.constFind(id);
    if (it != FGroups.constEnd()) visitor(*it);
  }
}

bool GroupInBranch(const TRefCache& cache, int group, int root) {
  // Up the parents from the group; the root of the catalogue names itself as its parent.
  for (int steps = 0; steps <= cache.GroupCount() + 1; ++steps) {
    if (group == root) return true;
    TGroupInfo info;
    if (group == 0 || !cache.TryGroupInfo(group, info) || info.ParentID == group) return false;
    group = info.ParentID;
  }
  return false;
}
