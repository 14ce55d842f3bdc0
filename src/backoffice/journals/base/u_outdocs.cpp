/*
 * Small helpers shared by document journals: they build column declarations, format decimals as
 * Ukrainian money or plain numbers, and show texts in the journal window. The totals path runs
 * from a grouped query over a document's live lines, through a struct that combines the sums by
 * position type, to a two-line label text. The functions keep no state of their own; the
 * information label is found again by its object name.
 */
#include "u_outdocs.h"

#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/f_parentdoc.h"
#include "main/f_parentmain.h"
#include "u_fbquery.h"

namespace OutDocs {

// Captions are read as UTF-8 because they hold Cyrillic, while field names and formats are plain
// Latin-1.
TColumnDecl Shown(const char* field, const char* caption, const char* format, int width) {
  return {.Field = QString::fromLatin1(field),
          .Caption = QString::fromUtf8(caption),
          .Width = width,
          .Format = QString::fromLatin1(format)};
}

TColumnDecl Hidden(const char* field, const char* caption, const char* format) {
  return {.Field = QString::fromLatin1(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = false,
          .Format = QString::fromLatin1(format)};
}

QString MoneyText(const TDecimal& value) {
  QString digits = value.ToString(2, QLatin1Char(','));
  const bool negative = digits.startsWith(QLatin1Char('-'));
  // The sign is taken off first so that it is not counted as a digit: "-1234567,50" is grouped as
  // "1234567" and gets its minus back at the end.
  if (negative) digits.remove(0, 1);
  const int comma = digits.indexOf(QLatin1Char(','));
  QString whole = digits.left(comma);
  // Working from the right keeps the positions still to come valid: 7 digits get a no-break space
  // at 4, then at 1, giving 1 234 567. Three digits or fewer get none.
  for (int at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, QChar(0x00A0));
  return (negative ? QStringLiteral("-") : QString()) + whole + digits.mid(comma) +
         QStringLiteral(" грн.");
}

QString GeneralNumberText(const TDecimal& value) {
  QString text = value.ToString(QLatin1Char(','));
  // Only a fraction loses zeros: "12,50" becomes "12,5" and "12,00" becomes "12", but "100" has no
  // comma and stays whole.
  if (text.contains(QLatin1Char(','))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char(','))) text.chop(1);
  }
  // A negative value that is all zeros, such as "-0,00", has shrunk to "-0" by now.
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString TPositionTotals::LabelText() const {
  return QStringLiteral("Офіційна сума: ") + MoneyText(Official()) + QLatin1Char('\n') +
         QStringLiteral("Справжня сума: ") + MoneyText(Real());
}

TPositionTotals ReadPositionTotals(TFbDatabase* database, const char* table, const char* linkField,
                                   qint64 docId) {
  TFbQuery q(database, database->ReadTransaction());
  q.SetSQL(QStringLiteral("select ptype, coalesce(sum(sll_price * amount), 0) as summ from %1 "
                          "where %2 = :DOC and deleted = 0 and ptype in (1, 2, 3) group by ptype")
               .arg(QLatin1String(table), QLatin1String(linkField)));
  q.SetParam(QStringLiteral("DOC"), docId);
  q.ExecQuery();
  TPositionTotals totals;
  // A type without live lines returns no row, so its total keeps the struct's initial value.
  for (; !q.Eof(); q.Next()) {
    const TDecimal sum = q.FieldByName(QStringLiteral("SUMM")).AsDecimal();
    switch (q.Value(QStringLiteral("PTYPE")).toInt()) {
      case 1:
        totals.Type1 = sum;
        break;
      case 2:
        totals.Type2 = sum;
        break;
      // The query admits only types 1 to 3, so this branch means 3.
      default:
        totals.Type3 = sum;
        break;
    }
  }
  q.Close();
  return totals;
}

QLabel* ContentsInfoLabel(TfrmParentDoc* journal) {
  if (auto* label = journal->findChild<QLabel*>(QStringLiteral("lblContentsInfo"))) return label;
  QWidget* bottom = journal->pnlDocButtons->parentWidget();
  auto* label = new QLabel(bottom);
  label->setObjectName(QStringLiteral("lblContentsInfo"));
  // The label goes to the top of the panel; under a layout that is not a QVBoxLayout it is created
  // but not placed.
  if (auto* layout = qobject_cast<QVBoxLayout*>(bottom->layout())) layout->insertWidget(0, label);
  return label;
}

void StatusMessage(TfrmParentDoc* journal, const QString& text) {
  if (TfrmParentMain* main = journal->Context().Main) main->DrawStatusMessage(text);
}

}  // namespace OutDocs
