/*
 * Turns SQL with named parameters into a server statement with positional ones and runs it.
 * Prepare parses and sends the text, reads the input and output layouts and builds the tables from
 * names to positions. SetParam then stores one value per name, and Execute or Open encodes the
 * values into the input buffer, calls the transaction's hook and runs the statement. Open leaves a
 * cursor that Fetch reads, closing it at the end of the rows or on an error. Cursor and BLOB ids
 * belong to a transaction, so they must be used before it ends.
 */
#include "u_fbstatement.h"

#include <firebird/Interface.h>

#include <QRegularExpression>

#include <cstring>

#include "u_codepage.h"
#include "u_fbstatus.h"
#include "u_fbtransaction.h"

namespace FbDetail {

namespace {

// isLetter takes letters of any script, so a Cyrillic word counts as a name here too.
bool IsNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Copies a literal, quoted identifier or comment starting at i into out; false when none starts
// there.
bool CopySkipped(const QString& sql, qsizetype& i, QString& out) {
  const QChar c = sql[i];
  const qsizetype n = sql.size();
  if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
    qsizetype j = i + 1;
    while (j < n) {
      if (sql[j] == c) {
        // A doubled quote stands for one quote inside the text: in 'a''b' the pair at offsets 2
        // and 3 is stepped over, and the quote at offset 5 ends the literal.
        if (j + 1 < n && sql[j + 1] == c) {
          j += 2;
          continue;
        }
        break;
      }
      ++j;
    }
    // Steps past the closing quote. For a literal left open j is already n, and the limit keeps
    // the slice within the text.
    j = std::min(j + 1, n);
    out += QStringView(sql).mid(i, j - i);
    i = j;
    return true;
  }
  if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
    // The line break is not part of the copy; the caller's loop copies it next as an ordinary
    // character.
    qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
    if (j < 0) j = n;
    out += QStringView(sql).mid(i, j - i);
    i = j;
    return true;
  }
  if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
    qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
    j = j < 0 ? n : j + 2;
    out += QStringView(sql).mid(i, j - i);
    i = j;
    return true;
  }
  return false;
}

// Callers use the result of the server call right after this without a test of their own, so they
// count on Raise not returning.
void Check(TFbDatabase* database, Firebird::CheckStatusWrapper& status, const QString& raiser,
           const QString& sql) {
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    database->Raise(ErrorFromStatus(&status, raiser, sql));
  }
}

// Takes over the caller's reference to meta. The old content of message is overwritten without a
// release, so Unprepare must have run before. A null meta leaves an empty message with no columns.
void Describe(TFbDatabase* database, Firebird::IMessageMetadata* meta, TMessage& message,
              const QString& raiser) {
  message = TMessage();
  if (!meta) return;
  TFbStatus status(database->Master());
  // Stored before the first call that can report an error, so that Unprepare finds the reference
  // and releases it.
  message.Metadata = meta;
  const unsigned count = meta->getCount(&status);
  message.Columns.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    TFbColumn& col = message.Columns[i];
    // The lowest bit of a Firebird type code only says that the column is nullable. Cleared, a
    // nullable BLOB (521) compares equal to SQL_BLOB (520).
    col.SqlType = meta->getType(&status, i) & ~1u;
    col.SubType = meta->getSubType(&status, i);
    col.Scale = meta->getScale(&status, i);
    col.Length = meta->getLength(&status, i);
    col.CharSet = meta->getCharSet(&status, i);
    col.Offset = meta->getOffset(&status, i);
    col.NullOffset = meta->getNullOffset(&status, i);
    const char* alias = meta->getAlias(&status, i);
    const char* field = meta->getField(&status, i);
    const char* relation = meta->getRelation(&status, i);
    col.Name = QString::fromLatin1(alias && *alias ? alias : (field ? field : ""));
    col.Relation = QString::fromLatin1(relation ? relation : "");
    // BLOB columns are numbered from 0 in column order; the number is the column's slot in the
    // vector that ReadBlobs fills.
    if (col.SqlType == SQL_BLOB) col.BlobIndex = message.BlobCount++;
    if (!message.ByName.contains(col.Name)) message.ByName.insert(col.Name, int(i));
  }
  message.Length = meta->getMessageLength(&status);
  Check(database, status, raiser, {});
}

}  // namespace

// Walks the text once, replacing each parameter by "?" and noting its name, so that Names[p]
// belongs to the p-th "?". For "A = :id OR B = :ID" Sent becomes "A = ? OR B = ?" and Names holds
// ID twice; Prepare later joins the two.
TParsedSql ParseSql(const QString& sql) {
  TParsedSql parsed;
  // DDL passes as written: the ":NAME" in a procedure or trigger body are its variables.
  static const QRegularExpression ddl(
      QStringLiteral(R"(^\s*(CREATE|ALTER|RECREATE|DROP|COMMENT)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  if (ddl.match(sql).hasMatch()) {
    parsed.Sent = sql;
    return parsed;
  }
  // EXECUTE BLOCK takes parameters in its header only, before the AS of its body.
  static const QRegularExpression block(QStringLiteral(R"(^\s*EXECUTE\s+BLOCK\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  const bool isBlock = block.match(sql).hasMatch();
  parsed.Sent.reserve(sql.size());
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    // Tried before anything else, so that the colon in '12:30' or in a comment is not taken for a
    // parameter.
    if (CopySkipped(sql, i, parsed.Sent)) continue;
    const QChar c = sql[i];
    // Words are taken whole, so that the letters "as" inside CAST do not end the header.
    if (isBlock && IsNameStart(c)) {
      qsizetype j = i;
      while (j < n && IsNameChar(sql[j])) ++j;
      const QStringView word = QStringView(sql).mid(i, j - i);
      if (word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
        // From AS on, the body goes out unread: a ":NAME" in it is a variable of the block and
        // must stay.
        parsed.Sent += QStringView(sql).mid(i);
        return parsed;
      }
      parsed.Sent += word;
      i = j;
      continue;
    }
    // A colon with no name behind it, as in the array slice A[1:5], is not a parameter and is
    // copied like other text.
    if ((c == QLatin1Char(':') || c == QLatin1Char('?')) && i + 1 < n &&
        (IsNameStart(sql[i + 1]) || sql[i + 1] == QLatin1Char('"'))) {
      qsizetype j = i + 1;
      QString name;
      if (sql[j] == QLatin1Char('"')) {
        // A quoted parameter name ends at the next quote; doubled quotes are not an escape here.
        // The name keeps its case, while an unquoted one is upper-cased below.
        const qsizetype close = sql.indexOf(QLatin1Char('"'), j + 1);
        if (close < 0) throw EFbError(QStringLiteral("unterminated parameter name in SQL"));
        name = sql.mid(j + 1, close - j - 1);
        j = close + 1;
      } else {
        while (j < n && IsNameChar(sql[j])) ++j;
        name = sql.mid(i + 1, j - i - 1).toUpper();
      }
      parsed.Names.push_back(name);
      parsed.Sent += QLatin1Char('?');
      i = j;
      continue;
    }
    // A bare "?" would take a server position without an entry in Names, and the names after it
    // would be bound to the wrong positions.
    if (c == QLatin1Char('?'))
      throw EFbError(QStringLiteral("SQL holds an unnamed parameter \"?\""));
    parsed.Sent += c;
    ++i;
  }
  return parsed;
}

// Replaces macros in one pass; inserted text is not searched for further macros. The keys of
// macros must be upper case, since the name is upper-cased before the lookup. "ORDER BY
// @@SORT%ID@" gives "ORDER BY ID" when SORT is not set and "ORDER BY NAME" when it is set to NAME.
QString ExpandMacros(const QString& sql, const QHash<QString, QString>& macros) {
  if (!sql.contains(QLatin1String("@@"))) return sql;
  QString out;
  out.reserve(sql.size());
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    if (CopySkipped(sql, i, out)) continue;
    if (sql[i] == QLatin1Char('@') && i + 2 < n && sql[i + 1] == QLatin1Char('@') &&
        IsNameStart(sql[i + 2])) {
      qsizetype j = i + 2;
      while (j < n && IsNameChar(sql[j])) ++j;
      const QString name = sql.mid(i + 2, j - i - 2).toUpper();
      QString fallback;
      if (j < n && sql[j] == QLatin1Char('%')) {
        // The default text runs to the next "@", so it cannot hold that character itself.
        const qsizetype end = sql.indexOf(QLatin1Char('@'), j + 1);
        if (end < 0) throw EFbError(QStringLiteral("unterminated macro @@%1 in SQL").arg(name));
        fallback = sql.mid(j + 1, end - j - 1);
        j = end + 1;
      } else if (j < n && sql[j] == QLatin1Char('@')) {
        // Without a default the closing "@" may be missing: "@@NAME" followed by a space is a
        // macro too, with an empty default.
        ++j;
      }
      const auto it = macros.constFind(name);
      // A macro set to an empty text counts as set and does not fall back to its default.
      out += it != macros.constEnd() ? *it : fallback;
      i = j;
      continue;
    }
    out += sql[i++];
  }
  return out;
}

TFbStatement::TFbStatement(TFbDatabase* database, QString owner)
    : FDatabase(database), FOwner(std::move(owner)) {}

// The fetch status is kept through re-preparing and given back here, after the cursor that used it
// has been closed.
TFbStatement::~TFbStatement() {
  Unprepare();
  if (FFetchStatus) FFetchStatus->dispose();
}

// Goes from the inside out: the cursor first, then the message layouts, then the statement. May be
// called repeatedly or with nothing prepared. The SQL text, names and values stay until the next
// Prepare replaces them.
void TFbStatement::Unprepare() noexcept {
  Close();
  if (FInput.Metadata) FInput.Metadata->release();
  if (FOutput.Metadata) FOutput.Metadata->release();
  // Empties the messages, so that a second call does not release the same metadata again.
  FInput = TMessage();
  FOutput = TMessage();
  if (FStatement) {
    FbDetail::AbortIfLost(FDatabase);
    FbDetail::TFbStatus status(FDatabase->Master());
    FStatement->free(&status);
    // A successful free gives up the interface by itself; after a failed one the reference is
    // still held and is dropped here.
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) FStatement->release();
    FStatement = nullptr;
  }
}

// The former statement is gone even when the new text fails to parse or prepare. The transaction
// is started when it is not active, and values set for the former statement are not carried over.
void TFbStatement::Prepare(TFbTransaction* transaction, const QString& sql) {
  Unprepare();
  const TParsedSql parsed = ParseSql(sql);
  QByteArray text;
  try {
    text = ToCp1251(parsed.Sent);
  } catch (const ECodePageError& e) {
    throw EFbConversion(
        QStringLiteral("SQL text not representable in WIN1251 at %1").arg(e.Position()), FOwner);
  }
  Firebird::IAttachment* attachment = FDatabase->Attachment();
  Firebird::ITransaction* handle = transaction->Handle();
  TFbStatus status(FDatabase->Master());
  Firebird::IStatement* statement =
      attachment->prepare(&status, handle, unsigned(text.size()), text.constData(), 3,
                          Firebird::IStatement::PREPARE_PREFETCH_METADATA);
  Check(FDatabase, status, FOwner, sql);
  // From here the member owns the statement, so that a throw below leaves it to Unprepare or the
  // destructor.
  FStatement = statement;
  FSql = sql;
  FType = FStatement->getType(&status);
  Firebird::IMessageMetadata* in = FStatement->getInputMetadata(&status);
  Firebird::IMessageMetadata* out = FStatement->getOutputMetadata(&status);
  Check(FDatabase, status, FOwner, sql);
  Describe(FDatabase, in, FInput, FOwner);
  Describe(FDatabase, out, FOutput, FOwner);

  FPositionNames = parsed.Names;
  FUniqueNames.clear();
  FPositionsOfName.clear();
  // Groups the positions by name. For the names A, B, A this gives FUniqueNames A, B and
  // FPositionsOfName {0, 2}, {1}.
  for (qsizetype p = 0; p < parsed.Names.size(); ++p) {
    qsizetype k = FUniqueNames.indexOf(parsed.Names[p]);
    if (k < 0) {
      k = FUniqueNames.size();
      FUniqueNames.push_back(parsed.Names[p]);
      FPositionsOfName.emplace_back();
    }
    FPositionsOfName[size_t(k)].push_back(int(p));
  }
  if (FPositionNames.size() != qsizetype(FInput.Columns.size())) {
    // Read before Unprepare, which empties FInput.
    const qsizetype expected = qsizetype(FInput.Columns.size());
    Unprepare();
    throw EFbError(QStringLiteral("the SQL names %1 parameters, the server expects %2")
                       .arg(parsed.Names.size())
                       .arg(expected),
                   FOwner);
  }
  // Input columns take the names of their parameters.
  for (size_t p = 0; p < FInput.Columns.size() && p < size_t(FPositionNames.size()); ++p)
    FInput.Columns[p].Name = FPositionNames[qsizetype(p)];
  // The value list and the buffer get their size here, to fit the names and the input message;
  // BuildInput relies on both.
  FValues.assign(size_t(FUniqueNames.size()), QVariant());
  FInBuffer.assign(FInput.Length, 0);
}

bool TFbStatement::IsSelect() const {
  return FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd;
}

bool TFbStatement::HasOutputRow() const { return !IsSelect() && !FOutput.Columns.empty(); }

// The exact spelling is tried first, so that a name written in quotes is found in its own case;
// then the upper-case form, so that "id" finds ID. Returns -1 when neither is there.
int TFbStatement::NameIndex(const QString& name) const {
  qsizetype k = FUniqueNames.indexOf(name);
  if (k < 0) k = FUniqueNames.indexOf(name.toUpper());
  return int(k);
}

bool TFbStatement::HasParam(const QString& name) const { return NameIndex(name) >= 0; }

void TFbStatement::SetParam(const QString& name, const QVariant& value) {
  const int k = NameIndex(name);
  if (k < 0)
    throw EFbError(QStringLiteral("the statement has no parameter \"%1\"").arg(name), FOwner);
  FValues[size_t(k)] = value;
}

// An unknown name and a parameter not yet set both give an invalid QVariant; HasParam tells them
// apart.
QVariant TFbStatement::Param(const QString& name) const {
  const int k = NameIndex(name);
  return k < 0 ? QVariant() : FValues[size_t(k)];
}

void TFbStatement::ClearParams() { std::fill(FValues.begin(), FValues.end(), QVariant()); }

// Fills the input message anew for one run. BLOB contents are sent to the server first and only
// their ids enter the message, so handle must be the transaction that then runs the statement.
void TFbStatement::BuildInput(Firebird::ITransaction* handle) {
  std::fill(FInBuffer.begin(), FInBuffer.end(), 0);
  char* buffer = FInBuffer.data();
  for (size_t k = 0; k < FPositionsOfName.size(); ++k) {
    const QVariant& value = FValues[k];
    // One value is encoded once per position, since each position has its own column with its own
    // type and offset. A BLOB is created separately for each.
    for (int p : FPositionsOfName[k]) {
      const TFbColumn& col = FInput.Columns[size_t(p)];
      const QString what =
          QStringLiteral("parameter %1 of %2").arg(FUniqueNames[qsizetype(k)], FOwner);
      // A null value for a BLOB column also goes this way, so no BLOB is created for it.
      if (!col.IsBlob() || !value.isValid() || value.isNull()) {
        WriteValue(col, buffer, value, what);
        continue;
      }
      const QByteArray content = ToBlobContent(col, value, what);
      TFbStatus status(FDatabase->Master());
      ISC_QUAD id{};
      Firebird::IBlob* blob = FDatabase->Attachment()->createBlob(&status, handle, &id, 0, nullptr);
      Check(FDatabase, status, FOwner, FSql);
      // Sends the content in pieces that fit the segment limit of 65535 bytes: 70000 bytes go as
      // 32768, 32768 and 4464. Empty content sends no segment but still gives a BLOB that is not
      // null.
      for (qsizetype at = 0; at < content.size(); at += 32768) {
        const unsigned chunk = unsigned(std::min<qsizetype>(32768, content.size() - at));
        blob->putSegment(&status, chunk, content.constData() + at);
        if (status.Failed()) {
          // Copied before cancel, which reuses the same status and would overwrite the error.
          const EFbError error = ErrorFromStatus(&status, FOwner, FSql);
          FDatabase->NoteError(error);
          FbDetail::AbortIfLost(FDatabase);
          blob->cancel(&status);
          FDatabase->Raise(error);
        }
      }
      blob->close(&status);
      Check(FDatabase, status, FOwner, FSql);
      std::memcpy(buffer + col.Offset, &id, sizeof id);
      *reinterpret_cast<short*>(buffer + col.NullOffset) = 0;
    }
  }
}

// Runs after the input is built and before the server call, so a hook that throws keeps the
// statement from running. It gets the text with its named parameters and one entry per name, even
// for a name used several times.
void TFbStatement::CallHook(TFbTransaction* transaction) {
  const auto& hook = transaction->BeforeStatement();
  if (!hook) return;
  TFbParamList params;
  params.reserve(FUniqueNames.size());
  for (qsizetype k = 0; k < FUniqueNames.size(); ++k)
    params.push_back({FUniqueNames[k], FValues[size_t(k)]});
  hook(FSql, params);
}

void TFbStatement::Execute(TFbTransaction* transaction, char* output,
                           std::vector<QByteArray>* outputBlobs) {
  if (!FStatement) throw EFbError(QStringLiteral("statement not prepared"), FOwner);
  Close();
  Firebird::ITransaction* handle = transaction->Handle();
  BuildInput(handle);
  CallHook(transaction);
  std::vector<char> scratch;
  const bool wantsRow = HasOutputRow();
  // The server returns the row whether or not the caller wants it, so a caller without a buffer
  // gets a temporary one.
  if (wantsRow && !output) {
    scratch.assign(FOutput.Length, 0);
    output = scratch.data();
  }
  TFbStatus status(FDatabase->Master());
  FStatement->execute(&status, handle, FInput.Metadata, FInBuffer.data(),
                      wantsRow ? FOutput.Metadata : nullptr, wantsRow ? output : nullptr);
  Check(FDatabase, status, FOwner, FSql);
  FRowsAffected = qint64(FStatement->getAffectedRecords(&status));
  // Done while the row buffer still holds the BLOB ids; scratch is gone on return.
  if (wantsRow && outputBlobs) ReadBlobs(handle, output, outputBlobs);
}

void TFbStatement::Open(TFbTransaction* transaction) {
  if (!FStatement) throw EFbError(QStringLiteral("statement not prepared"), FOwner);
  Close();
  Firebird::ITransaction* handle = transaction->Handle();
  BuildInput(handle);
  CallHook(transaction);
  TFbStatus status(FDatabase->Master());
  Firebird::IResultSet* cursor = FStatement->openCursor(&status, handle, FInput.Metadata,
                                                        FInBuffer.data(), FOutput.Metadata, 0);
  Check(FDatabase, status, FOwner, FSql);
  FCursor = cursor;
  // Fetch needs it to read the BLOBs of its rows. The pointer is not owned, so the transaction
  // must outlive the open cursor.
  FCursorTransaction = transaction;
}

// Without an open cursor it returns false, so calling again after the last row is harmless. A
// server error closes the cursor too, but is raised.
bool TFbStatement::Fetch(char* output, std::vector<QByteArray>* outputBlobs) {
  if (!FCursor) return false;
  // One status object for every fetch of the statement: no allocation per row.
  if (!FFetchStatus) FFetchStatus = FDatabase->Master()->getStatus();
  // The wrapper only borrows FFetchStatus and, unlike TFbStatus, does not dispose it; init clears
  // what the previous fetch left.
  Firebird::CheckStatusWrapper status(FFetchStatus);
  status.init();
  const int rc = FCursor->fetchNext(&status, output);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = ErrorFromStatus(&status, FOwner, FSql);
    FDatabase->NoteError(
        error);  // before the cursor's close, which must not wait on a dropped connection
    Close();
    FDatabase->Raise(error);
  }
  if (rc != Firebird::IStatus::RESULT_OK) {
    Close();
    return false;
  }
  if (FOutput.BlobCount > 0 && outputBlobs)
    ReadBlobs(FCursorTransaction->Handle(), output, outputBlobs);
  return true;
}

void TFbStatement::ReadBlobs(Firebird::ITransaction* handle, const char* output,
                             std::vector<QByteArray>* blobs) {
  // Slots go by BlobIndex, not by column: with BLOBs in columns 1 and 3 of a row, their contents
  // land in slots 0 and 1.
  blobs->resize(size_t(FOutput.BlobCount));
  for (const TFbColumn& col : FOutput.Columns) {
    if (!col.IsBlob()) continue;
    QByteArray& target = (*blobs)[size_t(col.BlobIndex)];
    if (IsNullValue(col, output)) {
      // The vector may be reused from row to row; without this a null BLOB would show the content
      // of the row before.
      target = QByteArray();
      continue;
    }
    target = ReadBlob(FDatabase, handle, output + col.Offset, FOwner);
  }
}

void TFbStatement::Close() noexcept {
  if (!FCursor) return;
  FbDetail::AbortIfLost(FDatabase);
  FbDetail::TFbStatus status(FDatabase->Master());
  FCursor->close(&status);
  // As with free, a successful close gives up the interface, and a failed one leaves the reference
  // to be dropped here.
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) FCursor->release();
  FCursor = nullptr;
  FCursorTransaction = nullptr;
}

QByteArray ReadBlob(TFbDatabase* database, Firebird::ITransaction* transaction, const void* blobId,
                    const QString& raiser) {
  TFbStatus status(database->Master());
  ISC_QUAD id;
  // Copied out because the id lies at some offset in a message buffer, behind an untyped pointer.
  std::memcpy(&id, blobId, sizeof id);
  Firebird::IBlob* blob = database->Attachment()->openBlob(&status, transaction, &id, 0, nullptr);
  Check(database, status, raiser, {});
  QByteArray data;
  char chunk[32768];
  while (true) {
    unsigned got = 0;
    const int rc = blob->getSegment(&status, sizeof chunk, chunk, &got);
    if (status.Failed()) {
      const EFbError error = ErrorFromStatus(&status, raiser);
      blob->release();
      database->Raise(error);
    }
    // Only the no-data result ends the loop. A segment longer than the buffer arrives in parts:
    // one of 40000 bytes gives 32768 and then 7232, each appended.
    if (rc == Firebird::IStatus::RESULT_NO_DATA) break;
    data.append(chunk, qsizetype(got));
  }
  blob->close(&status);
  // The content is complete by now, so a failed close is not reported; only the reference is
  // dropped.
  if (status.Failed()) blob->release();
  return data;
}

}  // namespace FbDetail
