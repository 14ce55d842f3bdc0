/*
 * Connects Qt input widgets to single fields of a TDataLink through a TFieldBinding that each
 * editor owns. The link's signals make the binding call the editor's Reload, which shows the value
 * and enables or disables the widget; user input goes the other way through Write into the link.
 * The two directions must not feed each other: editors either listen to signals that only user
 * action emits, or raise FLoading while they load. FWriting in the binding stops an editor from
 * reloading in reply to its own change.
 */
#include "u_dbctrls.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include <algorithm>

#include "u_dbgridcolumn.h"
#include "u_gridformat.h"

// ---------------------------------------------------------------------------------------------

TFieldBinding::TFieldBinding(QWidget* editor, std::function<void()> reload)
    : QObject(editor), FEditor(editor), FReload(std::move(reload)) {}

// Can be called again to move the editor to another link or field. With a null link the final
// reload leaves the editor empty and disabled.
void TFieldBinding::Bind(TDataLink* link, const QString& field) {
  for (const auto& c : FConnections) disconnect(c);
  FConnections.clear();
  FLink = link;
  FField = field;
  if (link) {
    FConnections << connect(link, &TDataLink::FieldChanged, this, [this](const QString& f) {
      // Without the FWriting test, each keystroke would come back as FieldChanged and reset the
      // text being typed. Names are compared without case because Post announces fields by their
      // upper-cased buffer keys.
      if (!FWriting && (f.isEmpty() || f.compare(FField, Qt::CaseInsensitive) == 0)) FReload();
    });
    FConnections << connect(link, &TDataLink::RowChanged, this, [this] { FReload(); });
    FConnections << connect(link, &TDataLink::StateChanged, this, [this](TDataLink::TState s) {
      // Browse follows a post or a cancel, when the stored value has to be shown again. Edit is
      // announced in the middle of the first Write, so it is ignored.
      if (s == TDataLink::TState::Browse) FReload();
    });
  }
  FReload();
}

QVariant TFieldBinding::Value() const { return FLink ? FLink->FieldValue(FField) : QVariant(); }

bool TFieldBinding::Write(const QVariant& value) {
  if (!FLink) return false;
  // Raised only around the call, so the reload after a refusal below is not affected by it.
  FWriting = true;
  const bool ok = FLink->SetFieldValue(FField, value);
  FWriting = false;
  if (ok)
    ClearError();
  else
    FReload();  // a refused change: the stored value again
  return ok;
}

void TFieldBinding::SetLocked(bool locked) {
  FLocked = locked;
  // The editors' Reload asks Editable as well, so a lock survives row changes.
  FEditor->setEnabled(Editable());
}

bool TFieldBinding::Editable() const { return !FLocked && FLink && FLink->Row() >= 0; }

// Works for any editor class because the binding names the editor as its QObject parent. The
// search stops at direct children, so a panel that merely contains editors yields null. As a
// member, the binding is destroyed before the QWidget base deletes its children, hence not twice.
TFieldBinding* FieldBindingOf(const QWidget* editor) {
  return editor ? editor->findChild<TFieldBinding*>(QString(), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void TFieldBinding::MarkError(const QString& message) {
  // The property doubles as the flag by which ClearError knows that there is a mark to remove.
  FEditor->setProperty("fieldError", message);
  FEditor->setStyleSheet(QStringLiteral("border: 2px solid #d00000;"));
  FEditor->setToolTip(message);
}

void TFieldBinding::ClearError() {
  // Runs after every successful Write, so the style sheet is reset only when an error was actually
  // shown.
  if (FEditor->property("fieldError").toString().isEmpty()) return;
  FEditor->setProperty("fieldError", QVariant());
  FEditor->setStyleSheet({});
  FEditor->setToolTip({});
}

// ---------------------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), FBinding(this, [this] { Reload(); }) {
  // textEdited, unlike textChanged, is not emitted by setText, so Reload cannot write the value
  // back and no loading flag is needed.
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) { FBinding.Write(text); });
}

void TDBEdit::Reload() {
  const QVariant v = FBinding.Value();
  setText(GridFormat::FormatValue(v, {}));
  setEnabled(FBinding.Editable());
}

void TDBEdit::SetButtonVisible(bool visible, const QString& hint) {
  // The button is created on the first request to show it; hiding one that was never shown does
  // nothing.
  if (visible && !FButton) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Draws three dots, 2 by 2 pixels each, at x = 3, 7 and 11.
    for (int i = 0; i < 3; ++i) p.fillRect(3 + i * 4, 11, 2, 2, Qt::black);
    p.end();
    FButton = addAction(QIcon(pm), QLineEdit::TrailingPosition);
    FButton->setObjectName(QStringLiteral("editButton"));
    connect(FButton, &QAction::triggered, this, &TDBEdit::ButtonClicked);
  }
  if (FButton) {
    FButton->setVisible(visible);
    FButton->setToolTip(hint);
  }
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Enter acts as a click on the button, but only while it is visible; otherwise the key goes
  // to the line edit.
  if (FButton && FButton->isVisible() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ControlModifier)) {
    emit ButtonClicked();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

TDBNumberEdit::TDBNumberEdit(QWidget* parent, int decimals)
    : QLineEdit(parent), FBinding(this, [this] { Reload(); }), FDecimals(decimals) {
  setAlignment(Qt::AlignRight);
  connect(this, &QLineEdit::textEdited, this, &TDBNumberEdit::OnEdited);
}

void TDBNumberEdit::Reload() {
  const QVariant v = FBinding.Value();
  const QString text = GridFormat::DecimalText(v);
  // Builds the format mask from the number of decimals: 0 gives "0", 2 gives "0.00", and a
  // negative number leaves the text as it is. An empty text stays empty, so NULL is not shown as
  // zero.
  setText(FDecimals < 0 || text.isEmpty()
              ? text
              : GridFormat::FormatNumberText(
                    text, FDecimals == 0 ? QStringLiteral("0")
                                         : QStringLiteral("0.") + QString(FDecimals, u'0')));
  setEnabled(FBinding.Editable());
}

// Checks the text in stages and writes only when all of them pass. A failing stage marks the
// editor and returns, so the link keeps the last value that was accepted while the user goes on
// typing.
void TDBNumberEdit::OnEdited(const QString& text) {
  const QString t = text.trimmed();
  // An emptied edit means NULL, not zero.
  if (t.isEmpty()) {
    FBinding.Write(QVariant());
    return;
  }
  double d = 0;
  if (!GridFormat::ParseNumber(t, &d)) {
    FBinding.MarkError(QStringLiteral("Значення \"%1\" не є числом.").arg(text));
    return;
  }
  // Brings the text to one form for counting and converting: "1 234,5" becomes "1234.5".
  QString n = t;
  n.remove(u' ');
  n.replace(u',', u'.');
  const int dot = static_cast<int>(n.indexOf(u'.'));
  // Digits after the dot: "1234.567" has 8 characters with the dot at 4, so 8 - 4 - 1 = 3, which
  // is refused when two decimals are allowed.
  if (FDecimals >= 0 && dot >= 0 && n.size() - dot - 1 > FDecimals) {
    FBinding.MarkError(QStringLiteral("Допустимо не більше %1 знаків після коми.").arg(FDecimals));
    return;
  }
  const QVariant current = FBinding.Value();
  QVariant value;
  QString error;
  // The value already in the field decides the type to convert to. A NULL has none, so the type
  // declared in the model's header is used, and Double when nothing usable is declared.
  int type = current.isValid() && !current.isNull() ? current.typeId() : QMetaType::UnknownType;
  if (type == QMetaType::UnknownType && FBinding.Link() && FBinding.Link()->Model()) {
    bool ok = false;
    const int declared = FBinding.Link()
                             ->Model()
                             ->headerData(FBinding.Link()->FieldColumn(FBinding.Field()),
                                          Qt::Horizontal, FieldTypeRole)
                             .toInt(&ok);
    type = ok && declared > 0 ? declared : QMetaType::Double;
  }
  if (!GridConvertText(n, current, type, &value, &error)) {
    FBinding.MarkError(error);
    return;
  }
  FBinding.Write(value);
}

void TDBNumberEdit::keyPressEvent(QKeyEvent* event) {
  // Either key types the separator of the current locale; OnEdited turns a comma back into a dot
  // before converting.
  if (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma) {
    insert(QLocale().decimalPoint());
    OnEdited(this->text());
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Serves as the minimum of both date editors and there stands for NULL, so a stored value equal to
// it is shown blank too.
const QDate kNullDate(1899, 12, 30);
}

TDBDateEdit::TDBDateEdit(QWidget* parent)
    : QDateEdit(parent), FBinding(this, [this] { Reload(); }) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  setMinimumDate(kNullDate);
  // Qt shows this text in place of the minimum date. It is a space because an empty string would
  // switch the feature off.
  setSpecialValueText(QStringLiteral(" "));
  connect(this, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    // dateChanged is also emitted by setDate, so without FLoading merely showing a row would write
    // to the link and put it into Edit.
    if (!FLoading) FBinding.Write(d == minimumDate() ? QVariant() : QVariant(d));
  });
}

void TDBDateEdit::Reload() {
  FLoading = true;
  const QVariant v = FBinding.Value();
  setDate(v.isValid() && !v.isNull() ? v.toDate() : minimumDate());
  setEnabled(FBinding.Editable());
  FLoading = false;
}

void TDBDateEdit::keyPressEvent(QKeyEvent* event) {
  // Needs Ctrl, as plain Delete remains an editing key. Moving to the minimum emits dateChanged,
  // which writes the NULL; an editor already blank emits nothing.
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    setDate(minimumDate());
    return;
  }
  QDateEdit::keyPressEvent(event);
}

TDBDateTimeEdit::TDBDateTimeEdit(QWidget* parent)
    : QDateTimeEdit(parent), FBinding(this, [this] { Reload(); }) {
  setCalendarPopup(true);
  setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  // Same scheme as the date edit, with midnight of the null date as the blank value.
  setMinimumDateTime(QDateTime(kNullDate, QTime(0, 0)));
  setSpecialValueText(QStringLiteral(" "));
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
    if (!FLoading) FBinding.Write(d == minimumDateTime() ? QVariant() : QVariant(d));
  });
}

void TDBDateTimeEdit::Reload() {
  // setDateTime emits dateTimeChanged, so the flag must cover it, or loading would be taken for
  // user input.
  FLoading = true;
  const QVariant v = FBinding.Value();
  setDateTime(v.isValid() && !v.isNull() ? v.toDateTime() : minimumDateTime());
  setEnabled(FBinding.Editable());
  FLoading = false;
}

void TDBDateTimeEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
    setDateTime(minimumDateTime());
    return;
  }
  QDateTimeEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), FBinding(this, [this] { Reload(); }) {
  // activated reports only a choice made by the user. Item 0 is the blank entry and writes NULL;
  // the others write the key kept as item data.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (!FLoading) FBinding.Write(index <= 0 ? QVariant() : itemData(index));
  });
}

void TDBLookupComboBox::SetListSource(QAbstractItemModel* model, const QString& keyField,
                                      const QString& listField) {
  // Cuts only the connections to this box; other listeners of the old list model are left alone.
  if (FList) disconnect(FList, nullptr, this, nullptr);
  FList = model;
  FKeyField = keyField;
  FListField = listField;
  if (model) {
    connect(model, &QAbstractItemModel::modelReset, this, &TDBLookupComboBox::Fill);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TDBLookupComboBox::Fill);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TDBLookupComboBox::Fill);
    connect(model, &QAbstractItemModel::dataChanged, this, &TDBLookupComboBox::Fill);
  }
  Fill();
}

// Rebuilds the whole list on each change of the list model. clear() loses the selection, so the
// closing Reload finds the bound key again. If either column is missing, only the blank entry
// remains.
void TDBLookupComboBox::Fill() {
  FLoading = true;
  clear();
  addItem(QString());  // NULL
  const int k = ModelFieldColumn(FList, FKeyField);
  const int l = ModelFieldColumn(FList, FListField);
  if (FList && k >= 0 && l >= 0)
    for (int r = 0; r < FList->rowCount(); ++r)
      addItem(FList->index(r, l).data(Qt::DisplayRole).toString(),
              FList->index(r, k).data(Qt::EditRole));
  FLoading = false;
  Reload();
}

namespace {

// The first item from first on whose data is value; -1 for NULL or a value not listed.
int ItemOfValue(const QComboBox* box, const QVariant& value, int first) {
  // Values are compared as text, so a key of 5 matches "5" even when the list and the field use
  // different types.
  if (!value.isValid() || value.isNull()) return -1;
  for (int i = first; i < box->count(); ++i)
    if (box->itemData(i).toString() == value.toString()) return i;
  return -1;
}

}  // namespace

// The search starts at 1 to skip the blank entry, and its -1 is raised to 0: an unlisted key looks
// like NULL, but the stored value stays untouched.
void TDBLookupComboBox::Reload() {
  FLoading = true;
  // Item 0 stands for NULL.
  setCurrentIndex(std::max(0, ItemOfValue(this, FBinding.Value(), 1)));
  setEnabled(FBinding.Editable());
  FLoading = false;
}

QVariant TDBLookupComboBox::KeyValue() const {
  return currentIndex() <= 0 ? QVariant() : itemData(currentIndex());
}

// ---------------------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent)
    : QComboBox(parent), FBinding(this, [this] { Reload(); }) {
  connect(this, &QComboBox::activated, this, [this](int index) {
    // There is no blank entry here, so item 0 is an ordinary value, unlike in the lookup box.
    if (!FLoading) FBinding.Write(index < 0 ? QVariant() : itemData(index));
  });
}

void TDBComboBox::SetItems(const QStringList& texts, const QVariantList& values) {
  FLoading = true;
  clear();
  // A values list shorter than texts gives the remaining items an invalid QVariant.
  for (int i = 0; i < texts.size(); ++i) addItem(texts[i], values.value(i));
  FLoading = false;
  Reload();
}

void TDBComboBox::Reload() {
  FLoading = true;
  setCurrentIndex(ItemOfValue(this, FBinding.Value(), 0));
  setEnabled(FBinding.Editable());
  FLoading = false;
}

// ---------------------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), FBinding(this, [this] { Reload(); }) {
  // clicked is emitted by user action and not by setChecked, so Reload needs no loading flag.
  connect(this, &QCheckBox::clicked, this,
          [this](bool on) { FBinding.Write(on ? ValueChecked : ValueUnchecked); });
}

void TDBCheckBox::Reload() {
  const QVariant v = FBinding.Value();
  // Compared as text, so 1 and "1" both tick the box; NULL and other values show it unticked
  // without writing anything.
  setChecked(v.isValid() && !v.isNull() && v.toString() == ValueChecked.toString());
  setEnabled(FBinding.Editable());
}

// ---------------------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), FBinding(this, [this] { Reload(); }) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged fires for setPlainText as well, hence the flag.
    if (!FLoading) FBinding.Write(toPlainText());
  });
}

void TDBMemo::Reload() {
  FLoading = true;
  const QString text = FBinding.Value().toString();
  // setPlainText resets the cursor and the undo history, so equal text is left in place.
  if (text != toPlainText()) setPlainText(text);
  setEnabled(FBinding.Editable());
  FLoading = false;
}
