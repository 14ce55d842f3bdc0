// The grid tools every window gets from TfrmParentBase: grid defaults, the indicator menu, the
// column manager, the quick filter, export, the decimal key and the word keys of edits.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStyle>

#include "forms/f_parentbase.h"
#include "forms/u_standardicon.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_gridformat.h"
#include "widgets/u_messages.h"

namespace {

// The grid menu, in item order (the items are named after the grid, "_" and the position).
const char* const kGridMenuItems[] = {"Редагувати видимість стовпчиків",
                                      "Показати розширений фільтр",
                                      "Показати рядок пошуку",
                                      "Виділяти парні рядки",
                                      "Показати рядок підсумків",
                                      "Експортувати вміст у форматі .csv",
                                      "Експортувати вміст у форматі .htm"};

// The coarse classes the quick filter and the decimal key decide on. Other makes the filter take
// the input unchecked and makes GridKeyPress leave the key alone.
enum class TFieldKind { Text, Integer, Decimal, Float, DateTime, Other };

TFieldKind KindOf(const TDBGrid* grid, const QString& field) {
  // The dataset's own field type decides first. A grid without a database dataset, or a column
  // past the dataset's fields, falls through to the value type the grid reports below. An unlisted
  // dataset type ends as Other and does not fall through.
  const int column = ModelFieldColumn(grid->Model(), field);
  if (TFbDataSet* ds = GridDataSet(grid); ds && column >= 0 && column < ds->FieldCount()) {
    switch (ds->FieldType(column)) {
      case TFbFieldType::SmallInt:
      case TFbFieldType::Integer:
      case TFbFieldType::BigInt:
        return TFieldKind::Integer;
      case TFbFieldType::Decimal:
        return TFieldKind::Decimal;
      case TFbFieldType::Double:
        return TFieldKind::Float;
      case TFbFieldType::Text:
        return TFieldKind::Text;
      case TFbFieldType::Date:
      case TFbFieldType::Time:
      case TFbFieldType::TimeStamp:
        return TFieldKind::DateTime;
      default:
        return TFieldKind::Other;
    }
  }
  const int type = grid->FieldType(column);
  // The id of a custom type is given at run time, so it cannot be a case label and is tested
  // before the switch.
  if (type == QMetaType::fromType<TDecimal>().id()) return TFieldKind::Decimal;
  switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return TFieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
      return TFieldKind::Float;
    case QMetaType::QString:
      return TFieldKind::Text;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
      return TFieldKind::DateTime;
    default:
      return TFieldKind::Other;
  }
}

}  // namespace

void TfrmParentBase::SetupGrid(TDBGrid* grid) {
  // With -1 Qt derives how long a tooltip stays from the length of its text.
  grid->setToolTipDuration(-1);
  grid->View()->setMouseTracking(true);  // hot tracking
  grid->SetSearchPanelVisible(false);    // Ctrl+F opens it; a layout may keep it shown
  BuildGridPopupMenu(grid);
}

// Gives the window's amount format to the fields that are stored, Decimal and have AMOUNT in their
// name (the match is case-sensitive). The display format is set on the dataset, the edit format on
// the columns of each grid showing it. A column that already has an EditFormat keeps it, also one
// set here at an earlier opening.
void TfrmParentBase::ApplyAmountFormat(TFbDataSet* dataSet, const QString& format) {
  // Fields are known once the select is prepared: at every opening, before the rows come.
  auto apply = [this, dataSet, format] {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
      const QString name = dataSet->FieldName(i);
      if (dataSet->IsCalculated(i) || dataSet->FieldType(i) != TFbFieldType::Decimal ||
          !name.contains(QLatin1String("AMOUNT")))
        continue;
      dataSet->SetDisplayFormat(name, format);
      for (TDBGrid* grid : Grids())
        if (GridDataSet(grid) == dataSet)
          if (TDBGridColumn* c = grid->Column(name); c && c->EditFormat.isEmpty())
            c->EditFormat = format;
    }
  };
  // An open dataset has passed its reset already, so it is treated at once. The connection then
  // repeats the work at later openings, where the select may bring other fields.
  if (dataSet->Active()) apply();
  connect(dataSet, &TFbDataSet::AboutToReset, this, apply);
}

void TfrmParentBase::BuildGridPopupMenu(TDBGrid* grid) {
  auto* menu = new QMenu(this);
  menu->setObjectName(grid->objectName() + QStringLiteral("_menu"));
  int position = 0;
  for (const char* caption : kGridMenuItems) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(grid->objectName() + QLatin1Char('_') + QString::number(position));
    // The handler captures this copy. The counter itself keeps moving, and a handler reading it
    // later would see the number after the last item. The number must match the position in
    // kGridMenuItems, because the switches here and in ToggleGridMenuItem go by it.
    const int item = position++;
    // Items 1 to 4 are states of the grid and carry a check mark; 0, 5 and 6 are actions, for
    // which the checked argument means nothing.
    if (item >= 1 && item <= 4) action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, grid, item](bool checked) {
      switch (item) {
        case 0:
          ManageGridColumns(grid);
          break;
        case 5:
          ExportGrid(grid, false);
          break;
        case 6:
          ExportGrid(grid, true);
          break;
        default:
          ToggleGridMenuItem(grid, item, checked);
          break;
      }
    });
  }
  grid->SetIndicatorMenu(menu);
}

void TfrmParentBase::ToggleGridMenuItem(TDBGrid* grid, int item, bool checked) {
  // The items act on the grid whose menu was opened (not on whichever grid holds the focus).
  switch (item) {
    case 1:
      grid->SetFilterRowVisible(checked);
      break;
    case 2:
      grid->SetSearchPanelVisible(checked);
      break;
    case 3:
      grid->SetAlternatingRows(checked);
      break;
    case 4:
      if (checked) {
        grid->SumNumericColumns({QStringLiteral("INT_EAN13"), QStringLiteral("EXT_EAN13"),
                                 QStringLiteral("TOVAR_CODE")});
      } else {
        // Switching the totals off clears the footer of every column, not just of those that
        // SumNumericColumns set, so a footer a column had before is dropped as well.
        for (TDBGridColumn* c : grid->Columns()) c->Footer = TColumnFooter::None;
      }
      grid->SetFooterVisible(checked);
      break;
    default:
      break;
  }
}

void TfrmParentBase::ExportGrid(TDBGrid* grid, bool html) {
  const QString proposed = QStringLiteral("Експорт ") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
  const QString filter = html ? QStringLiteral("Прості веб-сторінки (*.htm)")
                              : QStringLiteral("Текстові файли з розділювачем (*.csv)");
  const QString chosen = ChooseSaveFile(QString(), proposed, filter, this);
  if (chosen.isEmpty()) return;
  // The suffix follows the chosen menu item, whatever was typed: with csv, "stock" and "stock.txt"
  // both become "stock.csv". Only the last suffix is replaced, so "a.b.txt" becomes "a.b.csv".
  const QFileInfo info(chosen);
  const QString path = info.path() + QLatin1Char('/') + info.completeBaseName() +
                       (html ? QStringLiteral(".htm") : QStringLiteral(".csv"));
  QString error;
  // A failed export leaves as an exception with the grid's own text in UTF-8; nothing is shown to
  // the user here.
  if (!grid->ExportToFile(path, html, &error)) throw std::runtime_error(error.toStdString());
}

// Offers the columns to the shared dialog as captions with their index in Columns(), and takes
// back the indexes to show. With A and C visible and B hidden, the dialog gets Visible {0, 2} and
// Hidden {1}; the answer {0, 1} shows A and B and hides C. A window whose node is Readonly does
// not open the dialog.
void TfrmParentBase::ManageGridColumns(TDBGrid* grid) {
  if (!FFormSettings.IsNil() && FFormSettings.GetBool(QStringLiteral("Readonly"))) return;
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.ManageColumns)
    return TSharedDialogs::NotAvailable(QStringLiteral("Налаштування стовпчиків"));
  TColumnChoice choice;
  const QList<TDBGridColumn*>& columns = grid->Columns();
  for (int i = 0; i < columns.size(); ++i) {
    TDBGridColumn* c = columns[i];
    (c->Visible ? choice.Visible : choice.Hidden).append({c->Caption(), i});
    // The default columns carry the same index as the columns, so "Вибрати типові" ticks
    // exactly the marked ones whatever the order of the fields.
    if (c->DefaultVisible) choice.Defaults.append({c->Caption(), i});
  }
  const std::optional<QList<int>> visible = dialogs.ManageColumns(Context(), choice);
  if (!visible) return;
  // The answer is the whole visible set, so all columns are hidden first and the listed ones shown
  // again. This comes after the cancel test: a cancelled dialog changes nothing, while an empty
  // answer hides everything.
  for (TDBGridColumn* c : columns) c->Visible = false;
  for (int index : *visible)
    if (index >= 0 && index < columns.size()) columns[index]->Visible = true;
  grid->ApplyColumns();
}

// Asks for a value and filters the grid's current column by it. The input is checked against the
// kind of the field before any state changes, so a refused value leaves the previous filter and
// title colours as they were.
void TfrmParentBase::SetQuickFilter(TDBGrid* grid) {
  TFbDataSet* ds = GridDataSet(grid);
  if (!ds || !ds->Active()) return;
  const std::optional<QString> answer =
      InputText(QStringLiteral("Фільтр"), QStringLiteral("Вкажіть значення фільтру"), {}, this);
  if (!answer || answer->isEmpty()) return;
  const QString field = grid->CurrentField();
  if (field.isEmpty()) return;
  QString expression = *answer;
  const QLocale locale;
  switch (KindOf(grid, field)) {
    case TFieldKind::Text:
      // Text is searched anywhere in the field: "abc" becomes "%abc%". The other kinds hand the
      // input on as it was typed.
      expression = QLatin1Char('%') + *answer + QLatin1Char('%');
      break;
    case TFieldKind::Integer:
    case TFieldKind::Decimal:
    case TFieldKind::Float: {
      bool ok = false;
      // The number is parsed only to check it, by the default locale. Where the comma is the
      // decimal separator "12,5" passes and "abc" is refused. The typed text, not the parsed
      // value, goes to the column filter.
      locale.toDouble(*answer, &ok);
      if (!ok) {
        ShowInformation(QStringLiteral("Для числового поля вкажіть число."), this);
        return;
      }
      break;
    }
    case TFieldKind::DateTime:
      if (!GridFormat::ParseDateTime(*answer, QMetaType::QDateTime).isValid()) {
        ShowInformation(QStringLiteral("Для поля дати вкажіть дату."), this);
        return;
      }
      break;
    case TFieldKind::Other:
      break;
  }
  // One field is remembered for the whole window, not one for each grid; ClearQuickFilter removes
  // the filter of this field.
  FFilterField = field;
  grid->SetColumnFilter(field, expression);
  const QColor highlight = grid->palette().color(QPalette::Highlight);
  // Walking over all the columns takes the highlight off the previously filtered title, which gets
  // an invalid colour like the rest. Field names are compared without regard to case.
  for (TDBGridColumn* c : grid->Columns())
    grid->SetTitleColor(
        c->FieldName, c->FieldName.compare(field, Qt::CaseInsensitive) == 0 ? highlight : QColor());
}

void TfrmParentBase::ClearQuickFilter(TDBGrid* grid) {
  TFbDataSet* ds = GridDataSet(grid);
  if (!ds || !ds->Active()) return;
  if (!FFilterField.isEmpty()) {
    grid->SetColumnFilter(FFilterField, QString());  // other columns' filters stay
    FFilterField.clear();
  }
  for (TDBGridColumn* c : grid->Columns()) grid->SetTitleColor(c->FieldName, QColor());
}

// Climbs from the key's target, or else from the focused widget, to the nearest grid, so a cell's
// editor inside the grid counts as the grid. The focus may be in another window: a grid found
// there is not below this one and gives null.
TDBGrid* TfrmParentBase::FocusedGrid() const {
  for (QObject* o = FKeyTarget ? FKeyTarget.data() : QApplication::focusWidget(); o;
       o = o->parent()) {
    if (auto* grid = qobject_cast<TDBGrid*>(o)) return isAncestorOf(grid) ? grid : nullptr;
    if (o == this) break;
  }
  return nullptr;
}

bool TfrmParentBase::EditKeyUp(QObject* sender, QKeyEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(sender);
  // The line edit inside a spin box is left to the spin box, whose text follows its own value.
  if (!edit || !(event->modifiers() & Qt::ControlModifier) ||
      qobject_cast<QAbstractSpinBox*>(edit->parent()))
    return false;
  if (event->key() == Qt::Key_Backspace) {
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    // At the start of the text or right after a blank nothing is deleted, yet the key counts as
    // taken.
    if (caret == 0 || text.at(caret - 1) == QLatin1Char(' ')) return true;
    // For "foo bar baz" with the caret at 7 the last blank before it is at 3, so from is 4. The
    // text becomes "foo " plus " baz", and the caret goes to 4. Without a blank the cut starts at
    // 0.
    const int blank = text.lastIndexOf(QLatin1Char(' '), caret - 1);
    const int from = blank < 0 ? 0 : blank + 1;
    edit->setText(text.left(from) + text.mid(caret));
    // setText moves the caret to the end, so it is put back where the word began.
    edit->setCursorPosition(from);
    return true;
  }
  if (event->key() == Qt::Key_A) {
    edit->selectAll();
    return true;
  }
  return false;
}

bool TfrmParentBase::GridKeyPress(TDBGrid* grid, QObject* target, QKeyEvent* event) {
  const QString text = event->text();
  if (text != QLatin1String(".") && text != QLatin1String(",")) return false;
  const QString separator = QLocale().decimalPoint();
  // The typed character is the right one already, so the key goes its usual way. This test also
  // ends the second pass when the replaced key sent below comes through here again.
  if (text == separator) return false;
  const TFieldKind kind = KindOf(grid, grid->CurrentField());
  if (kind != TFieldKind::Integer && kind != TFieldKind::Decimal) return false;
  // In an open editor the separator goes in at the caret and replaces a selection, as a typed
  // character would.
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    edit->insert(separator);
    return true;
  }
  // Not editing yet: the replaced key starts the edit as the typed one would have.
  QKeyEvent replaced(QEvent::KeyPress,
                     separator == QLatin1String(",") ? Qt::Key_Comma : Qt::Key_Period,
                     event->modifiers(), separator);
  // sendEvent delivers before it returns, so the event may live on the stack.
  QCoreApplication::sendEvent(target, &replaced);
  return true;
}

void TfrmParentBase::AddTranslationButton(QLineEdit* edit, int entityType, TFbDataSet* dataSet,
                                          const QString& fieldName) {
  edit->setProperty("Tag", entityType * 100);
  QAction* button = edit->addAction(StandardIcon(style(), QStyle::SP_FileDialogDetailedView),
                                    QLineEdit::TrailingPosition);
  button->setObjectName(edit->objectName() + QStringLiteral("_translations"));
  button->setToolTip(QStringLiteral("Переклади"));
  // The handler keeps the dataset, not an id, so a click works on the record that is current then.
  // The Tag set above (200 for a goods group) is read back through TranslationEntityType when the
  // dialog opens.
  connect(button, &QAction::triggered, this,
          [this, edit, dataSet, fieldName] { TranslationButtonClick(edit, dataSet, fieldName); });
}

void TfrmParentBase::AddTranslationButton(QLineEdit* edit, int entityType,
                                          std::function<int()> entityId, const QString& fieldName) {
  edit->setProperty("Tag", entityType * 100);
  QAction* button = edit->addAction(StandardIcon(style(), QStyle::SP_FileDialogDetailedView),
                                    QLineEdit::TrailingPosition);
  button->setObjectName(edit->objectName() + QStringLiteral("_translations"));
  button->setToolTip(QStringLiteral("Переклади"));
  // The id is asked for at each click, so a record saved after the button was made is found. An
  // empty entityId counts as 0, which leads to the request to save first.
  connect(button, &QAction::triggered, this, [this, edit, entityId, fieldName] {
    TranslationButtonClick(edit, entityId ? entityId() : 0, fieldName);
  });
}

void TfrmParentBase::TranslationButtonClick(QLineEdit* edit, TFbDataSet* dataSet,
                                            const QString& fieldName) {
  // Without a current record the click does nothing. An ID that reads as 0 goes on to the other
  // overload and its request to save the record.
  if (!dataSet || !dataSet->Active() || dataSet->IsEmpty()) return;
  TranslationButtonClick(edit, dataSet->FieldValue(QStringLiteral("ID")).toInt(), fieldName);
}

void TfrmParentBase::TranslationButtonClick(QLineEdit* edit, int id, const QString& fieldName) {
  if (id <= 0) {
    ShowInformation(QStringLiteral("Збережіть запис перед тим, як вносити переклади."), this);
    return;
  }
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.EditTranslations) return TSharedDialogs::NotAvailable(QStringLiteral("Переклади"));
  // The dialog gets the text as it stands in the edit, including changes not yet stored.
  dialogs.EditTranslations(Context(), {TranslationEntityType(edit), id, fieldName, edit->text()});
}
