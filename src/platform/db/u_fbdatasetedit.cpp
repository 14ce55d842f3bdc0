// Editing, posting, refreshing and master-detail of TFbDataSet.
#include <QLoggingCategory>
#include <QRegularExpression>

#include <cstring>

#include "u_assert.h"
#include "u_fbdataset.h"
#include "u_fbstatement.h"
#include "u_fbtransaction.h"

Q_DECLARE_LOGGING_CATEGORY(lcFbDatabase)

namespace {

// Splits "a = :A, b = f(:B, 1)" at its top-level commas.
QStringList SplitTopLevel(const QString& text) {
  // A comma splits only outside quotes and at parenthesis depth 0, so the example above gives "a =
  // :A" and " b = f(:B, 1)". The pieces keep their outer blanks, which the caller trims.
  QStringList parts;
  int depth = 0;
  bool quoted = false;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A doubled quote inside a literal flips the flag twice, so the state is right again after it.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted) continue;
    if (c == QLatin1Char('('))
      ++depth;
    else if (c == QLatin1Char(')'))
      --depth;
    else if (c == QLatin1Char(',') && depth == 0) {
      parts.push_back(text.mid(start, i - start));
      start = i + 1;
    }
  }
  // The last piece has no comma behind it. Text without a top-level comma comes back whole as the
  // single piece.
  parts.push_back(text.mid(start));
  return parts;
}

}  // namespace

// Setting the same state again emits nothing. FState already holds the new value when the
// listeners run.
void TFbDataSet::SetState(TFbDataSetState state) {
  if (FState == state) return;
  FState = state;
  emit StateChanged(state);
}

// FModified holds one flag per field index. SetFieldValue raises them; Edit, InsertAt, Post and
// Cancel clear them.
bool TFbDataSet::Modified() const {
  return std::find(FModified.begin(), FModified.end(), true) != FModified.end();
}

void TFbDataSet::SetFieldValue(const QString& name, const QVariant& value) {
  const int index = FieldIndex(name);
  if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(name));
  SetFieldValue(index, value);
}

// Writes straight into the current row, so the snapshot taken by Edit is what lets Cancel undo it.
// Setting a field to the value it already has still marks it as modified.
void TFbDataSet::SetFieldValue(int field, const QVariant& value) {
  if (FState != TFbDataSetState::Edit && FState != TFbDataSetState::Insert)
    Fail(QStringLiteral("the dataset is not in edit or insert state"));
  if (IsCalculated(field)) Fail(QStringLiteral("field %1 is calculated").arg(FieldName(field)));
  const TFbColumn& col = ColumnAt(field);
  TRow& row = FRows[size_t(FCurrent)];
  const QString what = QStringLiteral("field %1 of %2").arg(col.Name, QualifiedName());
  if (col.IsBlob()) {
    // BLOB content lives beside the row buffer, in a vector indexed by BlobIndex. The buffer keeps
    // only the null indicator, so both must change together.
    auto* blobs = BlobsOf(row);
    if (!value.isValid() || value.isNull()) {
      FbDetail::SetNullValue(col, row.Data);
      (*blobs)[size_t(col.BlobIndex)] = QByteArray();
    } else {
      (*blobs)[size_t(col.BlobIndex)] = FbDetail::ToBlobContent(col, value, what);
      *reinterpret_cast<short*>(row.Data + col.NullOffset) = 0;
    }
  } else {
    // Written to a copy first, so that a refused value leaves the field as it was.
    std::vector<char> scratch(row.Data, row.Data + FRowLength);
    FbDetail::WriteValue(col, scratch.data(), value, what);
    std::memcpy(row.Data, scratch.data(), FRowLength);
  }
  // Reached only when the write succeeded, so a refused value does not count as a modification.
  // OnFieldChange runs last and sees the new value.
  FModified[size_t(field)] = true;
  emit RowChanged(FCurrent);
  if (OnFieldChange) OnFieldChange(*this, field);
}

// A second call during an edit or insert does nothing. Otherwise the half-edited row would
// overwrite the snapshot that Cancel and the OLD_ parameters rely on.
void TFbDataSet::Edit() {
  RequireActive();
  if (FState == TFbDataSetState::Edit || FState == TFbDataSetState::Insert) return;
  if (FCurrent < 0) Fail(QStringLiteral("no current row to edit"));
  // The handler runs before the snapshot and the state change, so an exception from it leaves no
  // edit to undo.
  if (BeforeEdit) BeforeEdit(*this);
  const TRow& row = FRows[size_t(FCurrent)];
  FOldData.assign(row.Data, row.Data + FRowLength);
  const auto* blobs = BlobsOf(row);
  FOldBlobs = blobs ? *blobs : std::vector<QByteArray>();
  std::fill(FModified.begin(), FModified.end(), false);
  SetState(TFbDataSetState::Edit);
}

// Fills the key from the generator only while it is null, so a key set by OnNewRecord or by the
// user stays and no generator value is spent. It writes through SetFieldValue and therefore needs
// the edit or insert state. FKeyTaking decides whether InsertAt or RunPost calls it.
void TFbDataSet::TakeKey() {
  if (FGenerator.isEmpty() || FKeyField.isEmpty() || !HasField(FKeyField)) return;
  if (!FbDetail::IsNullValue(ColumnAt(FieldIndex(FKeyField)), FRows[size_t(FCurrent)].Data)) return;
  SetFieldValue(FKeyField, FDatabase->GenId(FGenerator, 1));
}

void TFbDataSet::Insert() {
  RequireActive();
  CheckBrowseMode();
  // The new row takes the place of the current one and pushes it down; without a current row it
  // goes to position 0.
  InsertAt(FCurrent < 0 ? 0 : FCurrent);
}

void TFbDataSet::Append() {
  RequireActive();
  CheckBrowseMode();
  // The remaining rows are fetched first, so that the new row really stands after the last row of
  // the result.
  FetchAll();
  InsertAt(int(FRows.size()));
}

// The position may run from 0 to the number of rows. The row is made current and the state is
// Insert before OnNewRecord runs, because the handler sets its defaults through SetFieldValue,
// which needs both.
void TFbDataSet::InsertAt(int at) {
  if (BeforeInsert) BeforeInsert(*this);
  TRow row = NewRow();
  for (const TFbColumn& col : FSelect->Output().Columns) FbDetail::SetNullValue(col, row.Data);
  // The two signals must enclose the change of FRows: the item model turns them into
  // beginInsertRows and endInsertRows.
  emit RowsAboutToBeInserted(at, at);
  FRows.insert(FRows.begin() + at, row);
  emit RowsInserted();
  FOldData.assign(row.Data, row.Data + FRowLength);
  FOldBlobs.clear();
  std::fill(FModified.begin(), FModified.end(), false);
  SetState(TFbDataSetState::Insert);
  MoveTo(at, false);
  emit CurrentChanged(at);
  MasterMoved();
  // If the handler or the generator fails, Cancel takes the half-made row out again and the caller
  // gets the exception.
  try {
    if (OnNewRecord) OnNewRecord(*this);
    if (FKeyTaking == TFbKeyTaking::OnNewRecord) TakeKey();
  } catch (...) {
    Cancel();
    throw;
  }
  if (AfterInsert) AfterInsert(*this);
}

// Finds the value for a statement parameter. The order is: OLD_ plus an own field, an own field,
// MAS_ plus a master field, FParams, then a master field of the same name. If an edit changed ID
// from 5 to 7, :ID gives 7 and :OLD_ID gives 5; with useOld false both give 7.
QVariant TFbDataSet::ModifyValue(const QString& name, bool useOld, bool& found) const {
  found = true;
  const TRow& row = FRows[size_t(FCurrent)];
  auto read = [&](int index, bool old) -> QVariant {
    const TFbColumn& col = ColumnAt(index);
    if (!old) return FbDetail::ReadValue(col, row.Data, BlobOf(row, col), QualifiedName());
    // InsertAt leaves FOldBlobs empty, so the index is checked against its size before use.
    const QByteArray* blob = col.IsBlob() && size_t(col.BlobIndex) < FOldBlobs.size()
                                 ? &FOldBlobs[size_t(col.BlobIndex)]
                                 : nullptr;
    return FbDetail::ReadValue(col, FOldData.data(), blob, QualifiedName());
  };
  const int fieldCount = FSelect ? int(FSelect->Output().Columns.size()) : 0;
  // Only columns of the select count as own fields here.
  auto own = [&](const QString& field) {
    const int index = FSelect ? FSelect->Output().IndexOf(field) : -1;
    return index < fieldCount ? index : -1;
  };
  if (name.startsWith(QLatin1String("OLD_"))) {
    const int index = own(name.mid(4));
    if (index >= 0) return read(index, useOld);
  }
  const int index = own(name);
  if (index >= 0) return read(index, false);
  // A master without a current row supplies no values; the search then goes on to FParams.
  if (FMaster && FMaster->Active() && FMaster->RecNo() >= 0) {
    if (name.startsWith(QLatin1String("MAS_")) && FMaster->HasField(name.mid(4)))
      return FMaster->FieldValue(name.mid(4));
  }
  if (FParams.contains(name)) return FParams.value(name);
  if (FMaster && FMaster->Active() && FMaster->RecNo() >= 0 && FMaster->HasField(name))
    return FMaster->FieldValue(name);
  found = false;
  return {};
}

// Binds each parameter of the statement by name. A name that nothing resolves is bound to an
// invalid QVariant. useOld is false for inserts and true for updates, deletes and refreshes.
void TFbDataSet::BindModify(FbDetail::TFbStatement& statement, bool useOld) {
  for (const QString& name : statement.ParamNames()) {
    bool found = false;
    statement.SetParam(name, ModifyValue(name, useOld, found));
  }
}

// With only B modified, "UPDATE t SET a = :A, b = :B WHERE id = :OLD_ID" becomes "UPDATE t SET b =
// :B WHERE id = :OLD_ID". Text of another shape is returned unchanged, and an empty result means
// that no assignment is left.
QString TFbDataSet::UpdateTextForModified() const {
  // UPDATE t SET a = :A, b = :B WHERE ...: keep the assignments whose parameters name changed
  // fields (or no field at all).
  static const QRegularExpression shape(
      QStringLiteral(R"(^(\s*UPDATE\s+.+?\s+SET\s+)(.+?)(\s+WHERE\s+.*)?$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression param(QStringLiteral(R"([:?]([A-Za-z_][A-Za-z0-9_$]*))"));
  const auto match = shape.match(FUpdateSql);
  if (!match.hasMatch()) return FUpdateSql;
  QStringList kept;
  for (const QString& assignment : SplitTopLevel(match.captured(2))) {
    bool keep = true;
    auto it = param.globalMatch(assignment);
    while (it.hasNext()) {
      const QString name = it.next().captured(1).toUpper();
      // Names that are not fields of the select, such as a master value, give -1 and do not drop
      // the assignment.
      const int index = FSelect->Output().IndexOf(name);
      if (index >= 0 && !FModified[size_t(index)]) keep = false;
    }
    if (keep) kept.push_back(assignment.trimmed());
  }
  if (kept.isEmpty()) return {};
  return match.captured(1) + kept.join(QStringLiteral(", ")) + match.captured(3);
}

void TFbDataSet::RunPost() {
  const bool inserting = FState == TFbDataSetState::Insert;
  // The key must be in the row before BindModify reads the parameters.
  if (inserting && FKeyTaking == TFbKeyTaking::BeforePost) TakeKey();
  QString sql = inserting ? FInsertSql : FUpdateSql;
  if (!inserting && FUpdateOnlyModified) sql = UpdateTextForModified();
  // Without this return an empty statement would be prepared. Post still goes on to the browse
  // state.
  if (sql.trimmed().isEmpty() && !inserting && FUpdateOnlyModified) return;  // nothing changed
  RunModify([&](TFbTransaction* write) {
    auto& statement = inserting ? Statement(FInsert, FInsertText, sql, write, "insert")
                                : Statement(FUpdate, FUpdateText, sql, write, "update");
    BindModify(statement, !inserting);
    statement.Execute(write);
  });
}

// Runs the work in the write transaction. Without auto-commit the caller must already hold a
// scope, and committing is left to that scope. With auto-commit, Commit is reached only when the
// work returned without an exception.
void TFbDataSet::RunModify(const std::function<void(TFbTransaction*)>& work) {
  TFbTransaction* write = WriteTransaction();
  if (!FAutoCommit) {
    if (!write->InScope())
      throw EAssertion("Dataset " + QualifiedName().toStdString() +
                       " posts without auto-commit outside a transaction scope");
    work(write);
    return;
  }
  // Auto-commit: the post commits at once, or inside a caller's scope becomes one step of it.
  // The scope comes first: preparing a statement starts the transaction.
  TFbTransactionScope scope(*write, TFbJoin::Savepoint);
  work(write);
  scope.Commit();
}

// Does nothing outside edit and insert, so callers need not test the state. An insert is sent even
// when no field was set; an edit without modifications skips the SQL but still returns to browse
// and fires AfterPost.
void TFbDataSet::Post() {
  if (FState != TFbDataSetState::Edit && FState != TFbDataSetState::Insert) return;
  if (BeforePost) BeforePost(*this);
  // BeforePost may have cancelled the change.
  if (FState != TFbDataSetState::Edit && FState != TFbDataSetState::Insert) return;
  const bool changed = FState == TFbDataSetState::Insert || Modified();
  if (changed) {
    try {
      RunPost();
    } catch (const EFbError& e) {
      // The state and the modified flags stay as they are, so the user can correct the row and
      // post again, or cancel. Exceptions of other types pass by without OnPostError.
      if (OnPostError) OnPostError(*this, e);
      throw;
    }
  }
  std::fill(FModified.begin(), FModified.end(), false);
  SetState(TFbDataSetState::Browse);
  // Reads back what the server made of the row, such as values set by triggers. This runs after
  // the write is done and the state is Browse.
  if (changed && !FRefreshSql.trimmed().isEmpty()) RefreshRow(FCurrent);
  emit RowChanged(FCurrent);
  if (AfterPost) AfterPost(*this);
  MasterMoved();
}

// An inserted row disappears altogether; an edited row gets its snapshot back, buffer and BLOBs
// alike.
void TFbDataSet::Cancel() {
  if (FState != TFbDataSetState::Edit && FState != TFbDataSetState::Insert) return;
  if (BeforeCancel) BeforeCancel(*this);
  const int row = FCurrent;
  if (FState == TFbDataSetState::Insert) {
    // The state changes first, so listeners to the removal already see a browsing dataset.
    SetState(TFbDataSetState::Browse);
    RemoveRow(row);
  } else {
    TRow& r = FRows[size_t(row)];
    std::memcpy(r.Data, FOldData.data(), FRowLength);
    if (auto* blobs = BlobsOf(r)) *blobs = FOldBlobs;
    SetState(TFbDataSetState::Browse);
    emit RowChanged(row);
  }
  std::fill(FModified.begin(), FModified.end(), false);
  if (AfterCancel) AfterCancel(*this);
}

// The row that moves up into the gap becomes current, or the new last row. Of five rows, removing
// row 1 leaves 1 current, and removing row 4 gives min(4, 3) = 3. Removing the only row gives -1.
void TFbDataSet::RemoveRow(int row) {
  emit RowsAboutToBeRemoved(row, row);
  FRows.erase(FRows.begin() + row);
  emit RowsRemoved();
  const int next = FRows.empty() ? -1 : std::min(row, int(FRows.size()) - 1);
  // -2 is neither a row number nor the -1 of an empty dataset, so MoveTo gets a position different
  // from FCurrent even when the number stays the same.
  FCurrent = -2;
  MoveTo(next);
}

void TFbDataSet::Delete() {
  RequireActive();
  // An unposted row does not exist on the server, so cancelling it is the whole deletion.
  if (FState == TFbDataSetState::Insert) {
    Cancel();
    return;
  }
  // Pending changes are dropped first, so that the OLD_ values taken below are not half-edited
  // ones.
  if (FState == TFbDataSetState::Edit) Cancel();
  if (FCurrent < 0) Fail(QStringLiteral("no current row to delete"));
  if (BeforeDelete) BeforeDelete(*this);
  // OLD_ values of a row in browse state are its current values.
  const TRow& row = FRows[size_t(FCurrent)];
  FOldData.assign(row.Data, row.Data + FRowLength);
  const auto* blobs = BlobsOf(row);
  FOldBlobs = blobs ? *blobs : std::vector<QByteArray>();
  try {
    RunModify([&](TFbTransaction* write) {
      // Runs in the same transaction as the delete and before it, so that dependent work belongs
      // to the same step.
      if (WithDelete) WithDelete(*this);
      auto& statement = Statement(FDelete, FDeleteText, FDeleteSql, write, "delete");
      BindModify(statement, true);
      statement.Execute(write);
    });
  } catch (const EFbError& e) {
    if (OnPostError) OnPostError(*this, e);
    throw;
  }
  // The row leaves the list only after the server accepted the delete.
  RemoveRow(FCurrent);
  if (AfterDelete) AfterDelete(*this);
}

void TFbDataSet::Refresh() {
  RequireActive();
  CheckBrowseMode();
  if (FCurrent < 0) return;
  if (FRefreshSql.trimmed().isEmpty()) {
    FullRefresh();
    return;
  }
  RefreshRow(FCurrent);
  if (AfterRefresh) AfterRefresh(*this);
  MasterMoved();
}

// Runs the refresh statement for one row and copies the result into the select's layout by column
// name. Columns that the statement does not return keep their values.
void TFbDataSet::RefreshRow(int rowIndex) {
  // After a committed post the read transaction sees the row; inside a scope only the write
  // transaction that holds the change does.
  TFbTransaction* transaction =
      WriteTransaction()->InScope() ? WriteTransaction() : ReadTransaction();
  auto& statement = Statement(FRefresh, FRefreshText, FRefreshSql, transaction, "refresh");
  const TRow& current = FRows[size_t(rowIndex)];
  // BindModify reads OLD_ names from the snapshot. After a post it still holds the values before
  // the edit, so a changed key would look for the old row; the current values replace it first.
  FOldData.assign(current.Data, current.Data + FRowLength);
  const auto* currentBlobs = BlobsOf(current);
  FOldBlobs = currentBlobs ? *currentBlobs : std::vector<QByteArray>();
  BindModify(statement, true);
  std::vector<char> out(statement.Output().Length);
  std::vector<QByteArray> blobs;
  bool found;
  if (statement.IsSelect()) {
    statement.Open(transaction);
    found = statement.Fetch(out.data(), &blobs);
    statement.Close();
  } else {
    // A statement that is not a select returns its row through Execute and counts as found.
    statement.Execute(transaction, out.data(), &blobs);
    found = true;
  }
  if (!found) {
    // The select found no row, so the local copy goes too.
    RemoveRow(rowIndex);
    return;
  }
  TRow& row = FRows[size_t(rowIndex)];
  const auto& fields = FSelect->Output();
  const QString owner = QualifiedName();
  // Converted values are collected in a copy, so a conversion that throws leaves the row buffer as
  // it was.
  std::vector<char> scratch(row.Data, row.Data + FRowLength);
  auto* rowBlobs = BlobsOf(row);
  for (const TFbColumn& source : statement.Output().Columns) {
    const int index = fields.IndexOf(source.Name);
    if (index < 0) continue;
    const TFbColumn& target = fields.Columns[size_t(index)];
    if (target.IsBlob()) {
      if (!rowBlobs) continue;
      // Content is copied only between BLOBs of the same subtype; otherwise the field keeps what
      // it had.
      if (source.IsBlob() && source.SubType == target.SubType) {
        (*rowBlobs)[size_t(target.BlobIndex)] = blobs[size_t(source.BlobIndex)];
        *reinterpret_cast<short*>(scratch.data() + target.NullOffset) =
            FbDetail::IsNullValue(source, out.data()) ? -1 : 0;
      }
      continue;
    }
    const QByteArray* blob = source.IsBlob() ? &blobs[size_t(source.BlobIndex)] : nullptr;
    FbDetail::WriteValue(target, scratch.data(),
                         FbDetail::ReadValue(source, out.data(), blob, owner),
                         QStringLiteral("field %1 of %2").arg(target.Name, owner));
  }
  std::memcpy(row.Data, scratch.data(), FRowLength);
  emit RowChanged(rowIndex);
}

// The old connections go first, so that a replaced master no longer drives this detail. A null
// master only detaches, and a delay of 0 reopens at once.
void TFbDataSet::SetMaster(TFbDataSet* master, int delayMs) {
  if (FMasterConnection) disconnect(FMasterConnection);
  if (FMasterRowConnection) disconnect(FMasterRowConnection);
  FMaster = master;
  FDetailDelay = delayMs;
  if (!master) return;
  FMasterConnection =
      connect(master, &TFbDataSet::StateChanged, this, [this](TFbDataSetState state) {
        if (state == TFbDataSetState::Inactive && Active()) {
          // A pending timer would otherwise fire after the master has closed.
          FDetailTimer.stop();
          Close();
          FReopenWithMaster = true;
        }
      });
  FMasterRowConnection = connect(master, &TFbDataSet::MasterRowSettled, this, [this] {
    // FReopenWithMaster remembers a detail that was closed along with its master; one that was not
    // open stays closed.
    if (Active() || FReopenWithMaster) ScheduleDetail();
  });
}

void TFbDataSet::MasterMoved() { emit MasterRowSettled(); }

void TFbDataSet::ScheduleDetail() {
  if (FDetailDelay > 0)
    FDetailTimer.start(FDetailDelay);
  else
    ReopenAsDetail();
}

// Brings the detail up to date without the delay, and drops the pending timer so that it is not
// reopened twice.
void TFbDataSet::SyncWithMaster() {
  FDetailTimer.stop();
  ReopenAsDetail();
}

void TFbDataSet::ReopenAsDetail() {
  // A declared detail without a select (a journal without lines) stays closed.
  if (!FMaster || FSelectSql.isEmpty()) return;
  if (Active()) {
    // A pending change is posted before Close. If the post throws, the detail stays open with the
    // change.
    if (FState == TFbDataSetState::Edit || FState == TFbDataSetState::Insert) Post();
    Close();
  }
  if (FMaster->Active()) Open();
}
