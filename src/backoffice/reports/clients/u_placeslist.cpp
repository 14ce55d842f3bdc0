/*
 * Fills a combo box with places from the database and turns a chosen entry back into a filter.
 * FillPlaces stores an id and a kind with each entry, and the lookups rely on those two instead of
 * the text.
 */
#include "u_placeslist.h"

#include <QComboBox>

#include "u_fbquery.h"

namespace {
// The id sits in Qt::UserRole, where addItem puts it, so the kind needs a role of its own.
constexpr int kKindRole = Qt::UserRole + 1;
}

void FillPlaces(QComboBox* box, TFbDatabase* db, TFbTransaction* read) {
  // Without the blocker, clear and the first addItem would announce index changes from a
  // half-filled box. Callers get no signal for the new selection and have to read it themselves.
  const QSignalBlocker block(box);
  box->clear();
  box->addItem(QStringLiteral("Всі відділи"), 0);
  box->setItemData(0, static_cast<int>(TPlaceKind::All), kKindRole);
  TFbQuery q(db, read);
  q.SetSQL(QStringLiteral("select PLACE_TYPE, PLACE_ID, PLACE_NAME from GET_PLACES_TREE(null)"));
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    const bool storage = q.Field(0).Value().toInt() == 1;
    const QString name = q.Field(2).Value().toString();
    box->addItem(storage ? name : QStringLiteral("    ") + name, q.Field(1).Value().toInt());
    box->setItemData(box->count() - 1,
                     static_cast<int>(storage ? TPlaceKind::Storage : TPlaceKind::Cashdesk),
                     kKindRole);
  }
  q.Close();
  box->setCurrentIndex(0);
}

TPlaceKind PlaceKindAt(const QComboBox* box, int index) {
  if (index < 0 || index >= box->count()) return TPlaceKind::All;
  return static_cast<TPlaceKind>(box->itemData(index, kKindRole).toInt());
}

TPlaceFilter PlaceFilterAt(const QComboBox* box, int index, TFbDatabase* db, TFbTransaction* read) {
  TPlaceFilter f;
  f.Kind = PlaceKindAt(box, index);
  const int id = index >= 0 ? box->itemData(index).toInt() : 0;
  if (f.Kind == TPlaceKind::Storage) {
    f.Storage = id;
  } else if (f.Kind == TPlaceKind::Cashdesk) {
    f.Cashdesk = id;
    // The entry holds only the desk's own id, so its storage is queried: desk 7 of storage 2 gives
    // (2, 7).
    f.Storage = TFbQuery::SelectValue(
                    db, read, QStringLiteral("select STORAGE_ID from R_CACHEDESKS where ID = :ID"),
                    {{QStringLiteral("ID"), id}})
                    .toInt();
  }
  return f;
}

// The kind is compared as well as the id, because a storage and a cash desk may have the same
// number.
int FindStoragePlace(const QComboBox* box, int storageId) {
  for (int i = 0; i < box->count(); ++i)
    if (PlaceKindAt(box, i) == TPlaceKind::Storage && box->itemData(i).toInt() == storageId)
      return i;
  return -1;
}

int FindCashdeskPlace(const QComboBox* box, int cashdeskId) {
  for (int i = 0; i < box->count(); ++i)
    if (PlaceKindAt(box, i) == TPlaceKind::Cashdesk && box->itemData(i).toInt() == cashdeskId)
      return i;
  return -1;
}
