/*
 * Builds a tabbed window for editing the discount rules kept in S_REDUCESYSTEM. Three tabs show
 * subsets of that table in grids edited in place, while the fourth lists the rows of
 * GET_REDUCE_SYSTEM beside an editor for the current one. Moving through that list runs
 * LoadEditor, which copies the rule into the controls and the Reduce... fields; the picker buttons
 * change only those fields, and btnApplyClick checks them and writes them to the table. The tab
 * order matters, because refreshing and deleting choose their data set by the index of the open
 * tab.
 */
#include "f_reducesys.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "d_reducedlgs.h"
#include "groups/d_grouplist.h"
#include "groups/d_selonegroup.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_tools.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Keeps a rule only when none of the three recipient columns is set. DELETED may be null, which
// counts as not deleted.
const QString kNoWhom = QStringLiteral(
    "R.CONTRAGENT_ID is null and R.CONTRAGENT_GROUP is null and R.CONTRAGENT_TYPE is null "
    "and coalesce(R.DELETED, 0) = 0");
// Shared by both halves of the union below, whose column lists must match in number and order.
const QString kGoodsColumns = QStringLiteral(
    "R.ID, R.PRIORITY, R.MIN_SUMM, R.PERCENT_VALUE, R.NOTE, R.TOVAR_ID, R.GROUP_ID, "
    "R.REDUCE_ACTION_TYPE, "
    "R.REDUCE_ACTION_PARAM");
// The first half takes rules for one goods item and the second takes rules for a goods group, each
// giving its own name as NAME. A rule with both ids set, or with neither, appears in no half. The
// union is wrapped as X so that RefreshSQL can add a single "where X.ID = :ID" that covers both
// halves.
const QString kGoodsSelect =
    QStringLiteral("select X.* from (select ") + kGoodsColumns +
    QStringLiteral(
        ", T.NAME from S_REDUCESYSTEM R join R_TOVAR T on T.ID = R.TOVAR_ID "
        "where R.GROUP_ID is null and ") +
    kNoWhom + QStringLiteral(" union all select ") + kGoodsColumns +
    QStringLiteral(
        ", G.NAME from S_REDUCESYSTEM R join R_GROUPS G on G.ID = R.GROUP_ID "
        "where R.TOVAR_ID is null and ") +
    kNoWhom + QStringLiteral(") X");
// Goods are left joined because a rule may name only the counterparty. Rules with MIN_SUMM other
// than 0, null included, are not listed, which is why the insert and update statements turn a null
// sum into 0. The text must end inside its where clause, since RefreshSQL continues it with "and"
// and SelectSQL with "order by".
const QString kPersonalSelect = QStringLiteral(
    "select R.ID, R.PRIORITY, R.MIN_SUMM, R.PERCENT_VALUE, R.PRICE_VALUE, R.NOTE, R.CONTRAGENT_ID, "
    "R.REDUCE_ACTION_TYPE, "
    "R.REDUCE_ACTION_PARAM, R.TOVAR_ID, R.COUNT_PURCHASES, C.NAME, C.CODE_EAN8, T.NAME as NAME1 "
    "from S_REDUCESYSTEM R "
    "join R_CONTRAGENTS C on C.ID = R.CONTRAGENT_ID left join R_TOVAR T on T.ID = R.TOVAR_ID "
    "where R.MIN_SUMM = 0 and coalesce(R.DELETED, 0) = 0");
// The type name is worked out in the query, so it is read-only in the grid; a type outside 2 to 9
// gives a null name but the row is still listed. As with the personal rules, the text ends in a
// where clause that others extend.
const QString kDiscountSelect = QStringLiteral(
    "select ID, PRIORITY, MIN_SUMM, PERCENT_VALUE, NOTE, CONTRAGENT_TYPE, REDUCE_ACTION_TYPE, "
    "REDUCE_ACTION_PARAM, "
    "COUNT_DAYS, cast(case CONTRAGENT_TYPE when 2 then 'Постачальники' when 3 then 'Оптовики' when "
    "4 then 'Клієнти' "
    "when 5 then 'Постачальники і клієнти' when 6 then 'Працівники зі знижкою' when 7 then "
    "'Працівники з націнкою' "
    "when 8 then 'Дистриб’ютори' when 9 then 'Покупці' end as varchar(64)) as CAGENT_TYPE_NAME "
    "from S_REDUCESYSTEM "
    "where CONTRAGENT_TYPE is not null and coalesce(DELETED, 0) = 0");
// The order is part of the stored data: REDUCE_ACTION_PARAM holds the position in this list plus
// 1. Inserting or moving an entry would change the meaning of rules already saved.
const QStringList kPayMethods = {
    QStringLiteral("Розрахунок готівкою"), QStringLiteral("Безготівковий розрахунок"),
    QStringLiteral("Розрахунок по терміналу"), QStringLiteral("Товарний кредит")};
// Used by the three editable data sets and by DeleteCurrent, so the parameter keeps the name
// OLD_ID in both uses.
const QString kDeleteRule = QStringLiteral("delete from S_REDUCESYSTEM where ID = :OLD_ID");

// Lays out one page from top to bottom: the wrapped explanation, the grid, then the buttons pushed
// to the left by a stretch. The buttons are passed by value as pointers, so they must already
// exist when this is called.
QWidget* Tab(QTabWidget* tabs, const QString& caption, const QString& note, TDBGrid* grid,
             std::initializer_list<QToolButton*> buttons) {
  auto* page = new QWidget(tabs);
  auto* box = new QVBoxLayout(page);
  auto* explanation = new QLabel(note, page);
  explanation->setWordWrap(true);
  box->addWidget(explanation);
  box->addWidget(grid);
  auto* row = new QHBoxLayout;
  for (QToolButton* b : buttons) row->addWidget(b);
  row->addStretch();
  box->addLayout(row);
  tabs->addTab(page, caption);
  return page;
}

// A whole number typed into an edit; nullopt when it is not one.
std::optional<int> WholeNumber(const QLineEdit* edit) {
  // Spaces around the number are ignored, so " 15 " gives 15, while an empty text or "7.5" gives
  // nullopt.
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

// Turns the "nothing chosen" value -1, and 0 as well, into a database null, so that no such id is
// written to a reference column.
QVariant IdOrNull(int id) { return id > 0 ? QVariant(id) : QVariant(); }

}  // namespace

// Describes the four data sets and their grids, tied together by name. The goods and personal sets
// can insert rows and take ids from the same generator; the accumulative set has no insert
// statement, because its rows are added through a procedure in btnAddAccumClick. The combined list
// has only a select, so changes to it go through SQL run by the editor's own methods.
const TListWindowDecl& TfrmReduceSystem::Decl() {
  // Built once, on the first call, and shared by all windows of this class, so it must hold
  // nothing that depends on a particular window.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmReduceSystem"),
      .DocumentType = 38,
      .Title = QStringLiteral("Система знижок"),
      .DataSets =
          {{.Name = QStringLiteral("fdsReduceGoods"),
            .SelectSQL = kGoodsSelect,
            .InsertSQL = QStringLiteral("insert into S_REDUCESYSTEM (ID, PRIORITY, MIN_SUMM, "
                                        "PERCENT_VALUE, NOTE, TOVAR_ID, GROUP_ID, "
                                        "REDUCE_ACTION_TYPE, REDUCE_ACTION_PARAM) values (:ID, "
                                        ":PRIORITY, coalesce(:MIN_SUMM, 0), "
                                        ":PERCENT_VALUE, nullif(trim(:NOTE), ''), :TOVAR_ID, "
                                        ":GROUP_ID, :REDUCE_ACTION_TYPE, "
                                        ":REDUCE_ACTION_PARAM)"),
            .UpdateSQL =
                QStringLiteral("update S_REDUCESYSTEM set PRIORITY = :PRIORITY, MIN_SUMM = "
                               "coalesce(:MIN_SUMM, 0), "
                               "PERCENT_VALUE = :PERCENT_VALUE, NOTE = nullif(trim(:NOTE), ''), "
                               "TOVAR_ID = :TOVAR_ID, "
                               "GROUP_ID = :GROUP_ID, REDUCE_ACTION_TYPE = :REDUCE_ACTION_TYPE, "
                               "REDUCE_ACTION_PARAM = :REDUCE_ACTION_PARAM where ID = :OLD_ID"),
            .DeleteSQL = kDeleteRule,
            .RefreshSQL = kGoodsSelect + QStringLiteral(" where X.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_REDUCESYSTEM_ID")},
           {.Name = QStringLiteral("fdsReducePersonal"),
            .SelectSQL = kPersonalSelect + QStringLiteral(" order by R.CONTRAGENT_ID, R.ID"),
            .InsertSQL = QStringLiteral("insert into S_REDUCESYSTEM (ID, PRIORITY, MIN_SUMM, "
                                        "PERCENT_VALUE, PRICE_VALUE, NOTE, "
                                        "CONTRAGENT_ID, REDUCE_ACTION_TYPE, REDUCE_ACTION_PARAM, "
                                        "TOVAR_ID, COUNT_PURCHASES) values "
                                        "(:ID, :PRIORITY, coalesce(:MIN_SUMM, 0), :PERCENT_VALUE, "
                                        ":PRICE_VALUE, nullif(trim(:NOTE), ''), "
                                        ":CONTRAGENT_ID, :REDUCE_ACTION_TYPE, "
                                        ":REDUCE_ACTION_PARAM, :TOVAR_ID, :COUNT_PURCHASES)"),
            .UpdateSQL = QStringLiteral(
                "update S_REDUCESYSTEM set PRIORITY = :PRIORITY, MIN_SUMM = coalesce(:MIN_SUMM, "
                "0), "
                "PERCENT_VALUE = :PERCENT_VALUE, PRICE_VALUE = :PRICE_VALUE, NOTE = "
                "nullif(trim(:NOTE), ''), "
                "CONTRAGENT_ID = :CONTRAGENT_ID, REDUCE_ACTION_TYPE = :REDUCE_ACTION_TYPE, "
                "REDUCE_ACTION_PARAM = :REDUCE_ACTION_PARAM, TOVAR_ID = :TOVAR_ID, "
                "COUNT_PURCHASES = :COUNT_PURCHASES where ID = :OLD_ID"),
            .DeleteSQL = kDeleteRule,
            .RefreshSQL = kPersonalSelect + QStringLiteral(" and R.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_REDUCESYSTEM_ID")},
           {.Name = QStringLiteral("fdsReduceDiscount"),
            .SelectSQL = kDiscountSelect + QStringLiteral(" order by PRIORITY, ID"),
            .UpdateSQL = QStringLiteral(
                "update S_REDUCESYSTEM set PRIORITY = :PRIORITY, MIN_SUMM = coalesce(:MIN_SUMM, "
                "0), "
                "PERCENT_VALUE = :PERCENT_VALUE, NOTE = nullif(trim(:NOTE), ''), "
                "CONTRAGENT_TYPE = :CONTRAGENT_TYPE, REDUCE_ACTION_TYPE = :REDUCE_ACTION_TYPE, "
                "REDUCE_ACTION_PARAM = :REDUCE_ACTION_PARAM, COUNT_DAYS = :COUNT_DAYS where ID = "
                ":OLD_ID"),
            .DeleteSQL = kDeleteRule,
            .RefreshSQL = kDiscountSelect + QStringLiteral(" and ID = :ID"),
            .KeyField = QStringLiteral("ID")},
           {.Name = QStringLiteral("fdsReduceSystem"),
            .SelectSQL = QStringLiteral("select RD_ID, RD_NUMBER, RD_SUMM, RD_PERCENT, RD_NOTE, "
                                        "RD_FORWHAT_ID, RD_FORWHAT, RD_FORWHOM_ID, "
                                        "RD_FORWHOM, RD_ACTION_TYPE, RD_ACTION_PARAM from "
                                        "GET_REDUCE_SYSTEM order by RD_NUMBER, RD_ID"),
            .KeyField = QStringLiteral("RD_ID")}},
      .Grids = {
          {.Name = QStringLiteral("edbReduceGoods"),
           .DataSet = QStringLiteral("fdsReduceGoods"),
           .Columns = {{.Field = "PRIORITY",
                        .Caption = "Пріоритет",
                        .DefaultVisible = false,
                        .Visible = false},
                       {.Field = "PERCENT_VALUE", .Caption = "% знижки", .Width = 70},
                       {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
                       {.Field = "REDUCE_ACTION_TYPE",
                        .Caption = "Дія після знижки",
                        .Width = 110,
                        .Keys = {"0", "1"},
                        .Picks = {"Нічого не робити", "Змінити спосіб оплати"}},
                       {.Field = "NAME",
                        .Caption = "Назва товару (групи)",
                        .Width = 240,
                        .ReadOnly = true}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbReducePersonal"),
           .DataSet = QStringLiteral("fdsReducePersonal"),
           .Columns =
               {{.Field = "PERCENT_VALUE", .Caption = "Відсоток знижки", .Width = 80},
                {.Field = "PRICE_VALUE",
                 .Caption = "Фіксована ціна",
                 .Width = 90,
                 .Format = "0.00"},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 140},
                {.Field = "NAME", .Caption = "Клієнт", .Width = 180, .ReadOnly = true},
                {.Field = "CODE_EAN8",
                 .Caption = "Картка",
                 .Width = 90,
                 .DefaultVisible = false,
                 .Visible = false,
                 .ReadOnly = true},
                {.Field = "NAME1", .Caption = "Назва товару", .Width = 200, .ReadOnly = true},
                {.Field = "COUNT_PURCHASES",
                 .Caption = "Кількість покупок",
                 .Width = 80,
                 .DefaultVisible = false,
                 .Visible = false}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbReduceDiscount"),
           .DataSet = QStringLiteral("fdsReduceDiscount"),
           .Columns = {{.Field = "MIN_SUMM", .Caption = "Мін. сума", .Width = 90, .Format = "0.00"},
                       {.Field = "PERCENT_VALUE", .Caption = "Відсоток знижки", .Width = 80},
                       {.Field = "NOTE", .Caption = "Примітка", .Width = 140},
                       {.Field = "CAGENT_TYPE_NAME",
                        .Caption = "Тип контрагента",
                        .Width = 160,
                        .ReadOnly = true},
                       {.Field = "COUNT_DAYS",
                        .Caption = "Кількість днів",
                        .Width = 80,
                        .DefaultVisible = false,
                        .Visible = false}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbReduceSystem"),
           .DataSet = QStringLiteral("fdsReduceSystem"),
           .Columns = {{.Field = "RD_NUMBER", .Caption = "№ п\\п", .Width = 50},
                       {.Field = "RD_SUMM", .Caption = "Сума", .Width = 80, .Format = "0.00"},
                       {.Field = "RD_PERCENT", .Caption = "% знижки", .Width = 70},
                       {.Field = "RD_FORWHAT", .Caption = "На що знижка", .Width = 200},
                       {.Field = "RD_FORWHOM", .Caption = "Отримувач знижки", .Width = 200},
                       {.Field = "RD_NOTE", .Caption = "Примітка", .Width = 140}}}}};
  return decl;
}

TfrmReduceSystem::TfrmReduceSystem(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // The declaration comes first because the lookups below find data sets and grids by the names
  // given in it. A name changed in Decl() has to be changed here too.
  Declare(Decl());
  fdsReduceGoods = DeclaredDataSet(QStringLiteral("fdsReduceGoods"));
  fdsReducePersonal = DeclaredDataSet(QStringLiteral("fdsReducePersonal"));
  fdsReduceDiscount = DeclaredDataSet(QStringLiteral("fdsReduceDiscount"));
  fdsReduceSystem = DeclaredDataSet(QStringLiteral("fdsReduceSystem"));
  edbReduceGoods = DeclaredGrid(QStringLiteral("edbReduceGoods"));
  edbReducePersonal = DeclaredGrid(QStringLiteral("edbReducePersonal"));
  edbReduceDiscount = DeclaredGrid(QStringLiteral("edbReduceDiscount"));
  edbReduceSystem = DeclaredGrid(QStringLiteral("edbReduceSystem"));
  // A model over the combined list, kept apart from the grids so that PrintingDS can return it
  // whichever tab is open.
  FSystemModel = new TFbDataSetModel(fdsReduceSystem, this);

  pgcReduce = new QTabWidget(ContentArea());
  pgcReduce->setObjectName(QStringLiteral("pgcReduce"));
  // The pages' commands; each page takes its own from here.
  using C = TCommand<TfrmReduceSystem>;
  // Each entry joins a button member to its handler. The three delete buttons share DeleteCurrent,
  // which tells them apart by the open tab.
  static const C kPageCommands[] = {
      {.Name = "btnAddGoods",
       .Hint = "Додати знижку",
       .Click = &TfrmReduceSystem::btnAddGoodsClick,
       .Button = &TfrmReduceSystem::btnAddGoods},
      {.Name = "btnAddGroup",
       .Hint = "Додати знижку на групу товарів",
       .Click = &TfrmReduceSystem::btnAddGroupClick,
       .Button = &TfrmReduceSystem::btnAddGroup},
      {.Name = "btnDelGoods",
       .Hint = "Видалити знижку",
       .Click = &TfrmReduceSystem::DeleteCurrent,
       .Button = &TfrmReduceSystem::btnDelGoods},
      {.Name = "btnAddPerson",
       .Hint = "Додати клієнта",
       .Click = &TfrmReduceSystem::btnAddPersonClick,
       .Button = &TfrmReduceSystem::btnAddPerson},
      {.Name = "btnAddPersonGoods",
       .Hint = "Додати товар клієнту",
       .Click = &TfrmReduceSystem::btnAddPersonGoodsClick,
       .Button = &TfrmReduceSystem::btnAddPersonGoods},
      {.Name = "btnDelPerson",
       .Hint = "Видалити знижку",
       .Click = &TfrmReduceSystem::DeleteCurrent,
       .Button = &TfrmReduceSystem::btnDelPerson},
      {.Name = "btnAddAccum",
       .Hint = "Додати знижку",
       .Click = &TfrmReduceSystem::btnAddAccumClick,
       .Button = &TfrmReduceSystem::btnAddAccum},
      {.Name = "btnDelAccum",
       .Hint = "Видалити знижку",
       .Click = &TfrmReduceSystem::DeleteCurrent,
       .Button = &TfrmReduceSystem::btnDelAccum},
  };
  // Must run before the Tab calls, which read the button members filled in here.
  AddCommandButtons<TfrmReduceSystem>(this, pgcReduce, nullptr, kPageCommands);
  // The tabs are added in the order goods, personal, accumulative and then all rules. ReloadForm
  // and DeleteCurrent index their arrays in the same order, so a tab moved here must be moved
  // there as well.
  Tab(pgcReduce, QStringLiteral("Знижки на окремі товари"),
      QStringLiteral("Знижки на нижчеперелічені товари і групи товарів надаються всім власникам "
                     "дисконтних карток "
                     "незалежно від інших налаштувань системи знижок."),
      edbReduceGoods, {btnAddGoods, btnAddGroup, btnDelGoods});
  Tab(pgcReduce, QStringLiteral("Персональні знижки"),
      QStringLiteral("Вказані клієнти мають персональні знижки на перераховані товари чи групи "
                     "товарів незалежно від "
                     "суми їхніх покупок."),
      edbReducePersonal, {btnAddPerson, btnAddPersonGoods, btnDelPerson});
  Tab(pgcReduce, QStringLiteral("Накопичувальні знижки"),
      QStringLiteral("Система накопичувальних знижок. \"Знижки на окремі товари\" та \"Персональні "
                     "знижки\", якщо задані, "
                     "мають більший пріоритет."),
      edbReduceDiscount, {btnAddAccum, btnDelAccum});

  // "Усі знижки" with its editor.
  auto* page = new QWidget(pgcReduce);
  auto* box = new QVBoxLayout(page);
  box->addWidget(edbReduceSystem);
  auto* editor = new QGridLayout;
  // Names each edit after its member, so that it can be found by object name.
  auto edit = [page](const char* name) {
    auto* e = new QLineEdit(page);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  edtPriority = edit("edtPriority");
  edtSumm = edit("edtSumm");
  edtPercent = edit("edtPercent");
  edtNote = edit("edtNote");
  editor->addWidget(new QLabel(QStringLiteral("Пріоритетність"), page), 0, 0);
  editor->addWidget(edtPriority, 0, 1);
  editor->addWidget(new QLabel(QStringLiteral("Сума покупок"), page), 0, 2);
  editor->addWidget(edtSumm, 0, 3);
  editor->addWidget(new QLabel(QStringLiteral("Відсоток знижки"), page), 0, 4);
  editor->addWidget(edtPercent, 0, 5);
  rgrForWhat = new QButtonGroup(page);
  editor->addWidget(new QLabel(QStringLiteral("На що знижка"), page), 1, 0);
  const QStringList what = {QStringLiteral("Один товар"), QStringLiteral("Група товарів"),
                            QStringLiteral("Усі товари")};
  // The button id equals its index: 0 for one goods item, 1 for a group, 2 for all goods.
  // LoadEditor, btnForWhatClick and btnApplyClick all test these numbers, so the order of the
  // captions cannot be changed alone.
  for (int i = 0; i < what.size(); ++i) {
    auto* r = new QRadioButton(what[i], page);
    r->setObjectName(QStringLiteral("rbtForWhat%1").arg(i));
    rgrForWhat->addButton(r, i);
    editor->addWidget(r, 1, 1 + i);
  }
  static const C kEditorCommands[] = {
      {.Name = "btnForWhat",
       .Hint = "...",
       .Click = &TfrmReduceSystem::btnForWhatClick,
       .Button = &TfrmReduceSystem::btnForWhat},
      {.Name = "btnForWhom",
       .Hint = "...",
       .Click = &TfrmReduceSystem::btnForWhomClick,
       .Button = &TfrmReduceSystem::btnForWhom},
      {.Name = "btnEditAdd",
       .Hint = "Додати знижку",
       .Click = &TfrmReduceSystem::btnEditAddClick,
       .Button = &TfrmReduceSystem::btnEditAdd},
      {.Name = "btnEditDelete",
       .Hint = "Видалити знижку",
       .Click = &TfrmReduceSystem::DeleteCurrent,
       .Button = &TfrmReduceSystem::btnEditDelete},
      {.Name = "btnApply",
       .Hint = "Застосувати",
       .Click = &TfrmReduceSystem::btnApplyClick,
       .Button = &TfrmReduceSystem::btnApply},
  };
  // Creates the editor's buttons on this page before they are placed in its layouts below.
  AddCommandButtons<TfrmReduceSystem>(this, page, nullptr, kEditorCommands);
  lblForWhat = new QLabel(QStringLiteral("Усі товари"), page);
  lblForWhat->setObjectName(QStringLiteral("lblForWhat"));
  editor->addWidget(btnForWhat, 1, 4);
  editor->addWidget(lblForWhat, 1, 5);
  rgrForWhom = new QButtonGroup(page);
  editor->addWidget(new QLabel(QStringLiteral("Для кого знижка"), page), 2, 0);
  const QStringList whom = {QStringLiteral("Один клієнт"), QStringLiteral("Група клієнтів"),
                            QStringLiteral("Тип клієнтів"), QStringLiteral("Усі контрагенти")};
  auto* whomRow = new QHBoxLayout;
  // The ids again follow the captions: 0 for one client, 1 for a group of clients, 2 for a type
  // and 3 for everyone. They have the same meaning in LoadEditor, btnForWhomClick and
  // btnApplyClick.
  for (int i = 0; i < whom.size(); ++i) {
    auto* r = new QRadioButton(whom[i], page);
    r->setObjectName(QStringLiteral("rbtForWhom%1").arg(i));
    rgrForWhom->addButton(r, i);
    whomRow->addWidget(r);
  }
  editor->addLayout(whomRow, 2, 1, 1, 3);
  lblForWhom = new QLabel(QStringLiteral("Усі контрагенти"), page);
  lblForWhom->setObjectName(QStringLiteral("lblForWhom"));
  editor->addWidget(btnForWhom, 2, 4);
  editor->addWidget(lblForWhom, 2, 5);
  cmbAction = new QComboBox(page);
  cmbAction->setObjectName(QStringLiteral("cmbAction"));
  // Index 1, the change of payment method, is the only one that needs a parameter; the code
  // compares with that index, not with the text.
  cmbAction->addItems(
      {QStringLiteral("Нічого не робити"), QStringLiteral("Змінити спосіб оплати")});
  cmbActionParam = new QComboBox(page);
  cmbActionParam->setObjectName(QStringLiteral("cmbActionParam"));
  editor->addWidget(new QLabel(QStringLiteral("Після нарахування знижки"), page), 3, 0);
  editor->addWidget(cmbAction, 3, 1);
  editor->addWidget(cmbActionParam, 3, 2, 1, 2);
  editor->addWidget(new QLabel(QStringLiteral("Примітка"), page), 4, 0);
  editor->addWidget(edtNote, 4, 1, 1, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnEditAdd);
  buttons->addWidget(btnEditDelete);
  buttons->addWidget(btnApply);
  buttons->addStretch();
  box->addLayout(editor);
  box->addLayout(buttons);
  pgcReduce->addTab(page, QStringLiteral("Усі знижки"));
  ContentArea()->layout()->addWidget(pgcReduce);
  // Starts with the widest choice, all goods for everyone, to match the initial texts of the two
  // labels until a rule is loaded.
  rgrForWhat->button(2)->setChecked(true);
  rgrForWhom->button(3)->setChecked(true);
  cmbActionParam->setEnabled(false);

  // Connected only after the combo box is filled, because adding the first item already changes
  // its index. While LoadEditor runs, FLoading is true and the handler gets false, so loading a
  // rule does not move the keyboard focus.
  connect(cmbAction, &QComboBox::currentIndexChanged, this, [this] { ActionChanged(!FLoading); });
  // Each move to another rule reloads the editor, which drops whatever was typed there but not
  // applied.
  fdsReduceSystem->AfterScroll.Add([this](TFbDataSet&) { LoadEditor(); });
  // Carries the grid's current row over to the data set, whose scroll event then loads the editor.
  // The comparison with RecNo skips a move to the row where the data set already stands, and a
  // negative row means there is no current one.
  connect(edbReduceSystem, &TDBGrid::CurrentRowChanged, this, [this](int row) {
    if (row >= 0 && row != fdsReduceSystem->RecNo()) fdsReduceSystem->SetRecNo(row);
  });
  // A changed percent posts the row at once.
  for (TFbDataSet* ds : {fdsReduceGoods, fdsReducePersonal, fdsReduceDiscount})
    ds->OnFieldChange.Add([this](TFbDataSet& d, int field) {
      // The post is put off rather than made here, because this handler runs while the field is
      // still being changed.
      if (d.FieldName(field) == QLatin1String("PERCENT_VALUE")) PostSoon(&d);
    });
  // Deleting from within a grid asks the same question as the delete buttons do in DeleteCurrent.
  for (TDBGrid* grid : {edbReduceGoods, edbReducePersonal, edbReduceDiscount})
    grid->OnConfirmDelete = [](int) { return AskYesNo(QStringLiteral("Видалити цю знижку?")); };
}

// Loads the editor explicitly after the base class has done its part, so the controls are set even
// when the list is empty and there is no rule to show.
void TfrmReduceSystem::InitializeForm() {
  TfrmParentChild::InitializeForm();
  LoadEditor();
}

// Rereads only the list on the open tab. The clamp turns the index -1, which a tab widget gives
// when it has no page, into 0 and keeps the array access in range.
void TfrmReduceSystem::ReloadForm() {
  TFbDataSet* sets[] = {fdsReduceGoods, fdsReducePersonal, fdsReduceDiscount, fdsReduceSystem};
  sets[std::clamp(pgcReduce->currentIndex(), 0, 3)]->FullRefresh();
}

// Printing takes the combined list and not the grid on the open tab.
QAbstractItemModel* TfrmReduceSystem::PrintingDS() const { return FSystemModel; }

// A zero timer fires once control is back in the event loop, after the field change has finished.
// The state is checked only then, because the row may have been posted or cancelled in the
// meantime, and a row that is just being browsed has nothing to post. With the window as context,
// the call is dropped if the window is destroyed first.
void TfrmReduceSystem::PostSoon(TFbDataSet* ds) {
  QTimer::singleShot(0, this, [ds] {
    if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert) ds->Post();
  });
}

// Adds a rule for one goods item in two stages: the row is saved at once with no percent, then the
// cursor is put on the percent column. Typing the percent saves it through the field-change
// handler set in the constructor.
void TfrmReduceSystem::btnAddGoodsClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), TGoodsPickRequest{});
  // Covers both a cancelled dialog and a pick without a valid goods id; the list stays as it was.
  if (!pick || pick->TovarID <= 0) return;
  // A row still being edited is saved first, so that its changes are kept before the new row is
  // begun.
  if (fdsReduceGoods->State() != TFbDataSetState::Browse) fdsReduceGoods->Post();
  fdsReduceGoods->Append();
  // GROUP_ID is left null on purpose: kGoodsSelect would not show a row with both ids set.
  fdsReduceGoods->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  fdsReduceGoods->SetFieldValue(QStringLiteral("PRIORITY"), 10);
  fdsReduceGoods->Post();
  edbReduceGoods->SetCurrentField(QStringLiteral("PERCENT_VALUE"));
  edbReduceGoods->View()->setFocus();
}

// Works like btnAddGoodsClick but fills GROUP_ID and leaves TOVAR_ID null, so the row belongs to
// the second half of kGoodsSelect.
void TfrmReduceSystem::btnAddGroupClick() {
  TdlgSelOneGroup* dialog = dlgSelOneGroup(Context());
  if (dialog->ShowModal() != mrOk || dialog->GroupID() <= 0) return;
  if (fdsReduceGoods->State() != TFbDataSetState::Browse) fdsReduceGoods->Post();
  fdsReduceGoods->Append();
  fdsReduceGoods->SetFieldValue(QStringLiteral("GROUP_ID"), dialog->GroupID());
  fdsReduceGoods->SetFieldValue(QStringLiteral("PRIORITY"), 10);
  fdsReduceGoods->Post();
  edbReduceGoods->SetCurrentField(QStringLiteral("PERCENT_VALUE"));
}

// Adds a row that names only the counterparty. It can become a discount on its own once a percent
// is typed, or take a goods item through btnAddPersonGoodsClick.
void TfrmReduceSystem::btnAddPersonClick() {
  if (!SharedDialogs().PickCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
  const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(Context(), -1);
  if (!pick || pick->ID <= 0) return;
  fdsReducePersonal->Append();
  // Personal rules start with priority 20, while goods and group rules start with 10. MIN_SUMM is
  // not set here; the insert statement turns it into 0, which kPersonalSelect needs in order to
  // list the row.
  fdsReducePersonal->SetFieldValue(QStringLiteral("PRIORITY"), 20);
  fdsReducePersonal->SetFieldValue(QStringLiteral("CONTRAGENT_ID"), pick->ID);
  fdsReducePersonal->Post();
  edbReducePersonal->SetCurrentField(QStringLiteral("PERCENT_VALUE"));
}

// Needs a current row, since the goods are added for the counterparty of that row.
void TfrmReduceSystem::btnAddPersonGoodsClick() {
  if (fdsReducePersonal->RecNo() < 0) return;
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), TGoodsPickRequest{});
  if (!pick || pick->TovarID <= 0) return;
  // A row that is only a counterparty so far takes the goods; otherwise a new row is added.
  const bool bare = fdsReducePersonal->FieldValue(QStringLiteral("PERCENT_VALUE")).isNull() &&
                    fdsReducePersonal->FieldValue(QStringLiteral("PRICE_VALUE")).isNull() &&
                    fdsReducePersonal->FieldValue(QStringLiteral("TOVAR_ID")).isNull();
  // A percent, a fixed price or a goods item already present makes the row a rule of its own. For
  // example, a row with only a percent of 5 is kept, and a second row for the same client is added
  // for the goods.
  if (bare) {
    fdsReducePersonal->Edit();
  } else {
    // Read before Append, which makes the new empty row current and would leave no counterparty to
    // copy.
    const QVariant cagent = fdsReducePersonal->FieldValue(QStringLiteral("CONTRAGENT_ID"));
    fdsReducePersonal->Append();
    fdsReducePersonal->SetFieldValue(QStringLiteral("PRIORITY"), 20);
    fdsReducePersonal->SetFieldValue(QStringLiteral("CONTRAGENT_ID"), cagent);
  }
  fdsReducePersonal->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  fdsReducePersonal->Post();
  // The cursor goes to the fixed price here, not to the percent as in the other add methods.
  edbReducePersonal->SetCurrentField(QStringLiteral("PRICE_VALUE"));
}

// Asks for a sum and a percent and passes them to a stored procedure. The dialog is reset to 0 and
// 0 first, so values left from its previous use do not show.
void TfrmReduceSystem::btnAddAccumClick() {
  TdlgNewDiscount* dialog = SingleDialog<TdlgNewDiscount>(Context());
  dialog->SetDiscountSumm(QStringLiteral("0"));
  dialog->SetDiscountPercent(0);
  if (dialog->ShowModal() != mrOk) return;
  // Execute reports failure through its result and not by an exception here, so the result has to
  // be checked before the lists are reread.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("execute procedure ADD_ACCUM_DISCOUNT(:MIN_SUMM, :PERCENT_VALUE)"),
      {{QStringLiteral("MIN_SUMM"), dialog->DiscountSumm()},
       {QStringLiteral("PERCENT_VALUE"), dialog->DiscountPercent()}});
  if (!result.Ok()) {
    ShowError(QStringLiteral("Знижку не додано.\n") + result.UserMessage(), this);
    return;
  }
  // The row was added outside the data sets, so both the tab's own list and the combined one have
  // to be read again to show it.
  fdsReduceDiscount->FullRefresh();
  fdsReduceSystem->FullRefresh();
}

// Serves the delete buttons of all four tabs. It runs the delete statement directly instead of
// going through the data set, because the combined list declares no delete statement of its own.
void TfrmReduceSystem::DeleteCurrent() {
  TFbDataSet* sets[] = {fdsReduceGoods, fdsReducePersonal, fdsReduceDiscount, fdsReduceSystem};
  TFbDataSet* ds = sets[std::clamp(pgcReduce->currentIndex(), 0, 3)];
  if (!ds->Active() || ds->RecNo() < 0) return;
  // The combined list names its key RD_ID and the others name it ID, but both are used as
  // S_REDUCESYSTEM.ID in the delete.
  const QVariant id =
      ds->FieldValue(ds == fdsReduceSystem ? QStringLiteral("RD_ID") : QStringLiteral("ID"));
  // A row without an id has no rule behind it to delete, so it is passed over before the user is
  // asked.
  if (id.isNull() || !AskYesNo(QStringLiteral("Видалити цю знижку?"), this)) return;
  const TFbExecResult result =
      Context().Database->Execute(kDeleteRule, {{QStringLiteral("OLD_ID"), id}});
  if (!result.Ok()) {
    ShowError(QStringLiteral("Знижку не видалено.\n") + result.UserMessage(), this);
    return;
  }
  ds->FullRefresh();
  // The combined list has just been reread if it was the one in use; otherwise it is refreshed
  // here so that the deleted rule disappears from it too.
  if (ds != fdsReduceSystem) fdsReduceSystem->FullRefresh();
}

// Fills the editor from the current row of the combined list, or with blanks and the widest
// choices when there is no row. Texts come from the list itself, while the ids of the goods and
// recipient are read from the table.
void TfrmReduceSystem::LoadEditor() {
  // Stays set until the end, so that changing the action box below is not taken for a change by
  // the user.
  FLoading = true;
  // Here -1 means "not chosen". All five are cleared first, so no id from the previously shown
  // rule can be applied to this one.
  ReduceTovarID = ReduceGroupID = ReduceCagentID = ReduceCagentGroup = ReduceCagentType = -1;
  btnEditDelete->setEnabled(false);
  const bool row = fdsReduceSystem->Active() && fdsReduceSystem->RecNo() >= 0;
  auto value = [this, row](const char* f) {
    return row ? fdsReduceSystem->FieldValue(QLatin1String(f)) : QVariant();
  };
  edtPriority->setText(value("RD_NUMBER").toString());
  // An empty sum in an existing row is shown as "0.00", a sum of 12.5 as "12.50", and with no row
  // the edit is left blank.
  edtSumm->setText(row ? TDecimal::Parse(value("RD_SUMM").toString().isEmpty()
                                             ? QStringLiteral("0")
                                             : value("RD_SUMM").toString())
                             .ToString(2)
                       : QString());
  // A null percent leaves the edit empty, which keeps it distinct from 0. A whole value is written
  // without decimals, so 5.0 becomes "5", a form that WholeNumber accepts when the rule is
  // applied.
  edtPercent->setText(
      value("RD_PERCENT").isNull() ? QString() : QString::number(value("RD_PERCENT").toDouble()));
  edtNote->setText(value("RD_NOTE").toString());
  lblForWhat->setText(row ? value("RD_FORWHAT").toString() : QStringLiteral("Усі товари"));
  lblForWhom->setText(row ? value("RD_FORWHOM").toString() : QStringLiteral("Усі контрагенти"));
  int whatChoice = 2, whomChoice = 3;
  // The list may hold a row without an id; then the delete button stays disabled and both choices
  // stay at "all".
  if (row && !value("RD_ID").isNull()) {
    btnEditDelete->setEnabled(true);
    TFbQuery q(Context().Database, Context().Read);
    // The radio buttons need to know which column holds the target, so the raw columns are read by
    // id.
    q.SetSQL(QStringLiteral(
        "select TOVAR_ID, GROUP_ID, CONTRAGENT_ID, CONTRAGENT_GROUP, CONTRAGENT_TYPE "
        "from S_REDUCESYSTEM where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), value("RD_ID"));
    q.ExecQuery();
    if (!q.Eof()) {
      auto v = [&q](const char* f) { return q.Value(QLatin1String(f)); };
      // One goods item takes precedence over a group. With TOVAR_ID null and GROUP_ID 12, choice 1
      // is selected and ReduceGroupID becomes 12; with both null the choice remains 2, all goods.
      if (!v("TOVAR_ID").isNull())
        whatChoice = 0, ReduceTovarID = v("TOVAR_ID").toInt();
      else if (!v("GROUP_ID").isNull())
        whatChoice = 1, ReduceGroupID = v("GROUP_ID").toInt();
      // The recipient is found the same way, in the order client, group, type; if all three
      // columns are null, the choice stays 3, everyone.
      if (!v("CONTRAGENT_ID").isNull())
        whomChoice = 0, ReduceCagentID = v("CONTRAGENT_ID").toInt();
      else if (!v("CONTRAGENT_GROUP").isNull())
        whomChoice = 1, ReduceCagentGroup = v("CONTRAGENT_GROUP").toInt();
      else if (!v("CONTRAGENT_TYPE").isNull())
        whomChoice = 2, ReduceCagentType = v("CONTRAGENT_TYPE").toInt();
    }
    q.Close();
  }
  rgrForWhat->button(whatChoice)->setChecked(true);
  rgrForWhom->button(whomChoice)->setChecked(true);
  // Only the value 1 selects the change of payment method; null, which converts to 0, and other
  // values select "do nothing".
  cmbAction->setCurrentIndex(value("RD_ACTION_TYPE").toInt() == 1 ? 1 : 0);
  // Called directly because the combo box sends no signal when its index stays the same, while the
  // stored parameter may still differ from the previous rule's.
  ActionChanged(false);
  FLoading = false;
}

// Rebuilds the list of payment methods to suit the chosen action. The focus moves to it only when
// the user made the change.
void TfrmReduceSystem::ActionChanged(bool byUser) {
  // Emptied in every case, so an action without a parameter leaves no old payment method selected.
  cmbActionParam->clear();
  if (cmbAction->currentIndex() != 1) {
    cmbActionParam->setEnabled(false);
    return;
  }
  cmbActionParam->addItems(kPayMethods);
  const QVariant param = fdsReduceSystem->Active() && fdsReduceSystem->RecNo() >= 0
                             ? fdsReduceSystem->FieldValue(QStringLiteral("RD_ACTION_PARAM"))
                             : QVariant();
  // The stored number counts from 1 and the index from 0: a parameter of 3 selects index 2, the
  // third entry of kPayMethods. A null parameter gives -1, an empty selection, which btnApplyClick
  // refuses until a method is chosen.
  cmbActionParam->setCurrentIndex(param.isNull() ? -1 : param.toInt() - 1);
  cmbActionParam->setEnabled(true);
  if (byUser) cmbActionParam->setFocus();
}

// Opens the picker that suits the checked radio button and keeps the result in the fields and the
// label. Nothing is saved until btnApplyClick, and leaving a dialog without a choice keeps the
// earlier target.
void TfrmReduceSystem::btnForWhatClick() {
  switch (rgrForWhat->checkedId()) {
    case 0: {
      if (!SharedDialogs().PickGoods)
        return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
      const std::optional<TGoodsPick> pick =
          SharedDialogs().PickGoods(Context(), TGoodsPickRequest{.AllowEdits = true});
      if (!pick || pick->TovarID <= 0) return;
      // Only one of the two ids may be set at a time, so choosing goods clears the group and the
      // reverse below.
      ReduceTovarID = pick->TovarID;
      ReduceGroupID = -1;
      lblForWhat->setText(pick->TovarName);
      break;
    }
    case 1: {
      TdlgGroupList* dialog = dlgGroupList(Context());
      if (dialog->ShowModal() != mrOk || dialog->GroupList().isEmpty()) return;
      // The dialog can return several groups, but a rule holds one, so the first is taken; the
      // empty list was ruled out just above.
      ReduceGroupID = dialog->GroupList().first();
      ReduceTovarID = -1;
      // The dialog's list supplies ids, so the name for the label is read from the table.
      lblForWhat->setText(
          TFbQuery::SelectValue(Context().Database, Context().Read,
                                QStringLiteral("select NAME from R_GROUPS where ID = :ID"),
                                {{QStringLiteral("ID"), ReduceGroupID}})
              .toString());
      break;
    }
    default:
      // All goods need no id, so both are cleared without opening a dialog.
      ReduceTovarID = ReduceGroupID = -1;
      lblForWhat->setText(QStringLiteral("Усі товари"));
  }
}

// The counterpart of btnForWhatClick for the recipient: of the client, group and type ids, at most
// one is left set after a choice.
void TfrmReduceSystem::btnForWhomClick() {
  switch (rgrForWhom->checkedId()) {
    case 0: {
      if (!SharedDialogs().PickCagent)
        return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
      const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(Context(), -1);
      if (!pick || pick->ID <= 0) return;
      ReduceCagentID = pick->ID;
      ReduceCagentGroup = ReduceCagentType = -1;
      // The label shows the counterparty's ALIAS, looked up by the id just picked.
      lblForWhom->setText(
          TFbQuery::SelectValue(Context().Database, Context().Read,
                                QStringLiteral("select ALIAS from R_CONTRAGENTS where ID = :ID"),
                                {{QStringLiteral("ID"), pick->ID}})
              .toString());
      break;
    }
    case 1:
    case 2: {
      // Groups and types of clients share one dialog. Its mode has to be set before it is shown,
      // and the same flag then decides which of its results is read.
      const bool groups = rgrForWhom->checkedId() == 1;
      TdlgSelCAgentType* dialog = SingleDialog<TdlgSelCAgentType>(Context());
      dialog->SetUseSubtype(groups);
      if (dialog->ShowModal() != mrOk) return;
      if (groups) {
        if (dialog->SubTypeID() < 0) return;
        ReduceCagentGroup = dialog->SubTypeID();
        ReduceCagentID = ReduceCagentType = -1;
        lblForWhom->setText(dialog->SubTypeName());
      } else {
        ReduceCagentType = dialog->CTypeID();
        ReduceCagentID = ReduceCagentGroup = -1;
        lblForWhom->setText(dialog->CTypeName());
      }
      break;
    }
    default:
      ReduceCagentID = ReduceCagentGroup = ReduceCagentType = -1;
      lblForWhom->setText(QStringLiteral("Всі контрагенти"));
  }
}

// Rereads all four lists after a rule was added or applied, since one change in the editor can
// move a rule from one tab's list to another. For example, giving a goods rule a client takes it
// out of the goods list.
void TfrmReduceSystem::RefreshAll(int locateId) {
  // The settings are saved before the list is reread and loaded again afterwards; this order has
  // to be kept around the refresh.
  SaveFormSettings();
  fdsReduceSystem->FullRefresh();
  ReloadFormSettings();
  // The rule is looked up by id because its position may have changed: the list is sorted by
  // RD_NUMBER. If it is not found, or the id is not positive, the current row is left alone.
  if (locateId > 0 && fdsReduceSystem->Locate(QStringLiteral("RD_ID"), locateId))
    edbReduceSystem->SetCurrentSourceRow(fdsReduceSystem->RecNo());
  for (TFbDataSet* ds : {fdsReduceGoods, fdsReducePersonal, fdsReduceDiscount}) ds->FullRefresh();
}

// Adds an empty rule and makes it current, so the user can fill it in with the editor. It has no
// goods, no recipient and no percent yet, and LoadEditor therefore shows it as all goods for
// everyone.
void TfrmReduceSystem::btnEditAddClick() {
  // The new rule takes the priority of the current one; with no current row, or a null priority,
  // it gets 0.
  const QVariant priority = fdsReduceSystem->RecNo() >= 0
                                ? fdsReduceSystem->FieldValue(QStringLiteral("RD_NUMBER"))
                                : QVariant(0);
  int id = 0;
  try {
    TFbTransactionScope scope(*Context().Write);
    // The id is fetched before the insert so that RefreshAll can find the new row by it. Firebird
    // generators work outside transactions, so a failed insert leaves a gap in the ids.
    id = TFbQuery::SelectValue(
             Context().Database, Context().Write,
             QStringLiteral("select gen_id(GEN_S_REDUCESYSTEM_ID, 1) from RDB$DATABASE"))
             .toInt();
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(QStringLiteral(
        "insert into S_REDUCESYSTEM (ID, PRIORITY, MIN_SUMM) values (:ID, :PRIORITY, 0)"));
    q.SetParam(QStringLiteral("ID"), id);
    q.SetParam(QStringLiteral("PRIORITY"), priority.isNull() ? QVariant(0) : priority);
    q.ExecQuery();
    // Committed before RefreshAll is called, so that the lists are reread only once the new rule
    // is in the table.
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Знижку не додано.\n") + e.ForUser(), this);
    return;
  }
  RefreshAll(id);
}

// Checks the editor's contents and writes them all over the current rule in one update. Errors in
// the input are reported before the database is touched.
void TfrmReduceSystem::btnApplyClick() {
  if (fdsReduceSystem->RecNo() < 0 || fdsReduceSystem->FieldValue(QStringLiteral("RD_ID")).isNull())
    return;
  // The id is kept now because it is needed twice: for the update and, after the lists are reread,
  // to find the rule again.
  const int id = fdsReduceSystem->FieldValue(QStringLiteral("RD_ID")).toInt();
  TDecimal summ;
  const std::optional<int> percent = WholeNumber(edtPercent);
  const std::optional<int> priority = WholeNumber(edtPriority);
  // The checks form one chain, so only the first problem is reported. The sum may be typed with a
  // comma: "12,5" is read as 12.5. A radio button switched without using its picker is caught here
  // too: going from goods to a group leaves ReduceGroupID at -1, and the rule is refused.
  QString refusal;
  if (!TDecimal::TryParse(edtSumm->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')),
                          summ) ||
      summ.IsNegative())
    refusal = QStringLiteral("Сума покупок має бути числом, не меншим за 0.");
  else if (!percent || *percent < 0 || *percent > 100)
    refusal = QStringLiteral("Відсоток знижки має бути цілим числом від 0 до 100.");
  else if (!priority)
    refusal = QStringLiteral("Пріоритетність має бути цілим числом.");
  else if ((rgrForWhat->checkedId() == 0 && ReduceTovarID <= 0) ||
           (rgrForWhat->checkedId() == 1 && ReduceGroupID <= 0))
    refusal = QStringLiteral("Виберіть, на що надається знижка.");
  else if ((rgrForWhom->checkedId() == 0 && ReduceCagentID <= 0) ||
           (rgrForWhom->checkedId() == 1 && ReduceCagentGroup <= 0) ||
           (rgrForWhom->checkedId() == 2 && ReduceCagentType < 0))
    refusal = QStringLiteral("Виберіть, для кого надається знижка.");
  else if (cmbAction->currentIndex() == 1 && cmbActionParam->currentIndex() < 0)
    refusal = QStringLiteral("Виберіть новий спосіб оплати.");
  if (!refusal.isEmpty()) {
    ShowWarning(refusal, this);
    return;
  }
  // The checked buttons decide which id is written, since a field may still hold an earlier
  // choice. If goods 15 were picked and "all goods" checked afterwards, ReduceTovarID is still 15,
  // but both goods columns are written as null.
  const int what = rgrForWhat->checkedId();
  const int whom = rgrForWhom->checkedId();
  // When the payment method is not to be changed, both action columns are written as null, so no
  // old parameter remains beside an unused action.
  const bool change = cmbAction->currentIndex() == 1;
  try {
    // The type is written without IdOrNull because the check above accepts a type of 0, which
    // IdOrNull would turn into null. The payment method is saved as index plus 1, the reverse of
    // what ActionChanged does: index 2 is stored as 3.
    TFbQuery::ExecScoped(
        Context().Database, Context().Write,
        QStringLiteral(
            "update S_REDUCESYSTEM set MIN_SUMM = :MIN_SUMM, PERCENT_VALUE = :PERCENT_VALUE, "
            "PRIORITY = :PRIORITY, "
            "NOTE = nullif(trim(:NOTE), ''), TOVAR_ID = :TOVAR_ID, GROUP_ID = :GROUP_ID, "
            "CONTRAGENT_ID = :CONTRAGENT_ID, CONTRAGENT_GROUP = :CONTRAGENT_GROUP, "
            "CONTRAGENT_TYPE = :CONTRAGENT_TYPE, REDUCE_ACTION_TYPE = :REDUCE_ACTION_TYPE, "
            "REDUCE_ACTION_PARAM = :REDUCE_ACTION_PARAM where ID = :ID"),
        {{QStringLiteral("MIN_SUMM"), summ.ToString(2)},
         {QStringLiteral("PERCENT_VALUE"), *percent},
         {QStringLiteral("PRIORITY"), *priority},
         {QStringLiteral("NOTE"), edtNote->text()},
         {QStringLiteral("TOVAR_ID"), what == 0 ? IdOrNull(ReduceTovarID) : QVariant()},
         {QStringLiteral("GROUP_ID"), what == 1 ? IdOrNull(ReduceGroupID) : QVariant()},
         {QStringLiteral("CONTRAGENT_ID"), whom == 0 ? IdOrNull(ReduceCagentID) : QVariant()},
         {QStringLiteral("CONTRAGENT_GROUP"), whom == 1 ? IdOrNull(ReduceCagentGroup) : QVariant()},
         {QStringLiteral("CONTRAGENT_TYPE"), whom == 2 ? QVariant(ReduceCagentType) : QVariant()},
         {QStringLiteral("REDUCE_ACTION_TYPE"), change ? QVariant(1) : QVariant()},
         {QStringLiteral("REDUCE_ACTION_PARAM"),
          change ? QVariant(cmbActionParam->currentIndex() + 1) : QVariant()},
         {QStringLiteral("ID"), id}});
  } catch (const EFbError& e) {
    // After a failure the editor is left as it is, so the user can correct the values and apply
    // them again.
    ShowError(QStringLiteral("Знижку не змінено.\n") + e.ForUser(), this);
    return;
  }
  // Rereading also reloads the editor from the saved row, so it shows what the database now holds.
  RefreshAll(id);
}
