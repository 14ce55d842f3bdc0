#pragma once
// The department box of the cash and repair day reports: "Всі відділи" (no place), then the
// places of GET_PLACES_TREE in its order, a storage (a department) as named and a cash desk
// indented by four blanks under it. Each entry carries the place's id and its type, so a place
// is told by its type, never by how its name looks. Main thread only.

#include <QString>

class QComboBox;
class TFbDatabase;
class TFbTransaction;

enum class TPlaceKind { All, Storage, Cashdesk };

// The filter an entry stands for: (0, 0) for all; (id, 0) for a department; the cash desk's own
// storage and its id for a cash desk.
struct TPlaceFilter {
  int Storage = 0;
  int Cashdesk = 0;
  TPlaceKind Kind = TPlaceKind::All;
};

void FillPlaces(QComboBox* box, TFbDatabase* db, TFbTransaction* read);
TPlaceKind PlaceKindAt(const QComboBox* box, int index);
// Reads the storage of a cash desk entry from R_CACHEDESKS.
TPlaceFilter PlaceFilterAt(const QComboBox* box, int index, TFbDatabase* db, TFbTransaction* read);
// The entry of a department (a storage) with that id, -1 when none.
int FindStoragePlace(const QComboBox* box, int storageId);
// The entry of a cash desk with that id, -1 when none.
int FindCashdeskPlace(const QComboBox* box, int cashdeskId);
