#pragma once
// A statement with named parameters and typed fields: selects (open, next, eof), DML, and
// executable and selectable stored procedures.
//
//   TFbQuery q(db);                      // on the database's write transaction
//   q.SetSQL("select NAME from R_STORAGES where ID = :ID");
//   q.SetParam("ID", 5);
//   for (q.Open(); !q.Eof(); q.Next()) use(q.FieldByName("NAME").AsString());
//
// ExecQuery runs any statement: a select opens on its first row; EXECUTE PROCEDURE and
// INSERT ... RETURNING make their output the current row; others leave no row. The query
// prepares its SQL once and again only when the SQL or a macro changes. Parameters keep their
// values between runs. Errors raise EFbError with this query's qualified name as raiser.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "u_fbdatabase.h"
#include "u_fbfield.h"
#include "u_fbtransaction.h"

namespace FbDetail {
class TFbStatement;
}
class TFbQuery : public QObject {
  Q_OBJECT

 public:
  explicit TFbQuery(TFbDatabase* database, TFbTransaction* transaction = nullptr,
                    QObject* parent = nullptr);
  ~TFbQuery() override;

  // One statement in a transaction scope of its own on `transaction`, committed at once (`join`
  // as for TFbTransactionScope: by default refused inside a caller's scope). The rows it
  // changed; throws EFbError.
  static qint64 ExecScoped(TFbDatabase* database, TFbTransaction* transaction, const QString& sql,
                           const TFbParamList& params = {}, TFbJoin join = TFbJoin::Refuse);
  // The first column of the first row; null when there is no row. Leaves the transaction as
  // it is. Throws EFbError.
  static QVariant SelectValue(TFbDatabase* database, TFbTransaction* transaction,
                              const QString& sql, const TFbParamList& params = {});

  TFbDatabase* Database() const { return FDatabase; }
  TFbTransaction* Transaction() const;
  void SetTransaction(TFbTransaction* transaction);

  void SetSQL(const QString& sql);
  QString SQL() const { return FSql; }
  void SetMacro(const QString& name, const QString& text);

  void Prepare();
  QStringList ParamNames();
  bool HasParam(const QString& name);
  // Throws EFbError for a name the SQL does not have.
  void SetParam(const QString& name, const QVariant& value);
  void SetParamNull(const QString& name) { SetParam(name, QVariant()); }
  void SetParams(const TFbParamList& params);
  QVariant Param(const QString& name);

  void ExecQuery();
  void Open() { ExecQuery(); }
  bool Next();  // false at the end
  bool Eof() const { return FEof; }
  void Close();
  bool IsOpen() const;
  qint64 RowsAffected() const;

  int FieldCount() const;
  bool HasField(const QString& name) const;
  // The field of the current row; throws EFbError for an unknown name.
  TFbField FieldByName(const QString& name) const;
  TFbField Field(int index) const;
  QVariant Value(const QString& name) const { return FieldByName(name).Value(); }

  // "owner.name" for errors.
  QString QualifiedName() const;

 private:
  void EnsurePrepared();

  TFbDatabase* FDatabase;
  TFbTransaction* FTransaction;
  QString FSql;
  QHash<QString, QString> FMacros;
  QString FPreparedText;
  std::unique_ptr<FbDetail::TFbStatement> FStatement;
  std::vector<char> FRow;
  std::vector<QByteArray> FBlobs;
  bool FHasRow = false;
  bool FEof = true;
};
