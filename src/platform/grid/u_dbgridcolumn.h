#pragma once
// A declared column of TDBGrid and the column layout kept in a window's settings node.
//
// Columns are declared by field name: the grid finds the model column whose horizontal
// header under Qt::UserRole carries that name (any case). A column shows the model's typed
// value (Qt::EditRole) through its display format, pick list, lookup or check box.

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class TDBGrid;

// Optional: the model's field type (a QMetaType id) under this role of the horizontal header,
// used when a cell's value is NULL.
constexpr int FieldTypeRole = Qt::UserRole + 1;

enum class TColumnFooter { None, Sum, Count };
enum class TColumnButton { None, Ellipsis };

class TDBGridColumn : public QObject {
  Q_OBJECT
 public:
  explicit TDBGridColumn(const QString& fieldName, QObject* parent = nullptr);

  QString FieldName;
  QString Title;  // caption; the model's header text when empty
  int Width = 80;
  QString DisplayFormat;    // number or date mask (u_gridformat.h)
  QString EditFormat;       // mask of the text an edit starts with; DisplayFormat when empty
  Qt::Alignment Alignment;  // empty: numbers right, the rest left
  bool Visible = true;
  bool ReadOnly = false;
  // Check box: the cell shows a box ticked when the value equals CheckedValue; a click or
  // the space bar stores CheckedValue or UncheckedValue.
  bool CheckBox = false;
  QVariant CheckedValue = 1;
  QVariant UncheckedValue = 0;
  // Pick list: stored keys and the labels shown for them (same length); an edit offers the
  // labels and stores the key.
  QStringList KeyList;
  QStringList PickList;
  // Lookup: the text of LookupResultField of the LookupModel row whose LookupKeyField equals
  // the cell's value.
  void SetLookup(QAbstractItemModel* model, const QString& keyField, const QString& resultField);
  // A button at the right of the cell; a click (or Ctrl+Enter) calls the handler with the
  // source row.
  TColumnButton ButtonStyle = TColumnButton::None;
  std::function<void(TDBGridColumn& column, int sourceRow)> OnEditButtonClick;
  TColumnFooter Footer = TColumnFooter::None;
  // Shown in the window's default layout and by the column manager's "typical" choice; a
  // column may be visible as declared and still not be one of the defaults. A column shows by
  // default when it is both Visible and DefaultVisible as its window declared it
  // (TDBGrid::DeclaredLayout).
  bool DefaultVisible = true;
  // Turns typed text into the value to store (for instance a calculator over amounts);
  // returns false with an error text to keep the editor open. Without it the text is
  // converted to the column's type.
  std::function<bool(const QString& text, const QVariant& current, QVariant* value, QString* error)>
      OnTextEntry;

  // The model column, or -1 while the field is not in the model.
  int SourceColumn() const { return FSourceColumn; }
  QString Caption() const;
  // The text shown for a typed value.
  QString DisplayText(const QVariant& value) const;
  // The text an edit starts with.
  QString EditText(const QVariant& value) const;
  bool HasPickList() const { return !PickList.isEmpty(); }
  bool HasLookup() const { return !FLookupModel.isNull(); }
  // Label for key, key for label (pick list).
  QString PickLabel(const QVariant& key) const;
  QVariant PickKey(const QString& label) const;
  QAbstractItemModel* LookupModel() const { return FLookupModel; }
  QString LookupKeyField() const { return FLookupKeyField; }
  QString LookupResultField() const { return FLookupResultField; }
  // Key of the lookup row whose result text is label; invalid when none.
  QVariant LookupKey(const QString& label) const;

  // Converts typed text to the value to store, using the current value's type; false with
  // a Ukrainian error text when it does not convert.
  bool TextToValue(const QString& text, const QVariant& current, int modelType, QVariant* value,
                   QString* error) const;

 private:
  friend class TDBGrid;
  void BuildLookup() const;
  int FSourceColumn = -1;
  QString FModelTitle;
  QPointer<QAbstractItemModel> FLookupModel;
  QString FLookupKeyField;
  QString FLookupResultField;
  mutable QHash<QString, QString> FLookupCache;
  mutable bool FLookupValid = false;
  // The column as declared, caught the first time the grid's declared layout is needed.
  bool FDeclared = false;
  QString FDeclaredTitle;
  int FDeclaredWidth = 0;
  int FDeclaredOrder = 0;
  bool FDeclaredVisible = true;
};

// One column as a window declares it; TDBGrid::SetColumns applies a list of them at once.
// Designated initialisers keep a declaration readable: {.Field = "NAME", .Caption = "Назва"}.
struct TColumnDecl {
  QString Field;
  QString Caption;
  int Width = 80;
  bool DefaultVisible = true;
  bool Visible = true;
  QString Format;        // display format
  QStringList Keys;      // pick list: stored keys ...
  QStringList Picks;     // ... and the labels shown for them
  QString LookupSource;  // a model the grid's owner resolves by name (the grid ignores it)
  QAbstractItemModel* LookupModel = nullptr;
  QString LookupKey;  // lookup: key and shown field of LookupModel
  QString LookupResult;
  TColumnFooter Footer = TColumnFooter::None;
  bool CheckBox = false;
  bool ReadOnly = false;
};

// Layout of one column as kept in the settings node; an absent value keeps the declared one.
struct TGridColumnLayout {
  QString FieldName;
  std::optional<QString> Title;
  std::optional<int> Width;
  std::optional<int> Order;
  std::optional<bool> Visible;
};

// A grid's layout: under the grid's node `VisibleFilter`, `VisibleSearch` and one mapping per
// field name with `Title`, `Width`, `Order` and `Visible`.
struct TGridLayout {
  std::optional<bool> VisibleFilter;
  std::optional<bool> VisibleSearch;
  QList<TGridColumnLayout> Columns;

  QVariantMap ToVariantMap() const;
  static TGridLayout FromVariantMap(const QVariantMap& map);
};

// Converts typed text to a value of the current value's type (modelType when the current
// value is NULL): integers, floating and fixed-point numbers ("," or "." as decimal
// separator), dates and times. False with a Ukrainian error text when it does not convert;
// an empty text is NULL for every type but text.
bool GridConvertText(const QString& text, const QVariant& current, int modelType, QVariant* value,
                     QString* error);

// Field name under Qt::UserRole of a model's horizontal header; the display text otherwise.
QString ModelFieldName(const QAbstractItemModel* model, int column);
// Model column of a field name (any case), -1 when absent.
int ModelFieldColumn(const QAbstractItemModel* model, const QString& fieldName);
