/*
 * Declares, builds and runs a window for editing taxes. One declaration holds the SQL of the data
 * sets and the columns of the grids, and the constructor turns it into widgets, hooks and a
 * layout. The tax list leads: its current row feeds MAS_ID to the rates, base dependencies and
 * goods overrides, and owns the marks in the group tree. Hooks fill in missing keys before a row
 * is posted and stop an incomplete row with EAbort. The lower panel runs TAX_EFFECTIVE_AT for one
 * goods item and date; a scan or the picker supplies the item, and the check button runs the
 * query.
 */
#include "f_taxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/d_rowedit.h"
#include "forms/u_gridnavigator.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbctrls.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_groupassign.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Selected by both the list and the single-row refresh, so a refreshed row has the same columns as
// a listed one. The T and C prefixes tie it to kTaxFrom.
const QString kTaxFields = QStringLiteral(
    "T.ID, T.NAME, T.CATEGORY_ID, T.BASE_FORMULA, T.KIND, T.COUNTRY, T.REPORT_CODE, "
    "T.FISCAL_LETTER, T.REQUIRES_MARK, "
    "T.DELETED, C.CODE as CATEGORY_CODE, C.NAME as CATEGORY_NAME");
// A left join, so a tax whose category is null or not found still appears, with CATEGORY_CODE and
// CATEGORY_NAME null.
const QString kTaxFrom =
    QStringLiteral(" from R_TAXES T left join R_TAX_CATEGORIES C on C.ID = T.CATEGORY_ID");
// Has no table prefixes because Table() selects it from a single table.
const QString kRateFields =
    QStringLiteral("ID, TAX_ID, VALID_FROM, VALID_TO, RATE, PER_UNIT_AMOUNT, MEASURE_ID, DELETED");
// Needs the aliases O and G, which only the joined statements in Decl() supply. The plain
// statements that Table() builds from this list are replaced there.
const QString kOverrideFields =
    QStringLiteral("O.ID, O.TOVAR_ID, O.TAX_ID, O.ACTION, O.IS_REQUIRED, G.NAME as TOVAR_NAME");

// Stored codes, paired by position with the names in kBaseNames and kKindNames: a stored "2" is
// shown as "2 - NET_PLUS" in the base column and as the second kind in the kind column. The three
// lists must keep the same length and order. EditorDecl() takes the names without this list, so a
// change of order concerns the editor too.
const QStringList kCodes{"1", "2", "3"};
const QStringList kBaseNames{"1 - NET", "2 - NET_PLUS", "3 - GROSS"};
const QStringList kKindNames{"1 - відсоток від бази", "2 - роздрібний акциз",
                             "3 - питомий (грн/одиницю)"};
const QString kCategoryHint =
    QStringLiteral("Категорія взаємовиключення податків (не плутати з групою товарів)");

const QList<TDBNavigator::TButton> kButtons{TDBNavigator::nbFirst, TDBNavigator::nbLast,
                                            TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                            TDBNavigator::nbPost};

// Builds the statements for a table keyed by ID. The writable list is split at exactly ", ", and
// ID must not be in it, as the insert adds it itself. For R_TAX_BASE_DEPS with "TAX_ID,
// INCLUDED_TAX_ID" the insert is "(ID, TAX_ID, INCLUDED_TAX_ID) values (:ID, :TAX_ID,
// :INCLUDED_TAX_ID)" and the generator is GEN_R_TAX_BASE_DEPS_ID. A non-empty order must begin
// with a space, since it is appended straight after the condition. The delete removes the row for
// good; a caller that wants a DELETED mark replaces it.
TDataSetDecl Table(const QString& name, const QString& table, const QString& fields,
                   const QString& where, const QString& order, const QString& writable,
                   const QString& master = {}) {
  QStringList assignments, values;
  for (const QString& f : writable.split(QStringLiteral(", "))) {
    assignments << f + " = :" + f;
    values << ":" + f;
  }
  // Updates and deletes find the row by OLD_ID, while the refresh goes by ID and leaves out the
  // where condition of the list.
  return {.Name = name,
          .SelectSQL = "select " + fields + " from " + table + " where " + where + order,
          .InsertSQL = "insert into " + table + " (ID, " + writable + ") values (:ID, " +
                       values.join(", ") + ")",
          .UpdateSQL = "update " + table + " set " + assignments.join(", ") + " where ID = :OLD_ID",
          .DeleteSQL = "delete from " + table + " where ID = :OLD_ID",
          .RefreshSQL = "select " + fields + " from " + table + " where ID = :ID",
          .KeyField = QStringLiteral("ID"),
          .Generator = "GEN_" + table + "_ID",
          .Master = master};
}

}  // namespace

// The declaration is built once, on the first call, and the same object is returned from then on,
// so nothing that depends on a particular window may go into it.
const TListWindowDecl& TfrmRTaxes::Decl() {
  static const TListWindowDecl decl = [] {
    // Written out by hand because the select joins the categories. The insert writes DELETED but
    // the update does not, so editing a tax cannot change its mark. Deleting only sets DELETED to
    // 1: the tax leaves the list while its row stays in R_TAXES for the records that refer to it.
    TDataSetDecl taxes{
        .Name = QStringLiteral("fdsTaxes"),
        .SelectSQL = "select " + kTaxFields + kTaxFrom +
                     " where coalesce(T.DELETED, 0) = 0 order by C.CODE nulls last, T.NAME",
        .InsertSQL = QStringLiteral("insert into R_TAXES (ID, NAME, CATEGORY_ID, BASE_FORMULA, "
                                    "KIND, COUNTRY, REPORT_CODE, FISCAL_LETTER, "
                                    "REQUIRES_MARK, DELETED) values (:ID, :NAME, :CATEGORY_ID, "
                                    ":BASE_FORMULA, :KIND, :COUNTRY, :REPORT_CODE, "
                                    ":FISCAL_LETTER, :REQUIRES_MARK, :DELETED)"),
        .UpdateSQL = QStringLiteral(
            "update R_TAXES set NAME = :NAME, CATEGORY_ID = :CATEGORY_ID, BASE_FORMULA = "
            ":BASE_FORMULA, KIND = :KIND, "
            "COUNTRY = :COUNTRY, REPORT_CODE = :REPORT_CODE, FISCAL_LETTER = :FISCAL_LETTER, "
            "REQUIRES_MARK = :REQUIRES_MARK where ID = :OLD_ID"),
        .DeleteSQL = QStringLiteral("update R_TAXES set DELETED = 1 where ID = :OLD_ID"),
        .RefreshSQL = "select " + kTaxFields + kTaxFrom + " where T.ID = :ID",
        .KeyField = QStringLiteral("ID"),
        .Generator = QStringLiteral("GEN_R_TAXES_ID")};
    // The insert does not name DELETED, so the condition uses coalesce to count a null mark as not
    // deleted.
    TDataSetDecl categories = Table(
        QStringLiteral("fdsCategories"), QStringLiteral("R_TAX_CATEGORIES"),
        QStringLiteral("ID, CODE, NAME, CALC_KIND"), QStringLiteral("coalesce(DELETED, 0) = 0"),
        QStringLiteral(" order by CODE"), QStringLiteral("CODE, NAME, CALC_KIND"));
    // Replaces the physical delete from Table(), so taxes that still hold this category's ID keep
    // a row to join to.
    categories.DeleteSQL =
        QStringLiteral("update R_TAX_CATEGORIES set DELETED = 1 where ID = :OLD_ID");
    // VALID_FROM gives the order, so a tax's rates read as a timeline. Rows marked DELETED are
    // hidden, yet deleting a rate in this window removes its row, because the delete from Table()
    // is kept.
    TDataSetDecl rates =
        Table(QStringLiteral("fdsRates"), QStringLiteral("R_TAX_RATES"), kRateFields,
              QStringLiteral("TAX_ID = :MAS_ID and coalesce(DELETED, 0) = 0"),
              QStringLiteral(" order by VALID_FROM"),
              QStringLiteral("TAX_ID, VALID_FROM, VALID_TO, RATE, PER_UNIT_AMOUNT, MEASURE_ID"),
              QStringLiteral("fdsTaxes"));
    // The empty argument is the order, so these rows come in whatever order the database returns
    // them.
    TDataSetDecl deps =
        Table(QStringLiteral("fdsBaseDeps"), QStringLiteral("R_TAX_BASE_DEPS"),
              QStringLiteral("ID, TAX_ID, INCLUDED_TAX_ID"), QStringLiteral("TAX_ID = :MAS_ID"), {},
              QStringLiteral("TAX_ID, INCLUDED_TAX_ID"), QStringLiteral("fdsTaxes"));
    // Only the insert, update and delete made here are kept; they write C_TOVAR_TAXES alone.
    // TOVAR_NAME is left out of the writable list because it belongs to R_TOVAR.
    TDataSetDecl overrides =
        Table(QStringLiteral("fdsTovarTaxes"), QStringLiteral("C_TOVAR_TAXES"), kOverrideFields,
              QStringLiteral("O.TAX_ID = :MAS_ID"), QStringLiteral(" order by G.NAME"),
              QStringLiteral("TOVAR_ID, TAX_ID, ACTION, IS_REQUIRED"), QStringLiteral("fdsTaxes"));
    // An inner join: an override whose goods item has no row in R_TOVAR is not listed.
    const QString overrideFrom =
        QStringLiteral("C_TOVAR_TAXES O join R_TOVAR G on G.ID = O.TOVAR_ID");
    // Repeats the condition and order given to Table() above, whose select is dropped here. A
    // change to either must be made in this statement to have an effect.
    overrides.SelectSQL = "select " + kOverrideFields + " from " + overrideFrom +
                          " where O.TAX_ID = :MAS_ID order by G.NAME";
    // Takes the same join as the select, so that a refreshed row brings its TOVAR_NAME along.
    overrides.RefreshSQL =
        "select " + kOverrideFields + " from " + overrideFrom + " where O.ID = :ID";
    // Names are the only link between the parts: a grid finds its data set, a lookup column its
    // source and the constructor its pointers by these texts, so a rename must be made in all of
    // them. The last three data sets have no write statements: fdsMeasures and fdsTaxList feed
    // lookup columns, and fdsPreview shows the result of a procedure.
    return TListWindowDecl{
        .Name = QStringLiteral("frmRTaxes"),
        .DocumentType = 78,
        .Title = QStringLiteral("Довідник податків"),
        .DataSets =
            {taxes,
             categories,
             rates,
             deps,
             overrides,
             {.Name = QStringLiteral("fdsMeasures"),
              .SelectSQL = QStringLiteral(
                  "select ID, NAME, SHORT_NAME from R_MEASURES order by SHORT_NAME")},
             {.Name = QStringLiteral("fdsTaxList"),
              .SelectSQL = QStringLiteral(
                  "select ID, NAME from R_TAXES where coalesce(DELETED, 0) = 0 order by NAME")},
             {.Name = QStringLiteral("fdsPreview"),
              .SelectSQL = QStringLiteral(
                  "select E.TAX_ID, E.CATEGORY_ID, E.KIND, E.BASE_FORMULA, E.RATE, "
                  "E.PER_UNIT_AMOUNT, "
                  "E.MEASURE_ID, E.IS_REQUIRED, T.NAME as TAX_NAME, C.CODE as CATEGORY_CODE "
                  "from TAX_EFFECTIVE_AT(:TOVAR_ID, :ON_DATE) E join R_TAXES T on T.ID = E.TAX_ID "
                  "left join R_TAX_CATEGORIES C on C.ID = E.CATEGORY_ID")}},
        .Grids = {
            {.Name = QStringLiteral("edbTaxes"),
             .DataSet = QStringLiteral("fdsTaxes"),
             .Columns = {{.Field = "NAME", .Caption = "Назва", .Width = 160},
                         {.Field = "CATEGORY_ID",
                          .Caption = "Категорія",
                          .Width = 120,
                          .LookupSource = "fdsCategories",
                          .LookupKey = "ID",
                          .LookupResult = "NAME"},
                         {.Field = "BASE_FORMULA",
                          .Caption = "База",
                          .Width = 100,
                          .Keys = kCodes,
                          .Picks = kBaseNames},
                         {.Field = "KIND",
                          .Caption = "Вид",
                          .Width = 150,
                          .Keys = kCodes,
                          .Picks = kKindNames,
                          .ReadOnly = true},
                         {.Field = "COUNTRY", .Caption = "Країна", .Width = 50},
                         {.Field = "REPORT_CODE", .Caption = "Код (ЄС)", .Width = 70},
                         {.Field = "FISCAL_LETTER", .Caption = "Фіск. літера", .Width = 50},
                         {.Field = "REQUIRES_MARK",
                          .Caption = "Вимагає акцизну марку",
                          .Width = 60,
                          .CheckBox = true}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbCategories"),
             .DataSet = QStringLiteral("fdsCategories"),
             .Columns = {{.Field = "CODE", .Caption = "Код", .Width = 70},
                         {.Field = "NAME", .Caption = "Назва", .Width = 160},
                         {.Field = "CALC_KIND",
                          .Caption = "Вид",
                          .Width = 150,
                          .Keys = kCodes,
                          .Picks = kKindNames}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbRates"),
             .DataSet = QStringLiteral("fdsRates"),
             .Columns = {{.Field = "VALID_FROM", .Caption = "Діє з", .Width = 90},
                         {.Field = "VALID_TO", .Caption = "Діє до", .Width = 90},
                         {.Field = "RATE", .Caption = "Ставка, %", .Width = 80, .Format = "0.####"},
                         {.Field = "PER_UNIT_AMOUNT",
                          .Caption = "Сума на одиницю",
                          .Width = 90,
                          .Format = "0.####"},
                         {.Field = "MEASURE_ID",
                          .Caption = "Одиниця",
                          .Width = 70,
                          .LookupSource = "fdsMeasures",
                          .LookupKey = "ID",
                          .LookupResult = "SHORT_NAME"}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbBaseDeps"),
             .DataSet = QStringLiteral("fdsBaseDeps"),
             .Columns = {{.Field = "INCLUDED_TAX_ID",
                          .Caption = "Включений податок",
                          .Width = 180,
                          .LookupSource = "fdsTaxList",
                          .LookupKey = "ID",
                          .LookupResult = "NAME"}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbTovarTaxes"),
             .DataSet = QStringLiteral("fdsTovarTaxes"),
             .Columns =
                 {{.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 70},
                  {.Field = "TOVAR_NAME", .Caption = "Товар", .Width = 160, .ReadOnly = true},
                  {.Field = "ACTION",
                   .Caption = "Дія",
                   .Width = 90,
                   .Keys = {"1", "0"},
                   .Picks = {"Додати", "Прибрати"}},
                  {.Field = "IS_REQUIRED",
                   .Caption = "Обов'язковий",
                   .Width = 60,
                   .CheckBox = true}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbPreview"),
             .DataSet = QStringLiteral("fdsPreview"),
             .Columns = {{.Field = "TAX_NAME", .Caption = "Податок", .Width = 160},
                         {.Field = "CATEGORY_CODE", .Caption = "Категорія", .Width = 70},
                         {.Field = "RATE", .Caption = "Ставка, %", .Width = 70, .Format = "0.####"},
                         {.Field = "PER_UNIT_AMOUNT",
                          .Caption = "Сума на одиницю",
                          .Width = 80,
                          .Format = "0.####"},
                         {.Field = "IS_REQUIRED",
                          .Caption = "Обов'язковий",
                          .Width = 60,
                          .CheckBox = true}}}}};
  }();
  return decl;
}

// The order matters. Declare() comes before the pointers are fetched by name, the layout needs the
// grids and the group tree, and the hooks come last, once the widgets they touch exist.
TfrmRTaxes::TfrmRTaxes(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsTaxes = DeclaredDataSet(QStringLiteral("fdsTaxes"));
  fdsCategories = DeclaredDataSet(QStringLiteral("fdsCategories"));
  fdsRates = DeclaredDataSet(QStringLiteral("fdsRates"));
  fdsBaseDeps = DeclaredDataSet(QStringLiteral("fdsBaseDeps"));
  fdsTovarTaxes = DeclaredDataSet(QStringLiteral("fdsTovarTaxes"));
  fdsPreview = DeclaredDataSet(QStringLiteral("fdsPreview"));
  edbTaxes = DeclaredGrid(QStringLiteral("edbTaxes"));
  edbCategories = DeclaredGrid(QStringLiteral("edbCategories"));
  edbRates = DeclaredGrid(QStringLiteral("edbRates"));
  edbBaseDeps = DeclaredGrid(QStringLiteral("edbBaseDeps"));
  edbTovarTaxes = DeclaredGrid(QStringLiteral("edbTovarTaxes"));
  edbPreview = DeclaredGrid(QStringLiteral("edbPreview"));
  // Only rows with ACTION = 1 count as assigned. The insert matches on GROUP_ID and TAX_ID, so a
  // pair already stored with another ACTION is turned into an assignment instead of being
  // duplicated; its IS_REQUIRED goes to 0 and its IS_DETACHABLE to 1 at the same time. OWNER_ID
  // stands for the tax passed to SetOwner().
  trGroupTaxes = new TGroupAssignTree(
      {.Table = QStringLiteral("C_GROUP_TAXES"),
       .OwnerField = QStringLiteral("TAX_ID"),
       .Condition = QStringLiteral("ACTION = 1"),
       .InsertSQL = QStringLiteral(
           "update or insert into C_GROUP_TAXES (GROUP_ID, TAX_ID, ACTION, IS_REQUIRED, "
           "IS_DETACHABLE) values (:GROUP_ID, :OWNER_ID, 1, 0, 1) matching (GROUP_ID, TAX_ID)"),
       .Flags = true,
       .RootRefusal =
           QStringLiteral("Податок не можна призначити на всі групи. Виберіть конкретну групу."),
       .StateTitle = QStringLiteral("Призначено"),
       .NameTitle = QStringLiteral("Група")},
      Context(), this);
  trGroupTaxes->setObjectName(QStringLiteral("trGroupTaxes"));
  trGroupTaxes->btnExpandAll->setText(QStringLiteral("Розгорнути всі групи"));
  trGroupTaxes->btnCollapseAll->setText(QStringLiteral("Згорнути всі групи"));
  trGroupTaxes->btnRefresh->setText(QStringLiteral("Оновити дерево груп"));
  // A pending tax edit is posted before a group mark changes, so the mark refers to a stored tax.
  // If the tax is incomplete, the BeforePost hook throws out of this Post() and the exception
  // leaves the callback.
  trGroupTaxes->BeforeChange = [this] {
    if (fdsTaxes->State() == TFbDataSetState::Edit || fdsTaxes->State() == TFbDataSetState::Insert)
      fdsTaxes->Post();
  };
  BuildLayout();
  BindHooks();
}

// Never returns: the warning is shown first, then EAbort unwinds the caller. The BeforePost hooks
// rely on this, as each check after a Refuse() assumes that the earlier ones passed.
void TfrmRTaxes::Refuse(const QString& text) {
  ShowWarning(text, this);
  throw EAbort();
}

// Nests splitters: the outer one puts the working area above the preview, and the working area has
// three columns, namely the lists, the editor with rates and dependencies, and the assignments.
// The editor's widgets are created on the way, so BindHooks() and UpdateBaseDepsPanel() can run
// only after this.
void TfrmRTaxes::BuildLayout() {
  using C = TCommand<TfrmRTaxes>;
  // Each entry ties a caption to its click method and to the member that receives the button, so a
  // new button needs an entry here and a member of its own.
  static const C kOverrideCommands[] = {
      {.Name = "btnAddOverride",
       .Caption = "Додати перевизначення для товару",
       .Click = &TfrmRTaxes::btnAddOverrideClick,
       .Button = &TfrmRTaxes::btnAddOverride},
      {.Name = "btnDeleteOverride",
       .Caption = "Видалити перевизначення товару",
       .Click = &TfrmRTaxes::btnDeleteOverrideClick,
       .Button = &TfrmRTaxes::btnDeleteOverride},
  };
  // The picker stands after the goods id, the check at the end of the preview's row.
  static const C kPreviewCommands[] = {
      {.Name = "btnPickTovar",
       .Caption = "...",
       .Click = &TfrmRTaxes::btnPickTovarClick,
       .Button = &TfrmRTaxes::btnPickTovar},
      {.Name = "btnCheck",
       .Caption = "Перевірити набір податків",
       .Click = &TfrmRTaxes::btnCheckClick,
       .Button = &TfrmRTaxes::btnCheck},
  };
  const TCommandLook kTextLook{.Style = Qt::ToolButtonTextOnly};
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splTaxes"));
  auto* outer = new QSplitter(Qt::Vertical, ContentArea());
  outer->setObjectName(QStringLiteral("splPreview"));
  // Needs ContentArea() to have a layout already; none is created here.
  ContentArea()->layout()->addWidget(outer);
  outer->addWidget(split);

  // A QSplitter takes in the widgets created as its children, so the order in which pgcLeft,
  // centre and right are created is their order from left to right.
  pgcLeft = new QTabWidget(split);
  pgcLeft->setObjectName(QStringLiteral("pgcLeft"));
  pgcLeft->addTab(GridPanel(pgcLeft, "tsTaxes", edbTaxes, &navTaxes, "navTaxes", kButtons),
                  QStringLiteral("Податки"));
  pgcLeft->addTab(
      GridPanel(pgcLeft, "tsCategories", edbCategories, &navCategories, "navCategories", kButtons),
      QStringLiteral("Категорії"));

  auto* centre = new QSplitter(Qt::Vertical, split);
  centre->setObjectName(QStringLiteral("splRates"));
  pnlEditor = BuildEditor(centre);
  centre->addWidget(pnlEditor);
  centre->addWidget(GridPanel(centre, "pnlRates", edbRates, &navRates, "navRates", kButtons));
  // Kept in a member, unlike the rates panel, because UpdateBaseDepsPanel() shows and hides it as
  // the current tax changes.
  pnlBaseDeps =
      GridPanel(centre, "pnlBaseDeps", edbBaseDeps, &navBaseDeps, "navBaseDeps", kButtons);
  centre->addWidget(pnlBaseDeps);

  auto* right = new QSplitter(Qt::Vertical, split);
  right->setObjectName(QStringLiteral("splAssign"));
  right->addWidget(trGroupTaxes);
  QWidget* overrides =
      GridPanel(right, "pnlTovarTaxes", edbTovarTaxes, &navTovarTaxes, "navTovarTaxes", kButtons);
  auto* overrideBar = new QHBoxLayout;
  AddCommandButtons<TfrmRTaxes>(this, overrides, overrideBar, kOverrideCommands, kTextLook);
  overrideBar->addStretch();
  // The cast is unchecked and holds only as long as GridPanel() gives its panel a QVBoxLayout. The
  // buttons then stand below the grid.
  static_cast<QVBoxLayout*>(overrides->layout())->addLayout(overrideBar);
  right->addWidget(overrides);

  auto* preview = new QWidget(outer);
  preview->setObjectName(QStringLiteral("pnlPreview"));
  auto* pl = new QVBoxLayout(preview);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Чинний набір податків для товару:"), preview));
  bar->addWidget(new QLabel(QStringLiteral("ІД товару"), preview));
  edtTovarID = new QLineEdit(preview);
  edtTovarID->setObjectName(QStringLiteral("edtTovarID"));
  bar->addWidget(edtTovarID);
  // Takes just the first entry of the table; the call after the date takes those from index 1 on.
  // An entry's place in the table thus decides its place in the row, and a third one would land
  // after the check button.
  AddCommandButtons<TfrmRTaxes>(this, preview, bar, std::span(kPreviewCommands, 1), kTextLook);
  lblTovarName = new QLabel(preview);
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  // The stretch factor lets the goods name take the spare width of the row.
  bar->addWidget(lblTovarName, 1);
  bar->addWidget(new QLabel(QStringLiteral("На дату:"), preview));
  edtOnDate = new QDateEdit(preview);
  edtOnDate->setObjectName(QStringLiteral("edtOnDate"));
  edtOnDate->setCalendarPopup(true);
  bar->addWidget(edtOnDate);
  AddCommandButtons<TfrmRTaxes>(this, preview, bar, std::span(kPreviewCommands).subspan(1),
                                kTextLook);
  pl->addLayout(bar);
  // Placed directly, without GridPanel(), so the preview has no navigator.
  edbPreview->setParent(preview);
  pl->addWidget(edbPreview, 1);
  outer->addWidget(preview);
}

// Each Field must be a column of fdsTaxes, and BuildEditor() asks for the editors by the same
// texts, with a widget class that fits the Editor kind; change the two together. MaxLength limits
// what can be typed, such as 2 characters for the country and 1 for the fiscal letter.
const TRowEditDecl& TfrmRTaxes::EditorDecl() {
  static const TRowEditDecl decl{
      .Name = QStringLiteral("pnlEditor"),
      .Fields = {{.Field = "NAME", .Caption = "Назва:", .Name = "edtName", .MaxLength = 128},
                 // Offered from the category list (FillCategories).
                 {.Field = "CATEGORY_ID",
                  .Caption = "Категорія:",
                  .Editor = TFieldEditor::Choice,
                  .Name = "cmbCategory"},
                 {.Field = "BASE_FORMULA",
                  .Caption = "База:",
                  .Editor = TFieldEditor::Choice,
                  .Name = "cmbBase",
                  .Picks = kBaseNames},
                 {.Field = "KIND",
                  .Caption = "Вид:",
                  .Editor = TFieldEditor::Choice,
                  .Name = "cmbKind",
                  .Picks = kKindNames},
                 {.Field = "COUNTRY", .Caption = "Країна:", .Name = "edtCountry", .MaxLength = 2},
                 {.Field = "REPORT_CODE",
                  .Caption = "Код (ЄС):",
                  .Name = "edtReportCode",
                  .MaxLength = 32},
                 {.Field = "FISCAL_LETTER",
                  .Caption = "Фіск. літера:",
                  .Name = "edtFiscalLetter",
                  .MaxLength = 1},
                 {.Field = "REQUIRES_MARK",
                  .Caption = "Вимагає акцизну марку",
                  .Editor = TFieldEditor::Check,
                  .Name = "chbRequiresMark"}}};
  return decl;
}

// Creates the panel bound to fdsTaxes and keeps pointers to its editors. It also hooks
// FillCategories() to the opening, posting and deleting of categories; the hooks must be in place
// before fdsCategories is first opened, or the category choice would stay empty until the next
// change.
QWidget* TfrmRTaxes::BuildEditor(QWidget* parent) {
  FEditor = new TRowEditPanel(EditorDecl(), fdsTaxes, parent);
  edtName = FEditor->EditorAs<QLineEdit>(QStringLiteral("NAME"));
  cmbCategory = FEditor->EditorAs<QComboBox>(QStringLiteral("CATEGORY_ID"));
  cmbCategory->setToolTip(kCategoryHint);
  cmbBase = FEditor->EditorAs<QComboBox>(QStringLiteral("BASE_FORMULA"));
  cmbKind = FEditor->EditorAs<QComboBox>(QStringLiteral("KIND"));
  // The kind is the category's: shown, never chosen.
  FieldBindingOf(cmbKind)->SetLocked(true);
  edtCountry = FEditor->EditorAs<QLineEdit>(QStringLiteral("COUNTRY"));
  edtReportCode = FEditor->EditorAs<QLineEdit>(QStringLiteral("REPORT_CODE"));
  edtFiscalLetter = FEditor->EditorAs<QLineEdit>(QStringLiteral("FISCAL_LETTER"));
  chbRequiresMark = FEditor->EditorAs<QCheckBox>(QStringLiteral("REQUIRES_MARK"));
  // A changed or new category is offered at once.
  for (auto* hook :
       {&fdsCategories->AfterOpen, &fdsCategories->AfterPost, &fdsCategories->AfterDelete})
    hook->Add([this](TFbDataSet&) { FillCategories(); });
  return FEditor;
}

// Rebuilds the whole choice from the category data set. With no categories both lists are empty,
// and so is the choice.
void TfrmRTaxes::FillCategories() {
  // Comes before the loop so that RecordCount() covers the full list and not just the rows read so
  // far.
  fdsCategories->FetchAll();
  const int id = fdsCategories->FieldIndex(QStringLiteral("ID")),
            name = fdsCategories->FieldIndex(QStringLiteral("NAME"));
  // Filled in step: the name at a position is what the user sees, the id at the same position is
  // the value behind it.
  QStringList names;
  QVariantList ids;
  for (int row = 0; row < fdsCategories->RecordCount(); ++row) {
    names << fdsCategories->Value(row, name).toString();
    ids << fdsCategories->Value(row, id);
  }
  // Relies on the panel using a TDBComboBox for a Choice field; with another widget the cast would
  // give null.
  qobject_cast<TDBComboBox*>(cmbCategory)->SetItems(names, ids);
}

// Puts the rules for a row into the data sets themselves, so they hold alike for the grids, the
// editor panel and the buttons.
void TfrmRTaxes::BindHooks() {
  // True only for null. A text field can also hold blanks, which is why NAME and COUNTRY are
  // trimmed and tested separately.
  auto empty = [](TFbDataSet& ds, const char* field) {
    return ds.FieldValue(QLatin1String(field)).isNull();
  };
  // Defaults for a new tax. DELETED is set because the insert statement writes it. Name and
  // category are left open, and BeforePost insists on them.
  fdsTaxes->OnNewRecord.Add([](TFbDataSet& ds) {
    ds.SetFieldValue(QStringLiteral("COUNTRY"), QStringLiteral("UA"));
    ds.SetFieldValue(QStringLiteral("BASE_FORMULA"), 1);
    ds.SetFieldValue(QStringLiteral("DELETED"), 0);
    ds.SetFieldValue(QStringLiteral("REQUIRES_MARK"), 0);
  });
  // Reads the kind from the database, not from fdsCategories, so a category edit that is not yet
  // posted has no effect. Gives a null value when the category has no row or no CALC_KIND.
  auto categoryKind = [this](const QVariant& category) {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral("select CALC_KIND from R_TAX_CATEGORIES where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), category);
    q.ExecQuery();
    const QVariant kind = q.Eof() ? QVariant() : q.Value(QStringLiteral("CALC_KIND"));
    q.Close();
    return kind;
  };
  // Keeps KIND in step with the category: choosing one whose CALC_KIND is 2 sets KIND to 2.
  // Changes to other fields are ignored, and clearing the category leaves KIND as it was.
  fdsTaxes->OnFieldChange.Add([categoryKind](TFbDataSet& ds, int field) {
    if (ds.FieldName(field) != QLatin1String("CATEGORY_ID") ||
        ds.FieldValue(QStringLiteral("CATEGORY_ID")).isNull())
      return;
    const QVariant kind = categoryKind(ds.FieldValue(QStringLiteral("CATEGORY_ID")));
    // A category without a kind does not wipe out the KIND already there.
    if (!kind.isNull()) ds.SetFieldValue(QStringLiteral("KIND"), kind);
  });
  // Checks run in the order name, category, base, and the first failure ends the post. The
  // category is therefore known to be set when KIND is derived from it.
  fdsTaxes->BeforePost.Add([this, empty, categoryKind](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("NAME")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть назву податку."));
    if (empty(ds, "CATEGORY_ID")) Refuse(QStringLiteral("Вкажіть категорію податку."));
    if (empty(ds, "BASE_FORMULA")) Refuse(QStringLiteral("Вкажіть базу нарахування."));
    // Covers a row whose KIND is still null at this point. A KIND that is already set is not
    // compared with the category again.
    if (empty(ds, "KIND"))
      ds.SetFieldValue(QStringLiteral("KIND"),
                       categoryKind(ds.FieldValue(QStringLiteral("CATEGORY_ID"))));
    // Restores the default when the country was cleared during the edit.
    if (ds.FieldValue(QStringLiteral("COUNTRY")).toString().trimmed().isEmpty())
      ds.SetFieldValue(QStringLiteral("COUNTRY"), QStringLiteral("UA"));
  });
  // A row inserted through the navigator may come without its tax, so the key is taken from the
  // current one. Either rate is enough and both may be given; a RATE of 0 is not null and passes
  // as a rate.
  fdsRates->BeforePost.Add([this, empty](TFbDataSet& ds) {
    if (empty(ds, "TAX_ID")) ds.SetFieldValue(QStringLiteral("TAX_ID"), CurrentTaxID());
    if (empty(ds, "VALID_FROM")) Refuse(QStringLiteral("Вкажіть дату початку дії ставки."));
    if (empty(ds, "RATE") && empty(ds, "PER_UNIT_AMOUNT"))
      Refuse(QStringLiteral("Вкажіть або відсоткову, або питому ставку."));
  });
  // ACTION falls back to 1, which the grid shows as adding the tax; 0 stands for taking it away.
  fdsTovarTaxes->BeforePost.Add([this, empty](TFbDataSet& ds) {
    if (empty(ds, "TAX_ID")) ds.SetFieldValue(QStringLiteral("TAX_ID"), CurrentTaxID());
    if (empty(ds, "TOVAR_ID")) Refuse(QStringLiteral("Виберіть товар."));
    if (empty(ds, "ACTION")) ds.SetFieldValue(QStringLiteral("ACTION"), 1);
  });
  // Compares the chosen tax with the current one, so a tax cannot be entered as part of its own
  // base.
  fdsBaseDeps->BeforePost.Add([this, empty](TFbDataSet& ds) {
    if (empty(ds, "TAX_ID")) ds.SetFieldValue(QStringLiteral("TAX_ID"), CurrentTaxID());
    if (empty(ds, "INCLUDED_TAX_ID")) Refuse(QStringLiteral("Виберіть включений податок."));
    if (ds.FieldValue(QStringLiteral("INCLUDED_TAX_ID")).toInt() == CurrentTaxID())
      Refuse(QStringLiteral("Податок не може бути включений сам у себе."));
  });
  // The dependency grid follows the current tax, not its base while that is being edited.
  connect(fdsTaxes, &TFbDataSet::MasterRowSettled, this, [this] {
    // Moves the group marks and the dependency panel to the new tax. The detail data sets are not
    // named here; their tie to the tax is the Master in their declarations.
    trGroupTaxes->SetOwner(CurrentTaxID());
    UpdateBaseDepsPanel();
  });
}

// Gives 0 when the list is closed, has no current row or is inserting one. A tax still being
// inserted has no stored row, so its ID is not handed out for links. Callers must treat 0 as no
// tax.
int TfrmRTaxes::CurrentTaxID() const {
  if (!fdsTaxes->Active() || fdsTaxes->RecNo() < 0 || fdsTaxes->State() == TFbDataSetState::Insert)
    return 0;
  return fdsTaxes->FieldValue(QStringLiteral("ID")).toInt();
}

// Brings the three detail data sets to the current tax explicitly, for the first display of the
// window.
void TfrmRTaxes::OpenTaxDetails() {
  for (TFbDataSet* ds : {fdsRates, fdsTovarTaxes, fdsBaseDeps}) ds->SyncWithMaster();
}

// Shows the dependencies only for base code 2, NET_PLUS; codes 1 and 3 hide them. A null base
// reads as 0 and hides them too, as does an empty or closed list.
void TfrmRTaxes::UpdateBaseDepsPanel() {
  pnlBaseDeps->setVisible(fdsTaxes->Active() && fdsTaxes->RecNo() >= 0 &&
                          fdsTaxes->FieldValue(QStringLiteral("BASE_FORMULA")).toInt() == 2);
}

// The parameters are set before the base class call, so that the preview has both values if it is
// opened there. The tree is built before it gets an owner, and the steps that depend on the
// current tax come after the base class call.
void TfrmRTaxes::InitializeForm() {
  // 0 stands for no goods item until btnCheckClick() sets a real one.
  fdsPreview->SetParam(QStringLiteral("TOVAR_ID"), 0);
  fdsPreview->SetParam(QStringLiteral("ON_DATE"), QDate::currentDate());
  TfrmParentChild::InitializeForm();
  edtOnDate->setDate(QDate::currentDate());
  pgcLeft->setCurrentIndex(0);
  trGroupTaxes->BuildTree();
  OpenTaxDetails();
  trGroupTaxes->SetOwner(CurrentTaxID());
  UpdateBaseDepsPanel();
}

// The tax grid's model represents the window, whichever of the other grids is in use.
QAbstractItemModel* TfrmRTaxes::HeaderDS() const { return edbTaxes->Model(); }

// Reacts to a change of the goods groups, whatever the letter case of the event name.
// GroupsReady() keeps an event that arrives before the tree is ready from building it.
void TfrmRTaxes::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentChild::ProcessEvent(eventName, eventCount);
  if (trGroupTaxes->GroupsReady() &&
      eventName.compare(QLatin1String("ref_changed_r_groups"), Qt::CaseInsensitive) == 0) {
    trGroupTaxes->BuildTree();
    // Follows the rebuild, since the marks have to be put on the new nodes.
    trGroupTaxes->RefreshMarks();
  }
}

// Looks the code up in C_AGGRTOVAR and takes the first match, so a code shared by several goods
// yields just one of them. A hit fills in the id and name but leaves the preview as it is until
// the check button is pressed. An unknown code keeps the previous item and is reported in the
// status line, or not at all when there is no main window.
void TfrmRTaxes::ScanBarcode(const QString& code) {
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select first 1 R.ID, R.NAME from R_TOVAR R join C_AGGRTOVAR A on A.TOVAR_ID = R.ID "
      "where A.TOVAR_CODE = :CODE"));
  q.SetParam(QStringLiteral("CODE"), code);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    if (Context().Main)
      Context().Main->DrawStatusMessage(QStringLiteral("Товар з кодом ") + code +
                                        QStringLiteral(" не знайдено."));
    return;
  }
  // Both values are read before the query is closed.
  edtTovarID->setText(q.Value(QStringLiteral("ID")).toString());
  lblTovarName->setText(q.Value(QStringLiteral("NAME")).toString());
  q.Close();
}

// The id is typed text, so it is checked first: " 15 " gives 15, while an empty field, "12a", 0, a
// negative number or one too large for int brings up the warning and leaves the old preview in
// place.
void TfrmRTaxes::btnCheckClick() {
  bool ok = false;
  const int id = edtTovarID->text().trimmed().toInt(&ok);
  if (!ok || id <= 0) {
    ShowWarning(
        QStringLiteral(
            "Виберіть товар (відскануйте штрих-код або натисніть кнопку поруч з полем ID товару)."),
        this);
    return;
  }
  // Closed and opened again so that the procedure runs with the new goods item and date.
  fdsPreview->Close();
  fdsPreview->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsPreview->SetParam(QStringLiteral("ON_DATE"), edtOnDate->date());
  fdsPreview->Open();
}

// The picker is a function that has to be registered; without it the user is told that it is not
// available.
void TfrmRTaxes::btnPickTovarClick() {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {});
  // A cancelled pick leaves the id and name as they were.
  if (!pick || pick->TovarID <= 0) return;
  edtTovarID->setText(QString::number(pick->TovarID));
  lblTovarName->setText(pick->TovarName);
}

// Links a picked goods item to the current tax. The tax is checked before the picker opens, so the
// user does not choose an item that could not be linked.
void TfrmRTaxes::btnAddOverrideClick() {
  if (CurrentTaxID() <= 0) {
    ShowWarning(QStringLiteral("Спершу виберіть податок."), this);
    return;
  }
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {});
  if (!pick || pick->TovarID <= 0) return;
  // One override per goods item and tax: an existing one is shown instead of a refusal.
  fdsTovarTaxes->FetchAll();
  // A hit also makes the found row current, which is how the existing override comes into view and
  // why TOVAR_NAME below is the right one.
  if (fdsTovarTaxes->Locate(QStringLiteral("TOVAR_ID"), pick->TovarID)) {
    ShowWarning(QStringLiteral("Для товару \"") +
                    fdsTovarTaxes->FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                    QStringLiteral("\" перевизначення цього податку вже є."),
                this);
    return;
  }
  // All four writable fields are set here, so the BeforePost hook finds nothing to fill in or
  // refuse. The override starts as an addition that is not required.
  fdsTovarTaxes->Append();
  fdsTovarTaxes->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  fdsTovarTaxes->SetFieldValue(QStringLiteral("TAX_ID"), CurrentTaxID());
  fdsTovarTaxes->SetFieldValue(QStringLiteral("ACTION"), 1);
  fdsTovarTaxes->SetFieldValue(QStringLiteral("IS_REQUIRED"), 0);
  try {
    // Only a database error is handled here; an EAbort from a hook passes on to the caller.
    fdsTovarTaxes->Post();
  } catch (const EFbError& e) {
    // The database's refusal: nothing is added.
    fdsTovarTaxes->Cancel();
    // Shown after Cancel(), so the list no longer holds the unsaved row while the message is open.
    ShowError(e.ForUser(), this);
  }
}

// Does nothing without a current row. After a yes the row is removed from C_TOVAR_TAXES for good,
// with no DELETED mark; the tax's group assignments are not touched.
void TfrmRTaxes::btnDeleteOverrideClick() {
  if (!fdsTovarTaxes->Active() || fdsTovarTaxes->RecNo() < 0) return;
  if (AskYesNo(QStringLiteral("Прибрати перевизначення для товару \"") +
                   fdsTovarTaxes->FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                   QStringLiteral("\"?"),
               this))
    fdsTovarTaxes->Delete();
}
