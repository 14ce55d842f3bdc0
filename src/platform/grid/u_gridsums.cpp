/*
 * Keeps running totals of chosen model columns as integers. ToUnits turns a cell into units,
 * ReadRow caches them per row, and AddRow applies the cached amount to the total if the row is
 * accepted. Model signals drive the updates: a row is taken out with sign -1 before its cache or
 * flag changes and put back with 1 afterwards. This works only while FAccepted and each column's
 * Values and Present have one entry per source row. Rescan rebuilds everything from the model,
 * whereas Refilter only asks the predicate again and reuses the cached values.
 */
#include "u_gridsums.h"

#include "u_decimal.h"
#include "u_gridformat.h"

#include <cmath>

// Peels decimal digits off the 128-bit value and sets the point four digits from the right.
// Padding to five digits guarantees one digit before the point: -500 units become "00500" and then
// "-0.05".
QString TGridSum::ToDecimalText() const {
  const bool negative = Units < 0;
  TSumUnitsU u = negative ? static_cast<TSumUnitsU>(-Units) : static_cast<TSumUnitsU>(Units);
  QString digits;
  do {
    digits.prepend(QChar(u'0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  while (digits.size() < 5) digits.prepend(u'0');
  QString ip = digits.left(digits.size() - 4);
  QString fp = digits.right(4);
  while (fp.endsWith(u'0')) fp.chop(1);
  QString out = fp.isEmpty() ? ip : ip + u'.' + fp;
  return negative ? u'-' + out : out;
}

QString TGridSum::ToScaledText() const {
  // A scale outside 0 to 4, including the initial -1, falls back to 4.
  const int scale = Scale < 0 || Scale > 4 ? 4 : Scale;
  TSumUnits u = Units;
  TSumUnits div = 1;
  for (int i = scale; i < 4; ++i) div *= 10;
  // Integer division cuts towards zero, so half the divisor is first added away from zero: at
  // scale 2, 12350 units give 124 and -12350 give -124.
  if (div > 1) u = (u >= 0 ? u + div / 2 : u - div / 2) / div;
  TGridSum s;
  s.Units = u;
  // Reuse the text of units at scale 4 by shifting back, then pad to the scale.
  for (int i = scale; i < 4; ++i) s.Units *= 10;
  QString text = s.ToDecimalText();
  if (scale > 0) {
    // ToDecimalText has dropped the trailing zeros, so they are put back: at scale 2, "1.5"
    // becomes "1.50" and "3" becomes "3.00".
    int dot = static_cast<int>(text.indexOf(u'.'));
    if (dot < 0) {
      text += u'.';
      dot = static_cast<int>(text.size()) - 1;
    }
    while (text.size() - dot - 1 < scale) text += u'0';
  }
  return text;
}

double TGridSum::ToDouble() const { return static_cast<double>(Units) / 10000.0; }

TGridSums::TGridSums(QObject* parent) : QObject(parent) {}

bool TGridSums::ToUnits(const QVariant& v, qint64* units) {
  const int type = v.typeId();
  // Reading through constData skips a conversion on this hot path and is valid only because the
  // type id was compared first.
  if (type == QMetaType::Double) {
    // Values of NUMERIC(15,4) columns are exact at four decimals.
    const double d = *static_cast<const double*>(v.constData());
    if (!std::isfinite(d)) return false;
    // The product may land just beside a whole number, say 10000.9999; adding a half with the
    // value's sign before the cutting cast makes it 10001.
    const double scaled = d * 10000.0;
    *units = static_cast<qint64>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    return true;
  }
  // The widening to qint64 comes before the multiplication, so a large int cannot overflow.
  if (type == QMetaType::Int) {
    *units = static_cast<qint64>(*static_cast<const int*>(v.constData())) * 10000;
    return true;
  }
  if (!v.isValid() || v.isNull()) return false;
  if (type == qMetaTypeId<TDecimal>()) {
    const TDecimal d = v.value<TDecimal>();
    // Up to scale 4 the mantissa is only multiplied, which loses nothing: 1234 at scale 2 becomes
    // 123400.
    if (d.Scale() <= 4) {
      std::int64_t m = d.Mantissa();
      for (int i = d.Scale(); i < 4; ++i) m *= 10;
      *units = m;
    } else {
      *units = d.MantissaAt(4);
    }
    return true;
  }
  switch (type) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      *units = v.toLongLong() * 10000;
      return true;
    case QMetaType::Double:
    case QMetaType::Float: {
      // Values of NUMERIC(15,4) columns are exact at four decimals.
      const double d = v.toDouble();
      if (!std::isfinite(d)) return false;
      *units = std::llround(d * 10000.0);
      return true;
    }
    default:
      break;
  }
  // The number types not handled above, ULongLong among them, are read from their text digit by
  // digit.
  if (!GridFormat::IsNumber(v)) return false;
  // A fixed-point type: take its exact text.
  const QString t = GridFormat::DecimalText(v).trimmed();
  const bool negative = t.startsWith(u'-');
  const QString body = negative || t.startsWith(u'+') ? t.mid(1) : t;
  const int dot = body.indexOf(u'.');
  const QString ip = dot < 0 ? body : body.left(dot);
  QString fp = dot < 0 ? QString() : body.mid(dot + 1);
  bool ok = false;
  // A missing integer part, as in ".5", counts as 0; one too large for qint64 makes the call
  // return false.
  qint64 i = ip.isEmpty() ? 0 : ip.toLongLong(&ok);
  if (!ip.isEmpty() && !ok) return false;
  // The fifth decimal must be read before the cut. The sign is applied last, so halves go away
  // from zero: "-1.23455" gives 12345 + 1 and then -12346.
  const bool roundUp = fp.size() > 4 && fp[4] >= u'5';
  fp = fp.left(4);
  while (fp.size() < 4) fp += u'0';
  const qint64 f = fp.toLongLong(&ok);
  if (!ok) return false;
  qint64 r = i * 10000 + f + (roundUp ? 1 : 0);
  *units = negative ? -r : r;
  return true;
}

void TGridSums::SetModel(QAbstractItemModel* model) {
  // Without this a former model's signals would keep changing caches that now describe another
  // model.
  for (const auto& c : FConnections) disconnect(c);
  FConnections.clear();
  FModel = model;
  // Stays null for a model that is no TCellStore; its cells are then read through data().
  FStore = dynamic_cast<const TCellStore*>(model);
  if (model) {
    // Resets, layout changes and moves can put other rows at the cached positions, so they rescan.
    // Removal takes two signals: the caches shrink while the rows still exist, and SumsChanged
    // waits until they are gone.
    FConnections
        << connect(model, &QAbstractItemModel::modelReset, this, &TGridSums::Rescan)
        << connect(model, &QAbstractItemModel::layoutChanged, this, &TGridSums::Rescan)
        << connect(model, &QAbstractItemModel::rowsMoved, this, &TGridSums::Rescan)
        << connect(model, &QAbstractItemModel::dataChanged, this, &TGridSums::OnDataChanged)
        << connect(model, &QAbstractItemModel::rowsInserted, this, &TGridSums::OnRowsInserted)
        << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                   &TGridSums::OnRowsAboutToBeRemoved)
        << connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { emit SumsChanged(); });
  }
  Rescan();
}

void TGridSums::SetColumns(const QList<int>& columns) {
  FColumns = columns;
  Rescan();
}

// Only stores the predicate; flags and totals stay as they are until rows are evaluated again.
void TGridSums::SetAcceptRow(std::function<bool(int)> accept) { FAccept = std::move(accept); }

// A column without a cache yields zero units, a zero count and scale -1.
TGridSum TGridSums::Sum(int column) const {
  for (const TColumnCache& c : FCaches)
    if (c.Column == column) return c.Sum;
  return {};
}

// Refreshes the cache but not Units or Count, so a caller must subtract the old value before this
// call and add the new one after it.
void TGridSums::ReadRow(TColumnCache& c, int row) {
  qint64 units = 0;
  const bool present = FStore ? ToUnits(FStore->ColumnValues(c.Column)[row], &units)
                              : ToUnits(FModel->index(row, c.Column).data(Qt::EditRole), &units);
  c.Values[static_cast<size_t>(row)] = present ? units : 0;
  c.Present[static_cast<size_t>(row)] = present ? 1 : 0;
  if (present)
    NoteScale(c, FStore ? FStore->ColumnValues(c.Column)[row]
                        : FModel->index(row, c.Column).data(Qt::EditRole));
}

// Scale starts at -1 so that a decimal of scale 0 still counts as one and prints without decimals.
void TGridSums::NoteScale(TColumnCache& c, const QVariant& v) {
  if (v.typeId() == qMetaTypeId<TDecimal>())
    c.Sum.Scale = qMax(c.Sum.Scale, v.value<TDecimal>().Scale());
}

// A change from 2.5 to 4 arrives as -25000 and then +40000. The flag and the cached value must be
// the same when a row is taken out as when it was added, or the total drifts.
void TGridSums::AddRow(TColumnCache& c, int row, int sign) {
  const size_t r = static_cast<size_t>(row);
  if (!FAccepted[r] || !c.Present[r]) return;
  c.Sum.Units += sign * static_cast<TSumUnits>(c.Values[r]);
  c.Sum.Count += sign;
}

void TGridSums::Rescan() {
  FCaches.clear();
  FAccepted.clear();
  const int rows = FModel ? FModel->rowCount() : 0;
  if (FModel) {
    FAccepted.resize(static_cast<size_t>(rows), 1);
    // With no columns to sum the predicate is not run and every flag stays 1.
    if (FAccept && !FColumns.isEmpty())
      for (int r = 0; r < rows; ++r) FAccepted[static_cast<size_t>(r)] = FAccept(r) ? 1 : 0;
    for (int column : FColumns) {
      if (column < 0 || column >= FModel->columnCount()) continue;
      TColumnCache c;
      c.Column = column;
      c.Values.resize(static_cast<size_t>(rows));
      c.Present.resize(static_cast<size_t>(rows));
      if (FStore && rows > 0) {
        // One tight pass over the stored column.
        const QVariant* values = FStore->ColumnValues(column);
        for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
          qint64 units = 0;
          const bool present = ToUnits(values[r], &units);
          c.Values[r] = units;
          // Refused rows are cached too, which lets Refilter bring them back without reading the
          // model.
          c.Present[r] = present ? 1 : 0;
          if (present && FAccepted[r]) {
            c.Sum.Units += units;
            ++c.Sum.Count;
          }
        }
      } else {
        for (int r = 0; r < rows; ++r) {
          ReadRow(c, r);
          AddRow(c, r, 1);
        }
      }
      FCaches.push_back(std::move(c));
    }
  }
  emit SumsChanged();
}

void TGridSums::Refilter() {
  if (!FModel || FCaches.empty()) return;
  const int rows = static_cast<int>(FAccepted.size());
  // Scale is kept because the cells are not read again here.
  for (TColumnCache& c : FCaches) c.Sum = {0, 0, c.Sum.Scale};
  for (int r = 0; r < rows; ++r) {
    FAccepted[static_cast<size_t>(r)] = !FAccept || FAccept(r) ? 1 : 0;
    for (TColumnCache& c : FCaches) AddRow(c, r, 1);
  }
  emit SumsChanged();
}

void TGridSums::OnDataChanged(const QModelIndex& tl, const QModelIndex& br) {
  if (FCaches.empty() || tl.parent().isValid()) return;
  bool touched = false;
  for (int r = tl.row(); r <= br.row() && r < static_cast<int>(FAccepted.size()); ++r) {
    for (TColumnCache& c : FCaches) AddRow(c, r, -1);
    // A change in any column can alter the predicate's answer, so the flag is renewed even if no
    // summed column was touched. The old amount has already been taken out under the old flag.
    FAccepted[static_cast<size_t>(r)] = !FAccept || FAccept(r) ? 1 : 0;
    for (TColumnCache& c : FCaches) {
      if (c.Column >= tl.column() && c.Column <= br.column()) ReadRow(c, r);
      AddRow(c, r, 1);
    }
    touched = true;
  }
  if (touched) emit SumsChanged();
}

void TGridSums::OnRowsInserted(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  const size_t n = static_cast<size_t>(last - first + 1);
  // The flags grow even when nothing is summed, to stay aligned with the model's rows.
  FAccepted.insert(FAccepted.begin() + first, n, 1);
  for (TColumnCache& c : FCaches) {
    c.Values.insert(c.Values.begin() + first, n, 0);
    c.Present.insert(c.Present.begin() + first, n, 0);
  }
  for (int r = first; r <= last; ++r) {
    if (!FCaches.empty()) FAccepted[static_cast<size_t>(r)] = !FAccept || FAccept(r) ? 1 : 0;
    for (TColumnCache& c : FCaches) {
      ReadRow(c, r);
      AddRow(c, r, 1);
    }
  }
  emit SumsChanged();
}

void TGridSums::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  // Must run before the erase, which destroys the cached amounts needed here.
  for (int r = first; r <= last; ++r)
    for (TColumnCache& c : FCaches) AddRow(c, r, -1);
  FAccepted.erase(FAccepted.begin() + first, FAccepted.begin() + last + 1);
  for (TColumnCache& c : FCaches) {
    c.Values.erase(c.Values.begin() + first, c.Values.begin() + last + 1);
    c.Present.erase(c.Present.begin() + first, c.Present.begin() + last + 1);
  }
}
