#pragma once
// A buffered dataset: rows of a select, fetched lazily, edited, inserted and deleted through
// insert, update and delete statements, single rows re-read through the refresh statement.
//
// Parameter conventions of the statements (names case-insensitive):
//   select      its own parameters (SetParam), and for a detail MAS_<FIELD> (or a name equal to a
//               master field) taken from the master's current row;
//   insert, update, delete, refresh
//               <FIELD> the row's current (new) value, OLD_<FIELD> its value before the edit,
//               MAS_<FIELD> the master's field, any other name the dataset's own parameter.
// Posts go through the write transaction and are committed at once (auto-commit, default on);
// a failed post rolls the write transaction back, calls OnPostError and rethrows, leaving the
// dataset in its edit or insert state. Reading goes through the read transaction. After a post
// the row is re-read through the refresh statement when there is one.
//
// With auto-commit a post commits at once, or, inside a caller's TFbTransactionScope, becomes a
// savepoint of that work; without auto-commit posts must run inside the caller's scope.
//
// States: Inactive, Browse, Edit, Insert. Moving to another row posts a pending edit. Hooks are
// lists of handlers (TFbHookList): each layer adds its own and they run in the order added, so
// one layer's handler never replaces another's; a handler may throw EAbort to refuse silently
// (the later ones do not run). The dataset emits its row changes as signals for
// TFbDataSetModel. Main thread only.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "u_fbdatabase.h"
#include "u_fbfield.h"

namespace FbDetail {
class TFbStatement;
}
class TFbTransaction;

enum class TFbDataSetState { Inactive, Browse, Edit, Insert };

// The handlers of one dataset event, called in the order they were added. Add returns an id
// for Remove; a handler may add or remove handlers while it runs (they take effect at the next
// call).
template <typename... Args>
class TFbHookList {
 public:
  using THandler = std::function<void(Args...)>;
  TFbHookList() = default;
  TFbHookList(const TFbHookList&) = delete;
  TFbHookList& operator=(const TFbHookList&) = delete;

  int Add(THandler handler) {
    FHandlers.push_back({++FLastId, std::move(handler)});
    return FLastId;
  }
  void Remove(int id) {
    std::erase_if(FHandlers, [id](const auto& entry) { return entry.first == id; });
  }
  int Count() const { return int(FHandlers.size()); }
  explicit operator bool() const { return !FHandlers.empty(); }
  void operator()(Args... args) const {
    const auto handlers = FHandlers;
    for (const auto& entry : handlers) entry.second(args...);
  }

 private:
  std::vector<std::pair<int, THandler>> FHandlers;
  int FLastId = 0;
};
// When a new record's key is drawn from its generator.
enum class TFbKeyTaking { None, OnNewRecord, BeforePost };

struct TFbLocateOptions {
  bool CaseInsensitive = false;
  bool PartialKey = false;  // text fields: the value starts with the key
};

class TFbDataSet : public QObject {
  Q_OBJECT

 public:
  using THook = TFbHookList<TFbDataSet&>;
  using TErrorHook = TFbHookList<TFbDataSet&, const EFbError&>;
  using TFieldHook = TFbHookList<TFbDataSet&, int>;  // the field's index
  using TCalculation = std::function<QVariant(const TFbDataSet&, int row)>;

  explicit TFbDataSet(TFbDatabase* database, QObject* parent = nullptr);
  ~TFbDataSet() override;

  TFbDatabase* Database() const { return FDatabase; }
  TFbTransaction* ReadTransaction() const;
  TFbTransaction* WriteTransaction() const;
  void SetReadTransaction(TFbTransaction* transaction) { FRead = transaction; }
  void SetWriteTransaction(TFbTransaction* transaction) { FWrite = transaction; }
  void SetAutoCommit(bool on) { FAutoCommit = on; }
  bool AutoCommit() const { return FAutoCommit; }

  // Statements; changing one closes nothing, it takes effect at the next use.
  void SetSelectSQL(const QString& sql);
  void SetInsertSQL(const QString& sql) { FInsertSql = sql; }
  void SetUpdateSQL(const QString& sql) { FUpdateSql = sql; }
  void SetDeleteSQL(const QString& sql) { FDeleteSql = sql; }
  void SetRefreshSQL(const QString& sql) { FRefreshSql = sql; }
  QString SelectSQL() const { return FSelectSql; }
  void SetMacro(const QString& name, const QString& text);
  // The dataset's own parameters (select and modify statements).
  void SetParam(const QString& name, const QVariant& value);
  QVariant Param(const QString& name) const { return FParams.value(name.toUpper()); }
  // True when the select statement has the parameter (prepares it); false without a select.
  bool HasParam(const QString& name);
  // Update statements list only the fields changed by the edit ("SET A = :A, B = :B": the
  // assignments of unchanged fields are left out).
  void SetUpdateOnlyModified(bool on) { FUpdateOnlyModified = on; }

  void SetKeyField(const QString& field) { FKeyField = field.toUpper(); }
  QString KeyField() const { return FKeyField; }
  void SetGenerator(const QString& generator, TFbKeyTaking taking) {
    FGenerator = generator;
    FKeyTaking = taking;
  }

  // Master-detail: this dataset reopens with its master's current row; delayMs > 0 waits that
  // long after the last move of the master (moves in between are merged).
  void SetMaster(TFbDataSet* master, int delayMs = 0);
  TFbDataSet* Master() const { return FMaster; }
  void SetDetailDelay(int delayMs) { FDetailDelay = delayMs; }
  // Reopens a detail with its master's current row now (a pending delayed reopen is dropped).
  void SyncWithMaster();

  // Rows fetched per page by Open and FetchMore.
  void SetPageSize(int rows) { FPageSize = rows > 0 ? rows : 1; }
  int PageSize() const { return FPageSize; }
  // Keyset paging, for selects over tables too large to stream: each cursor reads at most
  // cursorRows rows (the select's ":PAGE_ROWS", bound here), so the server never works ahead
  // of what is fetched; when a cursor ends full, the next opens with each ":AFTER_<field>"
  // bound to the last row's value of <field> (the select orders by keyFields and continues
  // after those values); a fetch of more rows than cursorRows reads them in as few cursors.
  // The caller binds the first cursor's AFTER_ parameters. An empty keyFields turns it off.
  void SetKeysetPaging(int cursorRows, const QStringList& keyFields);

  void Open();
  void Close();
  bool Active() const { return FState != TFbDataSetState::Inactive; }
  // Reopens and returns to the row with the same key (or the same row number).
  void FullRefresh();

  int RecordCount() const { return int(FRows.size()); }
  bool IsEmpty() const { return FRows.empty(); }
  bool AllFetched() const { return FAllFetched; }
  // Fetches up to count more rows; returns how many came.
  int FetchMore(int count);
  void FetchAll();

  // Current row, 0-based; -1 when empty.
  int RecNo() const { return FCurrent; }
  void SetRecNo(int row);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  void First();
  void Last();
  void Next();
  void Prior();
  bool Locate(const QStringList& fields, const QVariantList& values, TFbLocateOptions options = {});
  bool Locate(const QString& field, const QVariant& value, TFbLocateOptions options = {}) {
    return Locate(QStringList{field}, QVariantList{value}, options);
  }

  // Fields: the select's columns, then calculated fields.
  int FieldCount() const;
  int FieldIndex(const QString& name) const;
  bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
  QString FieldName(int index) const;
  TFbFieldType FieldType(int index) const;
  bool IsCalculated(int index) const;
  TFbField FieldByName(const QString& name);
  TFbField Field(int index);
  QVariant FieldValue(const QString& name) const;
  // Value of any fetched row (the model's access); calculated fields included.
  QVariant Value(int row, int field) const;
  bool IsNull(int row, int field) const;
  void SetFieldValue(int field, const QVariant& value);
  void SetFieldValue(const QString& name, const QVariant& value);
  void AddCalculatedField(const QString& name, TCalculation calculation);

  // Display: format per field. Numbers: "0.00", "#,##0.00" (groups of three by a blank),
  // "0.###" (trailing zeros dropped); dates and times: Qt's date format notation.
  void SetDisplayFormat(const QString& field, const QString& format);
  QString DisplayFormat(int field) const;
  QString DisplayText(int row, int field) const;

  TFbDataSetState State() const { return FState; }
  bool Modified() const;
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Re-reads the current row through the refresh statement (a row the statement no longer
  // finds is removed from the dataset).
  void Refresh();

  // Local sort of the fetched rows (all rows are fetched first): by the fields in order, each
  // ascending unless its flag in descending is set. NULL sorts first; texts by the locale. The
  // order is kept when the dataset is reopened; ClearSort returns to the select's order at
  // the next opening. The current row stays current.
  void Sort(const QStringList& fields, const QList<bool>& descending = {});
  void ClearSort() { FSort.clear(); }
  bool Sorted() const { return !FSort.empty(); }

  QString QualifiedName() const;

  THook BeforeOpen, AfterOpen, BeforeClose, AfterScroll, BeforeEdit, BeforeInsert, OnNewRecord,
      AfterInsert, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete,
      AfterRefresh;
  // Writes that belong to a delete (a log row): run inside the delete's transaction, just before
  // the delete statement, so they commit or roll back with it. No user interaction here: that
  // belongs in BeforeDelete, before the transaction starts.
  THook WithDelete;
  TErrorHook OnPostError;
  TFieldHook OnFieldChange;

 signals:
  void AboutToReset();
  void ResetDone();
  void RowsAboutToBeInserted(int first, int last);
  void RowsInserted();
  void RowsAboutToBeRemoved(int first, int last);
  void RowsRemoved();
  void RowChanged(int row);
  void CurrentChanged(int row);
  void StateChanged(TFbDataSetState state);
  // The current row is settled (moved, posted, refreshed, opened): details follow it.
  void MasterRowSettled();

 private:
  struct TRow {
    char* Data = nullptr;
    int BlobSlot = -1;
  };
  struct TCalcField {
    QString Name;
    TCalculation Calculation;
  };

  char* AllocateRow();
  TRow NewRow();
  std::vector<QByteArray>* BlobsOf(const TRow& row);
  const std::vector<QByteArray>* BlobsOf(const TRow& row) const;
  const QByteArray* BlobOf(const TRow& row, const TFbColumn& col) const;
  FbDetail::TFbStatement& Statement(std::unique_ptr<FbDetail::TFbStatement>& slot,
                                    QString& prepared, const QString& sql,
                                    TFbTransaction* transaction, const char* kind);
  void PrepareSelect();
  void BindSelect();
  void BindModify(FbDetail::TFbStatement& statement, bool useOld);
  QVariant ModifyValue(const QString& name, bool useOld, bool& found) const;
  void MoveTo(int row, bool notify = true);
  void CheckBrowseMode();
  void RequireActive() const;
  void SetState(TFbDataSetState state);
  void TakeKey();
  void InsertAt(int at);
  void RunPost();
  void RunModify(const std::function<void(TFbTransaction*)>& work);
  void RefreshRow(int row);
  void RemoveRow(int row);
  void ApplySort();
  void ScheduleDetail();
  void ReopenAsDetail();
  void MasterMoved();
  QString UpdateTextForModified() const;
  const TFbColumn& ColumnAt(int field) const;
  [[noreturn]] void Fail(const QString& message) const;

  TFbDatabase* FDatabase;
  TFbTransaction* FRead = nullptr;
  TFbTransaction* FWrite = nullptr;
  bool FAutoCommit = true;
  bool FUpdateOnlyModified = false;
  QString FSelectSql, FInsertSql, FUpdateSql, FDeleteSql, FRefreshSql;
  QHash<QString, QString> FMacros;
  QHash<QString, QVariant> FParams;
  QString FKeyField;
  QString FGenerator;
  TFbKeyTaking FKeyTaking = TFbKeyTaking::None;

  std::unique_ptr<FbDetail::TFbStatement> FSelect, FInsert, FUpdate, FDelete, FRefresh;
  QString FSelectText, FInsertText, FUpdateText, FDeleteText, FRefreshText;

  std::vector<std::unique_ptr<char[]>> FChunks;
  size_t FChunkUsed = 0;
  size_t FRowLength = 0;
  std::vector<TRow> FRows;
  std::vector<std::vector<QByteArray>> FBlobSlots;
  bool FAllFetched = true;
  int FPageSize = 200;
  int FCurrent = -1;
  bool FEof = true;
  bool FBof = true;

  TFbDataSetState FState = TFbDataSetState::Inactive;
  std::vector<char> FOldData;
  std::vector<QByteArray> FOldBlobs;
  std::vector<bool> FModified;

  std::vector<TCalcField> FCalculated;
  QHash<int, QString> FFormats;
  QString FOwnerName;
  std::vector<std::pair<int, bool>> FSort;  // field, descending

  TFbDataSet* FMaster = nullptr;
  int FDetailDelay = 0;
  QTimer FDetailTimer;
  QMetaObject::Connection FMasterConnection;
  QMetaObject::Connection FMasterRowConnection;
  bool FReopenWithMaster = false;
  QMetaObject::Connection FReadEndConnection;
  bool FInFetch = false;
  int FKeysetRows = 0;
  QStringList FKeysetFields;
  int FCursorFetched = 0;
  int FCursorLimit = 0;                // the open cursor's PAGE_ROWS
  const char* FLastFetched = nullptr;  // the row the cursor gave last: where the next continues
  bool ContinueKeyset(const char* lastRow, int wanted);
};
