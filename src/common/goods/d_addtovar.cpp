/*
 * Edits one goods item (R_TOVAR), its group links and its long description in a modal dialog that
 * is reused between calls. The constructor builds the tabs and loads the groups and units.
 * SetTovarID then clears the fields and either reserves an id for a new item or reads the stored
 * one, so it has to run before the dialog is shown. On OK, SaveCard validates and writes
 * everything before the base class handles the click. FIsNew chooses between insert and update,
 * and FDescriptionChanged decides whether the description is written.
 */
#include "goods/d_addtovar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "goods/u_goodsui.h"
#include "tags/u_tagui.h"
#include "u_checklistbox.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// The long description is no column of R_TOVAR: it is the CR_TOVAR_TAGS row with this tag id, its
// text in VAL_BLOBSTR. Loading and saving must use the same id.
constexpr int kDescriptionTag = -101;  // TAG_ID_TOVAR_DESCR

// The order is part of the stored data: the combo keeps position + 1 as TTYPE, so the first name
// is saved as 1 and the last as 8. A name inserted in the middle would relabel goods already
// stored; new ones belong at the end.
const QStringList& TypeNames() {
  static const QStringList names{
      QStringLiteral("Товар"),          QStringLiteral("Послуга"),
      QStringLiteral("Архівний товар"), QStringLiteral("Товар з прайс-листа"),
      QStringLiteral("Тара"),           QStringLiteral("Валюта"),
      QStringLiteral("Комплект"),       QStringLiteral("Подарунковий сертифікат")};
  return names;
}

// A decimal typed with "," or "."; null when empty; nullopt when it is not a number.
std::optional<QVariant> Decimal(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QVariant();
  bool ok = false;
  const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
  if (!ok) return std::nullopt;
  return QVariant(v);
}

// The same three outcomes as Decimal, for day counts: empty gives null, "30" gives 30, and "-1",
// "2.5" or a number too big for int gives nullopt.
std::optional<QVariant> Whole(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QVariant();
  bool ok = false;
  const int v = t.toInt(&ok);
  if (!ok || v < 0) return std::nullopt;
  return QVariant(v);
}

// The way back from a stored value to an edit field: null becomes an empty field, and a decimal is
// rounded to three places and loses its trailing zeros, so 2.5 goes from "2.500" to "2.5".
QString Text(const QVariant& v, bool decimal = false) {
  if (!v.isValid() || v.isNull()) return {};
  if (!decimal) return v.toString();
  QString s = QString::number(v.toDouble(), 'f', 3);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  // The point stops the loop above, which protects the zeros in front of it: 10 goes from "10.000"
  // to "10." and here to "10".
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  return s;
}

}  // namespace

TdlgAddTovar::TdlgAddTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgAddTovar"));
  setWindowTitle(QStringLiteral("Редагування інформації про товар"));
  pgcMain = new QTabWidget(ClientArea());
  pgcMain->setObjectName(QStringLiteral("pgcMain"));
  auto* main = new QWidget(pgcMain);
  auto* form = new QFormLayout(main);
  edeName = GoodsUi::Edit(main, "edeName");
  edeSecName = GoodsUi::Edit(main, "edeSecName");
  edeShortDesc = GoodsUi::Edit(main, "edeShortDesc");
  edcTType = new QComboBox(main);
  edcTType->setObjectName(QStringLiteral("edcTType"));
  for (int i = 0; i < TypeNames().size(); ++i) edcTType->addItem(TypeNames()[i], i + 1);
  elcMeasure = new QComboBox(main);
  elcMeasure->setObjectName(QStringLiteral("elcMeasure"));
  elcMeasure->setMaxVisibleItems(5);
  edeMinAmount = GoodsUi::Edit(main, "edeMinAmount", 20);
  edeOptAmount = GoodsUi::Edit(main, "edeOptAmount", 20);
  edtTermGood = GoodsUi::Edit(main, "edtTermGood", 9);
  edtTermWarn = GoodsUi::Edit(main, "edtTermWarn", 9);
  edtTermWarn->setToolTip(QStringLiteral("Кількість днів до закінчення терміну придатності"));
  chbDivisible =
      new QCheckBox(QStringLiteral("Подільний товар (можна продавати дробову кількість)"), main);
  chbDivisible->setObjectName(QStringLiteral("chbDivisible"));
  chbAutoCode = new QCheckBox(QStringLiteral("Автоматично згенерувати штрих-код для товару"), main);
  chbAutoCode->setObjectName(QStringLiteral("chbAutoCode"));
  clbGroup = new TCheckListBox(main);
  clbGroup->setObjectName(QStringLiteral("clbGroup"));
  form->addRow(QStringLiteral("Назва товару"), edeName);
  // Translations of the goods names (entity type 1) belong to the stored goods item.
  const auto storedId = [this] { return FIsNew ? 0 : FTovarID; };
  // The id is passed as a function because the dialog moves from item to item. It gives 0 for a
  // new item, although FTovarID already holds a reserved id, since no row exists yet to attach a
  // translation to.
  AddTranslationButton(edeName, 1, storedId, QStringLiteral("NAME"));
  AddTranslationButton(edeSecName, 1, storedId, QStringLiteral("SEC_NAME"));
  form->addRow(QStringLiteral("Додаткова назва"), edeSecName);
  form->addRow(QStringLiteral("Короткий опис"), edeShortDesc);
  form->addRow(QStringLiteral("Тип товару"), edcTType);
  form->addRow(QStringLiteral("Одиниця вимірювання"), elcMeasure);
  form->addRow(QStringLiteral("Мінімальна кількість на залишку"), edeMinAmount);
  form->addRow(QStringLiteral("Оптимальна кількість на залишку"), edeOptAmount);
  form->addRow(QStringLiteral("Типовий термін придатності, днів"), edtTermGood);
  form->addRow(QStringLiteral("Нагадувати про закінчення терміну"), edtTermWarn);
  form->addRow(chbDivisible);
  form->addRow(chbAutoCode);
  form->addRow(QStringLiteral("Групи, в котрі входить товар"), clbGroup);
  pgcMain->addTab(main, QStringLiteral("Основні властивості"));

  BuildPicturesTab();

  memDescription = new QPlainTextEdit(pgcMain);
  memDescription->setObjectName(QStringLiteral("memDescription"));
  pgcMain->addTab(memDescription, QStringLiteral("Детальний опис"));
  BuildTagsTab();
  BuildStorefrontsTab();

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pgcMain);

  connect(edcTType, &QComboBox::currentIndexChanged, this, [this](int) { edcTTypeChange(); });
  connect(clbGroup, &TCheckListBox::ClickCheck, this, &TdlgAddTovar::clbGroupClickCheck);
  // This also fires when SetTovarID changes the text from code, which is why that method lowers
  // the flag after its last change to the memo.
  connect(memDescription, &QPlainTextEdit::textChanged, this,
          [this] { FDescriptionChanged = true; });
  RebuildGroups();
  LoadMeasures();
  // On a screen lower than 800 pixels the dialog is resized to leave 40 free: a height of 768
  // gives 728.
  if (QScreen* screen = QGuiApplication::primaryScreen();
      screen && screen->geometry().height() < 800)
    resize(width(), screen->geometry().height() - 40);
}

// Each line carries its group's OID as data, and SetGroups and SaveCard work with that id, not
// with the caption. A failed read is only logged, and the list then holds whatever was read before
// the error.
void TdlgAddTovar::RebuildGroups() {
  clbGroup->clear();
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral("select OID, DEPTH, ONAME from GENERATE_GROUPSTREE(0)"));
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      const int depth = q.Field(1).Value().toInt();
      // Three spaces per level for depths 1 to 5, so depth 2 gives six; depth 0 and anything
      // outside that range get no indent.
      const QString indent(depth >= 1 && depth <= 5 ? depth * 3 : 0, QLatin1Char(' '));
      clbGroup->AddItem(indent + q.Field(2).Value().toString(), q.Field(0).Value().toInt());
    }
    q.Close();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Goods groups not read for the card: %1").arg(e.Message()));
  }
}

void TdlgAddTovar::LoadMeasures() {
  elcMeasure->clear();
  // The blank entry carries an invalid QVariant and stands for "no unit", which SaveCard binds to
  // MEASURE_ID as it is. It is added before the read, so index 0 exists even when the query fails.
  elcMeasure->addItem(QString(), QVariant());
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral("select ID, NAME from R_MEASURES order by ID"));
    q.ExecQuery();
    for (; !q.Eof(); q.Next())
      elcMeasure->addItem(q.Field(1).Value().toString(), q.Field(0).Value());
    q.Close();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Units not read for the card: %1").arg(e.Message()));
  }
}

// Replaces the checks instead of adding to them. An id with no line in the list is passed over
// there but stays in FGroups.
void TdlgAddTovar::SetGroups(const QList<int>& groups) {
  FGroups = groups;
  clbGroup->CheckAll(false);
  for (int id : groups) {
    const int line = clbGroup->IndexOfData(id);
    if (line >= 0) clbGroup->SetChecked(line, true);
  }
}

// Makes the check list act like radio buttons: checking a line clears the others. Unchecking is
// let through, so the list may end up with nothing checked, a case SaveCard settles.
void TdlgAddTovar::clbGroupClickCheck(int line, bool checked) {
  if (!checked) return;
  for (int i = 0; i < clbGroup->Count(); ++i)
    if (i != line && clbGroup->Checked(i)) clbGroup->SetChecked(i, false);
}

void TdlgAddTovar::edcTTypeChange() {
  const int type = edcTType->currentData().toInt();
  // 6 and 8 are the currency and the gift certificate in TypeNames. Only typing is blocked: a
  // value already in the field stays there and is still saved.
  edeMinAmount->setReadOnly(type == 6 || type == 8);
}

QString TdlgAddTovar::TovarName() const { return edeName->text(); }
void TdlgAddTovar::SetTovarName(const QString& name) { edeName->setText(name); }

// Prepares the dialog for one item, with 0 meaning a new one. Everything is cleared first because
// a value left from the previous item would be saved into this one. Unlike the list loaders, it
// does not catch query errors, so they reach the caller.
void TdlgAddTovar::SetTovarID(int id) {
  for (QLineEdit* e :
       {edeName, edeSecName, edeShortDesc, edeMinAmount, edeOptAmount, edtTermGood, edtTermWarn})
    e->clear();
  chbDivisible->setChecked(false);
  edcTType->setCurrentIndex(0);
  elcMeasure->setCurrentIndex(0);
  FGroups.clear();
  clbGroup->CheckAll(false);
  memDescription->clear();
  lbxImages->clear();
  FPictureIDs.clear();
  dbiPhoto->clear();
  if (id == 0) {
    FIsNew = true;
    // The id is taken from the generator before the row exists, and SaveCard inserts with it. A
    // cancelled card just leaves a gap in the numbers.
    FTovarID = int(Context().Database->GenId(QStringLiteral("GEN_R_TOVAR_ID")));
    chbAutoCode->setEnabled(true);
    FDescriptionChanged = false;
    BuildTagEditor();
    LoadStorefronts();
    return;
  }
  FIsNew = false;
  FTovarID = id;
  // A code is generated for new items only. SaveCard tests both the enabled state and the check,
  // so both are reset here.
  chbAutoCode->setChecked(false);
  chbAutoCode->setEnabled(false);
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select NAME, SEC_NAME, SHORT_DESC, TTYPE, MEASURE_ID, MIN_AMOUNT, OPT_AMOUNT, TERM_GOOD, "
      "TERM_WARN, DIVISIBLE from R_TOVAR where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  if (!q.Eof()) {
    edeName->setText(q.Value(QStringLiteral("NAME")).toString());
    edeSecName->setText(q.Value(QStringLiteral("SEC_NAME")).toString());
    edeShortDesc->setText(q.Value(QStringLiteral("SHORT_DESC")).toString());
    // TTYPE counts from 1 and the combo from 0, so 3 selects index 2. A null reads as 0, becomes
    // -1 and is clamped to the first entry; a value above 8 selects the last.
    edcTType->setCurrentIndex(
        qBound(0, q.Value(QStringLiteral("TTYPE")).toInt() - 1, TypeNames().size() - 1));
    const int m = elcMeasure->findData(q.Value(QStringLiteral("MEASURE_ID")));
    // A unit id that is not in the list gives -1 and falls back to the blank entry.
    elcMeasure->setCurrentIndex(m < 0 ? 0 : m);
    edeMinAmount->setText(Text(q.Value(QStringLiteral("MIN_AMOUNT")), true));
    edeOptAmount->setText(Text(q.Value(QStringLiteral("OPT_AMOUNT")), true));
    edtTermGood->setText(Text(q.Value(QStringLiteral("TERM_GOOD"))));
    edtTermWarn->setText(Text(q.Value(QStringLiteral("TERM_WARN"))));
    chbDivisible->setChecked(q.Value(QStringLiteral("DIVISIBLE")).toInt() == 1);
  }
  q.Close();
  QList<int> groups;
  q.SetSQL(QStringLiteral("select GROUP_ID from C_GROUPTOVAR where TOVAR_ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  for (; !q.Eof(); q.Next()) groups << q.Field(0).Value().toInt();
  q.Close();
  SetGroups(groups);
  q.SetSQL(QStringLiteral(
      "select VAL_BLOBSTR from CR_TOVAR_TAGS where TOVAR_ID = :ID and TAG_ID = :TAG"));
  q.SetParam(QStringLiteral("ID"), id);
  q.SetParam(QStringLiteral("TAG"), kDescriptionTag);
  q.ExecQuery();
  memDescription->setPlainText(q.Eof() ? QString() : q.Field(0).Value().toString());
  q.Close();
  FDescriptionChanged = false;
  LoadPictures();
  BuildTagEditor();
  LoadStorefronts();
}

// Checks the input, then writes the item, its description and its group links in one transaction.
// False means nothing was stored and the user has been told why; the typed values stay in the
// fields for another try.
bool TdlgAddTovar::SaveCard() {
  const QString name = edeName->text().trimmed();
  if (name.isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть назву товару."), this);
    return false;
  }
  // Value has three states: nullopt is text that is not a valid number, a null QVariant is an
  // empty field and is bound as NULL, and anything else is the number itself.
  struct TNumber {
    QLineEdit* Edit;
    std::optional<QVariant> Value;
    const char* Caption;
  };
  // The parameters further down take these entries by index, 0 to 3, so changing the order here
  // would put values into the wrong columns.
  const TNumber numbers[] = {
      {edeMinAmount, Decimal(edeMinAmount->text()), "Мінімальна кількість на залишку"},
      {edeOptAmount, Decimal(edeOptAmount->text()), "Оптимальна кількість на залишку"},
      {edtTermGood, Whole(edtTermGood->text()), "Типовий термін придатності, днів"},
      {edtTermWarn, Whole(edtTermWarn->text()), "Нагадувати про закінчення терміну"},
  };
  for (const TNumber& n : numbers) {
    if (!n.Value) {
      ShowWarning(QStringLiteral("Поле «%1» містить не число: %2")
                      .arg(QString::fromUtf8(n.Caption), n.Edit->text()),
                  this);
      n.Edit->setFocus();
      return false;
    }
  }
  // An item is meant to sit in a group: with nothing checked the first line is taken, and only an
  // empty list lets the item be saved without links.
  if (clbGroup->CheckedData().isEmpty() && clbGroup->Count() > 0) clbGroup->SetChecked(0, true);
  const QList<int> groups = clbGroup->CheckedData();
  TFbTransaction* write = Context().Write;
  try {
    TFbTransactionScope scope(*write);
    TFbQuery q(Context().Database, write);
    q.SetSQL(
        FIsNew ? QStringLiteral(
                     "insert into R_TOVAR (ID, NAME, SEC_NAME, SHORT_DESC, TTYPE, MEASURE_ID, "
                     "MIN_AMOUNT, "
                     "OPT_AMOUNT, TERM_GOOD, TERM_WARN, DIVISIBLE) values (:ID, :NAME, :SEC_NAME, "
                     ":SHORT_DESC, :TTYPE, :MEASURE_ID, :MIN_AMOUNT, :OPT_AMOUNT, :TERM_GOOD, "
                     ":TERM_WARN, "
                     ":DIVISIBLE)")
               : QStringLiteral(
                     "update R_TOVAR set NAME = :NAME, SEC_NAME = :SEC_NAME, SHORT_DESC = "
                     ":SHORT_DESC, "
                     "TTYPE = :TTYPE, MEASURE_ID = :MEASURE_ID, MIN_AMOUNT = :MIN_AMOUNT, "
                     "OPT_AMOUNT = :OPT_AMOUNT, TERM_GOOD = :TERM_GOOD, TERM_WARN = :TERM_WARN, "
                     "DIVISIBLE = :DIVISIBLE where ID = :ID"));
    // Text made of spaces alone counts as empty and is stored as NULL; other text keeps its
    // spaces.
    auto orNull = [](const QString& t) { return t.trimmed().isEmpty() ? QVariant() : QVariant(t); };
    q.SetParam(QStringLiteral("ID"), FTovarID);
    // Trimming served only the check for an empty name, and the name is stored as typed.
    q.SetParam(QStringLiteral("NAME"), edeName->text());
    q.SetParam(QStringLiteral("SEC_NAME"), orNull(edeSecName->text()));
    q.SetParam(QStringLiteral("SHORT_DESC"), orNull(edeShortDesc->text()));
    q.SetParam(QStringLiteral("TTYPE"), edcTType->currentData());
    q.SetParam(QStringLiteral("MEASURE_ID"), elcMeasure->currentData());
    // Dereferencing is valid for all four because the loop above has already returned on a
    // nullopt.
    q.SetParam(QStringLiteral("MIN_AMOUNT"), *numbers[0].Value);
    q.SetParam(QStringLiteral("OPT_AMOUNT"), *numbers[1].Value);
    q.SetParam(QStringLiteral("TERM_GOOD"), *numbers[2].Value);
    q.SetParam(QStringLiteral("TERM_WARN"), *numbers[3].Value);
    q.SetParam(QStringLiteral("DIVISIBLE"), chbDivisible->isChecked() ? 1 : 0);
    q.ExecQuery();
    if (FDescriptionChanged) {
      const QString text = memDescription->toPlainText();
      // A blank description removes the tag row instead of storing an empty text; SetTovarID shows
      // a missing row as an empty memo.
      if (text.trimmed().isEmpty()) {
        q.SetSQL(
            QStringLiteral("delete from CR_TOVAR_TAGS where TOVAR_ID = :TID and TAG_ID = :TAG"));
      } else {
        q.SetSQL(
            QStringLiteral("update or insert into CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_BLOBSTR) "
                           "values (:TID, :TAG, :TEXT) matching (TOVAR_ID, TAG_ID)"));
        // Only this statement has a TEXT parameter, so it is bound inside the branch, while TID
        // and TAG are common to both and bound after it.
        q.SetParam(QStringLiteral("TEXT"), text);
      }
      q.SetParam(QStringLiteral("TID"), FTovarID);
      q.SetParam(QStringLiteral("TAG"), kDescriptionTag);
      q.ExecQuery();
    }
    // The links are replaced inside the same transaction: a failure keeps the old ones.
    q.SetSQL(QStringLiteral("delete from C_GROUPTOVAR where TOVAR_ID = :TID"));
    q.SetParam(QStringLiteral("TID"), FTovarID);
    q.ExecQuery();
    q.SetSQL(QStringLiteral("insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) values (:GID, :TID)"));
    for (int g : groups) {
      q.SetParam(QStringLiteral("GID"), g);
      q.SetParam(QStringLiteral("TID"), FTovarID);
      q.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Goods card %1 not saved: %2").arg(FTovarID).arg(e.Message()));
    ShowError(QStringLiteral("Не вдалося зберегти товар:\n%1").arg(e.ForUser()), this);
    return false;
  }
  // The state changes only after the commit. A failed insert leaves FIsNew set, so the next OK
  // inserts again with the same id; after a success a further save updates the row.
  FIsNew = false;
  FDescriptionChanged = false;
  FGroups = groups;
  // This runs once the item is committed, so a failure is reported but the item stays saved and
  // the method still returns true.
  if (chbAutoCode->isEnabled() && chbAutoCode->isChecked()) {
    const TFbExecResult r =
        Context().Database->Execute(QStringLiteral("select TOVAR_CODE from GENERATE_NEWCODE(:ID)"),
                                    {{QStringLiteral("ID"), FTovarID}});
    if (!r) {
      LogLine(
          llError,
          QStringLiteral("No new code for goods %1: %2").arg(FTovarID).arg(r.Error()->Message()));
      ShowError(QStringLiteral("Не вдалося згенерувати новий код."), this);
    }
  }
  chbAutoCode->setEnabled(false);
  return true;
}

// The base class's OK handling is reached only with a stored card, so a refused or failed save
// does not accept the dialog.
void TdlgAddTovar::btnOKClick() {
  if (!SaveCard()) return;
  TfrmParentDlg::btnOKClick();
}

TdlgAddTovar::~TdlgAddTovar() = default;

TdlgAddTovar* dlgAddTovar(const TWindowContext& context) {
  return SingleDialog<TdlgAddTovar>(context);
}

// SetTovarID has to come before ShowModal because the shared dialog may still hold the previous
// item. An id of 0 opens a new card, and a result other than mrOk gives false.
bool EditTovarCard(const TWindowContext& context, int tovarId) {
  TdlgAddTovar* dlg = dlgAddTovar(context);
  dlg->SetTovarID(tovarId);
  return dlg->ShowModal() == mrOk;
}
