/*
 * Holds the rules the sale screen applies to codes, shifts, bookmarks and receipt rows, as free
 * functions that keep no state and work on the datasets and transactions they are given. A scanned
 * code becomes a receipt line in AppendScannedLine, which reads weight labels itself and leaves
 * other codes for the database to resolve. The shift and fiscal lookups each run one query on the
 * caller's read transaction. Painting takes two steps, settings read once into TReceiptPaint and
 * then applied row by row, and the receipt checks at the end all rest on ReceiptCurrent.
 */
#include "u_saledata.h"

#include "core/u_utils.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

// Characters 3 to 7 are the goods id and 8 to 12 the grams: 2900123015004 gives goods 123 and 1500
// g. The last digit plays no part in the result.
std::optional<TWeightLabel> ParseWeightLabel(const QString& code) {
  if (code.size() != 13 || !code.startsWith(QLatin1String("29")) || !IsDigitsOnly(code))
    return std::nullopt;
  return TWeightLabel{code.mid(2, 5).toInt(), code.mid(7, 5).toInt()};
}

void AppendScannedLine(TFbDataSet* lines, qint64 checkId, const QString& code) {
  lines->Append();
  lines->SetFieldValue(QStringLiteral("CHECK_ID"), checkId);
  if (const std::optional<TWeightLabel> w = ParseWeightLabel(code)) {
    lines->SetFieldValue(QStringLiteral("TOVAR_ID"), w->TovarID);
    // Grams become a fixed three-decimal text with a point whatever the locale: 1500 is written as
    // 1.500.
    lines->SetFieldValue(QStringLiteral("AMOUNT"), QString::number(w->Grams / 1000.0, 'f', 3));
  } else {
    lines->SetFieldValue(QStringLiteral("TOVAR_CODE"), code);
    lines->SetFieldValue(QStringLiteral("AMOUNT"), 1);
  }
  try {
    lines->Post();
  } catch (...) {
    // A failed post can leave the dataset in insert state, which would block the next scan, so the
    // half-made line is dropped before the error goes on.
    if (lines->State() != TFbDataSetState::Browse) lines->Cancel();
    throw;
  }
  // The insert re-read the line: the database resolved its goods or left none.
  if (lines->FieldValue(QStringLiteral("TOVAR_ID")).isNull()) {
    // The line is already posted at this point, so Cancel could not remove it; it has to be
    // deleted before the message ends the scan.
    lines->Delete();
    ShowMessageAndAbort(QStringLiteral("Код ") + code +
                        QStringLiteral(" в базі даних не зареєстрований."));
  }
  if (lines->FieldValue(QStringLiteral("PTYPE")).toInt() == 6) {
    // The id is taken before the full refresh, which can move the cursor, and is then used to
    // return to the new line.
    const QVariant line = lines->FieldValue(QStringLiteral("ID"));
    lines->FullRefresh();
    lines->Locate(QStringLiteral("ID"), line);
  }
}

// Both ends are included. Padding restores the zeros lost when the digits became a number: at
// Width 5, 98 is written 00098. The exception is compared as a whole serial, prefix included.
QStringList TSerialRange::Serials(const QString& except) const {
  QStringList out;
  for (int n = From; n <= To; ++n) {
    const QString serial = Prefix + QStringLiteral("%1").arg(n, Width, 10, QLatin1Char('0'));
    if (serial != except) out << serial;
  }
  return out;
}

std::optional<TSerialRange> SerialRangeOf(const QString& previous, const QString& current) {
  if (previous.size() != current.size() || previous.size() < 5) return std::nullopt;
  // Only the last four characters may differ, which limits a range to 10000 serials. AB10098 and
  // AB10101 share AB1, so they give prefix AB and the numbers 10098 to 10101, in whichever order
  // they were scanned.
  if (previous.left(previous.size() - 4) != current.left(current.size() - 4)) return std::nullopt;
  const QString a = previous.right(5), b = current.right(5);
  if (!IsDigitsOnly(a) || !IsDigitsOnly(b)) return std::nullopt;
  TSerialRange r;
  r.Prefix = previous.left(previous.size() - 5);
  r.From = std::min(a.toInt(), b.toInt());
  r.To = std::max(a.toInt(), b.toInt());
  return r;
}

// Recomputes the check digit from all the digits but the last and compares the whole code: under
// the EAN rule 12345670 passes and 12345671 does not.
bool IsValidGtin(const QString& code) {
  if ((code.size() != 8 && code.size() != 12 && code.size() != 13) || !IsDigitsOnly(code))
    return false;
  return AppendEANCheckDigit(code.left(code.size() - 1)) == code;
}

// Thirteen characters pass unchanged, with no check digit test. An 8 or 12 digit code that fails
// the test is treated as an internal code and expanded like any shorter one.
QString TypedGoodsCode(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() == 13) return t;
  if ((t.size() == 8 || t.size() == 12) && IsValidGtin(t)) return t;
  return ExpandInternalCode(t);
}

// Tests the shape only, 8 to 14 digits after trimming; the check digit is not looked at.
bool IsTypedGoodsCode(const QString& text) {
  const QString t = text.trimmed();
  return t.size() >= 8 && t.size() <= 14 && IsDigitsOnly(t);
}

// The border is local midnight: a shift begun at 23:59 yesterday is Old, one begun at 00:00 today
// is Active.
TShiftKind ClassifyShift(const QDateTime& shiftStart, const QDate& today) {
  return shiftStart < today.startOfDay() ? TShiftKind::Old : TShiftKind::Active;
}

// Uses the strict side of the TODAY border and kActiveShiftSQL the inclusive one, so an open shift
// cannot match both.
const char* const kOldShiftSQL =
    "select first 1 id from rro_shifts where rro_id = :RRO_ID and shift_start < :TODAY and "
    "shift_end is null "
    "order by shift_start desc, id desc";
// The left join keeps a shift that has no such document; its doc_status is then null.
const char* const kActiveShiftSQL =
    "select first 1 s.id, s.ordertaxnum_start, d.doc_status, s.cashier, s.shift_start from "
    "rro_shifts s "
    "left join rro_docs d on d.shift_id = s.id and d.doc_type = 100 "
    "where s.rro_id = :RRO_ID and s.shift_start >= :TODAY and s.shift_end is null order by s.id "
    "desc";
// Shifts with the same start are ordered by id: if 7 and 8 both began at 09:00, 7 precedes 8 and
// not the reverse. Closed shifts count too.
const char* const kPreviousShiftSQL =
    "select first 1 p.id from rro_shifts p join rro_shifts s on s.id = :SHIFT_ID "
    "where p.rro_id = :RRO_ID and p.id <> s.id and (p.shift_start < s.shift_start or "
    "(p.shift_start = s.shift_start and p.id < s.id)) order by p.shift_start desc, p.id desc";
const char* const kRegisterCashSQL = "select cash from out_check_register_cash(:SHIFT_ID, :RRO_ID)";

int PreviousShiftID(TFbDatabase* db, TFbTransaction* read, int rroId, int shiftId) {
  return TFbQuery::SelectValue(
             db, read, QString::fromLatin1(kPreviousShiftSQL),
             {{QStringLiteral("SHIFT_ID"), shiftId}, {QStringLiteral("RRO_ID"), rroId}})
      .toInt();
}

TDecimal RegisterCash(TFbDatabase* db, TFbTransaction* read, int shiftId, int rroId) {
  const QVariant v = TFbQuery::SelectValue(
      db, read, QString::fromLatin1(kRegisterCashSQL),
      {{QStringLiteral("SHIFT_ID"), shiftId}, {QStringLiteral("RRO_ID"), rroId}});
  return v.isNull() ? TDecimal() : TDecimal::Parse(v.toString());
}

QString FiscalNumberOf(TFbDatabase* db, TFbTransaction* read, qint64 checkId) {
  return TFbQuery::SelectValue(db, read,
                               QStringLiteral("select out_check_taxnum(:ID) from rdb$database"),
                               {{QStringLiteral("ID"), checkId}})
      .toString()
      .trimmed();
}

// The function stands in the where clause of a one-row table, so the query yields 1 or no row at
// all.
bool HasFiscalDocument(TFbDatabase* db, TFbTransaction* read, qint64 checkId) {
  return TFbQuery::SelectValue(
             db, read,
             QStringLiteral("select 1 from rdb$database where out_check_has_rro_doc(:ID)"),
             {{QStringLiteral("ID"), checkId}})
             .toInt() == 1;
}

// A name of 25 characters stays whole; one of 26 keeps its first 23 and gains the dots.
QString FavCaption(const QString& name) {
  return name.size() > 25 ? name.left(23) + QStringLiteral("...") : name;
}

// With a 600 pixel panel and a 170 by 27 button at 6,6 there are three per row, so slot 4 lands in
// column 1, row 1, at 178,34. The lower bounds prevent division by zero and keep one column on a
// narrow panel.
QRect FavSlotRect(int slot, int panelWidth, const QRect& addButton) {
  const int perRow = std::max(1, panelWidth / std::max(1, addButton.width()));
  const int col = slot % perRow, row = slot / perRow;
  return {addButton.left() + col * (addButton.width() + 2),
          addButton.top() + row * (addButton.height() + 1), addButton.width(), addButton.height()};
}

// An empty result means unreadable text, which callers can tell apart from a typed zero.
std::optional<TDecimal> ParseTypedSum(const QString& text) {
  TDecimal v;
  if (!TryReadUserNumber(text.trimmed(), v)) return std::nullopt;
  return v;
}

// Red sits in the lowest byte: 255 is pure red, and 7368959 gives 255, 112, 112.
QColor BgrColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TReceiptPaint ReadReceiptPaint(const TSettingsNode& cashdesk) {
  TReceiptPaint p;
  // Missing keys read as the generated default layer writes them.
  p.Enabled = cashdesk.GetBoolByPath(QStringLiteral("paint_checks.enabled"), false);
  p.HighlightFiscals = cashdesk.GetBoolByPath(QStringLiteral("highlight_fiscals"), false);
  p.HighlightNoncash = cashdesk.GetBoolByPath(QStringLiteral("highlight_noncash"), false);
  const TSettingsNode users =
      cashdesk.Node(QStringLiteral("paint_checks")).Node(QStringLiteral("users"));
  if (users.IsSequence())
    for (int i = 0; i < users.Count(); ++i)
      p.Users.append({users.NodeAt(i).GetInt(QStringLiteral("id"), -1),
                      BgrColor(users.NodeAt(i).GetInt(QStringLiteral("colour"), 0))});
  return p;
}

// Later rules win: an operator's colour replaces the deleted background, and the last matching
// user entry counts. Bold is always overwritten, while the colours keep their incoming values if
// no rule applies. The noncash highlight matters only when the fiscal one is off.
void StyleReceiptRow(const TReceiptPaint& paint, const TReceiptRow& row, TCellStyle& style) {
  if (!row.Committed) style.Foreground = BgrColor(255);
  if (row.Deleted) style.Background = BgrColor(7368959);
  if (paint.Enabled)
    for (const auto& user : paint.Users)
      if (user.first == row.Operator) style.Background = user.second;
  if (paint.HighlightFiscals)
    style.Bold = row.Fiscal;
  else
    style.Bold = paint.HighlightNoncash && row.PayForm >= 2;
}

// The order of the tests matters: the field is read only once the dataset is open and stands on a
// record.
bool ReceiptCurrent(TFbDataSet& headers) {
  return headers.Active() && headers.RecNo() >= 0 &&
         !headers.FieldValue(QStringLiteral("ID")).isNull();
}

// Returns 0 when no receipt is current, so callers must not take 0 for an id.
qint64 CurrentReceiptID(TFbDataSet& headers) {
  return ReceiptCurrent(headers) ? headers.FieldValue(QStringLiteral("ID")).toLongLong() : 0;
}

bool CurrentReceiptDeleted(TFbDataSet& headers) {
  return ReceiptCurrent(headers) && headers.FieldValue(QStringLiteral("DELETED")).toInt() == 1;
}

void PostPending(TFbDataSet& ds) {
  if (ds.State() == TFbDataSetState::Edit || ds.State() == TFbDataSetState::Insert) ds.Post();
}

// Unlike PostPending, posts only a line with both an amount and a goods code. Otherwise Cancel
// drops a new line, or puts back the stored values of an edited one.
void SettleReceiptLine(TFbDataSet& lines) {
  if (!lines.Active()) return;
  const auto st = lines.State();
  if (st != TFbDataSetState::Edit && st != TFbDataSetState::Insert) return;
  if (!lines.FieldValue(QStringLiteral("AMOUNT")).isNull() &&
      !lines.FieldValue(QStringLiteral("TOVAR_CODE")).toString().isEmpty())
    lines.Post();
  else
    lines.Cancel();
}
