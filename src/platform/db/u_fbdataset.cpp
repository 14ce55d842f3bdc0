/*
 * Runs a select through a cursor and keeps its rows in memory, so callers can move through,
 * search, sort and format them by row and field index. Open prepares and binds the statement,
 * drops the old rows and fetches a first page; later pages come through FetchMore when a move or a
 * search runs past the rows held. The row bytes live in chunks while FRows holds small entries
 * pointing to them, so growing or sorting the list moves no row data. Navigation posts a pending
 * edit first and then goes through MoveTo, which keeps FCurrent, FBof and FEof in step. Column
 * indexes come from the prepared select, with calculated fields numbered after them.
 */
#include "u_fbdataset.h"

#include <QLocale>

#include <cstring>

#include "u_fbstatement.h"
#include "u_fbtransaction.h"

namespace {

constexpr size_t KChunkSize = 64 * 1024;  // below the mmap threshold: freed rows return to the heap

// Brings integers, booleans, doubles and numeric text to one decimal type so that values of
// different types can be compared. Callers must test ok: on failure the returned value carries no
// meaning.
TDecimal NumberOf(const QVariant& v, bool& ok) {
  ok = true;
  if (v.metaType() == QMetaType::fromType<TDecimal>()) return v.value<TDecimal>();
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Bool:
      return TDecimal::FromInt64(v.toLongLong());
    case QMetaType::Double:
      try {
        return TDecimal::FromDouble(v.toDouble(), 6);
      } catch (const EDecimalError&) {
        // A double the decimal type refuses takes the failure exit, and the callers then compare
        // or print the value in another way.
        break;
      }
    case QMetaType::QString: {
      TDecimal d;
      if (TDecimal::TryParse(v.toString(), d)) return d;
      break;
    }
    default:
      break;
  }
  ok = false;
  return {};
}

// The type of the value, not of the key, picks the rule: a text value is compared with the key
// turned into text, even when the key is a number. Null matches only null, so a null key finds the
// empty fields.
bool Matches(const QVariant& value, const QVariant& key, const TFbLocateOptions& options) {
  const bool valueNull = !value.isValid() || value.isNull();
  const bool keyNull = !key.isValid() || key.isNull();
  if (valueNull || keyNull) return valueNull && keyNull;
  if (value.metaType().id() == QMetaType::QString) {
    const QString text = value.toString();
    const QString wanted = key.toString();
    const Qt::CaseSensitivity cs =
        options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return options.PartialKey ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
  }
  bool a = false, b = false;
  const TDecimal x = NumberOf(value, a);
  const TDecimal y = NumberOf(key, b);
  // The two types need not agree: a text key "12" finds an integer 12, because both sides become
  // decimals first.
  if (a && b) return x == y;
  // A plain date finds a timestamp only at midnight: the key for a day matches that day at 00:00,
  // but not at 08:30.
  if (value.metaType().id() == QMetaType::QDateTime && key.metaType().id() == QMetaType::QDate)
    return value.toDateTime().date() == key.toDate() && value.toDateTime().time() == QTime(0, 0);
  return value == key;
}

QString GroupThousands(const QString& digits) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A blank goes in wherever the digits still to come are a multiple of three: of the 7 digits
    // in 1234567, before positions 1 and 4, giving 1 234 567. The test i > 0 keeps 123456 from
    // starting with a blank.
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(' ');
    out += digits[i];
  }
  return out;
}

// "0.00", "#,##0.00", "0.###": decimals fixed by the zeros, optional ones by the hashes.
QString FormatNumber(const TDecimal& value, const QString& format, QChar point) {
  const qsizetype dot = format.indexOf(QLatin1Char('.'));
  int fixed = 0, optional = 0;
  if (dot >= 0)
    for (qsizetype i = dot + 1; i < format.size(); ++i) {
      if (format[i] == QLatin1Char('0'))
        ++fixed;
      else if (format[i] == QLatin1Char('#'))
        ++optional;
    }
  // Before the point only a comma matters: it turns grouping on wherever it stands. Zeros there
  // are not counted, so they pad nothing.
  const bool group = format.left(dot < 0 ? format.size() : dot).contains(QLatin1Char(','));
  QString text = value.Round(std::min(fixed + optional, TDecimal::MaxScale)).ToString();
  if (optional > 0 && text.contains(QLatin1Char('.'))) {
    // The length that must stay: with "0.0##" and the text 12.500 the point is at 2, so keep is 2
    // + 1 + 1 = 4 and the text shrinks to 12.5. Without fixed decimals 12.000 shrinks to "12.",
    // whose bare point is removed next.
    qsizetype keep = text.indexOf(QLatin1Char('.')) + 1 + fixed;
    while (text.size() > keep && text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  // The sign is set aside before grouping, which counts characters: -123456 would otherwise come
  // out as "- 123 456".
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative) text.remove(0, 1);
  qsizetype pointAt = text.indexOf(QLatin1Char('.'));
  QString integer = pointAt < 0 ? text : text.left(pointAt);
  QString fraction = pointAt < 0 ? QString() : text.mid(pointAt + 1);
  if (group) integer = GroupThousands(integer);
  QString out = negative ? QStringLiteral("-") + integer : integer;
  if (!fraction.isEmpty()) out += point + fraction;
  return out;
}

}  // namespace

TFbDataSet::TFbDataSet(TFbDatabase* database, QObject* parent)
    : QObject(parent), FDatabase(database) {
  FDetailTimer.setSingleShot(true);
  connect(&FDetailTimer, &QTimer::timeout, this, [this] { ReopenAsDetail(); });
}

// Defined here because the header only declares TFbStatement, and unique_ptr needs the full type
// to delete one. Close is not called, so destruction runs no BeforeClose handler and emits no
// reset signals.
TFbDataSet::~TFbDataSet() {
  FSelect.reset();
  FInsert.reset();
  FUpdate.reset();
  FDelete.reset();
  FRefresh.reset();
}

TFbTransaction* TFbDataSet::ReadTransaction() const {
  return FRead ? FRead : FDatabase->ReadTransaction();
}
TFbTransaction* TFbDataSet::WriteTransaction() const {
  return FWrite ? FWrite : FDatabase->WriteTransaction();
}

QString TFbDataSet::QualifiedName() const {
  const QString own = objectName();
  if (parent() && !parent()->objectName().isEmpty())
    return parent()->objectName() + QLatin1Char('.') + own;
  return own;
}

void TFbDataSet::Fail(const QString& message) const { throw EFbError(message, QualifiedName()); }

void TFbDataSet::SetSelectSQL(const QString& sql) { FSelectSql = sql; }

void TFbDataSet::SetMacro(const QString& name, const QString& text) {
  FMacros.insert(name.toUpper(), text);
}

void TFbDataSet::SetParam(const QString& name, const QVariant& value) {
  FParams.insert(name.toUpper(), value);
}

bool TFbDataSet::HasParam(const QString& name) {
  if (FSelectSql.isEmpty()) return false;  // no select, no parameters
  PrepareSelect();
  return FSelect->HasParam(name);
}

// Returns the statement of a slot ready for binding, and prepares it only when needed. The
// comparison uses the text after macro expansion, so a changed macro leads to a new preparation
// just as changed SQL does.
FbDetail::TFbStatement& TFbDataSet::Statement(std::unique_ptr<FbDetail::TFbStatement>& slot,
                                              QString& prepared, const QString& sql,
                                              TFbTransaction* transaction, const char* kind) {
  if (sql.trimmed().isEmpty())
    Fail(QStringLiteral("the dataset has no %1 statement").arg(QLatin1String(kind)));
  const QString text = FbDetail::ExpandMacros(sql, FMacros);
  if (!slot) slot = std::make_unique<FbDetail::TFbStatement>(FDatabase, QualifiedName());
  if (!slot->Prepared() || prepared != text) {
    slot->SetOwner(QualifiedName());
    slot->Prepare(transaction, text);
    // Stored only once Prepare has returned, so a text whose preparation threw is never taken for
    // the prepared one.
    prepared = text;
  }
  return *slot;
}

void TFbDataSet::PrepareSelect() {
  const bool wasPrepared = FSelect && FSelect->Prepared();
  const QString before = FSelectText;
  Statement(FSelect, FSelectText, FSelectSql, ReadTransaction(), "select");
  if (!wasPrepared || before != FSelectText) {
    // Rounds the row length up to a multiple of 8, so that rows packed one after another all start
    // at a multiple of 8 within their chunk: 13 becomes 16, and 16 stays 16.
    FRowLength = (FSelect->Output().Length + 7) & ~size_t(7);
    FModified.assign(FSelect->Output().Columns.size(), false);
  }
}

void TFbDataSet::SetKeysetPaging(int cursorRows, const QStringList& keyFields) {
  FKeysetRows = keyFields.isEmpty() ? 0 : std::max(cursorRows, 1);
  FKeysetFields.clear();
  for (const QString& f : keyFields) FKeysetFields << f.toUpper();
}

// Opens the next cursor behind lastRow, or returns false when the data has ended. Only a cursor
// that delivered its full limit is followed: after 200 rows of 200 another is opened, which may
// prove empty, while 130 of 200 means the select has no more.
bool TFbDataSet::ContinueKeyset(const char* lastRow, int wanted) {
  if (FKeysetRows <= 0 || FCursorFetched < FCursorLimit || !lastRow) return false;
  for (const QString& field : FKeysetFields) {
    const int index = FieldIndex(field);
    if (index < 0) Fail(QStringLiteral("keyset field %1 is not in the select").arg(field));
    // ColumnAt throws for a calculated field, so only columns of the select can serve as keyset
    // fields.
    FSelect->SetParam(QStringLiteral("AFTER_") + field,
                      FbDetail::ReadValue(ColumnAt(index), lastRow, nullptr, FOwnerName));
  }
  // A caller that wants many rows (fetching all) gets them in as few cursors.
  FCursorLimit = std::max(FKeysetRows, wanted);
  FSelect->SetParam(QStringLiteral("PAGE_ROWS"), FCursorLimit);
  FSelect->Open(ReadTransaction());
  FCursorFetched = 0;
  return true;
}

// Sources are tried in a fixed order: the page size, the dataset's own parameter, then the
// master's current row. An own parameter wins even when its value is null, because only its
// presence is tested.
void TFbDataSet::BindSelect() {
  for (const QString& name : FSelect->ParamNames()) {
    QVariant value;
    if (FKeysetRows > 0 && name == QLatin1String("PAGE_ROWS"))
      value = FKeysetRows;
    else if (FParams.contains(name))
      value = FParams.value(name);
    else if (FMaster && FMaster->Active()) {
      // MAS_CITY asks the master for CITY first; the full name is the fallback for a master field
      // that is itself called MAS_CITY.
      QString field = name.startsWith(QLatin1String("MAS_")) ? name.mid(4) : name;
      if (!FMaster->HasField(field)) field = name;
      if (FMaster->HasField(field) && FMaster->RecNo() >= 0) value = FMaster->FieldValue(field);
    }
    // Set even when no source was found, as with a closed or empty master, so that no parameter
    // keeps its value from the previous opening.
    FSelect->SetParam(name, value);
  }
}

// Hands out the next piece of the last chunk, or starts a new chunk: 1000-byte rows fit 65 to a
// chunk of 65536 bytes. Rows are not freed singly, so a row pointer stays valid until Close or the
// next Open clears the chunks. A row longer than a chunk gets one of its own size.
char* TFbDataSet::AllocateRow() {
  if (FChunks.empty() || FChunkUsed + FRowLength > KChunkSize) {
    const size_t size = std::max(KChunkSize, FRowLength);
    FChunks.emplace_back(new char[size]);
    FChunkUsed = 0;
  }
  char* row = FChunks.back().get() + FChunkUsed;
  FChunkUsed += FRowLength;
  return row;
}

TFbDataSet::TRow TFbDataSet::NewRow() {
  TRow row;
  row.Data = AllocateRow();
  // Chunk memory comes uninitialised, and no fetch fills this row, so it is zeroed here.
  std::memset(row.Data, 0, FRowLength);
  if (FSelect->Output().BlobCount > 0) {
    row.BlobSlot = int(FBlobSlots.size());
    FBlobSlots.emplace_back(size_t(FSelect->Output().BlobCount));
  }
  return row;
}

// The pointer leads into FBlobSlots and may go stale when that vector grows, so do not hold it
// across a fetch or NewRow. Null means the row has no blob slot.
std::vector<QByteArray>* TFbDataSet::BlobsOf(const TRow& row) {
  return row.BlobSlot < 0 ? nullptr : &FBlobSlots[size_t(row.BlobSlot)];
}

const std::vector<QByteArray>* TFbDataSet::BlobsOf(const TRow& row) const {
  return row.BlobSlot < 0 ? nullptr : &FBlobSlots[size_t(row.BlobSlot)];
}

const QByteArray* TFbDataSet::BlobOf(const TRow& row, const TFbColumn& col) const {
  const auto* blobs = BlobsOf(row);
  return col.IsBlob() && blobs ? &(*blobs)[size_t(col.BlobIndex)] : nullptr;
}

void TFbDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  FOwnerName = QualifiedName();  // for the messages of value conversions, once per opening
  // Preparing and binding may throw, so both come before AboutToReset. After that signal every
  // exit has to emit ResetDone as well, or listeners would stay in the middle of a reset.
  PrepareSelect();
  BindSelect();
  emit AboutToReset();
  FRows.clear();
  FBlobSlots.clear();
  FChunks.clear();
  FChunkUsed = 0;
  FCurrent = -1;
  try {
    FSelect->Open(ReadTransaction());
  } catch (...) {
    emit ResetDone();
    throw;
  }
  FCursorFetched = 0;
  // Matches the PAGE_ROWS value that BindSelect gave the first cursor; zero when keyset paging is
  // off.
  FCursorLimit = FKeysetRows;
  FLastFetched = nullptr;
  FAllFetched = false;
  FState = TFbDataSetState::Browse;
  // A cursor does not outlive its transaction: the rows still due are fetched first.
  TFbTransaction* read = ReadTransaction();
  FReadEndConnection = connect(read, &TFbTransaction::AboutToEnd, this, [this] {
    // During a fetch, FetchMore returns 0 and leaves FAllFetched false, so the loop in FetchAll
    // would not end; hence the test of FInFetch.
    if (FAllFetched || FInFetch) return;
    try {
      FetchAll();
    } catch (const EFbError&) {
      // The transaction ends anyway (a lost connection): the dataset keeps what it has.
      FAllFetched = true;
      if (FSelect) FSelect->Close();
    }
  });
  try {
    FetchMore(FPageSize);
  } catch (...) {
    // The open reset is ended before Close, which emits a reset pair of its own; the two must not
    // nest.
    emit ResetDone();
    Close();
    throw;
  }
  // The sort order survives Close. It needs every row, so a sorted dataset gives up paging and is
  // read to its end here.
  if (!FSort.empty()) {
    FetchAll();
    ApplySort();
  }
  emit ResetDone();
  FReopenWithMaster = false;
  // A value no move can target, so MoveTo sees a change and notifies even when an empty result
  // sets the current row to -1.
  FCurrent = -2;
  emit StateChanged(FState);
  MoveTo(FRows.empty() ? -1 : 0);
  if (AfterOpen) AfterOpen(*this);
}

void TFbDataSet::Close() {
  if (!Active()) return;
  // Handlers run while the rows are still readable, and one that throws leaves the dataset open.
  // Close itself does not post a pending edit; it goes away with the rows.
  if (BeforeClose) BeforeClose(*this);
  FDetailTimer.stop();
  disconnect(FReadEndConnection);
  emit AboutToReset();
  if (FSelect) FSelect->Close();
  FRows.clear();
  FBlobSlots.clear();
  FLastFetched = nullptr;
  FChunks.clear();
  FChunkUsed = 0;
  FCurrent = -1;
  FEof = FBof = true;
  FAllFetched = true;
  FState = TFbDataSetState::Inactive;
  emit ResetDone();
  emit StateChanged(FState);
  emit CurrentChanged(-1);
}

void TFbDataSet::FullRefresh() {
  const int row = FCurrent;
  QVariant key;
  // The key must be read before Close frees the rows.
  if (!FKeyField.isEmpty() && HasField(FKeyField) && row >= 0) key = FieldValue(FKeyField);
  Close();
  Open();
  // When this search fails it has fetched all the rows, so the fallback below checks the row
  // number against the full count.
  if (key.isValid() && Locate(FKeyField, key)) return;
  if (row >= 0 && row < RecordCount()) SetRecNo(row);
}

// Collects the rows in a batch and appends them between one pair of signals, so listeners see a
// single range: 50 rows arriving after 200 are announced as 200 to 249. Returns fewer than count
// when the data ends.
int TFbDataSet::FetchMore(int count) {
  if (FInFetch) return 0;  // a slot of the row signals asked for more
  if (FAllFetched || !FSelect || !FSelect->CursorOpen()) {
    FAllFetched = true;
    return 0;
  }
  FInFetch = true;
  std::vector<TRow> batch;
  batch.reserve(size_t(std::max(count, 0)));
  std::vector<QByteArray> blobs;
  const bool withBlobs = FSelect->Output().BlobCount > 0;
  try {
    char* spare = nullptr;  // a row buffer that a cursor's end left unused
    while (int(batch.size()) < count) {
      TRow row;
      row.Data = spare ? spare : AllocateRow();
      spare = nullptr;
      if (!FSelect->Fetch(row.Data, withBlobs ? &blobs : nullptr)) {
        if (ContinueKeyset(FLastFetched, count - int(batch.size()))) {
          spare = row.Data;
          continue;
        }
        FAllFetched = true;
        break;
      }
      ++FCursorFetched;
      FLastFetched = row.Data;  // kept by its chunk until Close, whatever edits do to FRows
      if (withBlobs) {
        row.BlobSlot = int(FBlobSlots.size());
        FBlobSlots.push_back(std::move(blobs));
        // A moved-from vector has no guaranteed content, so the next row gets a fresh one.
        blobs = {};
      }
      batch.push_back(row);
    }
  } catch (...) {
    FInFetch = false;
    // After an error the cursor is not asked again. The rows of this batch are dropped, while
    // those of earlier batches stay usable.
    FAllFetched = true;
    throw;
  }
  if (!batch.empty()) {
    const int first = int(FRows.size());
    emit RowsAboutToBeInserted(first, first + int(batch.size()) - 1);
    FRows.insert(FRows.end(), batch.begin(), batch.end());
    emit RowsInserted();
    // The current row was the last one held and is now followed by others, so it is no longer the
    // end.
    if (FEof && FCurrent == first - 1 && FCurrent >= 0) FEof = false;
  }
  // Cleared only after the signals, so a slot that asks for more rows meanwhile gets 0 instead of
  // a nested fetch.
  FInFetch = false;
  return int(batch.size());
}

// Asks for at least 1000 rows at a time, so a small page size does not lead to many small batches.
void TFbDataSet::FetchAll() {
  while (!FAllFetched) FetchMore(std::max(FPageSize, 1000));
}

void TFbDataSet::RequireActive() const {
  if (!Active()) Fail(QStringLiteral("the dataset is not open"));
}

// Listeners are told only when the row number changes, in a fixed order: the signal, the
// AfterScroll handlers, then the details.
void TFbDataSet::MoveTo(int row, bool notify) {
  const int before = FCurrent;
  FCurrent = row;
  FBof = row <= 0;
  // The last row held counts as the end only when nothing more is due: on row 199 of 200 with more
  // rows to come, FEof stays false.
  FEof = row < 0 || (row >= int(FRows.size()) - 1 && FAllFetched);
  if (row < 0) FEof = true;
  if (notify && before != row) {
    emit CurrentChanged(row);
    if (AfterScroll) AfterScroll(*this);
    MasterMoved();
  }
}

// A post that throws also stops the move that called this, so the current row stays on the record
// being edited.
void TFbDataSet::CheckBrowseMode() {
  if (FState == TFbDataSetState::Edit || FState == TFbDataSetState::Insert) Post();
}

void TFbDataSet::SetRecNo(int row) {
  RequireActive();
  while (row >= int(FRows.size()) && !FAllFetched) FetchMore(FPageSize);
  if (row < 0 || row >= int(FRows.size())) Fail(QStringLiteral("row %1 out of range").arg(row));
  // Staying on the same row is not a move, so a pending edit is left open.
  if (row == FCurrent) return;
  CheckBrowseMode();
  MoveTo(row);
}

void TFbDataSet::First() {
  RequireActive();
  CheckBrowseMode();
  if (!FRows.empty()) MoveTo(0);
  FBof = true;
}

void TFbDataSet::Last() {
  RequireActive();
  CheckBrowseMode();
  FetchAll();
  if (!FRows.empty()) MoveTo(int(FRows.size()) - 1);
  FEof = true;
}

void TFbDataSet::Next() {
  RequireActive();
  CheckBrowseMode();
  if (FCurrent + 1 >= int(FRows.size()) && !FAllFetched) FetchMore(FPageSize);
  if (FCurrent + 1 < int(FRows.size())) {
    MoveTo(FCurrent + 1);
    FBof = false;
  } else {
    FEof = true;
  }
}

void TFbDataSet::Prior() {
  RequireActive();
  CheckBrowseMode();
  if (FCurrent > 0)
    MoveTo(FCurrent - 1);
  else
    FBof = true;
  FEof = false;
}

// Scans from the first row, not from the current one, and fetches further pages until a row
// matches or the data ends. A failed search leaves the current row alone, but a pending edit has
// been posted by then.
bool TFbDataSet::Locate(const QStringList& fields, const QVariantList& values,
                        TFbLocateOptions options) {
  RequireActive();
  if (fields.size() != values.size())
    Fail(QStringLiteral("Locate: %1 fields, %2 values").arg(fields.size()).arg(values.size()));
  std::vector<int> indexes;
  for (const QString& name : fields) {
    const int index = FieldIndex(name);
    if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(name));
    indexes.push_back(index);
  }
  CheckBrowseMode();
  for (int row = 0;; ++row) {
    if (row >= int(FRows.size())) {
      if (FAllFetched || FetchMore(FPageSize) == 0) return false;
    }
    bool all = true;
    for (size_t k = 0; k < indexes.size() && all; ++k)
      all = Matches(Value(row, indexes[k]), values[qsizetype(k)], options);
    if (all) {
      if (row != FCurrent) MoveTo(row);
      return true;
    }
  }
}

int TFbDataSet::FieldCount() const {
  return (FSelect ? int(FSelect->Output().Columns.size()) : 0) + int(FCalculated.size());
}

// A column of the select hides a calculated field of the same name. Calculated fields follow the
// columns: with 5 columns the second one has index 6, and it shifts when the select gets more or
// fewer columns.
int TFbDataSet::FieldIndex(const QString& name) const {
  if (FSelect) {
    const int index = FSelect->Output().IndexOf(name);
    if (index >= 0) return index;
  }
  const QString upper = name.toUpper();
  for (size_t k = 0; k < FCalculated.size(); ++k)
    if (FCalculated[k].Name == upper)
      return (FSelect ? int(FSelect->Output().Columns.size()) : 0) + int(k);
  return -1;
}

bool TFbDataSet::IsCalculated(int index) const {
  return FSelect && index >= int(FSelect->Output().Columns.size());
}

const TFbColumn& TFbDataSet::ColumnAt(int field) const {
  if (!FSelect || field < 0 || field >= int(FSelect->Output().Columns.size()))
    Fail(QStringLiteral("field index %1 out of range").arg(field));
  return FSelect->Output().Columns[size_t(field)];
}

QString TFbDataSet::FieldName(int index) const {
  if (IsCalculated(index))
    return FCalculated[size_t(index - int(FSelect->Output().Columns.size()))].Name;
  return ColumnAt(index).Name;
}

TFbFieldType TFbDataSet::FieldType(int index) const {
  if (IsCalculated(index)) return TFbFieldType::Unknown;
  return ColumnAt(index).FieldType();
}

void TFbDataSet::AddCalculatedField(const QString& name, TCalculation calculation) {
  FCalculated.push_back({name.toUpper(), std::move(calculation)});
}

TFbField TFbDataSet::Field(int index) {
  if (IsCalculated(index))
    Fail(QStringLiteral("field %1 is calculated; read it with Value").arg(FieldName(index)));
  const TFbColumn& col = ColumnAt(index);
  // Without a current row the field is built with null data pointers instead of failing; a
  // calculated or unknown index throws in either case.
  if (FCurrent < 0) return TFbField(&col, nullptr, nullptr, FOwnerName, this, index);
  const TRow& row = FRows[size_t(FCurrent)];
  return TFbField(&col, row.Data, BlobOf(row, col), FOwnerName, this, index);
}

TFbField TFbDataSet::FieldByName(const QString& name) {
  const int index = FieldIndex(name);
  if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(name));
  return Field(index);
}

QVariant TFbDataSet::FieldValue(const QString& name) const {
  const int index = FieldIndex(name);
  if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(name));
  if (FCurrent < 0) return {};
  return Value(FCurrent, index);
}

// A row out of range gives an invalid variant, but a field index out of range throws when the row
// exists.
QVariant TFbDataSet::Value(int row, int field) const {
  if (row < 0 || row >= int(FRows.size())) return {};
  if (IsCalculated(field)) {
    const auto& calc = FCalculated[size_t(field - int(FSelect->Output().Columns.size()))];
    // Computed anew at each read and for rows other than the current one, so a calculation has to
    // work from the row it is given.
    return calc.Calculation ? calc.Calculation(*this, row) : QVariant();
  }
  const TFbColumn& col = ColumnAt(field);
  const TRow& r = FRows[size_t(row)];
  return FbDetail::ReadValue(col, r.Data, BlobOf(r, col), FOwnerName);
}

bool TFbDataSet::IsNull(int row, int field) const {
  if (row < 0 || row >= int(FRows.size())) return true;
  if (IsCalculated(field)) {
    const QVariant v = Value(row, field);
    return !v.isValid() || v.isNull();
  }
  return FbDetail::IsNullValue(ColumnAt(field), FRows[size_t(row)].Data);
}

void TFbDataSet::SetDisplayFormat(const QString& field, const QString& format) {
  // Formats are kept by index, and the columns are known only once the select is prepared; before
  // that the name is not found and this throws.
  const int index = FieldIndex(field);
  if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(field));
  FFormats.insert(index, format);
}

QString TFbDataSet::DisplayFormat(int field) const { return FFormats.value(field); }

QString TFbDataSet::DisplayText(int row, int field) const {
  const QVariant v = Value(row, field);
  if (!v.isValid() || v.isNull()) return {};
  const QString format = FFormats.value(field);
  // The decimal point follows the locale, whereas the group separator is a blank in any locale.
  const QChar point = QLocale().decimalPoint().at(0);
  const int id = v.metaType().id();
  if (v.metaType() == QMetaType::fromType<TDecimal>() || id == QMetaType::Int ||
      id == QMetaType::LongLong || id == QMetaType::Double) {
    if (format.isEmpty()) {
      // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
      if (id == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), point);
      return FbValueText(v).replace(QLatin1Char('.'), point);
    }
    bool ok = false;
    const TDecimal d = NumberOf(v, ok);
    return ok ? FormatNumber(d, format, point) : FbValueText(v);
  }
  if (!format.isEmpty()) {
    if (id == QMetaType::QDate) return v.toDate().toString(format);
    if (id == QMetaType::QTime) return v.toTime().toString(format);
    if (id == QMetaType::QDateTime) return v.toDateTime().toString(format);
  }
  if (id == QMetaType::QByteArray) return QStringLiteral("(BLOB)");
  return FbValueText(v);
}

namespace {

int CompareValues(const QVariant& a, const QVariant& b) {
  const bool aNull = !a.isValid() || a.isNull();
  const bool bNull = !b.isValid() || b.isNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);
  // Tested before the number branch because NumberOf also parses text: the codes "007" and "7"
  // would otherwise count as equal.
  if (a.metaType().id() == QMetaType::QString && b.metaType().id() == QMetaType::QString)
    return QString::localeAwareCompare(a.toString(), b.toString());
  bool x = false, y = false;
  const TDecimal da = NumberOf(a, x);
  const TDecimal db = NumberOf(b, y);
  if (x && y) return da.Compare(db);
  const QPartialOrdering order = QVariant::compare(a, b);
  if (order == QPartialOrdering::Less) return -1;
  if (order == QPartialOrdering::Greater) return 1;
  // Values that QVariant cannot order count as equal, so the stable sort leaves them in their
  // earlier order.
  return 0;
}

}  // namespace

void TFbDataSet::Sort(const QStringList& fields, const QList<bool>& descending) {
  RequireActive();
  CheckBrowseMode();
  std::vector<std::pair<int, bool>> sort;
  for (qsizetype k = 0; k < fields.size(); ++k) {
    const int index = FieldIndex(fields[k]);
    if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(fields[k]));
    sort.emplace_back(index, k < descending.size() && descending[k]);
  }
  // Replaced only after every name was found, so an unknown field leaves the previous sort order
  // in force.
  FSort = std::move(sort);
  // Has to come before AboutToReset, since fetching emits its own insert signals.
  FetchAll();
  emit AboutToReset();
  // The data pointer identifies the row across the sort: sorting rearranges the entries of FRows
  // but leaves the bytes where they are.
  const char* current = FCurrent >= 0 ? FRows[size_t(FCurrent)].Data : nullptr;
  ApplySort();
  if (current)
    for (size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i].Data == current) FCurrent = int(i);
  emit ResetDone();
  emit CurrentChanged(FCurrent);
}

void TFbDataSet::ApplySort() {
  if (FSort.empty()) return;
  // Values are converted once per row, not once per comparison.
  std::vector<std::pair<std::vector<QVariant>, TRow>> keyed;
  keyed.reserve(FRows.size());
  for (size_t i = 0; i < FRows.size(); ++i) {
    std::vector<QVariant> key;
    for (const auto& [field, desc] : FSort) key.push_back(Value(int(i), field));
    keyed.emplace_back(std::move(key), FRows[i]);
  }
  // Stable, so rows with equal keys keep their order: sorting by name and then by city leaves the
  // names in order within each city.
  std::stable_sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
    for (size_t k = 0; k < FSort.size(); ++k) {
      const int c = CompareValues(a.first[k], b.first[k]);
      // Descending reverses the whole comparison, nulls included, so they come last there.
      if (c != 0) return FSort[k].second ? c > 0 : c < 0;
    }
    return false;
  });
  // FRows is written only now, so a calculation that throws while the keys are built leaves the
  // rows in their old order.
  for (size_t i = 0; i < FRows.size(); ++i) FRows[i] = keyed[i].second;
}
