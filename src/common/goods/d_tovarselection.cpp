/*
 * Lets the user choose a goods item by walking a group tree, with an optional tag filter, and
 * returns its id. A move in the tree leads to OpenGoods, which drops the old filter and calls
 * ReloadForm; a change in the tag panel leads through TagFilterChanged to ReloadForm as well. The
 * current goods row then drives the supplier prices through a master link, and the photo and
 * description through the FSettle timer. FTagFilter, FTagIDs and FTagValues describe one filter
 * and must change together, as the text holds the conditions and the lists supply their values.
 */
#include "goods/d_tovarselection.h"

#include <QBuffer>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "goods/u_goodsui.h"
#include "tags/u_tagui.h"
#include "u_dbgrid.h"
#include "u_dbtreegrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_memtable.h"
#include "widgets/u_picturearea.h"

namespace {

// A condition that is true for each row, so the TAGFILTER macro in kGoodsSql always has valid text
// after its "and". FillTags also compares against it to tell whether a filter is in force.
const char* const kNoFilter = "1 = 1";

// Each goods item once, with the highest of its linked groups inside the chosen subtree.
const char* const kGoodsSql =
    "with recursive SUBTREE (ID) as ("
    "select G.ID from R_GROUPS G where G.ID = :GROUP_ID "
    "union all select G.ID from R_GROUPS G join SUBTREE S on G.PARENT = S.ID where G.ID <> "
    "G.PARENT), "
    "LINKS as (select C.TOVAR_ID, max(C.GROUP_ID) as GROUP_ID from C_GROUPTOVAR C join SUBTREE S "
    "on S.ID = C.GROUP_ID "
    "group by C.TOVAR_ID) "
    "select g1.ID, g1.NAME as TOVAR_NAME, g1.SEC_NAME, g1.SHORT_DESC, g1.TTYPE, L.GROUP_ID, R.NAME "
    "as GROUP_NAME "
    "from LINKS L join R_TOVAR g1 on g1.ID = L.TOVAR_ID join R_GROUPS R on R.ID = L.GROUP_ID "
    "where g1.TTYPE in (1, 2, 4) and @@TAGFILTER%1 = 1@ order by g1.NAME";

QLabel* PictureArea(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("imgPhoto"));
  label->setAlignment(Qt::AlignCenter);
  // The minimum size keeps the area visible while there is no picture and gives the scaling in
  // ShowGoodsDetails a usable target.
  label->setMinimumSize(160, 160);
  return label;
}

}  // namespace

TdlgTovarSelection::TdlgTovarSelection(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTovarSelection"));
  setWindowTitle(QStringLiteral("Підбір товару"));
  mteGroupTree = new TMemTable(this);
  mteGroupTree->setObjectName(QStringLiteral("mteGroupTree"));
  // FillTree appends its values by position, so the order of these four fields must match the
  // order there.
  mteGroupTree->AddField(QStringLiteral("OID"), QMetaType::Int, 0, QStringLiteral("ІД групи"));
  mteGroupTree->AddField(QStringLiteral("OPARENT"), QMetaType::Int, 0, QStringLiteral("ІД предка"));
  mteGroupTree->AddField(QStringLiteral("DEPTH"), QMetaType::Int, 0, QStringLiteral("Глибина"));
  mteGroupTree->AddField(QStringLiteral("ONAME"), QMetaType::QString, 256,
                         QStringLiteral("Назва групи"));

  auto* split = new QSplitter(Qt::Horizontal, ClientArea());
  split->setObjectName(QStringLiteral("splSelection"));
  auto* left = new QWidget(split);
  left->setObjectName(QStringLiteral("pnlGroups"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  edbGroupTree = new TDBTreeGrid(left);
  edbGroupTree->setObjectName(QStringLiteral("edbGroupTree"));
  edbGroupTree->SetTable(mteGroupTree, QStringLiteral("OID"), QStringLiteral("OPARENT"));
  edbGroupTree->SetColumns({QStringLiteral("ONAME")}, {QStringLiteral("Назва групи")});
  edbGroupTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  chbFilterTags = new QCheckBox(QStringLiteral("Додатковий фільтр"), left);
  chbFilterTags->setObjectName(QStringLiteral("chbFilterTags"));
  pnlTags = new QWidget(left);
  pnlTags->setObjectName(QStringLiteral("pnlTags"));
  pnlTags->setMinimumHeight(120);
  pnlTags->hide();
  leftLayout->addWidget(edbGroupTree, 1);
  leftLayout->addWidget(chbFilterTags);
  leftLayout->addWidget(pnlTags);

  fdsSelectTovar = new TFbDataSet(Context().Database, this);
  fdsSelectTovar->setObjectName(QStringLiteral("fdsSelectTovar"));
  fdsSelectTovar->SetSelectSQL(QLatin1String(kGoodsSql));
  // Only a starting value; ReloadForm binds the current node before each opening.
  fdsSelectTovar->SetParam(QStringLiteral("GROUP_ID"), 0);
  fdsPosPriceInfo = new TFbDataSet(Context().Database, this);
  fdsPosPriceInfo->setObjectName(QStringLiteral("fdsPosPriceInfo"));
  fdsPosPriceInfo->SetSelectSQL(
      QStringLiteral("select CAGENT_ID, CAGENT_NAME, POS_DATE, POS_PRICE1, POS_PRICE2, "
                     "POS_PRICE3, POS_NOTE from GET_POSPRICEINFO(:MAS_ID)"));
  // Nothing in this dialog binds MAS_ID by hand: the link to the goods dataset supplies it, so the
  // prices follow the current goods row.
  fdsPosPriceInfo->SetMaster(fdsSelectTovar, 150);

  auto* middle = new QSplitter(Qt::Vertical, split);
  middle->setObjectName(QStringLiteral("splGoods"));
  edbSelectTovar = new TDBGrid(middle);
  edbSelectTovar->setObjectName(QStringLiteral("edbSelectTovar"));
  edbSelectTovar->SetModel(new TFbDataSetModel(fdsSelectTovar, this));
  edbSelectTovar->SetReadOnly(true);
  // The ID column is hidden, yet TovarID and Locate depend on the field, so it must remain in the
  // query.
  edbSelectTovar->SetColumns({{.Field = "ID",
                               .Caption = "ІД товару",
                               .Width = 60,
                               .DefaultVisible = false,
                               .Visible = false},
                              {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 320},
                              {.Field = "SEC_NAME", .Caption = "Додаткова назва", .Width = 180},
                              {.Field = "SHORT_DESC",
                               .Caption = "Короткий опис",
                               .Width = 180,
                               .DefaultVisible = false,
                               .Visible = false},
                              {.Field = "TTYPE",
                               .Caption = "Код типу",
                               .Width = 50,
                               .DefaultVisible = false,
                               .Visible = false},
                              {.Field = "GROUP_ID",
                               .Caption = "ІД групи",
                               .Width = 50,
                               .DefaultVisible = false,
                               .Visible = false},
                              {.Field = "GROUP_NAME",
                               .Caption = "Назва групи",
                               .Width = 150,
                               .DefaultVisible = false,
                               .Visible = false}});
  edbPosPriceInfo = new TDBGrid(middle);
  edbPosPriceInfo->setObjectName(QStringLiteral("edbPosPriceInfo"));
  edbPosPriceInfo->SetModel(new TFbDataSetModel(fdsPosPriceInfo, this));
  edbPosPriceInfo->SetReadOnly(true);
  edbPosPriceInfo->SetColumns(
      {{.Field = "CAGENT_ID",
        .Caption = "ІД постачальника",
        .Width = 60,
        .DefaultVisible = false,
        .Visible = false},
       {.Field = "CAGENT_NAME", .Caption = "Постачальник", .Width = 180},
       {.Field = "POS_DATE", .Caption = "Дата прайсу", .Width = 90},
       {.Field = "POS_PRICE1", .Caption = "Ціна з прайсу", .Width = 90, .Format = "0.00"},
       {.Field = "POS_PRICE2", .Caption = "Ціна продаж.", .Width = 90, .Format = "0.00"},
       {.Field = "POS_PRICE3",
        .Caption = "3 колонка",
        .Width = 90,
        .DefaultVisible = false,
        .Visible = false,
        .Format = "0.00"},
       {.Field = "POS_NOTE",
        .Caption = "Примітка",
        .Width = 160,
        .DefaultVisible = false,
        .Visible = false}});

  auto* right = new QWidget(split);
  right->setObjectName(QStringLiteral("pnlDetails"));
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(new QLabel(QStringLiteral("Фото/малюнок"), right));
  imgPhoto = PictureArea(right);
  rightLayout->addWidget(imgPhoto, 1);
  rightLayout->addWidget(new QLabel(QStringLiteral("Детальний опис"), right));
  memDescription = new QPlainTextEdit(right);
  memDescription->setObjectName(QStringLiteral("memDescription"));
  memDescription->setReadOnly(true);
  rightLayout->addWidget(memDescription, 1);

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);

  // The details follow the current row once it settles.
  FSettle = new QTimer(this);
  // Starting a running single-shot timer begins its 150 ms anew. Signals arriving 50 ms apart thus
  // cause one details query after the last of them, and TovarID is read when the timer fires, not
  // when the signal came.
  FSettle->setSingleShot(true);
  FSettle->setInterval(150);
  connect(FSettle, &QTimer::timeout, this, [this] { ShowGoodsDetails(TovarID()); });
  connect(fdsSelectTovar, &TFbDataSet::MasterRowSettled, this, [this] { FSettle->start(); });
  connect(edbGroupTree, &TDBTreeGrid::CurrentRowChanged, this, [this] { OpenGoods(); });
  // The clicked signal comes from the user only; calling setChecked from code would not build or
  // remove the tag panel.
  connect(chbFilterTags, &QCheckBox::clicked, this, [this] { chbFilterTagsClick(); });
  connect(edbSelectTovar, &TDBGrid::DoubleClicked, this, [this] { btnOKClick(); });
}

// Defined here because destroying the unique_ptr in FTagPanel needs the complete type
// TTagPanelBuilder.
TdlgTovarSelection::~TdlgTovarSelection() = default;

void TdlgTovarSelection::FormCreate() {
  TfrmParentDlg::FormCreate();
  GoodsUi::FitToMonitor(this);
  // Set before FillTree, which moves the tree cursor and may thereby already open the goods list.
  FTagFilter = QLatin1String(kNoFilter);
  FillTree();
}

// Rebuilds the tree from the server. The ids are collected on the way so that the whole tree can
// be shown expanded, and the cursor then goes to key 0, the value GroupID also falls back to.
void TdlgTovarSelection::FillTree() {
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select OID, OPARENT, DEPTH, ONAME from GENERATE_GROUPSTREE(0)"));
  mteGroupTree->Clear();
  QVariantList keys;
  for (q.ExecQuery(); !q.Eof(); q.Next()) {
    mteGroupTree->Append({q.Value("OID"), q.Value("OPARENT"), q.Value("DEPTH"), q.Value("ONAME")});
    keys << q.Value("OID");
  }
  q.Close();
  edbGroupTree->SetExpandedKeys(keys);
  edbGroupTree->Locate(0);
}

void TdlgTovarSelection::FormShow() {
  edbSelectTovar->setFocus();
  edbSelectTovar->SetCurrentField(QStringLiteral("TOVAR_NAME"));
  TfrmParentDlg::FormShow();
}

// Without a current node the result is 0, never an invalid key.
int TdlgTovarSelection::GroupID() const {
  const QVariant key = edbGroupTree->CurrentKey();
  return key.isValid() ? key.toInt() : 0;
}

// Moving the cursor may already have opened the list through CurrentRowChanged. The direct call
// covers the case where the cursor did not move; when the list is already right, OpenGoods returns
// at once.
void TdlgTovarSelection::SetGroupID(int id) {
  edbGroupTree->Locate(id);
  OpenGoods();
}

// Returns -1 for a closed dataset or when there is no current row, so callers test for a value
// above zero.
int TdlgTovarSelection::TovarID() const {
  if (!fdsSelectTovar->Active() || fdsSelectTovar->RecNo() < 0) return -1;
  return fdsSelectTovar->FieldValue(QStringLiteral("ID")).toInt();
}

// Looks only among the goods of the current node and filter; it does not change the group.
// ReloadForm has fetched all rows by then, so the search covers the complete list.
void TdlgTovarSelection::SetTovarID(int id) {
  if (!fdsSelectTovar->Active()) OpenGoods();
  fdsSelectTovar->Locate(QStringLiteral("ID"), id);
}

void TdlgTovarSelection::OpenGoods() {
  const int group = GroupID();
  // With group 5 shown, another signal for 5 ends here, while a move to 7 goes on. The Active test
  // matters too: if an opening failed, the same group can be tried again although FShownGroup
  // already holds it.
  if (group == FShownGroup && fdsSelectTovar->Active()) return;
  FShownGroup = group;
  // A tag panel belongs to its group: a new node builds it for that group, and the conditions
  // of the old panel, which nobody sees any longer, go with it.
  FTagFilter = QLatin1String(kNoFilter);
  FTagIDs.clear();
  FTagValues.clear();
  // FTagFilter is neutral by now, so FillTags does not reload by itself and the list is read once,
  // by the call below.
  if (FTagPanel) FillTags();
  ReloadForm();
}

void TdlgTovarSelection::ReloadForm() {
  // Must be read before the close, since TovarID gives -1 on a closed dataset; it is used below to
  // return to the same row if the new list still has it.
  const int current = TovarID();
  if (fdsSelectTovar->Active()) fdsSelectTovar->Close();
  // The macro goes in before the binding, because the parameters that BindActiveFilters fills
  // belong to the conditions in this text.
  fdsSelectTovar->SetMacro(QStringLiteral("TAGFILTER"), FTagFilter);
  fdsSelectTovar->SetParam(QStringLiteral("GROUP_ID"), GroupID());
  TTagPanelBuilder::BindActiveFilters(*fdsSelectTovar, FTagIDs, FTagValues);
  fdsSelectTovar->Open();
  fdsSelectTovar->FetchAll();
  if (current > 0) fdsSelectTovar->Locate(QStringLiteral("ID"), current);
}

void TdlgTovarSelection::chbFilterTagsClick() { FillTags(); }

void TdlgTovarSelection::FillTags() {
  // The builder goes before the widgets it worked with, so it never refers to deleted controls.
  FTagPanel.reset();
  // Only direct children are listed, because deleting a widget deletes its own children. A
  // recursive list would contain pointers already freed by an earlier step of the loop.
  for (QWidget* w : pnlTags->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete w;
  if (!chbFilterTags->isChecked()) {
    pnlTags->hide();
    // No panel, no condition: the list shows every goods item of the node again.
    if (FTagFilter != QLatin1String(kNoFilter)) {
      FTagFilter = QLatin1String(kNoFilter);
      FTagIDs.clear();
      FTagValues.clear();
      ReloadForm();
    }
    return;
  }
  pnlTags->show();
  FTagPanel = std::make_unique<TTagPanelBuilder>(pnlTags, tpmFilter);
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(TagPanelSql::GroupTags());
  // The statement text comes from TagPanelSql, so its first parameter is bound by position and its
  // name need not be known here.
  q.SetParam(q.ParamNames().value(0), GroupID());
  FTagPanel->BuildFilterControls(q, GroupID());
  // The arguments that say which tag changed are ignored: TagFilterChanged reads the state of the
  // whole panel again. The handlers are attached last, once the controls and this callback exist.
  FTagPanel->OnFilterChanged = [this](QObject*, int, int, const QString&, bool) {
    TagFilterChanged();
  };
  FTagPanel->SetOnChangeHandlers();
}

// Turns the panel's conditions into one text for the macro and reloads. With nothing chosen in the
// panel the neutral condition returns, so the full list of the node is shown.
void TdlgTovarSelection::TagFilterChanged() {
  if (!FTagPanel) return;
  QStringList conditions;
  FTagPanel->GetActiveFilters(conditions, FTagIDs, FTagValues);
  if (conditions.isEmpty()) {
    FTagFilter = QLatin1String(kNoFilter);
  } else {
    for (QString& c : conditions) {
      // The panel writes its conditions on tovar_id, while kGoodsSql calls the goods table g1.
      // "tovar_id in (...)" becomes "(g1.id in (...))"; 11 is the length of the replaced text.
      // Renaming the alias g1 in the query means changing it here too.
      const qsizetype at = c.indexOf(QLatin1String("tovar_id in"));
      if (at >= 0) c.replace(at, 11, QStringLiteral("g1.id in"));
      // The brackets keep an "or" inside one condition from mixing with the "and" that joins them.
      c = QLatin1Char('(') + c + QLatin1Char(')');
    }
    FTagFilter = conditions.join(QStringLiteral(" and "));
  }
  ReloadForm();
}

// Both fields are cleared first, so an id of -1, a missing item or one without a photo never
// leaves the previous item's details on screen.
void TdlgTovarSelection::ShowGoodsDetails(int id) {
  imgPhoto->clear();
  memDescription->clear();
  if (id <= 0) return;
  TFbQuery q(Context().Database, Context().Read);
  // The description is the value stored under tag -101. Of several images the one with the lowest
  // SORT_ORDER is taken, and the lower ID decides a tie.
  q.SetSQL(QStringLiteral(
      "select T.ID, T.NAME, T.SEC_NAME, T.SHORT_DESC, T.MIN_AMOUNT, T.OPT_AMOUNT, T.TTYPE, "
      "(select D.VAL_BLOBSTR from CR_TOVAR_TAGS D where D.TOVAR_ID = T.ID and D.TAG_ID = -101) as "
      "DESCR, "
      "(select first 1 I.IMAGE from CR_TOVAR_IMAGES I where I.TOVAR_ID = T.ID order by "
      "I.SORT_ORDER, I.ID) as PHOTO "
      "from R_TOVAR T where T.ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  if (q.Eof()) return;
  memDescription->setPlainText(q.Value(QStringLiteral("DESCR")).toString());
  const QByteArray photo = q.Value(QStringLiteral("PHOTO")).toByteArray();
  q.Close();
  // A value of one byte or none counts as no photo and is not reported as a broken picture.
  if (photo.size() <= 1) return;
  QBuffer buffer;
  buffer.setData(photo);
  QImageReader reader(&buffer, "jpeg");
  const QImage image = reader.read();
  if (!image.isNull()) {
    // The picture fits the label's present size with its proportions kept: 800 by 400 in an area
    // of 160 by 160 becomes 160 by 80.
    imgPhoto->setPixmap(QPixmap::fromImage(image).scaled(imgPhoto->size(), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation));
    return;
  }
  // Reached only when there were bytes but they did not decode; the reader's own error text is
  // passed on to the picture area.
  ShowPictureError(imgPhoto, QStringLiteral("EInvalidGraphic"), reader.errorString());
}

TdlgTovarSelection* dlgTovarSelection(const TWindowContext& context) {
  return SingleDialog<TdlgTovarSelection>(context);
}

std::optional<int> SelectTovar(const TWindowContext& context, int tovarId) {
  TdlgTovarSelection* dlg = dlgTovarSelection(context);
  // Zero or a negative id leaves the reused dialog at the group, filter and row it last had.
  if (tovarId > 0) dlg->SetTovarID(tovarId);
  // OK alone is not enough: with an empty list TovarID is -1, and the caller gets nullopt just as
  // after a cancel.
  if (dlg->ShowModal() != mrOk || dlg->TovarID() <= 0) return std::nullopt;
  return dlg->TovarID();
}
