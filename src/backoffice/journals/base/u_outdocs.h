#pragma once
// What the journals of goods leaving the business (outgoing deliveries, bills, sales
// receipts) and of buying (orders to suppliers, price lists) share beyond the journal
// declaration: statement texts built from field lists, column declarations, the texts of
// money and plain numbers as the messages show them, the totals label by position type, the
// information label above the lines and the status line. Main thread only.

#include <QString>
#include <QStringList>

#include "u_dbgridcolumn.h"
#include "u_decimal.h"
#include "u_journaldecl.h"

class QLabel;
class QToolButton;
class QWidget;
class TFbDatabase;
class TfrmParentDoc;

namespace OutDocs {

// The journal layer's statement texts, under the names these journals use.
using ::InsertOf;
using ::RefreshOf;
using ::UpdateOf;

// Column declarations: shown, or hidden in the default layout.
TColumnDecl Shown(const char* field, const char* caption, const char* format = "", int width = 80);
TColumnDecl Hidden(const char* field, const char* caption, const char* format = "");

// Money in the programs' currency form ("1 234,50 грн."), the "%m" of the message texts.
QString MoneyText(const TDecimal& value);
// A number in the general form: no trailing zeros, the programs' decimal comma ("12", "0,4").
QString GeneralNumberText(const TDecimal& value);

// The totals of a document's live lines by position type: type 1 counts in both totals, 2 in
// the official one only, 3 in the real one only.
struct TPositionTotals {
  TDecimal Type1, Type2, Type3;
  TDecimal Official() const { return Type1 + Type2; }
  TDecimal Real() const { return Type1 + Type3; }
  // "Офіційна сума: …" and "Справжня сума: …" on two lines.
  QString LabelText() const;
};
// Reads the totals of document docId from table (out_deliverybody, out_billbody) whose link
// column is linkField; both names are the program's own constants.
TPositionTotals ReadPositionTotals(TFbDatabase* database, const char* table, const char* linkField,
                                   qint64 docId);

// The label above a journal's lines (created once, named lblContentsInfo).
QLabel* ContentsInfoLabel(TfrmParentDoc* journal);

// The main window's status line, when the journal has one.
void StatusMessage(TfrmParentDoc* journal, const QString& text);

}  // namespace OutDocs
