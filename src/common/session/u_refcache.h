#pragma once
// Cached document types, storages and goods groups, read through the main connection's read
// transaction and reloaded part by part on the database's ref_changed_* events. Main thread.
// Reload errors (EFbError) propagate to the caller.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class TFbDatabase;
class TFbQuery;

struct TGroupInfo {
  int ID = 0;
  int ParentID = 0;
  int Depth = 0;
  QString Name;
  QString Note;
};

using TGroupVisitor = std::function<void(const TGroupInfo&)>;

class TRefCache {
 public:
  explicit TRefCache(TFbDatabase* database) : FDatabase(database) {}

  void ReloadDocTypes();
  void ReloadStorages();
  void ReloadGroups();
  void PreloadAll();
  void InvalidateAll();

  QString DocTypeName(int id, const QString& def = {}) const { return FDocTypes.value(id, def); }
  QString StorageName(int id, const QString& def = {}) const { return FStorages.value(id, def); }
  QString GroupName(int id, const QString& def = {}) const;
  bool TryGroupInfo(int id, TGroupInfo& info) const;
  int GroupCount() const { return static_cast<int>(FGroupsOrder.size()); }
  void EnumGroups(const TGroupVisitor& visitor) const;

  int MaxDocTypeID() const { return FMaxDocTypeID; }
  bool DocTypesLoaded() const { return FDocTypesLoaded; }
  bool StoragesLoaded() const { return FStoragesLoaded; }
  bool GroupsLoaded() const { return FGroupsLoaded; }
  // How often the groups were read (one read serves every open window).
  int GroupLoads() const { return FGroupLoads; }

 private:
  QHash<int, QString> LoadNames(const QString& sql);
  void TakeGroup(TFbQuery& q);
  void DocTypesRead();

  TFbDatabase* FDatabase;
  QHash<int, QString> FDocTypes;
  QHash<int, QString> FStorages;
  QHash<int, TGroupInfo> FGroups;
  QList<int> FGroupsOrder;
  int FMaxDocTypeID = 0;
  bool FDocTypesLoaded = false;
  bool FStoragesLoaded = false;
  bool FGroupsLoaded = false;
  int FGroupLoads = 0;
};

// True when group lies in the branch of root (is root itself or one of its descendants), by the
// cache's tree.
bool GroupInBranch(const TRefCache& cache, int group, int root);
