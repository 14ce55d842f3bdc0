/*
 * Runs the counterparty window: a list, an editor for its current row, and that row's bank
 * accounts and discounts, which follow it through :MAS_ID. The static declaration gives the SQL,
 * the grids and the layout, and the constructor then finds the parts by name and adds the rules
 * between them. Saving from the command or the navigator goes through btnPostChangesClick, which
 * checks the editor first; starting a bank account while a counterparty is being edited does the
 * same. Showing deleted rows swaps a condition in the list's SQL and reopens it. A scanned card
 * code either leads to its holder or, once confirmed, is written to the current row.
 */
#include "f_cagent.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>

#include "core/u_logger.h"
#include "d_addbonus.h"
#include "d_cagenthistory.h"
#include "forms/d_rowedit.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// One list serves the select, refresh, insert and update statements. The names have to be
// separated by exactly a comma and one space, also where the literal is broken, because the two
// functions below split and replace on that pair. REDUCE_PERCENT is left out since it is only
// read.
const char* const kListFields =
    "ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, CERTIF_PASSED, "
    "STATEREG, STATEREG_PASSED, "
    "LICENSE, LICENSE_PASSED, CTYPE, MEM_DATE, CODE_EAN8, LAST_CREATE, DELETED";
// One of these two conditions takes the place of the SHOWDEL macro in the list's where clause. The
// second is true for any row, so the "and ID >= 0" that follows stays valid SQL.
const char* const kHideDeleted = "(DELETED = 0)";
const char* const kShowDeleted = "(1 = 1)";

// Keys and names are matched by position: a stored CTYPE of 6 shows as "Працівник (знижка)". A new
// type needs an entry at the same place in both lists, which the grid and the editor share.
const QStringList& TypeKeys() {
  static const QStringList keys{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  return keys;
}
const QStringList& TypeNames() {
  static const QStringList names{
      "Системний контрагент", "Внутрішній контрагент", "Постачальник",       "Оптовий покупець",
      "Постійний клієнт",     "Постачальник і клієнт", "Працівник (знижка)", "Працівник (націнка)",
      "Дистриб'ютор",         "Постійний покупець"};
  return names;
}

// Turns the field list into parameters by putting a colon in front and after each separator: "ID,
// NAME" becomes ":ID, :NAME".
QString ListInsertSql() {
  QString fields = QLatin1String(kListFields);
  QString values = QStringLiteral(":") + fields;
  values.replace(QStringLiteral(", "), QStringLiteral(", :"));
  return QStringLiteral("insert into VW_R_CONTRAGENTS (") + fields + QStringLiteral(") values (") +
         values + QStringLiteral(")");
}

// Builds pairs such as "NAME = :NAME". ID is left out because the row is found by :OLD_ID and
// keeps its key; LAST_CREATE is left out too, so an update does not touch the registration date.
QString ListUpdateSql() {
  QStringList sets;
  for (const QString& f : QString::fromLatin1(kListFields).split(QStringLiteral(", ")))
    if (f != QLatin1String("ID") && f != QLatin1String("LAST_CREATE"))
      sets << f + QStringLiteral(" = :") + f;
  return QStringLiteral("update VW_R_CONTRAGENTS set ") + sets.join(QStringLiteral(", ")) +
         QStringLiteral(" where ID = :OLD_ID");
}

}  // namespace

const TListWindowDecl& TfrmRCagent::Decl() {
  static const QString fields = QLatin1String(kListFields);
  using C = TCommand<TfrmRCagent>;
  static const C kListCommands[] = {
      {.Name = "btnContragentHistory",
       .Hint = "Подивитись історію змін",
       .Click = &TfrmRCagent::btnContragentHistoryClick,
       .Button = &TfrmRCagent::btnContragentHistory},
      {.Name = "btnUndelCAgent",
       .Hint = "Відновити контрагента",
       .Click = &TfrmRCagent::btnUndelCAgentClick,
       .Button = &TfrmRCagent::btnUndelCAgent},
      {.Name = "btnShowDel",
       .Hint = "Показати видалених контрагентів",
       .Click = &TfrmRCagent::btnShowDelClick,
       .Button = &TfrmRCagent::btnShowDel},
  };
  static const C kEditorCommands[] = {
      {.Name = "btnPostChanges",
       .Hint = "Записати зміни",
       .Click = &TfrmRCagent::btnPostChangesClick,
       .Button = &TfrmRCagent::btnPostChanges},
      {.Name = "btnCancelChanges",
       .Hint = "Відхилити зміни",
       .Click = &TfrmRCagent::btnCancelChangesClick,
       .Button = &TfrmRCagent::btnCancelChanges},
  };
  static const C kDiscountCommands[] = {
      {.Name = "btnAddBonus",
       .Hint = "Додати бонусну суму",
       .Click = &TfrmRCagent::btnAddBonusClick,
       .Button = &TfrmRCagent::btnAddBonus},
  };
  using B = TDBNavigator;
  // Shared by the counterparty list and the bank accounts. The discount navigator gets only first
  // and last, as its dataset comes from a procedure and declares no insert, update or delete
  // statement.
  static const QList<B::TButton> kEditButtons{B::nbFirst, B::nbLast, B::nbInsert, B::nbDelete,
                                              B::nbPost};
  // In the list's SQL, @@SHOWDEL%...@ is a macro with its default text after the percent sign, so
  // at first the clause reads "where (DELETED = 0) and ID >= 0". Rows with a negative id stay out
  // of the list whichever condition is set. The refresh statement filters by ID alone, so a row
  // can be re-read even if it is marked as deleted.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRCagent"),
      .DocumentType = 7,
      .Title = QStringLiteral("Довідник контрагентів"),
      .DataSets =
          {{.Name = QStringLiteral("fdsContragents"),
            .SelectSQL = "select " + fields +
                         ", REDUCE_PERCENT from VW_R_CONTRAGENTS where @@SHOWDEL%" +
                         QLatin1String(kHideDeleted) + "@ and ID >= 0",
            .InsertSQL = ListInsertSql(),
            .UpdateSQL = ListUpdateSql(),
            .DeleteSQL = QStringLiteral("delete from VW_R_CONTRAGENTS where ID = :OLD_ID"),
            .RefreshSQL =
                "select " + fields + ", REDUCE_PERCENT from VW_R_CONTRAGENTS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_CONTRAGENTS_ID")},
           {.Name = QStringLiteral("fdsAccounts"),
            .SelectSQL =
                QStringLiteral("select ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT from R_BANKS "
                               "where CAGENT = :MAS_ID order by ID"),
            .InsertSQL = QStringLiteral(
                "insert into R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT) "
                "values (:ID, :CAGENT, :NAME, :ACCOUNT, :MFO, coalesce(:IS_DEFAULT, 0))"),
            .UpdateSQL = QStringLiteral(
                "update R_BANKS set CAGENT = :CAGENT, NAME = :NAME, ACCOUNT = :ACCOUNT, "
                "MFO = :MFO, IS_DEFAULT = :IS_DEFAULT where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from R_BANKS where ID = :OLD_ID"),
            .RefreshSQL = QStringLiteral(
                "select ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT from R_BANKS where ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_BANKS_ID"),
            .Master = QStringLiteral("fdsContragents")},
           {.Name = QStringLiteral("fdsDiscountInfo"),
            .SelectSQL = QStringLiteral(
                "select RD_ID, RD_NUMBER, RD_SUMM, RD_PERCENT, RD_NOTE, RD_FORWHAT_ID, "
                "RD_FORWHAT, RD_FORWHOM_ID, RD_FORWHOM from GET_REDUCE_SYSTEM_FOR_CAGENT(:MAS_ID)"),
            .Master = QStringLiteral("fdsContragents")}},
      .Grids =
          {{.Name = QStringLiteral("edbContragents"),
            .DataSet = QStringLiteral("fdsContragents"),
            .Columns =
                {{.Field = "ID", .Caption = "ІД", .Width = 50},
                 {.Field = "NAME", .Caption = "Офіційна назва", .Width = 220},
                 {.Field = "ALIAS", .Caption = "Робоча назва", .Width = 160},
                 {.Field = "ADRESS", .Caption = "Адреса", .Width = 200},
                 {.Field = "PHONE", .Caption = "Телефон", .Width = 110},
                 {.Field = "PHAX", .Caption = "Факс", .Width = 110, .DefaultVisible = false},
                 {.Field = "EMAIL", .Caption = "Е-пошта", .Width = 140},
                 {.Field = "IPN", .Caption = "ІПН", .Width = 100},
                 {.Field = "EDRPOU", .Caption = "ЄДРПОУ", .Width = 90},
                 {.Field = "CERTIFICATE",
                  .Caption = "Номер свідоцтва",
                  .Width = 100,
                  .DefaultVisible = false},
                 {.Field = "CERTIF_PASSED",
                  .Caption = "Ким і коли видано",
                  .Width = 160,
                  .DefaultVisible = false},
                 {.Field = "STATEREG",
                  .Caption = "Номер держ.реєстр",
                  .Width = 100,
                  .DefaultVisible = false},
                 {.Field = "STATEREG_PASSED",
                  .Caption = "Ким і коли видано держ.реєстр",
                  .Width = 160,
                  .DefaultVisible = false},
                 {.Field = "LICENSE",
                  .Caption = "Номер ліцензії",
                  .Width = 100,
                  .DefaultVisible = false},
                 {.Field = "LICENSE_PASSED",
                  .Caption = "Ким і коли видана ліцензія",
                  .Width = 160,
                  .DefaultVisible = false},
                 {.Field = "CTYPE",
                  .Caption = "Тип к-агента",
                  .Width = 150,
                  .Keys = TypeKeys(),
                  .Picks = TypeNames()},
                 {.Field = "MEM_DATE",
                  .Caption = "Памятна дата",
                  .Width = 90,
                  .Format = "yyyy.MM.dd"},
                 {.Field = "CODE_EAN8", .Caption = "Код", .Width = 100},
                 {.Field = "LAST_CREATE",
                  .Caption = "Дата реєстрації у базі даних",
                  .Width = 130,
                  .DefaultVisible = false},
                 {.Field = "DELETED", .Caption = "Видалено", .Width = 60, .DefaultVisible = false},
                 {.Field = "REDUCE_PERCENT",
                  .Caption = "Відсоток знижки",
                  .Width = 70,
                  .ReadOnly = true}}},
           {.Name = QStringLiteral("edbAccounts"),
            .DataSet = QStringLiteral("fdsAccounts"),
            .Columns =
                {
                    {.Field = "ID",
                     .Caption = "Ідентифікатор",
                     .Width = 60,
                     .Visible = false,
                     .ReadOnly = true},
                    {.Field = "CAGENT",
                     .Caption = "ІД контрагента",
                     .Width = 60,
                     .Visible = false,
                     .ReadOnly = true},
                    {.Field = "NAME", .Caption = "Назва банку", .Width = 200},
                    {.Field = "ACCOUNT", .Caption = "Рахунок", .Width = 200},
                    {.Field = "MFO", .Caption = "МФО", .Width = 80},
                    {.Field = "IS_DEFAULT", .Caption = "Основний", .Width = 60, .CheckBox = true}},
            .ReadOnly = false},
           {.Name = QStringLiteral("edbDiscountInfo"),
            .DataSet = QStringLiteral("fdsDiscountInfo"),
            .Columns =
                {{.Field = "RD_ID", .Caption = "Ідентифікатор", .Width = 60, .Visible = false},
                 {.Field = "RD_NUMBER", .Caption = "Пріоритет", .Width = 60},
                 {.Field = "RD_SUMM", .Caption = "Мінімальна сума", .Width = 90, .Format = "0.00"},
                 {.Field = "RD_PERCENT", .Caption = "Відсоток знижки", .Width = 70},
                 {.Field = "RD_NOTE", .Caption = "Примітка", .Width = 160},
                 {.Field = "RD_FORWHAT_ID", .Caption = "Тип знижки", .Width = 60, .Visible = false},
                 {.Field = "RD_FORWHAT", .Caption = "На що знижка", .Width = 120},
                 {.Field = "RD_FORWHOM_ID",
                  .Caption = "Тип отримувача",
                  .Width = 60,
                  .Visible = false},
                 {.Field = "RD_FORWHOM", .Caption = "Отримувач знижки", .Width = 120}}}},
      .Panes = {
          {.Kind = TPaneKind::Split,
           .Name = "splCagents",
           .Orientation = Qt::Horizontal,
           .Panes = {{.Kind = TPaneKind::Box,
                      .Name = "pnlList",
                      .Panes = {{.Kind = TPaneKind::Tools,
                                 .Navigator = "dnvContragents",
                                 .Grid = "edbContragents",
                                 .Buttons = kEditButtons,
                                 .Commands = CommandRow<TfrmRCagent>(kListCommands)},
                                {.Name = "edbContragents", .Stretch = 1}}},
                     {.Kind = TPaneKind::Box,
                      .Name = "pnlDetails",
                      .Panes = {{.Kind = TPaneKind::Editor,
                                 .Editor = &EditorDecl(),
                                 .DataSet = "fdsContragents",
                                 .Commands = CommandRow<TfrmRCagent>(kEditorCommands)},
                                {.Name = "edbAccounts"},
                                {.Kind = TPaneKind::Tools,
                                 .Name = "pnlAccountsButtons",
                                 .Navigator = "dnvAccounts",
                                 .Grid = "edbAccounts",
                                 .Buttons = kEditButtons},
                                {.Name = "edbDiscountInfo", .Stretch = 1},
                                {.Kind = TPaneKind::Tools,
                                 .Name = "pnlDiscountButtons",
                                 .Navigator = "dnvDiscountInfo",
                                 .Grid = "edbDiscountInfo",
                                 .Buttons = {B::nbFirst, B::nbLast},
                                 .Commands = CommandRow<TfrmRCagent>(kDiscountCommands)}}}}}}};
  // The panes form a horizontal split: the list with its buttons on one side; the editor, bank
  // accounts and discounts stacked on the other. Panes refer to grids and datasets by name, so a
  // renamed grid has to be changed here and in the constructor as well.
  return decl;
}

TfrmRCagent::TfrmRCagent(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  fdsAccounts = DeclaredDataSet(QStringLiteral("fdsAccounts"));
  fdsDiscountInfo = DeclaredDataSet(QStringLiteral("fdsDiscountInfo"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  edbAccounts = DeclaredGrid(QStringLiteral("edbAccounts"));
  edbDiscountInfo = DeclaredGrid(QStringLiteral("edbDiscountInfo"));
  // BeforePost puts off taking the key until the row is stored, so a cancelled insert uses up no
  // generator value. It also means a new counterparty has no id before Post, which the bank
  // account handlers below have to allow for.
  fdsContragents->SetGenerator(QStringLiteral("GEN_R_CONTRAGENTS_ID"), TFbKeyTaking::BeforePost);
  fdsAccounts->SetGenerator(QStringLiteral("GEN_R_BANKS_ID"), TFbKeyTaking::BeforePost);
  // These names come from the pane and editor declarations. A name that no longer matches gives a
  // null pointer, and several of them are used without a test further down.
  dnvContragents = findChild<TDBNavigator*>(QStringLiteral("dnvContragents"));
  dnvAccounts = findChild<TDBNavigator*>(QStringLiteral("dnvAccounts"));
  dnvDiscountInfo = findChild<TDBNavigator*>(QStringLiteral("dnvDiscountInfo"));
  pnlEditor = findChild<TRowEditPanel*>(QStringLiteral("pnlEditor"));
  pnlAccountsButtons = findChild<QWidget*>(QStringLiteral("pnlAccountsButtons"));
  pnlDiscountButtons = findChild<QWidget*>(QStringLiteral("pnlDiscountButtons"));
  // Editors are looked up by field name, not by widget name, and the type asked for has to fit the
  // declared editor: a choice is a QComboBox, a date is a QDateEdit.
  edtName = pnlEditor->EditorAs<QLineEdit>(QStringLiteral("NAME"));
  edtAlias = pnlEditor->EditorAs<QLineEdit>(QStringLiteral("ALIAS"));
  edtCodeEAN8 = pnlEditor->EditorAs<QLineEdit>(QStringLiteral("CODE_EAN8"));
  cmbType = pnlEditor->EditorAs<QComboBox>(QStringLiteral("CTYPE"));
  dtpMemDate = pnlEditor->EditorAs<QDateEdit>(QStringLiteral("MEM_DATE"));
  // The post button runs the same checks as "Записати зміни".
  QObject::disconnect(dnvContragents->Button(TDBNavigator::nbPost), &QToolButton::clicked,
                      dnvContragents, nullptr);
  // Without the disconnect above, the navigator would handle the same click as well and could post
  // past the checks.
  connect(dnvContragents->Button(TDBNavigator::nbPost), &QToolButton::clicked, this,
          [this] { btnPostChangesClick(); });
  // The groups tree stays, but does not filter this list; there are no tags here.
  if (QWidget* tags = pnlOptions->findChild<QWidget*>(QStringLiteral("pnlTags"))) tags->hide();

  // A new row starts at the official name, the first field that btnPostChangesClick requires.
  fdsContragents->AfterInsert.Add([this](TFbDataSet&) { edtName->setFocus(); });
  // An account needs its counterparty's id: a counterparty being typed is stored first.
  fdsAccounts->BeforeInsert.Add([this](TFbDataSet&) {
    const TFbDataSetState state = fdsContragents->State();
    if (state == TFbDataSetState::Edit || state == TFbDataSetState::Insert) btnPostChangesClick();
    // btnPostChangesClick returns nothing, so success is judged by the state: if a check failed,
    // the row is still in Edit or Insert and the new account is aborted. The same happens when
    // there is no current counterparty to own it.
    if (fdsContragents->State() != TFbDataSetState::Browse || fdsContragents->RecNo() < 0)
      throw EAbort();
  });
  fdsAccounts->BeforePost.Add([this](TFbDataSet& ds) {
    // Set at each post, for edited accounts too, so the owner is the current counterparty whatever
    // the hidden CAGENT column holds.
    ds.SetFieldValue(QStringLiteral("CAGENT"), fdsContragents->FieldValue(QStringLiteral("ID")));
  });
  fdsAccounts->AfterPost.Add([this](TFbDataSet&) {
    // The reload is queued so that it runs from the event loop after Post has returned, instead of
    // replacing the rows while the dataset is still posting. By then the dataset may have been
    // closed, hence the test. With this window as context object, Qt drops the call if the window
    // is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (fdsAccounts->Active()) fdsAccounts->FullRefresh();
        },
        Qt::QueuedConnection);
  });
  edbContragents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    const bool deleted =
        fdsContragents->Value(row, fdsContragents->FieldIndex(QStringLiteral("DELETED"))).toInt() !=
        0;
    // Rows marked as deleted, visible once the SHOWDEL condition is switched, are grey. Others
    // take the palette's text colour, so they follow the system theme.
    style.Foreground = deleted ? QColor(128, 128, 128) : palette().color(QPalette::WindowText);
  });
}

// The declaration has to be static because Decl stores its address in the editor pane. Choices for
// CTYPE come from the same two lists as the grid column, so both show one name for a type.
const TRowEditDecl& TfrmRCagent::EditorDecl() {
  static const TRowEditDecl decl{
      .Name = QStringLiteral("pnlEditor"),
      .Fields = {
          {.Field = "NAME", .Caption = "Офіційна назва", .Name = "edtName", .MaxLength = 256},
          {.Field = "ALIAS", .Caption = "Робоча назва", .Name = "edtAlias", .MaxLength = 256},
          {.Field = "ADRESS", .Caption = "Адреса", .Name = "edtAdress", .MaxLength = 256},
          {.Field = "PHONE", .Caption = "Телефон", .Name = "edtPhone", .MaxLength = 64},
          {.Field = "PHAX", .Caption = "Факс", .Name = "edtPhax", .MaxLength = 64},
          {.Field = "EMAIL", .Caption = "Е-пошта", .Name = "edtEmail", .MaxLength = 64},
          {.Field = "IPN", .Caption = "ІПН", .Name = "edtIPN", .MaxLength = 16},
          {.Field = "EDRPOU", .Caption = "ЄДРПОУ", .Name = "edtEDRPOU", .MaxLength = 16},
          {.Field = "CERTIFICATE",
           .Caption = "Номер свідоцтва",
           .Name = "edtCertificate",
           .MaxLength = 32},
          {.Field = "CERTIF_PASSED",
           .Caption = "Ким і коли видано",
           .Name = "edtCertifPassed",
           .MaxLength = 256},
          {.Field = "STATEREG",
           .Caption = "Номер держ.реєстр",
           .Name = "edtStateReg",
           .MaxLength = 32},
          {.Field = "STATEREG_PASSED",
           .Caption = "Ким і коли видано держ.реєстр",
           .Name = "edtStateRegPassed",
           .MaxLength = 256},
          {.Field = "LICENSE", .Caption = "Номер ліцензії", .Name = "edtLicense", .MaxLength = 32},
          {.Field = "LICENSE_PASSED",
           .Caption = "Ким і коли видана ліцензія",
           .Name = "edtLicensePassed",
           .MaxLength = 256},
          {.Field = "CODE_EAN8",
           .Caption = "Код",
           .Name = "edtCodeEAN8",
           .MaxLength = 18,
           .Digits = true},
          {.Field = "CTYPE",
           .Caption = "Тип к-агента",
           .Editor = TFieldEditor::Choice,
           .Name = "cmbType",
           .Keys = TypeKeys(),
           .Picks = TypeNames()},
          {.Field = "MEM_DATE",
           .Caption = "Памятна дата",
           .Editor = TFieldEditor::Date,
           .Name = "dtpMemDate",
           .Format = "yyyy.MM.dd"}}};
  return decl;
}

// The flag and the macro are reset together, as btnShowDelClick relies on them agreeing. This
// happens before the base call so that a list opened there already hides deleted rows.
void TfrmRCagent::InitializeForm() {
  FDocumentType = 7;
  FShowDeleted = false;
  fdsContragents->SetMacro(QStringLiteral("SHOWDEL"), QLatin1String(kHideDeleted));
  TfrmParentChild::InitializeForm();
  // The editor is filled last, when the base class has finished its own setup.
  pnlEditor->Load();
}

// The sizes are set after the base call, so they prevail over any sizes restored from stored
// settings.
void TfrmRCagent::LoadFormSettings() {
  TfrmParentChild::LoadFormSettings();
  pnlEditor->setFixedHeight(289);
  edbAccounts->setFixedHeight(80);
  pnlAccountsButtons->setFixedHeight(55);
  edbDiscountInfo->setMinimumHeight(110);
  pnlDiscountButtons->setFixedHeight(32);
}

QAbstractItemModel* TfrmRCagent::HeaderDS() const { return edbContragents->Model(); }

// --- editing -------------------------------------------------------------------------------

void TfrmRCagent::btnPostChangesClick() {
  // Blanks are no name: the database refuses them too.
  if (edtName->text().trimmed().isEmpty()) {
    // The checks read the editor's controls, not the dataset. Each early return leaves the row in
    // Edit or Insert with the typed text in place, and the BeforeInsert handler of the bank
    // accounts recognises a refusal by that.
    ShowWarning(QStringLiteral("Заповніть поле \"Назва\""), this);
    return;
  }
  if (edtAlias->text().trimmed().isEmpty()) {
    ShowWarning(QStringLiteral("Заповніть поле \"Скорочено\""), this);
    return;
  }
  // No type chosen is index -1. The system type has key 0 and index 0, so it passes.
  if (cmbType->currentIndex() < 0) {
    ShowWarning(QStringLiteral("Задайте тип контрагента"), this);
    return;
  }
  // In Browse there is nothing to store, and the click ends here without an error once the checks
  // have passed.
  const TFbDataSetState state = fdsContragents->State();
  if (state == TFbDataSetState::Edit || state == TFbDataSetState::Insert) fdsContragents->Post();
}

// Leaves the row as it was last stored. In Browse there is no edit to drop, so the call is
// skipped.
void TfrmRCagent::btnCancelChangesClick() {
  if (fdsContragents->State() != TFbDataSetState::Browse) fdsContragents->Cancel();
}

void TfrmRCagent::btnShowDelClick() {
  FShowDeleted = !FShowDeleted;
  // A new macro text takes effect only when the select runs again, so the dataset is closed and
  // reopened below. If it was closed before, the click opens it.
  fdsContragents->SetMacro(QStringLiteral("SHOWDEL"),
                           QLatin1String(FShowDeleted ? kShowDeleted : kHideDeleted));
  // The text names what the next click will do, not the present state: while deleted rows are
  // shown it offers to hide them.
  btnShowDel->setToolTip(FShowDeleted ? QStringLiteral("Не показувати видалених контрагентів")
                                      : QStringLiteral("Показати видалених контрагентів"));
  btnShowDel->setText(btnShowDel->toolTip());
  if (fdsContragents->Active()) fdsContragents->Close();
  fdsContragents->Open();
}

void TfrmRCagent::btnUndelCAgentClick() {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return;
  // Writes to the table itself, past the dataset, so the current row still holds the old DELETED
  // value until it is refreshed.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("update r_contragents set deleted = 0 where id = :ID"),
      {{QStringLiteral("ID"), fdsContragents->FieldValue(QStringLiteral("ID"))}});
  if (!result) {
    ShowError(QStringLiteral("Не вдалося відновити контрагента:\r\n") + result.UserMessage(), this);
    return;
  }
  // Re-reads just this row by its id, which is enough to clear its grey colour and keeps the
  // user's place in the list.
  fdsContragents->Refresh();
}

void TfrmRCagent::btnContragentHistoryClick() {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return;
  TdlgCagentHistory* dlg = dlgCagentHistory(Context());
  // The id is handed over before the dialog opens, so that it shows the history of the current
  // counterparty.
  dlg->SetContragentID(fdsContragents->FieldValue(QStringLiteral("ID")).toInt());
  dlg->ShowModal();
}

void TfrmRCagent::btnAddBonusClick() {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return;
  TdlgAddBonus* dlg = dlgAddBonus(Context());
  dlg->SetCagentAlias(fdsContragents->FieldValue(QStringLiteral("ALIAS")).toString());
  // Clears an amount left from an earlier use. Since zero is refused after the dialog closes,
  // pressing OK without entering a sum stores nothing.
  dlg->SetBonusSumm(TDecimal());
  if (dlg->ShowModal() != mrOk) return;
  const TDecimal summ = dlg->BonusSumm();
  if (summ.IsZero()) {
    ShowWarning(QStringLiteral("Сума бонусу вказана невірно"), this);
    return;
  }
  // The dialog does the storing itself; this window only gives it the id of the current
  // counterparty and reports a failure.
  const TFbExecResult result = dlg->StoreBonus(fdsContragents->FieldValue(QStringLiteral("ID")));
  if (!result) {
    ShowError(QStringLiteral("Не вдалося додати бонус:\r\n") + result.UserMessage(), this);
    return;
  }
  // The settings are saved before the discounts are reopened and loaded again afterwards, so that
  // column changes the user has made outlast the reopening. The reopening itself is needed to show
  // the effect of the bonus.
  SaveFormSettings();
  fdsDiscountInfo->Close();
  fdsDiscountInfo->Open();
  ReloadFormSettings();
}

// --- card codes ----------------------------------------------------------------------------

void TfrmRCagent::ScanBarcode(const QString& code) {
  // A code that has a holder never changes data: the list moves to the holder, or a message names
  // them. Only a code nobody holds can be given to the current counterparty, and only after a
  // question.
  if (!fdsContragents->Active()) return;
  const QString trimmed = code.trimmed();
  // The holder is looked up in the table, hidden and deleted counterparties included.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select first 1 ID, coalesce(ALIAS, NAME) as HOLDER from R_CONTRAGENTS "
                     "where nullif(trim(CODE_EAN8), '') = :CODE"));
  // Both sides are trimmed, so a stored " 123 " matches a scanned "123". Stored blanks become null
  // through nullif, so an empty scan does not match the counterparties without a code. If several
  // rows hold the code, "first 1" returns a single one.
  q.SetParam(QStringLiteral("CODE"), trimmed);
  q.ExecQuery();
  // The holder's values are copied out before Close, as the query's current row is not available
  // after it.
  const bool held = !q.Eof();
  const QVariant holderId = held ? q.Value(QStringLiteral("ID")) : QVariant();
  const QString holder = held ? q.Value(QStringLiteral("HOLDER")).toString() : QString();
  q.Close();
  if (held) {
    // Locate searches only the loaded list, so it fails for a holder the list leaves out, such as
    // a deleted one while deleted rows are hidden. The message then gives the alias, or the
    // official name if there is no alias.
    if (fdsContragents->Locate(QStringLiteral("ID"), holderId)) return;
    ShowInformation(
        QStringLiteral("Код картки %1 вже належить контрагенту %2.").arg(trimmed, holder), this);
    return;
  }
  // Without a current row there is nobody to receive the code, so the scan is dropped without a
  // message.
  if (fdsContragents->RecNo() < 0) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете замінити код контрагента?"), this)) return;
  // A row already being edited or inserted stays in that state, and Post below stores its other
  // pending changes together with the code.
  if (fdsContragents->State() == TFbDataSetState::Browse) fdsContragents->Edit();
  fdsContragents->SetFieldValue(QStringLiteral("CODE_EAN8"), trimmed);
  try {
    fdsContragents->Post();
  } catch (const EFbError& e) {
    // The database can still refuse the code after the lookup found no holder. Cancel returns the
    // row to its stored values, which also drops other unsaved changes in it. The log gets the
    // technical text, the user the readable one.
    fdsContragents->Cancel();
    LogLine(llWarn,
            QStringLiteral("Card code %1 refused: %2").arg(trimmed, QString::fromUtf8(e.what())));
    ShowError(QStringLiteral("Код картки не записано:\r\n") + e.ForUser(), this);
  }
}
