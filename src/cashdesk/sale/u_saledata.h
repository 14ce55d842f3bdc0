#pragma once
// The sale screen's rules that need no window: weight labels, serial-number ranges, typed
// goods codes, the receipt's fiscal state, the classification of fiscal shifts, the favourites'
// grid, and the statements of the fiscal register's cash and previous shift. Re-entrant; the
// database routines run on the calling thread's connection and raise EFbError.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "money/u_moneyinput.h"

#include <optional>

#include "core/u_settings.h"
#include "u_dbgridproxy.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"

class TFbTransaction;

// A weight label: 13 digits beginning with "29": goods id in digits 3-7, grams in 8-12.
struct TWeightLabel {
  int TovarID = 0;
  int Grams = 0;
};
std::optional<TWeightLabel> ParseWeightLabel(const QString& code);

class TFbDataSet;
// A scanned code's line, the one sequence of the sale screen and the vet form: appended to
// `lines` for receipt `checkId` with a weight label's goods and weight, else with the code
// and amount 1 for the database to resolve on insert. A refused post is cancelled and its
// error passed on; an unknown code leaves no line and aborts with its message; a set is
// re-read with the lines the database expanded it into, the set's line current.
void AppendScannedLine(TFbDataSet* lines, qint64 checkId, const QString& code);

// Two serial numbers scanned one after the other that name a range: the same length, equal
// but for the last 4 characters, the last 5 characters decimal. The generated serials keep
// the suffix's width (leading zeros), so "SN00098".."SN00102" stay seven characters.
struct TSerialRange {
  QString Prefix;
  int Width = 5;
  int From = 0;
  int To = 0;
  // The serials of the range in rising order, without `except`.
  QStringList Serials(const QString& except) const;
};
// Empty when the codes do not form a range (other length or pattern, a suffix that is not
// a number).
std::optional<TSerialRange> SerialRangeOf(const QString& previous, const QString& current);

// True for 8, 12 or 13 digits whose last one is the GTIN check digit of the others.
bool IsValidGtin(const QString& code);
// The code a text typed into the goods-code cell is scanned as: 13 characters, a valid EAN-8
// or a valid UPC-A as typed; anything else is an in-shop number (ExpandInternalCode).
QString TypedGoodsCode(const QString& text);
// True for 8 to 14 digits: a code a scanner typed (no amount or price typed at the desk is
// that long).
bool IsTypedGoodsCode(const QString& text);

// A fiscal shift still open is old when it started before the Kyiv day `today`, else active
// (a shift started at 00:00:00 today is today's).
enum class TShiftKind { Old, Active };
TShiftKind ClassifyShift(const QDateTime& shiftStart, const QDate& today);
// The statements that find a register's old and active shift (:RRO_ID, :TODAY as the Kyiv
// day's first instant, bound by the program: the shifts are stored in Kyiv time).
extern const char* const kOldShiftSQL;
extern const char* const kActiveShiftSQL;
// The newest shift of the same register that started before `shiftId`'s; 0 when none.
extern const char* const kPreviousShiftSQL;
int PreviousShiftID(TFbDatabase* db, TFbTransaction* read, int rroId, int shiftId);
// Cash in the register during a shift of it: cash sales and the cash part of mixed payments,
// less cash returns, plus service cash in, less service cash out, less cancelled receipts.
extern const char* const kRegisterCashSQL;
TDecimal RegisterCash(TFbDatabase* db, TFbTransaction* read, int shiftId, int rroId);

// A receipt is fiscal once its sale or return document is registered: its fiscal number,
// empty while it is not (OUT_CHECK_TAXNUM). A receipt with any fiscal document, queued or
// registered, is never reopened (OUT_CHECK_HAS_RRO_DOC).
QString FiscalNumberOf(TFbDatabase* db, TFbTransaction* read, qint64 checkId);
bool HasFiscalDocument(TFbDatabase* db, TFbTransaction* read, qint64 checkId);

// A sum typed by the cashier, with "," or "." as the decimal separator and blanks between
// thousands; empty when the text is no number.
std::optional<TDecimal> ParseTypedSum(const QString& text);

// The receipts grid's colours and font (the settings under Behaviour.cashdesk, read
// defaults: painting by operator on, fiscal receipts not bold, non-cash receipts bold).
struct TReceiptPaint {
  bool Enabled = true;
  QList<QPair<int, QColor>> Users;  // operator id, background; the last match wins
  bool HighlightFiscals = false;
  bool HighlightNoncash = true;
};
TReceiptPaint ReadReceiptPaint(const TSettingsNode& cashdesk);
struct TReceiptRow {
  bool Committed = false;
  bool Deleted = false;
  int Operator = 0;
  bool Fiscal = false;  // has a fiscal number
  int PayForm = 1;
};
void StyleReceiptRow(const TReceiptPaint& paint, const TReceiptRow& row, TCellStyle& style);
// A colour as the settings store it (0x00BBGGRR).
QColor BgrColor(int bgr);

// A bookmark's caption: names over 25 characters show 23 and "...".
QString FavCaption(const QString& name);
// The place of slot s (0 is the add button) in a panel of panelWidth.
QRect FavSlotRect(int slot, int panelWidth, const QRect& addButton);

// The receipt windows' handling of their header and line datasets (the sale screen and the
// vet form sell through the same receipts).
class TFbDataSet;
// The header dataset stands on a stored receipt.
bool ReceiptCurrent(TFbDataSet& headers);
qint64 CurrentReceiptID(TFbDataSet& headers);
bool CurrentReceiptDeleted(TFbDataSet& headers);
// Posts a dataset that is being edited or inserted.
void PostPending(TFbDataSet& ds);
// A line being edited is posted when it has an amount and a code, else dropped.
void SettleReceiptLine(TFbDataSet& lines);
