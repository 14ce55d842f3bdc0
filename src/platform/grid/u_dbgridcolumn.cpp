/*
 * Turns stored values into cell and editor text, and typed text back into values to store.
 * DisplayText and EditText lead outward; TextToValue leads back, through a custom handler, the
 * pick list, the lookup or GridConvertText, whichever applies first. Lookup texts come from a
 * cache that is built when first needed and dropped when the lookup model signals a change. Grid
 * layouts pass to and from variant maps here too, with unset values left out.
 */
#include "u_dbgridcolumn.h"

#include "u_decimal.h"
#include "u_gridformat.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {
// Decimal text as a user reads it: the locale's decimal separator, no grouping.
QString ShownNumberText(const QString& decimalText) {
  // Works on a copy because replace changes the string in place: where the locale's separator is a
  // comma, 1234.5 becomes 1234,5.
  QString text = decimalText;
  return text.replace(u'.', QLocale().decimalPoint());
}
}  // namespace

QString ModelFieldName(const QAbstractItemModel* model, int column) {
  if (!model) return {};
  const QVariant name = model->headerData(column, Qt::Horizontal, Qt::UserRole);
  // An empty name under the role counts as absent, so the column can still be found by its header
  // text.
  if (name.isValid() && !name.toString().isEmpty()) return name.toString();
  return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int ModelFieldColumn(const QAbstractItemModel* model, const QString& fieldName) {
  if (!model) return -1;
  const int n = model->columnCount();
  // The first match wins when two columns carry the same name.
  for (int c = 0; c < n; ++c)
    if (ModelFieldName(model, c).compare(fieldName, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

// The return value decides the outcome: on false, value may already have been overwritten with an
// invalid variant, while error is written only on failure.
bool GridConvertText(const QString& text, const QVariant& current, int modelType, QVariant* value,
                     QString* error) {
  // A NULL cell has no usable type of its own, so modelType stands in. If that is no type handled
  // below, the typed text is stored as text.
  const int type = current.isValid() && !current.isNull() ? current.metaType().id() : modelType;
  const QString t = text.trimmed();
  // Blank input clears the cell, except in a text column, where it stays a string and does not
  // become NULL.
  if (t.isEmpty() && type != QMetaType::QString) {
    *value = QVariant();
    return true;
  }
  switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
      bool ok = false;
      // Parsing in 64 bits lets the range check come after it: "1 200" gives 1200, while
      // 3000000000 parses but is refused unless the type is LongLong.
      const qint64 v = QString(t).remove(u' ').toLongLong(&ok);
      if (!ok || (type != QMetaType::LongLong && (v < INT_MIN || v > INT_MAX))) {
        *error = QStringLiteral("Значення \"%1\" не є цілим числом.").arg(text);
        return false;
      }
      *value = type == QMetaType::LongLong ? QVariant(v) : QVariant(static_cast<int>(v));
      return true;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      double d = 0;
      if (!GridFormat::ParseNumber(t, &d)) {
        *error = QStringLiteral("Значення \"%1\" не є числом.").arg(text);
        return false;
      }
      *value = d;
      return true;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: {
      *value = GridFormat::ParseDateTime(t, type);
      if (!value->isValid()) {
        *error = QStringLiteral("Значення \"%1\" не є датою.").arg(text);
        return false;
      }
      return true;
    }
    default:
      // A custom type gets its id at run time, so it can't be a case label and is tested here.
      if (type == qMetaTypeId<TDecimal>()) {
        QString n = t;
        // Ordinary and no-break spaces are both dropped, so a number pasted with either as group
        // separator still parses.
        n.remove(u' ');
        n.remove(QChar(0x00A0));
        TDecimal d;
        if (!TDecimal::TryParse(n, d)) {
          *error = QStringLiteral("Значення \"%1\" не є числом.").arg(text);
          return false;
        }
        *value = QVariant::fromValue(d);
        return true;
      }
      *value = text;
      return true;
  }
}

TDBGridColumn::TDBGridColumn(const QString& fieldName, QObject* parent)
    : QObject(parent), FieldName(fieldName) {}

QString TDBGridColumn::Caption() const { return Title.isEmpty() ? FModelTitle : Title; }

void TDBGridColumn::SetLookup(QAbstractItemModel* model, const QString& keyField,
                              const QString& resultField) {
  // Without this the old model would go on invalidating the cache, and setting the same model
  // again would double the connections.
  if (FLookupModel) disconnect(FLookupModel, nullptr, this, nullptr);
  FLookupModel = model;
  FLookupKeyField = keyField;
  FLookupResultField = resultField;
  // Only marks the cache stale; DisplayText rebuilds it on its next lookup, so a burst of model
  // signals costs one rebuild.
  FLookupValid = false;
  if (model) {
    auto invalidate = [this] { FLookupValid = false; };
    connect(model, &QAbstractItemModel::modelReset, this, invalidate);
    connect(model, &QAbstractItemModel::dataChanged, this, invalidate);
    connect(model, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(model, &QAbstractItemModel::rowsRemoved, this, invalidate);
  }
}

void TDBGridColumn::BuildLookup() const {
  FLookupCache.clear();
  // Set before the early returns, so a missing key or result field leaves an empty cache that
  // counts as built and is not searched for again at each painted cell.
  FLookupValid = true;
  if (!FLookupModel) return;
  const int k = ModelFieldColumn(FLookupModel, FLookupKeyField);
  const int r = ModelFieldColumn(FLookupModel, FLookupResultField);
  if (k < 0 || r < 0) return;
  const int rows = FLookupModel->rowCount();
  for (int i = 0; i < rows; ++i) {
    // Keys are compared as strings, so an integer 5 in the cell finds a key stored as the text
    // "5".
    const QString key = FLookupModel->index(i, k).data(Qt::EditRole).toString();
    // For duplicate keys the first row's text is kept.
    if (!FLookupCache.contains(key))
      FLookupCache.insert(key, FLookupModel->index(i, r).data(Qt::DisplayRole).toString());
  }
}

// Scans the model directly, since the cache maps only key to text. Of several rows with the same
// text, the first one's key is returned.
QVariant TDBGridColumn::LookupKey(const QString& label) const {
  if (!FLookupModel) return {};
  const int k = ModelFieldColumn(FLookupModel, FLookupKeyField);
  const int r = ModelFieldColumn(FLookupModel, FLookupResultField);
  if (k < 0 || r < 0) return {};
  for (int i = 0; i < FLookupModel->rowCount(); ++i)
    if (FLookupModel->index(i, r).data(Qt::DisplayRole).toString() == label)
      return FLookupModel->index(i, k).data(Qt::EditRole);
  return {};
}

QString TDBGridColumn::PickLabel(const QVariant& key) const {
  if (!key.isValid() || key.isNull()) return {};
  // Numeric keys are put into decimal text first, because KeyList holds strings.
  const QString k = GridFormat::IsNumber(key) ? GridFormat::DecimalText(key) : key.toString();
  // With no KeyList the labels are themselves the stored keys.
  const qsizetype i = KeyList.isEmpty() ? PickList.indexOf(k) : KeyList.indexOf(k);
  // A key with no label is shown as it is, so an unlisted value stays visible. With keys 1, 2 and
  // labels A, B, the value 2 shows B and 7 shows 7.
  return i >= 0 && i < PickList.size() ? PickList[i] : k;
}

QVariant TDBGridColumn::PickKey(const QString& label) const {
  const qsizetype i = PickList.indexOf(label);
  if (i < 0) return {};
  return KeyList.isEmpty() ? QVariant(label) : QVariant(KeyList.value(i));
}

// The order of the tests sets the precedence: check box, pick list, lookup, then format.
QString TDBGridColumn::DisplayText(const QVariant& value) const {
  if (CheckBox) return {};
  if (HasPickList()) return PickLabel(value);
  if (HasLookup()) {
    if (!value.isValid() || value.isNull()) return {};
    if (!FLookupValid) BuildLookup();
    // Unlike a pick list, a key missing from the lookup shows as empty text.
    return FLookupCache.value(value.toString());
  }
  if (DisplayFormat.isEmpty() && GridFormat::IsNumber(value))
    return ShownNumberText(GridFormat::DecimalText(value));
  return GridFormat::FormatValue(value, DisplayFormat);
}

QString TDBGridColumn::EditText(const QVariant& value) const {
  // The editor must start with the label, since TextToValue turns labels, not keys, back into
  // values.
  if (HasPickList() || HasLookup()) return DisplayText(value);
  if (!value.isValid() || value.isNull()) return {};
  if (GridFormat::IsNumber(value)) {
    // Edits start with the exact number; an edit mask may fix the decimals.
    const QString text = GridFormat::DecimalText(value);
    return EditFormat.isEmpty() ? text : GridFormat::FormatNumberText(text, EditFormat);
  }
  return GridFormat::FormatValue(value, EditFormat);
}

bool TDBGridColumn::TextToValue(const QString& text, const QVariant& current, int modelType,
                                QVariant* value, QString* error) const {
  // The handler replaces all conversion below, including the list checks and the treatment of
  // empty text.
  if (OnTextEntry) return OnTextEntry(text, current, value, error);
  if (HasPickList()) {
    if (text.isEmpty()) {
      *value = QVariant();
      return true;
    }
    *value = PickKey(text);
    // An invalid variant is PickKey's sign for an unknown label, which is why empty text is dealt
    // with before the call.
    if (!value->isValid()) {
      *error = QStringLiteral("Значення \"%1\" відсутнє у списку.").arg(text);
      return false;
    }
    return true;
  }
  if (HasLookup()) {
    *value = text.isEmpty() ? QVariant() : LookupKey(text);
    if (!text.isEmpty() && !value->isValid()) {
      *error = QStringLiteral("Значення \"%1\" відсутнє у списку.").arg(text);
      return false;
    }
    return true;
  }
  return GridConvertText(text, current, modelType, value, error);
}

QVariantMap TGridLayout::ToVariantMap() const {
  QVariantMap map;
  // Unset values are not written, so that reading the map back leaves them unset instead of
  // turning them into false or 0.
  if (VisibleFilter) map.insert(QStringLiteral("VisibleFilter"), *VisibleFilter);
  if (VisibleSearch) map.insert(QStringLiteral("VisibleSearch"), *VisibleSearch);
  for (const TGridColumnLayout& c : Columns) {
    QVariantMap m;
    if (c.Title) m.insert(QStringLiteral("Title"), *c.Title);
    if (c.Width) m.insert(QStringLiteral("Width"), *c.Width);
    if (c.Order) m.insert(QStringLiteral("Order"), *c.Order);
    if (c.Visible) m.insert(QStringLiteral("Visible"), *c.Visible);
    map.insert(c.FieldName, m);
  }
  return map;
}

TGridLayout TGridLayout::FromVariantMap(const QVariantMap& map) {
  TGridLayout layout;
  auto toBool = [](const QVariant& v) {
    // QVariant's own conversion takes any string but an empty one, "0" and "false" as true, so
    // "no" would come out true. Here only the listed words do.
    if (v.metaType().id() == QMetaType::QString) {
      const QString s = v.toString().trimmed().toLower();
      return s == u"true" || s == u"1" || s == u"yes";
    }
    return v.toBool();
  };
  // The map iterates in key order, so Columns comes out sorted by field name; the place of a
  // column is carried by Order alone.
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (it.key().compare(u"VisibleFilter", Qt::CaseInsensitive) == 0) {
      layout.VisibleFilter = toBool(it.value());
    } else if (it.key().compare(u"VisibleSearch", Qt::CaseInsensitive) == 0) {
      // Any other key is taken as a field name, and an entry that does not convert to a map is
      // skipped.
      layout.VisibleSearch = toBool(it.value());
    } else if (it.value().canConvert<QVariantMap>()) {
      const QVariantMap m = it.value().toMap();
      TGridColumnLayout c;
      c.FieldName = it.key();
      for (auto f = m.cbegin(); f != m.cend(); ++f) {
        bool ok = false;
        if (f.key().compare(u"Title", Qt::CaseInsensitive) == 0)
          c.Title = f.value().toString();
        else if (f.key().compare(u"Width", Qt::CaseInsensitive) == 0) {
          const int w = f.value().toInt(&ok);
          // A width that is not an integer stays unset, as if the entry had not been there.
          if (ok) c.Width = w;
        } else if (f.key().compare(u"Order", Qt::CaseInsensitive) == 0) {
          const int o = f.value().toInt(&ok);
          if (ok) c.Order = o;
        } else if (f.key().compare(u"Visible", Qt::CaseInsensitive) == 0)
          c.Visible = toBool(f.value());
      }
      layout.Columns.append(c);
    }
  }
  return layout;
}
