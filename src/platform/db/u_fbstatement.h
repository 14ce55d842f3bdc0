#pragma once
// The layer's inner statement: SQL with named parameters rewritten for the server, prepared
// once, with the input and output messages described by TFbColumn. Queries and datasets are
// built on it; callers outside the layer use TFbQuery and TFbDataSet.
//
// SQL conventions:
//   :NAME or ?NAME   a parameter; the same name may stand several times (one value for all).
//                    Names are case-insensitive unless written in double quotes.
//   @@NAME%text@     a macro: replaced by the text set for NAME, else by its default text
//                    (@@NAME@ has an empty default). Macros take fixed program texts only.
// Literals, quoted identifiers and comments are left as they are.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "u_fbdatabase.h"
#include "u_fbfield.h"

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatus;
class IStatement;
class ITransaction;
}  // namespace Firebird

class TFbTransaction;

namespace FbDetail {

// Closes the client side of a connection known to be lost, so that the next call on it (a
// rollback, a cursor's close, a statement's free) fails at once instead of waiting for an
// answer a server that dropped the attachment may never give.
inline void AbortIfLost(TFbDatabase* database) noexcept {
  if (database->ConnectionLost()) database->Aborter()->Abort();
}

struct TParsedSql {
  QString Sent;       // with "?" for every parameter
  QStringList Names;  // parameter name of each "?", in order
};

TParsedSql ParseSql(const QString& sql);
QString ExpandMacros(const QString& sql, const QHash<QString, QString>& macros);

// The layout of one message.
struct TMessage {
  std::vector<TFbColumn> Columns;
  unsigned Length = 0;
  int BlobCount = 0;
  Firebird::IMessageMetadata* Metadata = nullptr;  // owned (one reference)
  QHash<QString, int> ByName;                      // first column of each name

  int IndexOf(const QString& name) const { return ByName.value(name.toUpper(), -1); }
};

class TFbStatement {
 public:
  TFbStatement(TFbDatabase* database, QString owner);
  ~TFbStatement();
  TFbStatement(const TFbStatement&) = delete;
  TFbStatement& operator=(const TFbStatement&) = delete;

  // Prepares sql (macros already expanded) on transaction; throws EFbError.
  void Prepare(TFbTransaction* transaction, const QString& sql);
  bool Prepared() const { return FStatement != nullptr; }
  void Unprepare() noexcept;
  const QString& Sql() const { return FSql; }
  const QString& Owner() const { return FOwner; }
  void SetOwner(const QString& owner) { FOwner = owner; }

  const TMessage& Input() const { return FInput; }
  const TMessage& Output() const { return FOutput; }
  bool IsSelect() const;      // a cursor statement (SELECT, selectable procedure)
  bool HasOutputRow() const;  // EXECUTE PROCEDURE or INSERT ... RETURNING: one row back

  // Parameter names, each once, in the order of first appearance.
  const QStringList& ParamNames() const { return FUniqueNames; }
  bool HasParam(const QString& name) const;
  // Throws EFbError for a name the statement does not have.
  void SetParam(const QString& name, const QVariant& value);
  QVariant Param(const QString& name) const;
  void ClearParams();

  // Runs a statement that returns no cursor; output (message of Output().Length) and its
  // BLOB contents receive the returned row when HasOutputRow.
  void Execute(TFbTransaction* transaction, char* output = nullptr,
               std::vector<QByteArray>* outputBlobs = nullptr);
  void Open(TFbTransaction* transaction);
  // Fetches the next row into output; false at the end (the cursor is then closed).
  bool Fetch(char* output, std::vector<QByteArray>* outputBlobs);
  void Close() noexcept;
  bool CursorOpen() const { return FCursor != nullptr; }
  qint64 RowsAffected() const { return FRowsAffected; }
  TFbTransaction* CursorTransaction() const { return FCursorTransaction; }

 private:
  void BuildInput(Firebird::ITransaction* handle);
  void ReadBlobs(Firebird::ITransaction* handle, const char* output,
                 std::vector<QByteArray>* blobs);
  void CallHook(TFbTransaction* transaction);
  int NameIndex(const QString& name) const;

  TFbDatabase* FDatabase;
  QString FOwner;
  QString FSql;
  QStringList FPositionNames;
  QStringList FUniqueNames;
  std::vector<std::vector<int>> FPositionsOfName;  // by index in FUniqueNames
  std::vector<QVariant> FValues;                   // by index in FUniqueNames
  Firebird::IStatement* FStatement = nullptr;
  Firebird::IResultSet* FCursor = nullptr;
  Firebird::IStatus* FFetchStatus = nullptr;
  TFbTransaction* FCursorTransaction = nullptr;
  unsigned FType = 0;
  TMessage FInput;
  TMessage FOutput;
  std::vector<char> FInBuffer;
  qint64 FRowsAffected = 0;
};

// Reads a whole BLOB.
QByteArray ReadBlob(TFbDatabase* database, Firebird::ITransaction* transaction, const void* blobId,
                    const QString& raiser);

}  // namespace FbDetail
