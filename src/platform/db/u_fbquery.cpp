/*
 * Runs one SQL statement with named parameters and exposes its current row as field views. Setting
 * SQL or macros only stores text; the first call that needs the statement goes through
 * EnsurePrepared, which expands the macros and prepares the result. ExecQuery and Next then fill
 * FRow and FBlobs, while FHasRow and FEof track the position. Fields point into those two buffers,
 * so a value has to be read before the row moves on.
 */
#include "u_fbquery.h"

#include "u_fbstatement.h"
#include "u_fbtransaction.h"

TFbQuery::TFbQuery(TFbDatabase* database, TFbTransaction* transaction, QObject* parent)
    : QObject(parent), FDatabase(database), FTransaction(transaction) {}

TFbQuery::~TFbQuery() = default;

// Resolved on each call, so a query built without a transaction follows the database's current
// write transaction.
TFbTransaction* TFbQuery::Transaction() const {
  return FTransaction ? FTransaction : FDatabase->WriteTransaction();
}

void TFbQuery::SetTransaction(TFbTransaction* transaction) {
  Close();
  FTransaction = transaction;
}

// Parent "dm" and own name "qStore" give "dm.qStore"; without a named parent it is just "qStore".
QString TFbQuery::QualifiedName() const {
  const QString own = objectName();
  if (parent() && !parent()->objectName().isEmpty())
    return parent()->objectName() + QLatin1Char('.') + own;
  return own;
}

void TFbQuery::SetSQL(const QString& sql) {
  if (sql == FSql) return;
  Close();
  FSql = sql;
}

// Names are stored in upper case, so setting "cond" and then "COND" replaces the text. The new
// text takes effect at the next EnsurePrepared.
void TFbQuery::SetMacro(const QString& name, const QString& text) {
  FMacros.insert(name.toUpper(), text);
}

void TFbQuery::EnsurePrepared() {
  const QString text = FbDetail::ExpandMacros(FSql, FMacros);
  // The comparison uses the expanded text, so a macro set again to the same text costs no new
  // preparation.
  if (FStatement && FStatement->Prepared() && text == FPreparedText) return;
  // Values survive a new preparation where the names stay.
  std::vector<std::pair<QString, QVariant>> kept;
  if (FStatement)
    for (const QString& name : FStatement->ParamNames())
      kept.emplace_back(name, FStatement->Param(name));
  if (!FStatement)
    FStatement = std::make_unique<FbDetail::TFbStatement>(FDatabase, QualifiedName());
  // Passed on again because the object name or parent may have changed since the statement was
  // created.
  FStatement->SetOwner(QualifiedName());
  FStatement->Prepare(Transaction(), text);
  FPreparedText = text;
  for (const auto& [name, value] : kept)
    if (FStatement->HasParam(name)) FStatement->SetParam(name, value);
  // Sized for the new output message; fields taken before this point may hold dangling pointers.
  FRow.assign(FStatement->Output().Length, 0);
}

void TFbQuery::Prepare() { EnsurePrepared(); }

QStringList TFbQuery::ParamNames() {
  EnsurePrepared();
  return FStatement->ParamNames();
}

bool TFbQuery::HasParam(const QString& name) {
  EnsurePrepared();
  return FStatement->HasParam(name);
}

void TFbQuery::SetParam(const QString& name, const QVariant& value) {
  EnsurePrepared();
  FStatement->SetParam(name, value);
}

qint64 TFbQuery::ExecScoped(TFbDatabase* database, TFbTransaction* transaction, const QString& sql,
                            const TFbParamList& params, TFbJoin join) {
  // Declared before the query, so the query is destroyed first; an exception skips Commit.
  TFbTransactionScope scope(*transaction, join);
  TFbQuery q(database, transaction);
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  const qint64 rows = q.RowsAffected();
  q.Close();
  scope.Commit();
  return rows;
}

QVariant TFbQuery::SelectValue(TFbDatabase* database, TFbTransaction* transaction,
                               const QString& sql, const TFbParamList& params) {
  TFbQuery q(database, transaction);
  q.SetSQL(sql);
  q.SetParams(params);
  q.ExecQuery();
  // The value is copied out while the query, whose buffers the field points into, still exists.
  QVariant value = q.Eof() ? QVariant() : q.Field(0).Value();
  q.Close();
  return value;
}

void TFbQuery::SetParams(const TFbParamList& params) {
  for (const auto& [name, value] : params) SetParam(name, value);
}

QVariant TFbQuery::Param(const QString& name) {
  EnsurePrepared();
  return FStatement->Param(name);
}

void TFbQuery::ExecQuery() {
  EnsurePrepared();
  Close();
  if (FStatement->IsSelect()) {
    FStatement->Open(Transaction());
    FEof = false;
    // Fetches the first row at once, so Eof() is already true after an empty select.
    Next();
    return;
  }
  if (FStatement->HasOutputRow()) {
    FStatement->Execute(Transaction(), FRow.data(), &FBlobs);
    FHasRow = true;
    FEof = false;
    return;
  }
  FStatement->Execute(Transaction());
}

bool TFbQuery::Next() {
  // Without an open cursor there is nothing to fetch, which also ends a loop over the single row
  // of a procedure after one pass.
  if (!FStatement || !FStatement->CursorOpen()) {
    FHasRow = false;
    FEof = true;
    return false;
  }
  FHasRow = FStatement->Fetch(FRow.data(), &FBlobs);
  FEof = !FHasRow;
  return FHasRow;
}

void TFbQuery::Close() {
  if (FStatement) FStatement->Close();
  FHasRow = false;
  FEof = true;
}

bool TFbQuery::IsOpen() const { return FStatement && FStatement->CursorOpen(); }

qint64 TFbQuery::RowsAffected() const { return FStatement ? FStatement->RowsAffected() : 0; }

int TFbQuery::FieldCount() const {
  return FStatement ? int(FStatement->Output().Columns.size()) : 0;
}

bool TFbQuery::HasField(const QString& name) const {
  return FStatement && FStatement->Output().IndexOf(name) >= 0;
}

TFbField TFbQuery::Field(int index) const {
  if (!FStatement || index < 0 || index >= FieldCount())
    throw EFbError(QStringLiteral("field index %1 out of range").arg(index), QualifiedName());
  const TFbColumn& col = FStatement->Output().Columns[size_t(index)];
  const QByteArray* blob = col.IsBlob() && size_t(col.BlobIndex) < FBlobs.size()
                               ? &FBlobs[size_t(col.BlobIndex)]
                               : nullptr;
  // Without a current row the message is null, so the field reports its name and type but
  // IsValid() is false.
  return TFbField(&col, FHasRow ? FRow.data() : nullptr, blob, QualifiedName());
}

TFbField TFbQuery::FieldByName(const QString& name) const {
  const int index = FStatement ? FStatement->Output().IndexOf(name) : -1;
  if (index < 0)
    throw EFbError(QStringLiteral("field \"%1\" not found").arg(name), QualifiedName());
  return Field(index);
}
