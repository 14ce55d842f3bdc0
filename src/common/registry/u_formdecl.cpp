/*
 * Flattens the declarations of windows and dialogs into lists of labelled SQL statements, and
 * holds two dataset declarations that windows share. The window and dialog overloads call the one
 * for a single dataset, passing their own name as the first part of each label, and keep the order
 * in which the datasets are declared.
 */
#include "registry/u_formdecl.h"

QList<TDeclaredStatement> DeclaredStatements(const QString& owner, const TDataSetDecl& d) {
  QList<TDeclaredStatement> out;
  const QString prefix = owner + QLatin1Char('.') + d.Name + QLatin1Char('.');
  // These point into d, so a statement's text is taken over just when it is kept. Their order is
  // the order of the result.
  const std::pair<const char*, const QString*> kinds[] = {{"select", &d.SelectSQL},
                                                          {"insert", &d.InsertSQL},
                                                          {"update", &d.UpdateSQL},
                                                          {"delete", &d.DeleteSQL},
                                                          {"refresh", &d.RefreshSQL}};
  // A blank statement is left out; a kept one goes in untrimmed. Owner "frmRStorages" with dataset
  // "fdsIntCagent" gives the label "frmRStorages.fdsIntCagent.select".
  for (const auto& [kind, sql] : kinds)
    if (!sql->trimmed().isEmpty()) out.append({prefix + QLatin1String(kind), *sql});
  return out;
}

QList<TDeclaredStatement> DeclaredStatements(const TListWindowDecl& window) {
  QList<TDeclaredStatement> out;
  for (const TDataSetDecl& d : window.DataSets) out += DeclaredStatements(window.Name, d);
  return out;
}

QList<TDeclaredStatement> DeclaredStatements(const TRowEditDecl& dialog) {
  QList<TDeclaredStatement> out;
  for (const TDataSetDecl& d : dialog.DataSets) out += DeclaredStatements(dialog.Name, d);
  return out;
}

// Built on the first call and shared afterwards, so callers may hold the reference while the
// program runs. Update and delete find the row by OLD_ID, and update leaves ID as it was; insert
// lists ID, so a new row needs its value beforehand.
const TDataSetDecl& SettingsDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsSettings"),
      .SelectSQL = QStringLiteral(
          "select ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT from S_BLOCKYAML "
          "where BLOCK_TYPE = :ITYPE and BLOCK_NAME = :INAME and BLOCK_PARAM = :IPARAM"),
      .InsertSQL = QStringLiteral(
          "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
          "values (:ID, :BLOCK_TYPE, :BLOCK_NAME, :BLOCK_PARAM, :BLOCK_CONTENT)"),
      .UpdateSQL = QStringLiteral(
          "update S_BLOCKYAML set BLOCK_TYPE = :BLOCK_TYPE, BLOCK_NAME = :BLOCK_NAME, "
          "BLOCK_PARAM = :BLOCK_PARAM, BLOCK_CONTENT = :BLOCK_CONTENT where ID = :OLD_ID"),
      .DeleteSQL = QStringLiteral("delete from S_BLOCKYAML where ID = :OLD_ID"),
      .RefreshSQL = QStringLiteral(
          "select ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT from S_BLOCKYAML "
          "where ID = :ID"),
      .KeyField = QStringLiteral("ID"),
      .Generator = QStringLiteral("GEN_S_BLOCKYAML_ID")};
  return decl;
}

// Only the select is given, so DeclaredStatements yields a single entry for this dataset.
const TDataSetDecl& IntCagentDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsIntCagent"),
      .SelectSQL = QStringLiteral(
          "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, "
          "LICENSE, CTYPE from R_CONTRAGENTS where ctype = 1 and deleted = 0 order by ID")};
  return decl;
}
