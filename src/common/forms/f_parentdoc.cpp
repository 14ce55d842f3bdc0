// The document window base: construction, opening, period and counterparty changes,
// positioning, header hooks, commit and roll back, delete, copy, show-deleted, counterparties,
// pick lists, keys and positions. Lines (scan, typed codes, numeric entry, picker) live in
// f_parentdoc_lines.cpp.
#include "forms/f_parentdoc.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "core/u_logger.h"
#include "forms/u_gridnavigator.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_abort.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_deferredexception.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_flowlayout.h"
#include "widgets/u_messages.h"

namespace {
// SetDocumentID drops this delay to 0 while it positions the lists and restores it afterwards.
constexpr int kHeaderFollowDelayMs = 250;  // the headers wait for the counterparty list to settle

// Shared by the select, insert and refresh statements of the counterparty list. The insert's
// values and the update's assignments are written out by hand, so a column added here has to be
// added there too. ALIAS is third, which is what "order by 3" sorts by.
const QString kContragentFields = QStringLiteral(
    "ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, LICENSE, CTYPE");

}  // namespace

// Does not return: the exception unwinds the caller, so code after a call to Refuse runs only when
// the refusal was not reached. The user has already read the text, so EAbort carries none.
void TfrmParentDoc::Refuse(const QString& text) {
  ShowInformation(text, this);
  throw EAbort();
}

// Built once on the first call and shared by the document windows, so what differs between them,
// the CTYPE condition, is left as a placeholder that the constructor fills. The row with id -1
// passes whatever that condition is, as long as it is not marked deleted.
const TDataSetDecl& DocContragentsDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsContragents"),
      .SelectSQL =
          "select " + kContragentFields +
          " from VW_R_CONTRAGENTS where deleted = 0 and (@@CTYPE%1 = 1@ or id = -1) order by 3",
      .InsertSQL = "insert into VW_R_CONTRAGENTS (" + kContragentFields +
                   ") values (:ID, :NAME, :ALIAS, :ADRESS, :PHONE, :PHAX, :EMAIL, :IPN, :EDRPOU, "
                   ":CERTIFICATE, "
                   ":LICENSE, :CTYPE)",
      .UpdateSQL = QStringLiteral(
          "update VW_R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, PHONE = "
          ":PHONE, "
          "PHAX = :PHAX, EMAIL = :EMAIL, IPN = :IPN, EDRPOU = :EDRPOU, CERTIFICATE = :CERTIFICATE, "
          "LICENSE = :LICENSE, CTYPE = :CTYPE where ID = :OLD_ID"),
      .DeleteSQL = QStringLiteral("delete from VW_R_CONTRAGENTS where ID = :OLD_ID"),
      .RefreshSQL = "select " + kContragentFields + " from VW_R_CONTRAGENTS where ID = :ID",
      .KeyField = QStringLiteral("ID"),
      .Generator = QStringLiteral("GEN_R_CONTRAGENTS_ID")};
  return decl;
}

// Turns the document's declaration into a list window with three chained datasets: counterparties,
// their headers, and the lines of a header. Names and masters are overwritten on copies, because
// the constructor looks the datasets up by exactly these names and the chain decides what reloads
// when a row changes. A declaration without a key field gets ID.
TListWindowDecl TDocWindowDecl::ListDecl() const {
  TDataSetDecl headers = Headers;
  headers.Name = QStringLiteral("fdsHeaders");
  headers.Master = QStringLiteral("fdsContragents");
  if (headers.KeyField.isEmpty()) headers.KeyField = QStringLiteral("ID");
  TDataSetDecl contents = Contents;
  contents.Name = QStringLiteral("fdsContents");
  contents.Master = QStringLiteral("fdsHeaders");
  if (contents.KeyField.isEmpty()) contents.KeyField = QStringLiteral("ID");
  const QList<TColumnDecl> cagentColumns{
      {.Field = "ALIAS", .Caption = "Коротка назва", .Width = 140},
      {.Field = "NAME", .Caption = "Назва", .Width = 200},
      {.Field = "PHONE", .Caption = "Телефон", .DefaultVisible = false},
      {.Field = "EDRPOU", .Caption = "ЄДРПОУ", .DefaultVisible = false},
      {.Field = "ID", .Caption = "ІД", .Width = 50, .DefaultVisible = false}};
  return TListWindowDecl{.Name = Name,
                         .DocumentType = DocumentType,
                         .Title = Title,
                         .DataSets = {DocContragentsDataSetDecl(), headers, contents},
                         .Grids = {{.Name = QStringLiteral("edbContragents"),
                                    .DataSet = QStringLiteral("fdsContragents"),
                                    .Columns = cagentColumns},
                                   {.Name = QStringLiteral("edbHeaders"),
                                    .DataSet = QStringLiteral("fdsHeaders"),
                                    .Columns = HeaderColumns,
                                    .ReadOnly = false},
                                   {.Name = QStringLiteral("edbContents"),
                                    .DataSet = QStringLiteral("fdsContents"),
                                    .Columns = ContentColumns,
                                    .ReadOnly = false}}};
}

// --- construction ----------------------------------------------------------------------------

TfrmParentDoc::TfrmParentDoc(const TDocWindowDecl& decl, const TWindowContext& context,
                             QWidget* parent)
    : TfrmParentChild(context, parent), FDocDecl(decl) {
  // Has to come first: the lookups below find the datasets and grids that Declare makes from the
  // names given in ListDecl.
  Declare(decl.ListDecl());
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  fdsHeaders = DeclaredDataSet(QStringLiteral("fdsHeaders"));
  fdsContents = DeclaredDataSet(QStringLiteral("fdsContents"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  edbHeaders = DeclaredGrid(QStringLiteral("edbHeaders"));
  edbContents = DeclaredGrid(QStringLiteral("edbContents"));
  // The placeholder takes the program's fixed condition, never user input.
  fdsContragents->SetMacro(QStringLiteral("CTYPE"), decl.CagentCondition);
  fdsHeaders->SetDetailDelay(kHeaderFollowDelayMs);
  const TWindowContext& ctx = Context();
  // Both lookup queries run on the read transaction and fbqStuff on the write one. The window is
  // passed to each as the owner.
  fspGetInfoByEAN = new TFbQuery(ctx.Database, ctx.Read, this);
  fspGetInfoByEAN->setObjectName(QStringLiteral("fspGetInfoByEAN"));
  fspGetInfoByEAN->SetSQL(QStringLiteral("EXECUTE PROCEDURE GETINFO_BY_EAN13 (:EAN13)"));
  fspGetDocInfo = new TFbQuery(ctx.Database, ctx.Read, this);
  fspGetDocInfo->setObjectName(QStringLiteral("fspGetDocInfo"));
  fspGetDocInfo->SetSQL(QStringLiteral("EXECUTE PROCEDURE GETINFO_FOR_DOC (:DOC_ID, :DOC_TYPE)"));
  fbqStuff = new TFbQuery(ctx.Database, ctx.Write, this);
  fbqStuff->setObjectName(QStringLiteral("fbqStuff"));
  // The order matters: the layout creates pnlDocButtons, which BuildButtons then fills.
  BuildDocLayout();
  BuildButtons();
  WireHooks();
}

TfrmParentDoc::~TfrmParentDoc() = default;

void TfrmParentDoc::BuildDocLayout() {
  // Declare stacked the grids; the journal's shape is counterparties | headers over lines.
  QWidget* content = ContentArea();
  // A widget takes no second layout while it has one, so the existing layout is kept, emptied and
  // reused.
  QLayout* old = content->layout();
  QWidget* stacked =
      content->findChild<QSplitter*>(QStringLiteral("splContents"), Qt::FindDirectChildrenOnly);
  auto* vertical = new QSplitter(Qt::Vertical, content);
  vertical->setObjectName(QStringLiteral("splDocument"));
  auto* top = new QSplitter(Qt::Horizontal, vertical);
  top->setObjectName(QStringLiteral("splTop"));
  top->addWidget(GridPanel(top, "pnlContragents", edbContragents, &dbnContragents, "dbnContragents",
                           {TDBNavigator::nbFirst, TDBNavigator::nbLast}));
  top->addWidget(
      GridPanel(top, "pnlHeaders", edbHeaders, &dbnHeaders, "dbnHeaders",
                {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert,
                 TDBNavigator::nbDelete, TDBNavigator::nbPost, TDBNavigator::nbRefresh}));
  // The header list is index 1 and takes the spare width; the counterparty list keeps the default
  // stretch of 0.
  top->setStretchFactor(1, 3);
  pnlDocButtons = new QWidget(vertical);
  pnlDocButtons->setObjectName(QStringLiteral("pnlDocButtons"));
  vertical->addWidget(top);
  auto* bottom = new QWidget(vertical);
  bottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addWidget(pnlDocButtons);
  bottomLayout->addWidget(GridPanel(bottom, "pnlContents", edbContents, &dbnContents, "dbnContents",
                                    {TDBNavigator::nbFirst, TDBNavigator::nbLast,
                                     TDBNavigator::nbDelete, TDBNavigator::nbPost}),
                          1);
  vertical->addWidget(bottom);
  // Taking the items out deletes only the layout's own entries; the widgets they stood for stay
  // children of the content area.
  if (old) {
    while (QLayoutItem* item = old->takeAt(0)) delete item;
  } else {
    old = new QVBoxLayout(content);
  }
  old->setContentsMargins(0, 0, 0, 0);
  old->addWidget(vertical);
  // Last on purpose: deleting a widget deletes its children, so the grids must have moved into
  // their new panels before the old splitter goes. When none was found the pointer is null and
  // nothing happens.
  delete stacked;
}

void TfrmParentDoc::BuildButtons() {
  // The commands wrap onto a second row on a narrow screen: none is cut or pushed off the window.
  new TFlowLayout(pnlDocButtons);
  // Each row ties a button's object name and tooltip to its click handler and to the member that
  // receives the button. InitializeForm and btnShowDelClick later reach btnShowDel through that
  // member.
  static const TCommand<TfrmParentDoc> kCommands[] = {
      {.Name = "btnSelectTovar",
       .Hint = "Вибрати товар зі списку",
       .Click = &TfrmParentDoc::btnSelectTovarClick,
       .Button = &TfrmParentDoc::btnSelectTovar},
      {.Name = "btnHistory",
       .Hint = "Історія документів",
       .Click = &TfrmParentDoc::btnHistoryClick,
       .Button = &TfrmParentDoc::btnHistory},
      {.Name = "btnEditTovar",
       .Hint = "Редагувати параметри товару",
       .Click = &TfrmParentDoc::btnEditTovarClick,
       .Button = &TfrmParentDoc::btnEditTovar},
      {.Name = "btnCommitDoc",
       .Hint = "Провести документ",
       .Click = &TfrmParentDoc::btnCommitDocClick,
       .Button = &TfrmParentDoc::btnCommitDoc},
      {.Name = "btnRollbackDoc",
       .Hint = "Відкотити документ",
       .Click = &TfrmParentDoc::btnRollbackDocClick,
       .Button = &TfrmParentDoc::btnRollbackDoc},
      {.Name = "btnSelCagent",
       .Hint = "Змінити контрагента",
       .Click = &TfrmParentDoc::btnSelCagentClick,
       .Button = &TfrmParentDoc::btnSelCagent},
      {.Name = "btnDocHistory",
       .Hint = "Історія змін документу",
       .Click = &TfrmParentDoc::btnDocHistoryClick,
       .Button = &TfrmParentDoc::btnDocHistory},
      {.Name = "btnCopyDoc",
       .Hint = "Продублювати документ",
       .Click = &TfrmParentDoc::btnCopyDocClick,
       .Button = &TfrmParentDoc::btnCopyDoc},
      {.Name = "btnShowDel",
       .Hint = "Показати видалені документи",
       .Click = &TfrmParentDoc::btnShowDelClick,
       .Button = &TfrmParentDoc::btnShowDel},
      {.Name = "btnAddContragent",
       .Hint = "Додати контрагента",
       .Click = &TfrmParentDoc::btnAddContragentClick,
       .Button = &TfrmParentDoc::btnAddContragent},
      {.Name = "btnChangeContragent",
       .Hint = "Поміняти інформацію про контрагента",
       .Click = &TfrmParentDoc::btnChangeContragentClick,
       .Button = &TfrmParentDoc::btnChangeContragent},
      {.Name = "btnDelContragent",
       .Hint = "Видалити контрагента",
       .Click = &TfrmParentDoc::btnDelContragentClick,
       .Button = &TfrmParentDoc::btnDelContragent},
  };
  AddDocCommands<TfrmParentDoc>(this, kCommands);
}

// Connects the datasets' events to this class. A new header passes through fdsHeadersNewRecord for
// its defaults, fdsHeadersAfterInsert for the immediate post, and fdsHeadersBeforePost for the
// last missing values and the rights check. A delete first asks for a login and then logs under
// the user who confirmed it.
void TfrmParentDoc::WireHooks() {
  fdsHeaders->OnNewRecord.Add([this](TFbDataSet&) { fdsHeadersNewRecord(); });
  fdsHeaders->AfterInsert.Add([this](TFbDataSet&) { fdsHeadersAfterInsert(); });
  fdsHeaders->BeforePost.Add([this](TFbDataSet&) { fdsHeadersBeforePost(); });
  fdsHeaders->BeforeDelete.Add([this](TFbDataSet&) { fdsHeadersBeforeDelete(); });
  // The log row and the delete share the delete's transaction: a refused delete leaves no log row.
  fdsHeaders->WithDelete.Add([this](TFbDataSet&) { WriteDeleteLog(FDeleteConfirmedBy); });
  // The currency belongs to the header but bears on its lines, so its change goes to the same
  // handler as a change in a line; the dataset argument tells the two apart.
  fdsHeaders->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    if (ds.FieldName(field) == Hdr(THdrCol::CURRENCY)) ContentsFieldChange(ds, field);
  });
  // Only price, surcharge and the numeric line columns reach the handler; editing any other
  // column, such as a text one, passes without it.
  fdsContents->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    const QString name = ds.FieldName(field);
    bool checked = name == Ln(TLnCol::CPRC) || name == Ln(TLnCol::ADDON);
    for (TLnCol c : kDocNumericLineColumns) checked = checked || name == Ln(c);
    if (checked) ContentsFieldChange(ds, field);
  });
  // The header row shows the totals the database keeps.
  fdsContents->AfterPost.Add([this](TFbDataSet&) { RefreshHeaderRow(); });
  // Deleting a line changes the totals as much as posting one does, so both end in re-reading the
  // header.
  fdsContents->AfterDelete.Add([this](TFbDataSet&) { RefreshHeaderRow(); });

  // The grids and their datasets share one current row.
  for (TDBGrid* grid : {edbContragents, edbHeaders, edbContents}) {
    TFbDataSet* ds = GridDataSet(grid);
    connect(grid, &TDBGrid::CurrentRowChanged, this, [this, ds](int row) {
      // Moving the dataset makes it report CurrentChanged, which would move the grid again;
      // FSyncingRows breaks that circle. A row the dataset is already on, or one past the rows it
      // has loaded, is ignored as well.
      if (FSyncingRows || row < 0 || row == ds->RecNo() || row >= ds->RecordCount()) return;
      FSyncingRows = true;
      try {
        // Changing the row can run other code that throws. An EAbort has already been explained to
        // the user and ends quietly; anything else is handed to DeferException, because an
        // exception must not travel through Qt's signal delivery.
        ds->SetRecNo(row);
      } catch (const EAbort&) {
      } catch (...) {
        DeferException(this, std::current_exception());
      }
      // Both catch blocks fall through to here, so the flag cannot stay set and freeze the
      // synchronisation of all three grids.
      FSyncingRows = false;
    });
    // The opposite direction: a row changed by code, for instance by Locate, moves the grid's
    // current row.
    connect(ds, &TFbDataSet::CurrentChanged, grid, [this, grid](int row) {
      if (FSyncingRows || row < 0) return;
      FSyncingRows = true;
      grid->SetCurrentSourceRow(row);
      FSyncingRows = false;
    });
  }
  // Deleted rows light red, open documents in red letters.
  const QColor deletedColour(0xFF, 0x70, 0x70);
  // The column positions are looked up on every call, so they stay right after the dataset is
  // reopened. A missing column leaves its colour alone. The two marks are independent: a deleted
  // document that is still open gets red letters on the red ground.
  edbHeaders->SetCellStyleHandler(
      [this, deletedColour](int row, const QString&, TCellStyle& style) {
        const int del = fdsHeaders->FieldIndex(Hdr(THdrCol::DELETED));
        if (del >= 0 && fdsHeaders->Value(row, del).toInt() != 0) style.Background = deletedColour;
        const int com = fdsHeaders->FieldIndex(Hdr(THdrCol::COMMITED));
        if (com >= 0 && fdsHeaders->Value(row, com).toInt() == 0) style.Foreground = Qt::red;
      });
  edbContents->SetCellStyleHandler(
      [this, deletedColour](int row, const QString&, TCellStyle& style) {
        const int del = fdsContents->FieldIndex(Ln(TLnCol::DELETED));
        if (del >= 0 && fdsContents->Value(row, del).toInt() != 0) style.Background = deletedColour;
      });
}

// --- opening -----------------------------------------------------------------------------------

void TfrmParentDoc::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // Makes fdsHeadersAfterInsert post a new header at once.
  PostDefaults = true;
  IgnorePostChanges = false;
  TWindowHost* main = Host();
  if (main && main->Session().ContractorID() > 0) {
    // The journal is not open yet, so the selector changes silently; BindHeaderParams below picks
    // the value up through IntCagent(). A session without a positive contractor leaves the
    // selector as it is.
    const QSignalBlocker block(elcIntCagent);
    SetIntCagent(main->Session().ContractorID());
  }
  // Parameters come before the opening, since SyncWithMaster runs the query with whatever is bound
  // at that moment.
  BindHeaderParams();
  // Windows start without deleted documents, matching the icon set at the end of this method.
  // Queries that do not declare the parameter are skipped.
  for (TFbDataSet* ds : {fdsHeaders, fdsContents})
    if (ds->HasParam(QStringLiteral("SHOWDEL"))) ds->SetParam(QStringLiteral("SHOWDEL"), 0);
  // Opened from master to detail, because each list is filled for the current row of the one above
  // it. An empty SelectSQL means that the document type declares no such list, and it stays
  // closed.
  if (!fdsContragents->Active()) fdsContragents->Open();
  if (!FDocDecl.Headers.SelectSQL.isEmpty()) fdsHeaders->SyncWithMaster();
  if (!FDocDecl.Contents.SelectSQL.isEmpty()) fdsContents->SyncWithMaster();
  WireColumns();
  FillHeaderPickLists();
  for (THdrCol c : {THdrCol::CLOSECOUNT, THdrCol::ALIAS})
    if (TDBGridColumn* column = edbHeaders->Column(Hdr(c))) {
      column->ButtonStyle = TColumnButton::Ellipsis;
      // The handler outlives this loop, so the column's name is copied into it rather than read
      // from the loop variable.
      const QString field = Hdr(c);
      column->OnEditButtonClick = [this, field](TDBGridColumn&, int) { HeaderEditButton(field); };
    }
  if (QMenu* menu = edbContragents->IndicatorMenu()) {
    // The object name carries the action's position in the menu: as the fourth action it becomes
    // "edbContragents_3". A menu created below starts with this action, hence "_0" there.
    actEditImportSettings = menu->addAction(QStringLiteral("Редагувати параметри імпорту"));
    actEditImportSettings->setObjectName(QStringLiteral("edbContragents_") +
                                         QString::number(menu->actions().size() - 1));
  } else {
    auto* created = new QMenu(edbContragents);
    edbContragents->SetIndicatorMenu(created);
    actEditImportSettings = created->addAction(QStringLiteral("Редагувати параметри імпорту"));
    actEditImportSettings->setObjectName(QStringLiteral("edbContragents_0"));
  }
  connect(actEditImportSettings, &QAction::triggered, this, [this] { EditImportSettings(); });
  btnShowDel->setProperty("ImageIndex", 30);
}

// The dates are bound unconditionally, but INT_CA only where the header query declares it. Callers
// run this before each opening of the headers, so that the list reflects the current period and
// selector.
void TfrmParentDoc::BindHeaderParams() {
  fdsHeaders->SetParam(QStringLiteral("START_DATE"), StartDate());
  fdsHeaders->SetParam(QStringLiteral("STOP_DATE"), StopDate());
  if (!FDocDecl.Headers.SelectSQL.isEmpty() && fdsHeaders->HasParam(QStringLiteral("INT_CA")))
    fdsHeaders->SetParam(QStringLiteral("INT_CA"), IntCagent());
}

void TfrmParentDoc::LoadFormSettings() {
  // The lists open synchronously: nothing to wait for.
  TfrmParentChild::LoadFormSettings();
}

// Rebuilds the journal for a new period or internal counterparty. The layout is saved before the
// headers close and loaded again at the end, so the user's column settings survive the reopening.
// In between the steps go from master to detail: parameters, counterparties, headers, lines, then
// the pick lists.
void TfrmParentDoc::ReopenHeaders() {
  SaveFormSettings();
  fdsHeaders->Close();
  BindHeaderParams();
  if (!fdsContragents->Active()) fdsContragents->Open();
  fdsHeaders->SyncWithMaster();
  if (!FDocDecl.Contents.SelectSQL.isEmpty()) fdsContents->SyncWithMaster();
  FillHeaderPickLists();
  ReloadFormSettings();
}

void TfrmParentDoc::PeriodChanged() {
  // Before the first opening there is nothing to reload; InitializeForm binds the dates when it
  // opens the list.
  if (fdsHeaders && fdsHeaders->Active()) ReopenHeaders();
}

void TfrmParentDoc::IntCagentChanged() {
  // Document types whose query does not filter by the internal counterparty have no reason to
  // reload when it changes.
  if (fdsHeaders && fdsHeaders->Active() && fdsHeaders->HasParam(QStringLiteral("INT_CA")))
    ReopenHeaders();
}

// Choosing a storage also chooses the internal counterparty recorded as its ANSWERER. An unknown
// storage, or one without that value, leaves the selector and the journal untouched.
void TfrmParentDoc::SetStorage(int storageId) {
  TfrmParentChild::SetStorage(storageId);
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select answerer from r_storages where id = :ID"));
  q.SetParam(QStringLiteral("ID"), storageId);
  q.ExecQuery();
  const QVariant answerer = q.Eof() ? QVariant() : q.Value(QStringLiteral("ANSWERER"));
  q.Close();
  if (answerer.isNull()) return;
  {
    // With the selector's signals blocked, the explicit call below is what reopens the journal.
    const QSignalBlocker block(elcIntCagent);
    SetIntCagent(answerer.toInt());
  }
  IntCagentChanged();
}

// Gives -1 when no counterparty is current. The same number is the ID of the row under which some
// journals list all counterparties.
int TfrmParentDoc::GetExtCagent() {
  if (!fdsContragents->Active() || fdsContragents->RecNo() < 0) return -1;
  return fdsContragents->FieldValue(QStringLiteral("ID")).toInt();
}

QAbstractItemModel* TfrmParentDoc::PrintingDS() const { return edbContents->Model(); }
QAbstractItemModel* TfrmParentDoc::HeaderDS() const { return edbHeaders->Model(); }
QAbstractItemModel* TfrmParentDoc::ExtCAgentDS() const { return edbContragents->Model(); }
// The model is made on first request and kept, with the window as its owner. Until the dataset
// exists the result is null, and a later call tries again.
QAbstractItemModel* TfrmParentDoc::IntCAgentDS() const {
  if (!FIntCagentModel && fdsIntCagent)
    const_cast<TfrmParentDoc*>(this)->FIntCagentModel =
        new TFbDataSetModel(fdsIntCagent, const_cast<TfrmParentDoc*>(this));
  return FIntCagentModel;
}

// --- positioning -------------------------------------------------------------------------------

qint64 TfrmParentDoc::DocumentID() const {
  if (!fdsHeaders || !fdsHeaders->Active() || fdsHeaders->RecNo() < 0) return -1;
  const QVariant id = fdsHeaders->FieldValue(Hdr(THdrCol::ID));
  return id.isNull() ? -1 : id.toLongLong();
}

// Opens the journal at a given document. The database first tells the document's counterparties
// and date; the selector, the period and the counterparty row are then set so that the document
// falls into the header list, and only then is it located. A value of 0 or less skips all this and
// just restores the delay, sets up the serials column and moves the focus.
void TfrmParentDoc::SetDocumentID(qint64 value) {
  if (value > 0) {
    fspGetDocInfo->SetParam(QStringLiteral("DOC_ID"), value);
    fspGetDocInfo->SetParam(QStringLiteral("DOC_TYPE"), FDocumentType);
    fspGetDocInfo->ExecQuery();
    const QVariant ica = fspGetDocInfo->Value(QStringLiteral("ICA_ID"));
    const QVariant eca = fspGetDocInfo->Value(QStringLiteral("ECA_ID"));
    const QDate date = fspGetDocInfo->Value(QStringLiteral("DOC_DATE")).toDate();
    fspGetDocInfo->Close();
    FPositioning = true;
    // Without the delay the lists follow their master at once, so the Locate calls below do not
    // search rows of the previous counterparty.
    fdsHeaders->SetDetailDelay(0);
    try {
      if (!ica.isNull()) {
        const QSignalBlocker block(elcIntCagent);
        SetIntCagent(ica.toInt());
      }
      IntCagentChanged();
      // A document without a date is looked for around today.
      const QDate around = date.isValid() ? date : Clock().Now().date();
      // The period becomes ten days either side, so a document of the 15th is shown with those
      // from the 5th to the 25th.
      SetStartDate(around.addDays(-10));
      SetStopDate(around.addDays(10));  // runs PeriodChanged
      // PeriodChanged does nothing while the headers are closed, so a journal not opened yet is
      // opened here.
      if (!fdsHeaders->Active()) ReopenHeaders();
      // A journal that lists all counterparties under -1 finds its documents there.
      if (eca.isNull() || !fdsContragents->Locate(QStringLiteral("ID"), eca))
        fdsContragents->Locate(QStringLiteral("ID"), -1);
      // The counterparty has just changed, and the search below needs that counterparty's headers
      // loaded.
      fdsHeaders->SyncWithMaster();
      if (fdsHeaders->Locate(Hdr(THdrCol::ID), value)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->raise();
        raise();
        activateWindow();
      } else {
        // Not finding the document is no error: a line goes to the log and the window is not
        // raised.
        LogLine(llInfo, QStringLiteral("Document %1 of type %2 is not in the journal's lists")
                            .arg(value)
                            .arg(FDocumentType));
      }
    } catch (...) {
      // A failure must not leave the window in positioning mode or without its delay, so both are
      // restored before the exception goes on.
      FPositioning = false;
      fdsHeaders->SetDetailDelay(kHeaderFollowDelayMs);
      throw;
    }
    FPositioning = false;
  }
  fdsHeaders->SetDetailDelay(kHeaderFollowDelayMs);
  if (fdsContents->Active())
    if (TDBGridColumn* serials = edbContents->Column(Ln(TLnCol::SERIALS));
        serials && LnHas(TLnCol::SERIALS))
      serials->ButtonStyle = TColumnButton::Ellipsis;
  edbHeaders->setFocus();
}

// Remembers the current row of each list by ID rather than by row number, since row numbers change
// when the lists are reloaded. A list that is closed, empty or has no ID gives -1, which
// DocLoadPos reads as "leave it where it is".
void TfrmParentDoc::DocSavePos() {
  auto id = [](TFbDataSet* ds) -> qint64 {
    if (!ds->Active() || ds->RecNo() < 0 || !ds->HasField(QStringLiteral("ID"))) return -1;
    const QVariant v = ds->FieldValue(QStringLiteral("ID"));
    return v.isNull() ? -1 : v.toLongLong();
  };
  PosContragent = id(fdsContragents);
  PosHeader = id(fdsHeaders);
  PosContent = id(fdsContents);
}

// Goes from master to detail and synchronises after each move, because a header can only be found
// once its counterparty's headers are loaded, and a line once its header's lines are. A list
// already on its row is not reloaded.
void TfrmParentDoc::DocLoadPos() {
  if (fdsContragents->Active() && PosContragent != -1 &&
      fdsContragents->FieldValue(QStringLiteral("ID")).toLongLong() != PosContragent) {
    fdsContragents->Locate(QStringLiteral("ID"), PosContragent);
    fdsHeaders->SyncWithMaster();
  }
  if (fdsHeaders->Active() && PosHeader != -1 && DocumentID() != PosHeader) {
    fdsHeaders->Locate(Hdr(THdrCol::ID), PosHeader);
    fdsContents->SyncWithMaster();
  }
  if (fdsContents->Active() && PosContent != -1) fdsContents->Locate(Ln(TLnCol::ID), PosContent);
}

// Pending edits are posted before the refresh, which re-reads the rows from the database. The
// positions are noted before either, as posting and refreshing can both move the current row.
void TfrmParentDoc::ReloadForm() {
  DocSavePos();
  for (TFbDataSet* ds : {fdsContragents, fdsHeaders, fdsContents}) PostPending(ds);
  if (fdsContragents->Active()) fdsContragents->FullRefresh();
  if (fdsHeaders->Active() || !FDocDecl.Headers.SelectSQL.isEmpty()) fdsHeaders->SyncWithMaster();
  if (fdsContents->Active() || !FDocDecl.Contents.SelectSQL.isEmpty())
    fdsContents->SyncWithMaster();
  DocLoadPos();
}

// --- column helpers ------------------------------------------------------------------------------

bool TfrmParentDoc::HdrHas(THdrCol c) const {
  return fdsHeaders->Active() && fdsHeaders->HasField(Hdr(c));
}
bool TfrmParentDoc::LnHas(TLnCol c) const {
  return fdsContents->Active() && fdsContents->HasField(Ln(c));
}

// Document types name the same thing differently, so callers list the candidates in order of
// preference. With DOC_NUMBER, PAY_NUMBER, NUMBER a payment journal that has just PAY_NUMBER gets
// that name; with none present the result is empty and callers must check it.
QString TfrmParentDoc::HdrFirst(std::initializer_list<THdrCol> cols) const {
  for (THdrCol c : cols)
    if (HdrHas(c)) return Hdr(c);
  return {};
}

// A column that the document type lacks reads as an invalid QVariant, whose toInt() is 0, so
// callers need no separate test.
QVariant TfrmParentDoc::HdrValue(THdrCol c) const {
  if (!HdrHas(c) || fdsHeaders->RecNo() < 0) return {};
  return fdsHeaders->FieldValue(Hdr(c));
}

QVariant TfrmParentDoc::LnValue(TLnCol c) const {
  if (!LnHas(c) || fdsContents->RecNo() < 0) return {};
  return fdsContents->FieldValue(Ln(c));
}

// COMMITED decides where it exists. Otherwise ORDER_STATE does, with 5 as the committed state, the
// same value that SetHeaderCommitted writes. A document with neither counts as not committed.
bool TfrmParentDoc::HeaderCommitted() const {
  if (HdrHas(THdrCol::COMMITED)) return HdrValue(THdrCol::COMMITED).toInt() != 0;
  if (HdrHas(THdrCol::ORDER_STATE)) return HdrValue(THdrCol::ORDER_STATE).toInt() == 5;
  return false;
}

// Callers may pass any dataset, null included; one that is just browsing is left alone, so this
// can be called before every operation that needs the data stored.
void TfrmParentDoc::PostPending(TFbDataSet* dataSet) {
  if (dataSet &&
      (dataSet->State() == TFbDataSetState::Edit || dataSet->State() == TFbDataSetState::Insert))
    dataSet->Post();
}

// Finds a row without moving the current one, loading further pages as it goes; -1 means the whole
// list was searched, or the field is missing or the dataset closed. Values are compared as text,
// so an int 7 matches a 64-bit 7. Null cells do not match anything, not even an empty value.
int TfrmParentDoc::FindRow(TFbDataSet* dataSet, const QString& field, const QVariant& value) {
  const int index = dataSet->FieldIndex(field);
  if (index < 0 || !dataSet->Active()) return -1;
  const QString wanted = value.toString();
  for (int row = 0;; ++row) {
    // At the end of the loaded rows another page is requested; the search gives up only when
    // everything is fetched or the request brings no rows.
    if (row >= dataSet->RecordCount() &&
        (dataSet->AllFetched() || dataSet->FetchMore(dataSet->PageSize()) == 0))
      return -1;
    if (dataSet->IsNull(row, index)) continue;
    if (dataSet->Value(row, index).toString() == wanted) return row;
  }
}

void TfrmParentDoc::RefreshHeaderRow() {
  // A header being edited or inserted is skipped, as re-reading it would clash with the unsaved
  // values.
  if (!fdsHeaders->Active() || fdsHeaders->RecNo() < 0 ||
      fdsHeaders->State() != TFbDataSetState::Browse)
    return;
  // Re-reading the header must not reopen its lines.
  fdsContents->SetMaster(nullptr);
  try {
    // The link is cut only for this call. It has to come back on failure as well, or the lines
    // would stop following the header.
    fdsHeaders->Refresh();
  } catch (...) {
    fdsContents->SetMaster(fdsHeaders);
    throw;
  }
  fdsContents->SetMaster(fdsHeaders);
}

// --- header hooks ------------------------------------------------------------------------------

void TfrmParentDoc::fdsHeadersNewRecord() {
  TWindowHost* main = Host();
  // Writes only the columns the document type has, so one set of defaults serves all types.
  auto set = [this](THdrCol c, const QVariant& v) {
    if (fdsHeaders->HasField(Hdr(c))) fdsHeaders->SetFieldValue(Hdr(c), v);
  };
  if (main) set(THdrCol::OPERATOR, main->Session().UserID());
  set(THdrCol::INT_CONTRAGENT, IntCagent());
  set(THdrCol::EXT_CONTRAGENT, GetExtCagent());
  set(THdrCol::DOC_DATE, Clock().Now().date());
}

// With PostDefaults set, Insert() comes back with the header already stored, and the new row has
// been through fdsHeadersBeforePost too.
void TfrmParentDoc::fdsHeadersAfterInsert() {
  // A document exists before its lines are entered.
  if (PostDefaults) fdsHeaders->Post();
}

void TfrmParentDoc::fdsHeadersBeforePost() {
  TWindowHost* main = Host();
  // Only empty values are filled, so a storage chosen by the user or by a descendant stays. This
  // runs before each post, not just the first.
  for (THdrCol c : {THdrCol::STORAGE, THdrCol::STORAGE_ID})
    if (fdsHeaders->HasField(Hdr(c)) && fdsHeaders->FieldValue(Hdr(c)).isNull() && main)
      fdsHeaders->SetFieldValue(Hdr(c), main->Session().StorageID());
  if (fdsHeaders->HasField(Hdr(THdrCol::OPERATOR)) &&
      fdsHeaders->FieldValue(Hdr(THdrCol::OPERATOR)).isNull() && main)
    fdsHeaders->SetFieldValue(Hdr(THdrCol::OPERATOR), main->Session().UserID());
  // A manager may not change a committed document. Only editing is checked here; a header being
  // inserted passes.
  if (main && main->Session().UserRights() == kManagerRights &&
      fdsHeaders->State() == TFbDataSetState::Edit &&
      fdsHeaders->HasField(Hdr(THdrCol::COMMITED)) &&
      fdsHeaders->FieldValue(Hdr(THdrCol::COMMITED)).toInt() == 1) {
    // The edit is dropped before the message because Refuse throws, which also keeps the post from
    // going ahead.
    fdsHeaders->Cancel();
    Refuse(QStringLiteral(
        "Проведений документ може змінювати лише працівник з правами вищими за менеджера."));
  }
}

void TfrmParentDoc::fdsHeadersBeforeDelete() {
  const std::optional<int> user =
      RequireHost().Session().ConfirmByLogin(QStringLiteral("Підтвердіть видалення документу"));
  // Without a confirmed login the exception stops the delete before anything is written.
  if (!user) throw EAbort();
  // Kept for WriteDeleteLog, which the WithDelete hook calls later in the same delete.
  FDeleteConfirmedBy = *user;
}

// Builds the text from the header row, so the row must still be current. A document without any
// number column is named by its ID, and the date is left out where there is no date column. Number
// 15 with key 7 ends as "No15 ... (ID=7)".
void TfrmParentDoc::WriteDeleteLog(int userId) {
  const QString number =
      HdrFirst({THdrCol::DOC_NUMBER, THdrCol::PAY_NUMBER, THdrCol::NUMBER, THdrCol::ID});
  QString message = QStringLiteral("Працівник видалив документ ") + FDocumentName +
                    QStringLiteral(" No") + fdsHeaders->FieldValue(number).toString();
  const QString dateField = HdrFirst({THdrCol::DOC_DATE, THdrCol::PAY_DATE});
  if (!dateField.isEmpty())
    message += QStringLiteral(" від ") +
               fdsHeaders->FieldValue(dateField).toDate().toString(QStringLiteral("dd.MM.yyyy"));
  message += QStringLiteral(" (ID=") + fdsHeaders->FieldValue(Hdr(THdrCol::ID)).toString() +
             QStringLiteral(")");
  TFbQuery q(Context().Database, Context().Write);
  q.SetSQL(QStringLiteral("insert into s_log (log_message, log_userid) values (:MSG, :USERID)"));
  q.SetParam(QStringLiteral("MSG"), message);
  q.SetParam(QStringLiteral("USERID"), userId);
  q.ExecQuery();
}

// --- commit and roll back ----------------------------------------------------------------------

void TfrmParentDoc::SetHeaderCommitted(bool committed, int operatorId) {
  fdsHeaders->Edit();
  if (operatorId >= 0 && fdsHeaders->HasField(Hdr(THdrCol::OPERATOR)))
    fdsHeaders->SetFieldValue(Hdr(THdrCol::OPERATOR), operatorId);
  if (fdsHeaders->HasField(Hdr(THdrCol::COMMITED)))
    fdsHeaders->SetFieldValue(Hdr(THdrCol::COMMITED), committed ? 1 : 0);
  else if (fdsHeaders->HasField(Hdr(THdrCol::ORDER_STATE)))
    fdsHeaders->SetFieldValue(Hdr(THdrCol::ORDER_STATE), committed ? 5 : 1);
  // Goes through fdsHeadersBeforePost like any edit, so its checks apply here too and may throw.
  fdsHeaders->Post();
}

void TfrmParentDoc::btnCommitDocClick() {
  TWindowHost* main = Host();
  // For a manager the button does nothing, without a message.
  if (main && main->Session().UserRights() == kManagerRights) return;
  CommitCurrentDocument();
}

namespace {
// "Документ «name» №number <what>" in the main window's status line (a failure never gets
// here: it throws).
void TellStatusLine(TWindowHost* main, const QString& name, const QString& number,
                    const QString& what) {
  if (!main) return;
  QString text = QStringLiteral("Документ");
  if (!name.isEmpty()) text += QStringLiteral(" «") + name + QStringLiteral("»");
  if (!number.isEmpty()) text += QStringLiteral(" №") + number;
  main->DrawStatusMessage(text + QLatin1Char(' ') + what);
}
}  // namespace

void TfrmParentDoc::CommitCurrentDocument() {
  if (DocumentID() < 0) return;
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете провести документ?"), this, true)) return;
  // Lines are stored before the header, so that the document is committed with all that was typed.
  // Posting a line also re-reads the header, except while the header itself is being edited; its
  // own pending values are stored next.
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  SetHeaderCommitted(true);
  const QString number = HdrFirst({THdrCol::DOC_NUMBER, THdrCol::PAY_NUMBER, THdrCol::NUMBER});
  TellStatusLine(Host(), FDocumentName,
                 number.isEmpty() ? QString() : fdsHeaders->FieldValue(number).toString(),
                 QStringLiteral("проведено"));
}

void TfrmParentDoc::btnRollbackDocClick() {
  TWindowHost* main = Host();
  if (main && main->Session().UserRights() == kManagerRights) return;
  RollbackCurrentDocument();
}

// Mirrors CommitCurrentDocument: same confirmation, same order of posting, but the state goes back
// to open.
void TfrmParentDoc::RollbackCurrentDocument() {
  if (DocumentID() < 0) return;
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете відкотити документ?"), this, true)) return;
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  SetHeaderCommitted(false);
  const QString number = HdrFirst({THdrCol::DOC_NUMBER, THdrCol::PAY_NUMBER, THdrCol::NUMBER});
  TellStatusLine(Host(), FDocumentName,
                 number.isEmpty() ? QString() : fdsHeaders->FieldValue(number).toString(),
                 QStringLiteral("відкочено"));
}

// --- copy and show-deleted ---------------------------------------------------------------------

void TfrmParentDoc::btnCopyDocClick() {
  if (DocumentID() < 0) Refuse(QStringLiteral("Виберіть документ який потрібно продублювати"));
  // Must agree with the keys of the copies table below, which holds a statement for just these
  // types.
  if (FDocumentType != 1 && FDocumentType != 2 && FDocumentType != 10)
    Refuse(QStringLiteral("Функціонал реалізовано лише для накладних і переміщень."));
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  // Read before the insert, since DocumentID() answers for the new header afterwards.
  const qint64 oldId = DocumentID();
  // The 0 given for a missing column is not written anywhere: its field name is empty too, and the
  // loop below skips such entries.
  auto first = [this](std::initializer_list<THdrCol> cols) -> QVariant {
    const QString f = HdrFirst(cols);
    return f.isEmpty() ? QVariant(0) : fdsHeaders->FieldValue(f);
  };
  struct TKept {
    QString Field;
    QVariant Value;
  };
  // The values are collected now because Insert makes the new row current and the source can no
  // longer be read from the dataset.
  QList<TKept> kept{{HdrFirst({THdrCol::INT_CONTRAGENT, THdrCol::INT_CAGENT}),
                     first({THdrCol::INT_CONTRAGENT, THdrCol::INT_CAGENT})},
                    {HdrFirst({THdrCol::EXT_CONTRAGENT, THdrCol::EXT_CAGENT}),
                     first({THdrCol::EXT_CONTRAGENT, THdrCol::EXT_CAGENT})}};
  for (THdrCol c : {THdrCol::STORAGE, THdrCol::CACHEDESK, THdrCol::CURRENCY, THdrCol::COURCE})
    if (HdrHas(c)) kept.append({Hdr(c), HdrValue(c)});
  // A move names its sender and receiver in columns of its own; a copy without them could
  // never be committed.
  for (const char* f : {"SND_STORAGE", "SND_CAGENT", "RCV_STORAGE", "RCV_CAGENT"})
    if (fdsHeaders->HasField(QLatin1String(f)))
      kept.append({QLatin1String(f), fdsHeaders->FieldValue(QLatin1String(f))});
  // The insert fills the usual defaults and, with PostDefaults set, posts them; the next line
  // covers the case where it did not.
  fdsHeaders->Insert();
  PostPending(fdsHeaders);
  {
    const TIgnoreChanges quiet(this);
    // A second edit replaces the defaults with the source's values, for example the session's
    // storage with the storage of the copied document.
    fdsHeaders->Edit();
    for (const TKept& k : kept)
      if (!k.Field.isEmpty()) fdsHeaders->SetFieldValue(k.Field, k.Value);
    fdsHeaders->Post();
  }
  const qint64 newId = DocumentID();
  // Lines are copied in the database by one statement per document type. Only lines that are not
  // deleted are taken, with their goods, amount and codes but no prices, and in the order of the
  // source: by paper_pos for type 1, by id for the others.
  static const QHash<int, QString> copies{
      {1, QStringLiteral(
              "insert into inc_deliverybody (delivery_id, tovar_id, amount, int_ean13, ext_ean13) "
              "select :NEW_ID, tovar_id, amount, int_ean13, ext_ean13 from inc_deliverybody "
              "where delivery_id = :OLD_ID and deleted = 0 order by paper_pos")},
      {2, QStringLiteral("insert into out_deliverybody (delivery_id, tovar_id, amount, tovar_code) "
                         "select :NEW_ID, tovar_id, amount, tovar_code from out_deliverybody "
                         "where delivery_id = :OLD_ID and deleted = 0 order by id")},
      {10, QStringLiteral("insert into int_movebody (move_id, tovar_id, amount, tovar_code) "
                          "select :NEW_ID, tovar_id, amount, tovar_code from int_movebody "
                          "where move_id = :OLD_ID and deleted = 0 order by id")}};
  {
    // The copy runs at a savepoint within the write transaction; Commit is reached only when the
    // statement succeeded.
    TFbTransactionScope scope(*Context().Write, TFbJoin::Savepoint);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(copies.value(FDocumentType));
    q.SetParam(QStringLiteral("NEW_ID"), newId);
    q.SetParam(QStringLiteral("OLD_ID"), oldId);
    q.ExecQuery();
    scope.Commit();
  }
  // The new lines did not pass through fdsContents, so its AfterPost hook did not run; totals and
  // lines are re-read by hand.
  RefreshHeaderRow();
  fdsContents->SyncWithMaster();
}

void TfrmParentDoc::ReopenKeepingPosition(TFbDataSet* dataSet) {
  // Re-read with the new parameters and find the same row again by its ID.
  const QVariant id = dataSet->RecNo() >= 0 && dataSet->HasField(QStringLiteral("ID"))
                          ? dataSet->FieldValue(QStringLiteral("ID"))
                          : QVariant();
  // A dataset with a master is reloaded through it, so that it shows the rows of the current
  // master row; one without is simply re-read.
  if (dataSet->Master())
    dataSet->SyncWithMaster();
  else
    dataSet->FullRefresh();
  // If the row is no longer in the list, for example a deleted document just hidden again, there
  // is nothing to return to and the position is whatever the reload left.
  if (!id.isNull()) dataSet->Locate(QStringLiteral("ID"), id);
}

void TfrmParentDoc::btnShowDelClick() {
  FShowDeleted = !FShowDeleted;
  btnShowDel->setProperty("ImageIndex", FShowDeleted ? 29 : 30);
  btnShowDel->setToolTip(FShowDeleted ? QStringLiteral("Заховати видалені документи")
                                      : QStringLiteral("Показати видалені документи"));
  // Edits are stored before the flag reaches the queries, because both lists are read again below.
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  // Noted before the headers reload, since that changes which lines are loaded.
  const QVariant line =
      fdsContents->Active() && fdsContents->RecNo() >= 0 ? LnValue(TLnCol::ID) : QVariant();
  for (TFbDataSet* ds : {fdsHeaders, fdsContents})
    if (ds->HasParam(QStringLiteral("SHOWDEL")))
      ds->SetParam(QStringLiteral("SHOWDEL"), FShowDeleted ? 1 : 0);
  // Headers first: the lines belong to the header found again here, and are then loaded for it
  // with the new SHOWDEL value.
  ReopenKeepingPosition(fdsHeaders);
  fdsContents->SyncWithMaster();
  if (!line.isNull() && fdsContents->Active()) fdsContents->Locate(Ln(TLnCol::ID), line);
}
