/*
 * Searches the goods catalogue and gives back one item, with a group tree on the left and a paged
 * list on the right. The tree, the search box and lookups by id or code set FGroupID, FSearch and
 * FAnchorName; OpenList turns these into the conditions and parameters of one query and reopens
 * the list. The getters read the list's current row. Actions that add, edit or delete goods write
 * to the database first and then reread the list. The dialog is shared and keeps its list, group
 * and search text between showings.
 */
#include "goods/d_seltovar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "goods/d_restserial.h"
#include "goods/u_goodsui.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "session/u_session.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_dbtreegrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_memtable.h"
#include "u_osshell.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// The goods code, rest and prices of a row come from subqueries, so that only the rows the grid
// reads pay for them; the order by name walks the name index, so the first page needs no sort.
// Each cursor reads one page (first :PAGE_ROWS) and the next continues after the last row's
// name and id: an open cursor would let the server work far ahead of the rows shown.
const char* kSelectSql =
    "select first :PAGE_ROWS T.ID as TOVAR_ID, T.NAME as TOVAR_NAME, T.SEC_NAME as TOVAR_SECNAME, "
    "T.SHORT_DESC as TOVAR_SHORTDESC, "
    "T.MIN_AMOUNT, T.OPT_AMOUNT, "
    "coalesce((select sum(g.TOVAR_AMOUNT) from M_TOVAR_AGG g where g.TOVAR_CODE = "
    "(select first 1 a.TOVAR_CODE from C_AGGRTOVAR a where a.TOVAR_ID = T.ID order by a.ID) "
    "and (:STORAGE_ID = 0 or g.STORAGE_ID = :STORAGE_ID)), 0) as TOTAL_AMOUNT, "
    "(select first 1 a.TOVAR_CODE from C_AGGRTOVAR a where a.TOVAR_ID = T.ID order by a.ID) as "
    "TOVAR_CODE, "
    "(select first 1 p.TOVAR_PRICE from R_PRICES p where p.TOVAR_ID = T.ID order by p.DATE_CHANGE "
    "desc) as INC_PRICE, "
    "(select first 1 p.SELL_PRICE from R_PRICES p where p.TOVAR_ID = T.ID order by p.DATE_CHANGE "
    "desc) as OUT_PRICE, "
    "(select max(cast(m.DATE_OP as date)) from M_TOVAR m where m.TOVAR_ID = T.ID and m.RCV_STORAGE "
    "is not null "
    "and m.SND_STORAGE is null) as INC_DATE, "
    "(select first 1 cast(p.DATE_CHANGE as date) from R_PRICES p where p.TOVAR_ID = T.ID order by "
    "p.DATE_CHANGE desc) "
    "as PRICE_DATE, "
    "T.TTYPE, (select min(c.GROUP_ID) from C_GROUPTOVAR c where c.TOVAR_ID = T.ID) as CGROUP_ID, "
    "(select first 1 gr.NAME from C_GROUPTOVAR c join R_GROUPS gr on gr.ID = c.GROUP_ID where "
    "c.TOVAR_ID = T.ID "
    "order by c.GROUP_ID) as GROUP_NAME, "
    // Best before: the last arrival plus the goods item's shelf life; warn from that date less
    // the warning days.
    "(select max(cast(m.DATE_OP as date)) from M_TOVAR m where m.TOVAR_ID = T.ID and m.RCV_STORAGE "
    "is not null "
    "and m.SND_STORAGE is null) + T.TERM_GOOD as TERM_GOOD, "
    "(select max(cast(m.DATE_OP as date)) from M_TOVAR m where m.TOVAR_ID = T.ID and m.RCV_STORAGE "
    "is not null "
    "and m.SND_STORAGE is null) + T.TERM_GOOD - T.TERM_WARN as TERM_WARN "
    "from R_TOVAR T where T.TTYPE <> 3 and @@SEARCH%1 = 1@ and @@GROUPS%1 = 1@ "
    // "T.ID + 0" keeps the tie-break off every index: the name bound alone then starts the walk
    // of the name index, where an indexable OR would scan both indexes whole into bitmaps.
    "and T.NAME >= :AFTER_TOVAR_NAME and (T.NAME > :AFTER_TOVAR_NAME or T.ID + 0 > "
    ":AFTER_TOVAR_ID) "
    "order by T.NAME, T.ID";

// Stands in for a condition that is switched off: it holds for any row, so the query keeps its
// shape without a search or a group.
const QString kOne = QStringLiteral("1 = 1");
constexpr int kPageRows = 50;

// Tells whether a search text can be a barcode: 4820001 can, while 48-20 and an empty text cannot.
bool AllDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

TdlgSelTovar::TdlgSelTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelTovar"));
  setWindowTitle(QStringLiteral("Пошук товару"));
  fdsSelectTovar = new TFbDataSet(Context().Database, this);
  fdsSelectTovar->setObjectName(QStringLiteral("fdsSelectTovar"));
  fdsSelectTovar->SetMacro(QStringLiteral("SEARCH"), kOne);
  fdsSelectTovar->SetMacro(QStringLiteral("GROUPS"), kOne);
  fdsSelectTovar->SetSelectSQL(QLatin1String(kSelectSql));
  fdsSelectTovar->SetKeyField(QStringLiteral("TOVAR_ID"));
  // One cursor per page: the server works out no row the grid does not ask for.
  fdsSelectTovar->SetPageSize(kPageRows);
  // The two fields must match the query's order by and its AFTER_ parameters. After a page that
  // ends at id 17, the next one takes rows of the same name with an id above 17 and then the later
  // names, so goods that share a name are neither skipped nor repeated.
  fdsSelectTovar->SetKeysetPaging(kPageRows,
                                  {QStringLiteral("TOVAR_NAME"), QStringLiteral("TOVAR_ID")});
  mteGroupTree = new TMemTable(this);
  mteGroupTree->setObjectName(QStringLiteral("mteGroupTree"));
  // Rows are appended and read by position, 0 for OID and 1 for OPARENT, so BuildGroupsTree and
  // GroupSubtree depend on the order of these calls.
  mteGroupTree->AddField(QStringLiteral("OID"), QMetaType::Int);
  mteGroupTree->AddField(QStringLiteral("OPARENT"), QMetaType::Int);
  mteGroupTree->AddField(QStringLiteral("DEPTH"), QMetaType::Int);
  mteGroupTree->AddField(QStringLiteral("ONAME"), QMetaType::QString, 256,
                         QStringLiteral("Назва групи"));

  auto* split = new QSplitter(Qt::Horizontal, ClientArea());
  edbGroupTree = new TDBTreeGrid(split);
  edbGroupTree->setObjectName(QStringLiteral("edbGroupTree"));
  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  edtSearch = new QLineEdit(right);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setPlaceholderText(QStringLiteral("Назва, частина назви або штрих-код"));
  bar->addWidget(edtSearch, 1);
  static const TCommand<TdlgSelTovar> kCommands[] = {
      {.Name = "btnCollapse",
       .Caption = "⊟",
       .Hint = "Згорнути групи",
       .Click = &TdlgSelTovar::btnCollapseClick,
       .Button = &TdlgSelTovar::btnCollapse},
      {.Name = "btnRefresh",
       .Caption = "⟳",
       .Hint = "Оновити список",
       .Click = &TdlgSelTovar::RefreshList,
       .Button = &TdlgSelTovar::btnRefresh},
      {.Name = "btnFirst",
       .Caption = "⇤",
       .Hint = "На початок списку",
       .Click = &TdlgSelTovar::btnFirstClick,
       .Button = &TdlgSelTovar::btnFirst},
      {.Name = "btnLast",
       .Caption = "⇥",
       .Hint = "В кінець списку",
       .Click = &TdlgSelTovar::btnLastClick,
       .Button = &TdlgSelTovar::btnLast},
      {.Name = "btnDeleteTovar",
       .Caption = "✕",
       .Hint = "Видалити товар",
       .Click = &TdlgSelTovar::DeleteTovar,
       .Button = &TdlgSelTovar::btnDeleteTovar},
      {.Name = "btnNewTovar",
       .Caption = "+",
       .Hint = "Новий товар",
       .Click = &TdlgSelTovar::btnNewTovarClick,
       .Button = &TdlgSelTovar::btnNewTovar},
      {.Name = "btnEditTovar",
       .Caption = "✎",
       .Hint = "Редагувати товар",
       .Click = &TdlgSelTovar::EditTovar,
       .Button = &TdlgSelTovar::btnEditTovar},
      {.Name = "btnShowRestSerial",
       .Caption = "SN",
       .Hint = "Залишок по серійних номерах",
       .Click = &TdlgSelTovar::ShowRestSerial,
       .Button = &TdlgSelTovar::btnShowRestSerial},
      {.Name = "btnGoogleSearch",
       .Caption = "G",
       .Hint = "Шукати в гуглі",
       .Click = &TdlgSelTovar::GoogleSearch,
       .Button = &TdlgSelTovar::btnGoogleSearch},
      {.Name = "btnAppend",
       .Caption = "↧",
       .Hint = "Докинути в документ не закриваючи діалог",
       .Click = &TdlgSelTovar::AppendToDocument,
       .Button = &TdlgSelTovar::btnAppend},
  };
  AddCommandButtons<TdlgSelTovar>(this, right, bar, kCommands);
  rl->addLayout(bar);
  edbSelectTovar = new TDBGrid(right);
  edbSelectTovar->setObjectName(QStringLiteral("edbSelectTovar"));
  FModel = new TFbDataSetModel(fdsSelectTovar, this);
  edbSelectTovar->SetModel(FModel);
  const QList<TColumnDecl> columns{
      {.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 60, .Visible = false},
      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 280},
      {.Field = "TOVAR_SECNAME", .Caption = "Додаткова назва", .Width = 150, .Visible = false},
      {.Field = "TOVAR_SHORTDESC", .Caption = "Опис товару", .Width = 150, .Visible = false},
      {.Field = "MIN_AMOUNT", .Caption = "Мін. к-сть", .Width = 70, .Visible = false},
      {.Field = "OPT_AMOUNT", .Caption = "Опт. к-сть", .Width = 70, .Visible = false},
      {.Field = "TOTAL_AMOUNT", .Caption = "Залишок", .Width = 70},
      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
      {.Field = "INC_PRICE", .Caption = "Закуп.ціна", .Width = 80},
      {.Field = "OUT_PRICE", .Caption = "Продаж.ціна", .Width = 80},
      {.Field = "INC_DATE", .Caption = "Дата приходу", .Width = 80},
      {.Field = "PRICE_DATE", .Caption = "Дата переоцінки", .Width = 80},
      {.Field = "TTYPE", .Caption = "Тип товару", .Width = 50, .Visible = false},
      {.Field = "CGROUP_ID", .Caption = "ІД групи", .Width = 50, .Visible = false},
      {.Field = "GROUP_NAME", .Caption = "Назва групи", .Width = 150, .Visible = false},
      {.Field = "TERM_GOOD", .Caption = "Придатний до", .Width = 80},
      {.Field = "TERM_WARN", .Caption = "Попереджувати з", .Width = 80, .Visible = false},
  };
  edbSelectTovar->SetColumns(columns);
  edbSelectTovar->SetReadOnly(true);
  edbSelectTovar->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    edbSelectTovarAdvDrawDataCell(row, style);
  });
  rl->addWidget(edbSelectTovar, 1);
  split->setStretchFactor(1, 3);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);

  // textEdited fires for typing and not for setText, so SetSearchText and SetTovarID can fill the
  // box without opening the list a second time.
  connect(edtSearch, &QLineEdit::textEdited, this,
          [this](const QString& text) { SetSearchText(text); });
  connect(edbSelectTovar, &TDBGrid::DoubleClicked, this, [this](int) { DialogGridDblClick(); });
  connect(edbGroupTree, &TDBTreeGrid::CurrentRowChanged, this,
          [this](int) { mteGroupTreeAfterScroll(); });

  GoodsUi::FitToMonitor(this);
  // Must follow AddCommandButtons, because it uses the button pointers named in the command table.
  SetAllowEdits(false);
  BuildGroupsTree();
}

void TdlgSelTovar::BuildGroupsTree() {
  // On the first build the tree is empty, and saving it would overwrite the stored state with
  // nothing expanded.
  if (mteGroupTree->RecordCount() > 0) SaveExpandedGroups();
  mteGroupTree->Clear();
  TWindowHost* main = Host();
  if (main && main->RefCache()) {
    main->RefCache()->EnumGroups([this](const TGroupInfo& g) {
      // Group 0 is the root. Its parent is set to -1 whatever the cache holds, so that it can't
      // appear as its own child.
      mteGroupTree->Append({g.ID, g.ID == 0 ? -1 : g.ParentID, g.Depth, g.Name});
    });
  }
  // Without a cache, or with one that lists no group 0, the root is added here, because other
  // methods locate and expand key 0.
  if (mteGroupTree->Locate(QStringLiteral("OID"), 0) < 0)
    mteGroupTree->Append({0, -1, 0, QStringLiteral("Усі товари")});
  edbGroupTree->SetTable(mteGroupTree, QStringLiteral("OID"), QStringLiteral("OPARENT"));
  edbGroupTree->SetColumns({QStringLiteral("ONAME")}, {QStringLiteral("Назва групи")});
  // Column 1 is the parent, so the groups directly under the root turn red. The flag is read while
  // painting, which is why LoadFormSettings needs just a repaint.
  edbGroupTree->SetRowColor([this](int row) {
    return FHighlightParentGroups && mteGroupTree->Value(row, 1).toInt() == 0 ? QColor(Qt::red)
                                                                              : QColor();
  });
  RestoreExpandedGroups();
}

// The default is returned when nothing was stored; a stored empty text comes back as empty. The
// two callers need different defaults: empty to restore, and 0, the root alone, to toggle.
QString TdlgSelTovar::SavedExpandedIDs(const QString& def) const {
  const TSettingsNode node = FormSettings().Node(QStringLiteral("GroupsTree"));
  return node.Contains(QStringLiteral("ExpandedIDs")) ? node.GetStr(QStringLiteral("ExpandedIDs"))
                                                      : def;
}

void TdlgSelTovar::SaveExpandedGroups() {
  TSettingsNode form = FormSettings();
  if (form.IsNil() || !form.IsMapping()) return;
  form.AddOrSetMapping(QStringLiteral("GroupsTree"))
      .SetValue(QStringLiteral("ExpandedIDs"), edbGroupTree->ExpandedIDs());
}

// Opens the root alone when nothing is stored. Pieces that are negative or not numbers are
// dropped: "0, 12,x,-3" gives 0 and 12.
void TdlgSelTovar::RestoreExpandedGroups() {
  const QString text = SavedExpandedIDs({});
  QVariantList keys;
  if (text.isEmpty()) {
    keys << 0;
  } else {
    for (const QString& piece : text.split(QLatin1Char(','))) {
      bool ok = false;
      const int id = piece.trimmed().toInt(&ok);
      if (ok && id >= 0) keys << id;
    }
  }
  edbGroupTree->SetExpandedKeys(keys);
}

void TdlgSelTovar::btnFirstClick() {
  if (fdsSelectTovar->Active()) fdsSelectTovar->First();
}

void TdlgSelTovar::btnLastClick() {
  if (fdsSelectTovar->Active()) fdsSelectTovar->Last();
}

// A toggle that goes by the stored state, not by what the tree shows. With 0,5,9 stored it
// collapses down to the root; with 0 or nothing stored it expands the whole tree. Saving at the
// end is what lets the next click go the other way.
void TdlgSelTovar::btnCollapseClick() {
  if (SavedExpandedIDs(QStringLiteral("0")) != QLatin1String("0")) {
    edbGroupTree->collapseAll();
    edbGroupTree->Locate(0);
    edbGroupTree->SetExpandedKeys({0});
  } else {
    edbGroupTree->expandAll();
  }
  SaveExpandedGroups();
}

void TdlgSelTovar::LoadFormSettings() {
  TfrmParentDlg::LoadFormSettings();
  RestoreExpandedGroups();
  if (TAppSettings* s = Context().Settings()) {
    const TSettingsNode behaviour = s->BehaviourNode();
    FHighlightParentGroups =
        behaviour.GetBoolByPath(QStringLiteral("screen.highlightparentgroups"), false);
    // -1 turns the highlight off, and so does 0, because an age in days is not below 0. A higher
    // value is the number of days a price counts as new.
    FHighlightNewPrice = behaviour.GetIntByPath(QStringLiteral("seltovar.highlightnewprice"), -1);
    FHighlightZeroAmount =
        behaviour.GetBoolByPath(QStringLiteral("seltovar.highlightzeroamount"), false);
  }
  edbGroupTree->viewport()->update();
  edbSelectTovar->View()->viewport()->update();
}

void TdlgSelTovar::SaveFormSettings() {
  TfrmParentDlg::SaveFormSettings();
  if (!FormSettings().GetBool(QStringLiteral("Readonly"))) SaveExpandedGroups();
}

// Runs while the grid paints, so it reads values by row number and leaves the dataset's current
// row alone.
void TdlgSelTovar::edbSelectTovarAdvDrawDataCell(int row, TCellStyle& style) const {
  const TFbDataSet* ds = fdsSelectTovar;
  auto value = [ds, row](const char* field) {
    return ds->Value(row, ds->FieldIndex(QLatin1String(field)));
  };
  const QDateTime now = Clock().Now();
  const QVariant priceDate = value("PRICE_DATE");
  if (FHighlightNewPrice >= 0 && priceDate.isValid() && !priceDate.isNull()) {
    // The age counts from midnight of the price date: a price set yesterday is 1.5 days old at
    // noon, so a limit of 2 highlights it and a limit of 1 does not. The absolute value measures a
    // date in the future by its distance too.
    const double days =
        std::abs(QDateTime(priceDate.toDate(), QTime(0, 0)).msecsTo(now)) / 86400000.0;
    if (days < FHighlightNewPrice) style.Background = palette().color(QPalette::Highlight);
  }
  const TDecimal rest = DecimalValue(value("TOTAL_AMOUNT"));
  const TDecimal cent = TDecimal::FromMantissa(1, 2);
  const QVariant warn = value("TERM_WARN");
  const QVariant good = value("TERM_GOOD");
  const QDate today = now.date();
  // Goods with less than 0.01 left turn grey when the option is on, and they never turn red. Red
  // needs more than 0.01 in stock and starts the day after TERM_WARN, or on the TERM_GOOD day
  // itself.
  if (FHighlightZeroAmount && rest < cent)
    style.Foreground = QColor(Qt::gray);
  else if (!warn.isNull() && warn.isValid() && today > warn.toDate() && rest > cent)
    style.Foreground = Qt::red;
  else if (!good.isNull() && good.isValid() && good.toDate() < today.addDays(1) && rest > cent)
    style.Foreground = Qt::red;
}

// Walks the tree level by level, using the result list as its own queue. With 7 and 8 under 5, and
// 9 under 7, root 5 gives 5, 7, 8 and 9 in some order. The contains test ends the walk even if
// parent links form a ring.
QList<int> TdlgSelTovar::GroupSubtree(int root) const {
  // Parent links from the tree's rows; every group under root, root included.
  QMultiHash<int, int> children;
  for (int r = 0; r < mteGroupTree->RecordCount(); ++r)
    children.insert(mteGroupTree->Value(r, 1).toInt(), mteGroupTree->Value(r, 0).toInt());
  QList<int> out{root};
  for (int i = 0; i < out.size(); ++i)
    for (int child : children.values(out[i]))
      if (!out.contains(child)) out.append(child);
  return out;
}

// Reopens the list for the group under the cursor, or for the root if there is none. The early
// return avoids a second query for an unchanged group, and SetTovarID relies on it. A real change
// drops the anchor, so the new list starts at its first name.
void TdlgSelTovar::mteGroupTreeAfterScroll() {
  const int id = edbGroupTree->CurrentKey().isValid() ? edbGroupTree->CurrentKey().toInt() : 0;
  if (id == FGroupID && fdsSelectTovar->Active()) return;
  FGroupID = id;
  FAnchorName.clear();
  OpenList();
}

void TdlgSelTovar::SetGroupID(int id) {
  if (!edbGroupTree->Locate(id)) return;
  mteGroupTreeAfterScroll();
}

// 0 makes the query sum the stock of all storages. That is the result when the setting is on or
// absent, and when there is no main window. Otherwise, even with no settings object, the session's
// own storage is used.
int TdlgSelTovar::StorageParam() const {
  TAppSettings* s = Context().Settings();
  const bool all =
      s && s->BehaviourNode().GetBoolByPath(QStringLiteral("seltovar.all_storages"), true);
  TWindowHost* main = Host();
  return all || !main ? 0 : main->Session().StorageID();
}

// Rebuilds the conditions from the current group, search text and anchor, then reads the first
// page. Returns false, with the user told, when that read fails. The dataset is closed first, so
// callers must take the current row's id beforehand.
bool TdlgSelTovar::OpenList() {
  TFbDataSet* ds = fdsSelectTovar;
  ds->Close();
  ds->SetParam(QStringLiteral("STORAGE_ID"), StorageParam());
  // Search: an exact barcode for digits that some goods item carries, else a name fragment
  // (CONTAINING compares without case, Cyrillic included).
  QString search = kOne;
  if (!FSearch.isEmpty()) {
    search = QStringLiteral("T.NAME containing :Q");
    // If the code is known, the ids it belongs to replace the name search: goods 17 and 42 give
    // T.ID in (:C0,:C1). The wider condition is set beforehand, so it stays in force when the
    // lookup finds nothing or fails.
    if (AllDigits(FSearch)) {
      search = QStringLiteral(
          "(T.NAME containing :Q or exists (select 1 from C_AGGRTOVAR a "
          "where a.TOVAR_ID = T.ID and a.TOVAR_CODE = :Q))");
      try {
        TFbQuery q(Context().Database, Context().Read);
        q.SetSQL(QStringLiteral("select first 20 TOVAR_ID from C_AGGRTOVAR where TOVAR_CODE = :Q"));
        q.SetParam(QStringLiteral("Q"), FSearch);
        q.ExecQuery();
        QStringList ids;
        // This pass counts the rows to build the parameter names; the second runs the same
        // statement again to fill them. The query's limit of 20 bounds the list.
        for (int i = 0; !q.Eof(); q.Next(), ++i) ids << QStringLiteral(":C%1").arg(i);
        q.Close();
        if (!ids.isEmpty()) {
          search = QStringLiteral("T.ID in (%1)").arg(ids.join(QLatin1Char(',')));
          q.ExecQuery();
          for (int i = 0; !q.Eof(); q.Next(), ++i)
            ds->SetParam(QStringLiteral("C%1").arg(i), q.Field(0).Value());
          q.Close();
        }
      } catch (const EFbError& e) {
        LogLine(llError, QStringLiteral("Goods code lookup failed: %1").arg(e.Message()));
      }
    }
  }
  ds->SetMacro(QStringLiteral("SEARCH"), search);
  if (search.contains(QLatin1String(":Q"))) ds->SetParam(QStringLiteral("Q"), FSearch);
  QString groups = kOne;
  // Group 0 applies no filter, so goods that belong to no group are listed as well. Otherwise the
  // subtree becomes parameters, three groups giving :G0,:G1,:G2. Using exists keeps an item that
  // sits in two of them to a single row.
  if (FGroupID > 0) {
    const QList<int> ids = GroupSubtree(FGroupID);
    QStringList names;
    for (int i = 0; i < ids.size(); ++i) names << QStringLiteral(":G%1").arg(i);
    groups =
        QStringLiteral(
            "exists (select 1 from C_GROUPTOVAR c where c.TOVAR_ID = T.ID and c.GROUP_ID in (%1))")
            .arg(names.join(QLatin1Char(',')));
    ds->SetMacro(QStringLiteral("GROUPS"), groups);
    for (int i = 0; i < ids.size(); ++i) ds->SetParam(QStringLiteral("G%1").arg(i), ids[i]);
  } else {
    ds->SetMacro(QStringLiteral("GROUPS"), groups);
  }
  // The first page starts at the anchor's name (a goods item asked for by id), else at the start.
  ds->SetParam(QStringLiteral("AFTER_TOVAR_NAME"),
               FAnchorName.isEmpty() ? QStringLiteral("") : FAnchorName);
  // -1 lets through rows named exactly like the anchor with any id from 0 up, so the item asked
  // for is not cut off.
  ds->SetParam(QStringLiteral("AFTER_TOVAR_ID"), -1);
  try {
    ds->Open();
    if (!FFormatsSet) {
      // The fields exist once the statement is prepared.
      for (const char* f : {"MIN_AMOUNT", "OPT_AMOUNT", "TOTAL_AMOUNT"})
        ds->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.000"));
      for (const char* f : {"INC_PRICE", "OUT_PRICE"})
        ds->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.00"));
      FFormatsSet = true;
    }
    FListFailed = false;
    edbSelectTovar->setEnabled(true);
    return true;
  } catch (const EFbError& e) {
    // Makes the next FormShow read the list again even if the dataset counts as active.
    FListFailed = true;
    LogLine(llError, QStringLiteral("Goods list not read: %1").arg(e.Message()));
    ShowError(QStringLiteral("Не вдалося прочитати список товарів:\n%1\nНатисніть «Оновити "
                             "список», щоб спробувати ще раз.")
                  .arg(e.ForUser()),
              this);
    btnRefresh->setEnabled(true);
    return false;
  }
}

// Runs for each edit of the box and for scanned barcodes. The text is set only if it differs,
// because setText moves the cursor to the end and would disturb typing in the middle. The search
// uses the trimmed text while the box keeps its spaces.
void TdlgSelTovar::SetSearchText(const QString& text) {
  if (edtSearch->text() != text) edtSearch->setText(text);
  FSearch = text.trimmed();
  FAnchorName.clear();
  OpenList();
}

// The id is taken before OpenList closes the dataset. LocateLoaded is used here because SetTovarID
// could drop the user's search text and group; if the item is not found, the fresh list keeps its
// own position.
void TdlgSelTovar::RefreshList() {
  const int keep = fdsSelectTovar->Active() ? TovarID() : 0;
  if (!OpenList()) return;
  if (keep > 0) LocateLoaded(keep);
}

void TdlgSelTovar::ReloadForm() { RefreshList(); }

// A list opened earlier is shown as it was, without a new read. The serial number is cleared so
// that one picked in an earlier showing is not taken for this one.
void TdlgSelTovar::FormShow() {
  FTovarSerial.clear();
  if (!fdsSelectTovar->Active() || FListFailed) OpenList();
  edbSelectTovar->SetCurrentField(QStringLiteral("TOVAR_NAME"));
  edbSelectTovar->View()->setFocus();
  TfrmParentDlg::FormShow();
}

bool TdlgSelTovar::FormKeyUp(QKeyEvent* event) {
  if (event->key() == Qt::Key_I && (event->modifiers() & Qt::ControlModifier) && FAllowEdits) {
    NewTovar();
    return true;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ShiftModifier)) {
    AppendToDocument();
    return true;
  }
  return TfrmParentDlg::FormKeyUp(event);
}

void TdlgSelTovar::SetAllowEdits(bool allow) {
  FAllowEdits = allow;
  for (QToolButton* b :
       {btnDeleteTovar, btnNewTovar, btnEditTovar, btnShowRestSerial, btnGoogleSearch})
    b->setVisible(allow);
}

// 0 means there is no current row; the other row getters rely on this before they read a field.
int TdlgSelTovar::TovarID() const {
  if (!fdsSelectTovar->Active() || fdsSelectTovar->IsEmpty() || fdsSelectTovar->RecNo() < 0)
    return 0;
  return fdsSelectTovar->FieldValue(QStringLiteral("TOVAR_ID")).toInt();
}

QString TdlgSelTovar::TovarName() const {
  if (!TovarID()) return {};
  return fdsSelectTovar->FieldValue(QStringLiteral("TOVAR_NAME")).toString();
}

QString TdlgSelTovar::TovarCode() const {
  if (!TovarID()) return {};
  return fdsSelectTovar->FieldValue(QStringLiteral("TOVAR_CODE")).toString();
}

TDecimal TdlgSelTovar::TovarPrice() const {
  return TovarID() ? DecimalValue(fdsSelectTovar->FieldValue(QStringLiteral("OUT_PRICE")))
                   : TDecimal();
}

TDecimal TdlgSelTovar::TovarIncPrice() const {
  return TovarID() ? DecimalValue(fdsSelectTovar->FieldValue(QStringLiteral("INC_PRICE")))
                   : TDecimal();
}

bool TdlgSelTovar::LocateLoaded(int id) {
  // Shown rows first (the grid's filters apply), then the fetched rows the filters hide.
  if (edbSelectTovar->Locate(QStringLiteral("TOVAR_ID"), id)) return true;
  return false;
}

// Tries the cheapest way first: the rows at hand, then the same rows without column filters, then
// a reopened list. An archived or unknown item returns before the group and search text are reset,
// so those two stay as they were.
void TdlgSelTovar::SetTovarID(int id) {
  if (id == 0) return;
  if (!fdsSelectTovar->Active() && !OpenList()) return;
  if (LocateLoaded(id)) return;
  edbSelectTovar->ClearColumnFilters();
  if (LocateLoaded(id)) return;
  // Not among the rows read: look the item up and reopen the list (whole catalogue, no search
  // text) starting at its name, so it is among the first rows whatever the catalogue's size.
  QString name;
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral("select NAME from R_TOVAR where ID = :ID and TTYPE <> 3"));
    q.SetParam(QStringLiteral("ID"), id);
    q.ExecQuery();
    if (q.Eof()) return;
    name = q.Field(0).Value().toString();
    q.Close();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Goods %1 not looked up: %2").arg(id).arg(e.Message()));
    return;
  }
  const int oldGroup = FGroupID;
  FSearch.clear();
  edtSearch->clear();
  // Set before the tree moves, so that mteGroupTreeAfterScroll sees an unchanged group on an open
  // list and returns. With the old group still in place it would clear the anchor and open the
  // list once too often.
  FGroupID = 0;
  FAnchorName = name;
  if (oldGroup != 0) edbGroupTree->Locate(0);
  if (!OpenList()) return;
  // If more goods share the name than fit on a page, the item can lie past the first one, so
  // reading goes on until it is found, the list ends or a fetch brings nothing.
  while (!LocateLoaded(id) && !fdsSelectTovar->AllFetched())
    if (fdsSelectTovar->FetchMore(100) == 0) break;
}

// Finds goods by barcode and starts a new item when the code is unknown. The list shows one code
// per item, the one with the lowest C_AGGRTOVAR id, so an item's second code is missed in the grid
// but found by the query.
void TdlgSelTovar::SetTovarCode(const QString& code) {
  if (code.isEmpty()) return;
  if (!fdsSelectTovar->Active() && !OpenList()) return;
  if (edbSelectTovar->Locate(QStringLiteral("TOVAR_CODE"), code)) return;
  QVariant id;
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select first 1 a.TOVAR_ID from C_AGGRTOVAR a join R_TOVAR t on t.ID = a.TOVAR_ID "
        "where a.TOVAR_CODE = :CODE and t.TTYPE <> 3 order by a.ID"));
    q.SetParam(QStringLiteral("CODE"), code);
    q.ExecQuery();
    if (!q.Eof()) id = q.Field(0).Value();
    q.Close();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Goods code %1 not looked up: %2").arg(code, e.Message()));
    // A failed lookup must stop here: going on would treat the code as unknown and create a new
    // item.
    return;
  }
  if (id.isValid() && !id.isNull()) {
    SetTovarID(id.toInt());
    return;
  }
  NewTovar();
}

void TdlgSelTovar::ScanBarcode(const QString& code) { SetSearchText(code); }

// Of several records with this serial number, the one with the highest id wins. An unknown number
// leaves the list as it is.
void TdlgSelTovar::ScanOtherCode(const QString& code) {
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select first 1 TOVAR_ID from C_EANSN where SER_NUMB = :SN order by ID desc"));
    q.SetParam(QStringLiteral("SN"), code);
    q.ExecQuery();
    const QVariant id = q.Eof() ? QVariant() : q.Field(0).Value();
    q.Close();
    if (id.isValid() && !id.isNull()) SetTovarID(id.toInt());
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Serial number %1 not looked up: %2").arg(code, e.Message()));
  }
}

// Creates the row first and edits it afterwards, since the card is opened by id. The current item,
// if any, is the template: its name and group go into the new row, and DUPLICATE_TOVAR then runs
// on both ids. If copying fails or the card is not accepted, the draft is dropped.
bool TdlgSelTovar::NewTovar() {
  TFbDatabase* db = Context().Database;
  // Read before the filters are cleared, which may change the current row.
  const int source = TovarID();
  const QString name = source ? TovarName() : QString();
  const int group =
      source ? fdsSelectTovar->FieldValue(QStringLiteral("CGROUP_ID")).toInt() : FGroupID;
  const int newId = int(db->GenId(QStringLiteral("GEN_R_TOVAR_ID")));
  edbSelectTovar->ClearColumnFilters();
  const TFbExecResult made =
      db->Execute(QStringLiteral("execute procedure INSERT_TOVAR(:TOVAR_ID, :TOVAR_NAME, null, "
                                 "null, null, null, 1, :CGROUP_ID)"),
                  {{QStringLiteral("TOVAR_ID"), newId},
                   {QStringLiteral("TOVAR_NAME"), name},
                   {QStringLiteral("CGROUP_ID"), group}});
  if (!made) {
    LogLine(llError, QStringLiteral("New goods item not made: %1").arg(made.Error()->Message()));
    ShowError(QStringLiteral("Не вдалося створити товар:\n%1").arg(made.UserMessage()), this);
    return false;
  }
  auto dropDraft = [&] {
    const TFbExecResult dropped =
        db->Execute(QStringLiteral("execute procedure DELETE_TOVAR_DRAFT(:ID)"),
                    {{QStringLiteral("ID"), newId}});
    if (!dropped) {
      // The draft stays, archived, so that it leaves the list.
      if (!db->Execute(QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :ID"),
                       {{QStringLiteral("ID"), newId}}))
        LogLine(llError, QStringLiteral("Draft goods %1 not archived either").arg(newId));
      LogLine(llError, QStringLiteral("Draft goods %1 not removed: %2")
                           .arg(newId)
                           .arg(dropped.Error()->Message()));
      ShowError(
          QStringLiteral("Не вдалося видалити чернетку товару:\n%1").arg(dropped.UserMessage()),
          this);
    }
  };
  if (source) {
    const TFbExecResult copied =
        db->Execute(QStringLiteral("execute procedure DUPLICATE_TOVAR(:SRC, :NEW)"),
                    {{QStringLiteral("SRC"), source}, {QStringLiteral("NEW"), newId}});
    if (!copied) {
      LogLine(llError, QStringLiteral("Goods %1 not copied to %2: %3")
                           .arg(source)
                           .arg(newId)
                           .arg(copied.Error()->Message()));
      ShowError(QStringLiteral("Не вдалося скопіювати товар:\n%1").arg(copied.UserMessage()), this);
      dropDraft();
      return false;
    }
  }
  // EditCard, when set, takes the place of the shared card. With neither available the item counts
  // as not accepted and the draft is dropped.
  const auto card = EditCard ? EditCard : SharedDialogs().EditGoods;
  const bool ok = card && card(Context(), newId);
  if (!ok) {
    dropDraft();
    RefreshList();
    edbSelectTovar->View()->setFocus();
    return false;
  }
  RefreshList();
  // The search text, the group or the page may keep the new item out of the refreshed list, so it
  // is looked up by id.
  SetTovarID(newId);
  if (IsModalRunning()) SetModalResult(mrOk);
  return true;
}

// Marks the item with TTYPE 3 instead of removing the row, so references to its id still find it;
// the list query leaves that type out.
void TdlgSelTovar::DeleteTovar() {
  const int id = TovarID();
  if (!id) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити найменування товару з бази даних?"),
                this))
    return;
  const TFbExecResult r = Context().Database->Execute(
      QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :TOVAR_ID"),
      {{QStringLiteral("TOVAR_ID"), id}});
  if (!r) {
    ShowError(QStringLiteral("Не вдалося видалити товар:\n%1").arg(r.UserMessage()), this);
    return;
  }
  RefreshList();
}

void TdlgSelTovar::EditTovar() {
  const int id = TovarID();
  if (!id) return;
  const auto card = EditCard ? EditCard : SharedDialogs().EditGoods;
  if (!card)
    return TSharedDialogs::NotAvailable(QStringLiteral("Редагування інформації про товар"));
  if (card(Context(), id)) {
    RefreshList();
    // A rename can move the item elsewhere in the name order, beyond the rows read so far.
    SetTovarID(id);
  }
  edbSelectTovar->View()->setFocus();
}

// Needs an item with a goods code. OK in the serial number dialog accepts this dialog too and
// leaves the number in FTovarSerial; another result clears it and keeps this dialog open.
void TdlgSelTovar::ShowRestSerial() {
  if (TovarCode().isEmpty()) return;
  TdlgRestSerial* dlg = dlgRestSerial(Context());
  dlg->SetTovarName(TovarName());
  dlg->SetTovarID(TovarID());
  if (dlg->ShowModal() == mrOk) {
    FTovarSerial = dlg->TovarSerial();
    SetModalResult(mrOk);
  } else {
    FTovarSerial.clear();
  }
}

QUrl TdlgSelTovar::GoogleSearchUrl(const QString& code) {
  return GoodsUi::WebSearchUrl(code, QStringLiteral("bks"));
}

void TdlgSelTovar::GoogleSearch() {
  OpenDocument(GoogleSearchUrl(FQueryCode).toString(QUrl::FullyEncoded));
  NewTovar();
}

// Hands the goods code to the active document window as scanned input. Nothing happens without a
// main window, a code or an active child that is a TfrmParentBase.
void TdlgSelTovar::AppendToDocument() {
  TWindowHost* main = Host();
  const QString code = TovarCode();
  if (!main || code.isEmpty()) return;
  if (auto* child = qobject_cast<TfrmParentBase*>(main->ActiveMDIChild())) child->ScanInput(code);
}

TdlgSelTovar* dlgSelTovar(const TWindowContext& context) {
  return SingleDialog<TdlgSelTovar>(context);
}
