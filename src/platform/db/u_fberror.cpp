/*
 * Turns a Firebird status vector into an EFbError and throws it as the subclass that fits its
 * codes. ErrorFromStatus walks the vector twice, once for the numeric codes and once for the
 * message lines; ThrowClassified then picks the type from the codes alone. ThrowStatus joins the
 * two steps.
 */
#include "u_fberror.h"

#include <firebird/Interface.h>

#include "u_codepage.h"

#include <algorithm>

namespace {

// Text "No row" from raiser "Orders" becomes "No row [Orders]"; without a raiser the text stays as
// it is.
QString ComposeMessage(const QString& text, const QString& raiser) {
  return raiser.isEmpty() ? text : text + QStringLiteral(" [") + raiser + QLatin1Char(']');
}

bool IsLockConflictCode(std::intptr_t code) {
  return code == isc_lock_conflict || code == isc_deadlock || code == isc_update_conflict ||
         code == isc_concurrent_transaction;
}

bool IsConstraintCode(std::intptr_t code) {
  return code == isc_unique_key_violation || code == isc_no_dup || code == isc_foreign_key ||
         code == isc_check_constraint || code == isc_not_valid || code == isc_primary_key_ref ||
         code == isc_primary_key_notnull;
}

bool IsConversionCode(std::intptr_t code) {
  return code == isc_convert_error || code == isc_string_truncation || code == isc_arith_except ||
         code == isc_numeric_out_of_range || code == isc_trunc_limits;
}

}  // namespace

EFbError::EFbError(const QString& message, const QString& raiser)
    : std::runtime_error(ComposeMessage(message, raiser).toStdString()),
      FMessage(ComposeMessage(message, raiser)),
      FRaiser(raiser) {}

EFbError::EFbError(const QString& message, int sqlCode, std::vector<std::intptr_t> gdsCodes,
                   QStringList serverLines, const QString& raiser)
    : std::runtime_error(ComposeMessage(message, raiser).toStdString()),
      FMessage(ComposeMessage(message, raiser)),
      FSqlCode(sqlCode),
      FGdsCodes(std::move(gdsCodes)),
      FServerLines(std::move(serverLines)),
      FRaiser(raiser) {}

bool EFbError::HasGdsCode(std::intptr_t code) const {
  return std::find(FGdsCodes.begin(), FGdsCodes.end(), code) != FGdsCodes.end();
}

// The line after the first one that starts with ERROR_ is meant for the user. Lines "exception 7",
// "ERROR_STOCK", "Not enough goods" give "Not enough goods". The result is empty when there is no
// such line or nothing follows it.
QString EFbError::UserText() const {
  for (qsizetype i = 0; i < FServerLines.size(); ++i) {
    if (FServerLines[i].startsWith(QLatin1String("ERROR_"))) {
      if (i + 1 < FServerLines.size()) return FServerLines[i + 1].trimmed();
      return {};
    }
  }
  return {};
}

bool EFbError::IsConnectionLostCode(std::intptr_t code) {
  return (code >= 335544720 && code <= 335544729) || code == isc_conn_lost ||
         code == isc_lost_db_connection || code == isc_att_shutdown || code == isc_shutdown;
}

namespace FbDetail {

EFbError ErrorFromStatus(Firebird::IStatus* status, const QString& raiser, const QString& sql) {
  const ISC_STATUS* vector = status->getErrors();
  std::vector<std::intptr_t> codes;
  // The vector is a run of tags, each followed by its value, up to isc_arg_end. A counted string
  // has two values, length and pointer, so it is skipped by two; a wrong step would read a value
  // as a tag.
  for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
    const ISC_STATUS tag = *p++;
    if (tag == isc_arg_cstring) {
      p += 2;
      continue;
    }
    if (tag == isc_arg_gds) codes.push_back(*p);
    ++p;
  }
  QStringList lines;
  char buffer[1024];
  const ISC_STATUS* cursor = vector;
  // Each call formats one message and moves the cursor on; 0 means that none is left.
  while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
    // The server's texts come in the connection's code page (a user exception's text is
    // WIN1251); the client's own texts are ASCII, which 1251 decodes alike.
    QString text;
    try {
      text = FromCp1251(QByteArray(buffer));
    } catch (const ECodePageError&) {
      text = QString::fromLatin1(buffer);
    }
    for (QString line : text.split(QLatin1Char('\n'))) {
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      // The client library puts a dash before follow-up messages. It is removed so that UserText
      // can match the start of a line.
      if (line.startsWith(QLatin1Char('-'))) line.remove(0, 1);
      lines.push_back(line);
    }
  }
  const int sqlCode = static_cast<int>(isc_sqlcode(vector));
  EFbError error(lines.join(QLatin1Char('\n')), sqlCode, std::move(codes), lines, raiser);
  error.SetSql(sql);
  return error;
}

// Does not return. One error can carry several codes, and each group is checked against all of
// them before the next, so a lost connection wins over a lock conflict even when its code comes
// later. Codes outside the groups lead to a plain EFbError.
void ThrowClassified(const EFbError& e) {
  for (std::intptr_t code : e.GdsCodes())
    if (EFbError::IsConnectionLostCode(code)) throw EFbConnectionLost(e);
  for (std::intptr_t code : e.GdsCodes())
    if (IsLockConflictCode(code)) throw EFbLockConflict(e);
  for (std::intptr_t code : e.GdsCodes())
    if (IsConstraintCode(code)) throw EFbConstraint(e);
  for (std::intptr_t code : e.GdsCodes())
    if (IsConversionCode(code)) throw EFbConversion(e);
  throw e;
}

void ThrowStatus(Firebird::IStatus* status, const QString& raiser, const QString& sql) {
  ThrowClassified(ErrorFromStatus(status, raiser, sql));
}

}  // namespace FbDetail
