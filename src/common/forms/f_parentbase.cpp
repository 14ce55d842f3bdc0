/*
 * Shared behaviour of the program's windows: datasets tied to the window's transactions, grid and
 * splitter layouts kept in the settings, scanned codes and common keys. FormCreate prepares the
 * child components and installs the window as their event filter. LoadFormSettings then takes the
 * window's settings node into FFormSettings and sets FLayoutLoaded; until that flag is set,
 * resizing, splitter moves and reloading leave the layout alone. Saving writes back into the same
 * node. Key events of the children pass through eventFilter, and a code typed by hand ends in
 * ScanInput, which classifies it and hands it to one of the Scan handlers.
 */
#include "forms/f_parentbase.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>

#include <cmath>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "registry/u_formdecl.h"
#include "registry/u_reportservice.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_abort.h"
#include "u_assert.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_icontheme.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kLayoutWaitMs = 3000;

// Plain and data-aware line edits (not the line edits inside spin boxes and combo boxes).
bool IsWordEdit(const QObject* object) {
  const auto* edit = qobject_cast<const QLineEdit*>(object);
  if (!edit) return false;
  const QObject* parent = edit->parent();
  return !qobject_cast<const QAbstractSpinBox*>(parent) && !qobject_cast<const QComboBox*>(parent);
}

// The grid whose cells a key goes to: its view or a cell editor on the view.
TDBGrid* KeyGrid(QObject* target) {
  // The climb ends at the first grid view above the target. The key counts only when it went to
  // that view itself or to a direct child of its viewport, where Qt puts cell editors; a widget
  // nested deeper, such as the line edit inside a combo box editor, gives null.
  for (QObject* o = target; o; o = o->parent()) {
    if (auto* view = qobject_cast<TDBGridView*>(o)) {
      if (o != target && target->parent() != view->viewport()) return nullptr;
      return qobject_cast<TDBGrid*>(view->parent());
    }
  }
  return nullptr;
}

// Only ASCII digits pass, unlike QChar::isDigit, which takes digits of other scripts. Empty text
// is refused, so an internal code without an id comes out as malformed.
bool AllDigits(QStringView text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Ctrl+F2 compares the user's rights with this value for equality, so a higher number does not
// pass either.
constexpr int kDeveloperRights = 4;

}  // namespace

// The database tag is tested before the barcode lengths, so a code that starts with the tag is
// Internal or Malformed and never a barcode. With the tag 1a2b3c4d, the code 1a2b3c4d0742 gives
// type 7 and id 42. A tag that is not 8 characters long switches this branch off. parts may be
// null and is written only for Internal.
TScanKind ClassifyScannedCode(const QString& code, const QString& databaseTag,
                              TInternalCode* parts) {
  if (databaseTag.size() == 8 && code.startsWith(databaseTag)) {
    // Strict: two type digits and a decimal id that fits 64 bits, nothing else.
    const QStringView type = QStringView(code).mid(8, 2);
    // A code cut short gives shorter or empty views here, which the size and digit tests below
    // turn into Malformed.
    const QStringView id = QStringView(code).mid(10);
    bool okId = false;
    // toLongLong alone would accept a sign or surrounding blanks, hence the extra AllDigits test.
    // okId catches what digits alone cannot: 9223372036854775808 is all digits but one too large
    // for qint64.
    const qint64 value = id.toLongLong(&okId);
    if (type.size() != 2 || !AllDigits(type) || !AllDigits(id) || !okId)
      return TScanKind::Malformed;
    if (parts) {
      parts->Type = type.toInt();
      parts->ID = value;
    }
    return TScanKind::Internal;
  }
  const auto len = code.size();
  // Length and digits decide; no check digit is computed, so a misread code of the right length
  // still counts as a barcode.
  if ((len == 8 || len == 11 || len == 12 || len == 13) && AllDigits(code))
    return TScanKind::Barcode;
  return TScanKind::Other;
}

// Looks at the tag and the two type digits only, not at the id, so a damaged card code that
// ScanInput reports as malformed is still masked in the log.
bool IsWorkerCardCode(const QString& code, const QString& databaseTag) {
  return databaseTag.size() == 8 && code.startsWith(databaseTag) &&
         QStringView(code).mid(8, 2) == QLatin1String("13");
}

QString ScannedCodeForLog(const QString& code, const QString& databaseTag) {
  return IsWorkerCardCode(code, databaseTag) ? QStringLiteral("***") : code;
}

namespace {
constexpr const char* kFlagsProperty = "KorvenaFormFlags";
constexpr const char* kCapitalizeProperty = "KorvenaCapitalize";
}  // namespace

// The flags are bits of one number in a dynamic property, so any QObject can carry them without a
// class of its own. A component that never had one reads as 0, meaning no flags.
void SetFormFlag(QObject* component, TFormFlag flag, bool on) {
  unsigned flags = component->property(kFlagsProperty).toUInt();
  flags = on ? flags | unsigned(flag) : flags & ~unsigned(flag);
  component->setProperty(kFlagsProperty, flags);
}

bool HasFormFlag(const QObject* component, TFormFlag flag) {
  return (component->property(kFlagsProperty).toUInt() & unsigned(flag)) != 0;
}

// Integer division drops the last two digits of Tag: 1203 gives 12. An edit without the property,
// or with a Tag from 0 to 99, gives 0.
int TranslationEntityType(const QObject* edit) { return edit->property("Tag").toInt() / 100; }

// Null when the grid shows something other than a dataset model, such as an in-memory table;
// callers test for it.
TFbDataSet* GridDataSet(const TDBGrid* grid) {
  auto* model = qobject_cast<TFbDataSetModel*>(grid->Model());
  return model ? model->DataSet() : nullptr;
}

TfrmParentBase::TfrmParentBase(const TWindowContext& context, QWidget* parent,
                               Qt::WindowFlags flags)
    : QWidget(parent, flags), FContext(context) {
  // The generated default configuration lists the windows in the order they were made.
  static qint64 created = 0;
  setProperty(kCreationIndexProperty, ++created);
  if (FContext.Database) {
    fdsSettings = MakeDataSet(SettingsDataSetDecl());
    fdsSettings->SetAutoCommit(true);
  }
}

TWindowHost* TfrmParentBase::Host() const { return FContext.Host; }

// For paths that cannot go on without a main window, where Host() may return null. The class and
// object name go to the log first because the exception's text does not tell which window it was.
TWindowHost& TfrmParentBase::RequireHost() const {
  if (!FContext.Host) {
    LogLine(llError, QStringLiteral("%1 (%2) was made without a main window in its context")
                         .arg(QString::fromLatin1(metaObject()->className()), objectName()));
    throw EInvalidCast("The window has no main window");
  }
  return *FContext.Host;
}

// The window is the dataset's QObject parent: it deletes the dataset, and findChildren in
// FormCreate and WireComponents finds it there. An undeclared key field or generator is not set at
// all, which leaves the dataset's own default in place.
TFbDataSet* TfrmParentBase::MakeDataSet(const TDataSetDecl& decl) {
  auto* ds = new TFbDataSet(FContext.Database, this);
  ds->setObjectName(decl.Name);
  ds->SetSelectSQL(decl.SelectSQL);
  ds->SetInsertSQL(decl.InsertSQL);
  ds->SetUpdateSQL(decl.UpdateSQL);
  ds->SetDeleteSQL(decl.DeleteSQL);
  ds->SetRefreshSQL(decl.RefreshSQL);
  if (!decl.KeyField.isEmpty()) ds->SetKeyField(decl.KeyField);
  if (!decl.Generator.isEmpty()) ds->SetGenerator(decl.Generator, TFbKeyTaking::BeforePost);
  ds->SetReadTransaction(FContext.Read);
  ds->SetWriteTransaction(FContext.Write);
  return ds;
}

TfrmParentBase::~TfrmParentBase() = default;

void TfrmParentBase::WireComponents() {
  for (TFbDataSet* ds : findChildren<TFbDataSet*>()) {
    // Datasets flagged NotWired keep the transactions they were given; so do those of another
    // connection, since this window's transactions belong to its own database.
    if (HasFormFlag(ds, TFormFlag::NotWired) || !FContext.Database) continue;
    if (ds->Database() != FContext.Database) continue;  // a dataset of another connection
    ds->SetReadTransaction(FContext.Read);
    ds->SetWriteTransaction(FContext.Write);
  }
  // Qt moves a filter that is already installed instead of adding it twice, so calling this again
  // does not make keys arrive double. The window itself is not among its children; its own key
  // releases come to keyReleaseEvent.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void TfrmParentBase::FormCreate() {
  TWindowHost* main = Host();
  TAppSettings* settings = main ? main->CurrentSettings() : nullptr;
  QString amountFormat;
  // Without settings, or with an empty root, the format stays empty and the datasets below keep
  // their own display format.
  if (settings && !settings->Root().IsNil() && settings->Root().Count() > 0)
    amountFormat = settings->BehaviourNode().GetStrByPath(QStringLiteral("screen.amountformat"),
                                                          QStringLiteral("#.000"));
  for (QObject* component : findChildren<QObject*>()) {
    try {
      if (auto* grid = qobject_cast<TDBGrid*>(component)) {
        SetupGrid(grid);
      } else if (auto* ds = qobject_cast<TFbDataSet*>(component)) {
        if (!HasFormFlag(ds, TFormFlag::NotWired) && !amountFormat.isEmpty())
          ApplyAmountFormat(ds, amountFormat);
      } else if (auto* splitter = qobject_cast<QSplitter*>(component)) {
        // Every move of a splitter stores the proportions (they survive a resize anyway).
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
          // Before the layout is loaded there is nothing of the user's to store. QSplitter does
          // not emit splitterMoved for setSizes, so the sizes ApplyLayout sets are not captured
          // again with their rounding.
          if (FLayoutLoaded) CaptureLayoutInto(FFormSettings);
        });
      }
    } catch (const std::exception&) {
      // The log line names the component, which the exception may not; the exception then goes on
      // unchanged and creation fails.
      LogLine(llError, QStringLiteral("Exception during creation ") + objectName() +
                           QStringLiteral(" on a component ") + component->objectName());
      throw;
    }
  }
  // Runs after the loop, so child widgets created while the grids are set up get the event filter
  // too.
  WireComponents();
  TIconThemeManager* icons = main ? main->IconThemeManager() : nullptr;
  if (!icons) {
    LogLine(llDebug,
            QStringLiteral("[IconTheme] IconThemeManager is nil — skipping icon apply for ") +
                FormClassName());
  } else if (icons->IsClassicTheme()) {
    LogLine(llDebug, QStringLiteral("[IconTheme] Classic theme active — no icon overrides for ") +
                         FormClassName());
  } else {
    icons->ApplyToForm(this);
  }
  LogLine(llDebug, QStringLiteral("Created ") + objectName());
}

QList<TDBGrid*> TfrmParentBase::Grids() const { return findChildren<TDBGrid*>(); }

// --- settings ------------------------------------------------------------------------------

void TfrmParentBase::LoadFormSettings() {
  TWindowHost* main = Host();
  TAppSettings* settings = main ? main->CurrentSettings() : nullptr;
  // This exit leaves FLayoutLoaded as it was, so a window that never had layers stores nothing
  // later. The same holds while the default configuration is being generated.
  if (!settings || settings->Root().IsNil() || main->GenDefaultConfig()) {
    // No layers: the grids show what their windows declare.
    for (TDBGrid* grid : Grids())
      if (!HasFormFlag(grid, TFormFlag::KeepsDeclaredLayout)) grid->RestoreDeclaredLayout();
    return;
  }
  LogLine(llDebug, QStringLiteral("Self loading started for ") + FormClassName());
  // The node may be nil when the layers know nothing of this window. The grids then show as
  // declared, and SaveFormSettings makes the node when there is a layout to keep.
  FFormSettings = settings->FormNode(FormClassName());
  // Without a stored title the window keeps its own caption (not an empty one).
  if (FFormSettings.Contains(QStringLiteral("Title")))
    setWindowTitle(FFormSettings.GetStr(QStringLiteral("Title")));
  for (TDBGrid* grid : Grids()) {
    ApplyGridFonts(grid);
    if (!HasFormFlag(grid, TFormFlag::KeepsDeclaredLayout)) LoadGridLayout(grid);
  }
  ApplyLayout();
  // Set even when the node is nil: SaveFormSettings uses it to tell a window loaded without a
  // node, which gets one, from a window never loaded, which does not.
  FLayoutLoaded = true;
  LogLine(llDebug, QStringLiteral("Self loading finished for ") + FormClassName());
}

void TfrmParentBase::ApplyGridFonts(TDBGrid* grid) {
  TWindowHost* main = Host();
  TAppSettings* settings = main ? main->CurrentSettings() : nullptr;
  if (!settings || settings->Root().IsNil() || main->GenDefaultConfig()) return;
  const int size = main->Session().FontSize();
  QFont font = grid->font();
  font.setPointSize(size);
  grid->setFont(font);
  if (auto* header = grid->View()->horizontalHeader()) {
    QFont hf = header->font();
    // The header has a size of its own in the settings and falls back to the user's font size:
    // with size 10 and nothing stored, cells and header are both 10.
    hf.setPointSize(
        settings->BehaviourNode().GetIntByPath(QStringLiteral("screen.titlefontsize"), size));
    header->setFont(hf);
  }
}

void TfrmParentBase::ReloadFormSettings() {
  // A window that has not loaded its settings yet is skipped; its first load reads the current
  // settings anyway.
  if (FLayoutLoaded) LoadFormSettings();
}

void TfrmParentBase::SaveFormSettings() {
  if (FFormSettings.IsNil()) {
    // A window the layers hold no node for (most: the generated layer has only what it could
    // open) still keeps its user's layout; without layers there is nothing to keep it in.
    TWindowHost* main = Host();
    TAppSettings* settings = main ? main->CurrentSettings() : nullptr;
    if (!FLayoutLoaded || !settings || settings->Root().IsNil() || main->GenDefaultConfig()) return;
    FFormSettings = settings->Root().AddOrSetMapping(FormClassName());
  }
  CaptureLayoutInto(FFormSettings);
  // Readonly holds back the grids and the options panel; the splitter proportions were written
  // just above.
  if (FFormSettings.GetBool(QStringLiteral("Readonly"))) return;
  for (TDBGrid* grid : Grids()) {
    TFbDataSet* ds = GridDataSet(grid);
    // A grid whose dataset is closed may still show its declared layout while the stored one waits
    // for the opening (LoadGridLayout). Saving it now would replace the user's layout with the
    // defaults.
    if (!HasFormFlag(grid, TFormFlag::KeepsDeclaredLayout) && ds && ds->Active())
      SaveGridLayout(grid);
  }
  if (auto* options = findChild<QWidget*>(QStringLiteral("pnlOptions"))) {
    TSettingsNode node = FFormSettings.AddOrSetMapping(QStringLiteral("OptionsPanel"));
    // A fixed width (the list windows') is the panel's width even before the next layout pass.
    const int width = options->minimumWidth() == options->maximumWidth() ? options->maximumWidth()
                                                                         : options->width();
    node.SetValue(QStringLiteral("Width"), width);
  }
}

void TfrmParentBase::LoadGridLayout(TDBGrid* grid) {
  // The declared defaults show at once, a stored layout once the data is there.
  grid->RestoreDeclaredLayout();
  TFbDataSet* ds = GridDataSet(grid);
  if (!ds) {
    ApplyGridLayout(grid);  // an in-memory table: nothing to wait for
    return;
  }
  // With no SELECT there is nothing to open, so the grid stays on its declared layout and no
  // waiter is made.
  if (ds->SelectSQL().trimmed().isEmpty()) return;
  if (!ds->Active()) {
    try {
      ds->Open();
    } catch (const EAbort&) {
      // A hook refused the opening for now; the window may open the dataset later.
    }
  }
  // A second load, as from ReloadFormSettings, may find the waiter of the first still pending. It
  // is removed before the state is tested, so at most one waiter per grid remains; deleting null
  // does nothing.
  delete grid->findChild<QObject*>(QStringLiteral("layoutWaiter"), Qt::FindDirectChildrenOnly);
  if (ds->Active()) {
    ApplyGridLayout(grid);
    return;
  }
  // The dataset opens later (a detail following its master, a window that opens it itself):
  // the layout follows its opening, for at most 3 s, without blocking the main thread.
  // After that the grid keeps its declared layout, as when the opening never comes.
  auto* waiter = new QObject(grid);
  waiter->setObjectName(QStringLiteral("layoutWaiter"));
  // The waiter is the context of the connection and a child of the grid, so the lambda cannot run
  // once either is gone. It is released with deleteLater because it is deleted from inside its own
  // slot.
  connect(ds, &TFbDataSet::StateChanged, waiter, [this, grid, waiter](TFbDataSetState state) {
    if (state == TFbDataSetState::Inactive) return;
    waiter->deleteLater();
    waiter->disconnect();
    ApplyGridLayout(grid);
  });
  Clock().SingleShot(kLayoutWaitMs, waiter, [waiter] { delete waiter; });
}

void TfrmParentBase::ApplyGridLayout(TDBGrid* grid) {
  // The one place a grid's layout is decided: its declared defaults, then what is stored for
  // it over them. A grid or field without a node shows as declared (a column declared after a
  // layout was stored shows by its default), and absent keys change nothing.
  grid->RestoreDeclaredLayout();
  const TSettingsNode g = FFormSettings.Node(grid->objectName());
  if (g.IsNil()) return;
  TGridLayout layout;
  if (g.Contains(QStringLiteral("VisibleFilter")))
    layout.VisibleFilter = g.GetBool(QStringLiteral("VisibleFilter"));
  if (g.Contains(QStringLiteral("VisibleSearch")))
    layout.VisibleSearch = g.GetBool(QStringLiteral("VisibleSearch"));
  // The grid's node mixes plain values such as VisibleFilter with one mapping per column, keyed by
  // field name. Only the mappings are columns, and those whose field the grid no longer has are
  // left out.
  for (int i = 0; i < g.Count(); ++i) {
    const TSettingsNode f = g.ValueAt(i);
    if (!f.IsMapping()) continue;
    TGridColumnLayout col;
    col.FieldName = g.KeyAt(i);
    if (!grid->Column(col.FieldName)) continue;
    // Each part is set only when its key is stored. With only Width stored, Title, Order and
    // Visible stay unset and the declared values hold.
    if (f.Contains(QStringLiteral("Title"))) col.Title = f.GetStr(QStringLiteral("Title"));
    if (f.Contains(QStringLiteral("Width"))) col.Width = f.GetInt(QStringLiteral("Width"));
    if (f.Contains(QStringLiteral("Order"))) col.Order = f.GetInt(QStringLiteral("Order"));
    if (f.Contains(QStringLiteral("Visible"))) col.Visible = f.GetBool(QStringLiteral("Visible"));
    layout.Columns << col;
  }
  // A stored layout the grid refuses must not keep the window from opening, so the failure is only
  // logged.
  try {
    grid->SetLayout(layout);
  } catch (const std::exception& e) {
    LogLine(llError, QStringLiteral("Grid layout of %1 not restored: %2")
                         .arg(grid->objectName(), QString::fromUtf8(e.what())));
  }
  // The menu's ticks follow the filter row and the search panel.
  if (QMenu* menu = grid->IndicatorMenu()) {
    // The actions are found by name: for a grid named grdList, grdList_1 is the filter row and
    // grdList_2 the search panel. The ticks are read from the grid and not from the stored layout,
    // so they are right even when SetLayout failed.
    for (QAction* a : menu->actions()) {
      if (a->objectName() == grid->objectName() + QStringLiteral("_1"))
        a->setChecked(grid->FilterRowVisible());
      if (a->objectName() == grid->objectName() + QStringLiteral("_2"))
        a->setChecked(grid->SearchPanelVisible());
    }
  }
}

void TfrmParentBase::SaveGridLayout(TDBGrid* grid) {
  if (FFormSettings.IsNil()) return;
  TSettingsNode g = FFormSettings.AddOrSetMapping(grid->objectName());
  g.SetValue(QStringLiteral("VisibleFilter"), grid->FilterRowVisible());
  g.SetValue(QStringLiteral("VisibleSearch"), grid->SearchPanelVisible());
  const TGridLayout layout = grid->GetLayout();
  for (const TGridColumnLayout& col : layout.Columns) {
    TSettingsNode f = g.AddOrSetMapping(col.FieldName);
    const bool visible = col.Visible.value_or(true);
    const int width = col.Width.value_or(0);
    // A visible column dragged narrower than 15 is stored as hidden with width 50: width 8 becomes
    // Visible false, Width 50, and the column has a usable width when shown again. A missing width
    // counts as 0 and goes the same way. A column already hidden keeps its width as it is.
    if (visible && width < 15) {
      f.SetValue(QStringLiteral("Visible"), false);
      f.SetValue(QStringLiteral("Width"), 50);
    } else {
      f.SetValue(QStringLiteral("Visible"), visible);
      f.SetValue(QStringLiteral("Width"), width);
    }
    f.SetValue(QStringLiteral("Order"), col.Order.value_or(0));
    f.SetValue(QStringLiteral("Title"), col.Title.value_or(QString()));
  }
}

void TfrmParentBase::CaptureLayoutInto(TSettingsNode node) {
  if (node.IsNil()) return;
  const QList<QSplitter*> splitters = findChildren<QSplitter*>();
  if (splitters.isEmpty()) return;
  TSettingsNode layout = node.AddOrSetMapping(QStringLiteral("Layout"));
  for (QSplitter* splitter : splitters) {
    const QList<int> sizes = splitter->sizes();
    int base = 0;
    for (int s : sizes) base += s;
    // A splitter not laid out yet has only zero sizes; skipping it avoids a division by zero and
    // keeps the fractions stored earlier.
    if (base <= 0) continue;
    for (int i = 0; i < splitter->count(); ++i) {
      // Fractions of all the window's splitters share one mapping keyed by panel name, so panel
      // names must differ within the window, and a panel without a name is not stored.
      QWidget* panel = splitter->widget(i);
      if (panel->objectName().isEmpty() || HasFormFlag(panel, TFormFlag::NeverLayoutPanel))
        continue;
      // Fractions are thousandths of the splitter's total: sizes 300 and 900 give 250 and 750. The
      // lower bound of 1 matters because ApplyLayout takes 0 as no entry; a panel collapsed to 0
      // is stored as 1.
      const int fraction =
          std::clamp(static_cast<int>(std::lround(sizes.at(i) * 1000.0 / base)), 1, 1000);
      layout.AddOrSetMapping(panel->objectName()).SetValue(QStringLiteral("Fraction"), fraction);
    }
  }
}

void TfrmParentBase::ApplyLayout() {
  // Setting sizes can lead to a resize of the window, which calls this again through resizeEvent;
  // the flag stops that recursion.
  if (FApplyingLayout || FFormSettings.IsNil()) return;
  const TSettingsNode layout = FFormSettings.Node(QStringLiteral("Layout"));
  if (layout.IsNil()) return;
  FApplyingLayout = true;
  for (QSplitter* splitter : findChildren<QSplitter*>()) {
    QList<int> sizes = splitter->sizes();
    int base = 0;
    for (int s : sizes) base += s;
    if (base <= 0) continue;
    bool changed = false;
    int fixed = 0;
    QList<bool> set(sizes.size(), false);
    for (int i = 0; i < splitter->count(); ++i) {
      QWidget* panel = splitter->widget(i);
      if (panel->objectName().isEmpty() || HasFormFlag(panel, TFormFlag::NeverLayoutPanel))
        continue;
      const int fraction = layout.Node(panel->objectName()).GetInt(QStringLiteral("Fraction"));
      if (fraction <= 0) continue;
      // Fraction 250 of a total of 800 gives 200. At least 1 is kept, because QSplitter collapses
      // a widget given size 0.
      sizes[i] = std::max(1, static_cast<int>(std::nearbyint(fraction / 1000.0 * base)));
      fixed += sizes[i];
      set[i] = true;
      changed = true;
    }
    if (!changed) continue;
    // Panels without an entry share what is left.
    int rest = 0;
    for (int i = 0; i < sizes.size(); ++i)
      if (!set[i]) ++rest;
    // With a total of 1000, one stored panel at 600 and two without an entry, each of the two gets
    // 200. When the stored fractions already fill or exceed the total, the others get 0 and not a
    // negative size. QSplitter itself spreads what rounding leaves over or short.
    for (int i = 0; i < sizes.size(); ++i)
      if (!set[i]) sizes[i] = std::max(0, (base - fixed) / std::max(1, rest));
    splitter->setSizes(sizes);
  }
  FApplyingLayout = false;
}

void TfrmParentBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The stored proportions are applied to the new size, where Qt would divide the space by its own
  // rules. Splitter moves update the same node, so the user's last move is what is kept.
  if (FLayoutLoaded) ApplyLayout();
}

void TfrmParentBase::ProvideDefaults(TSettingsNode formNode) {
  LogLine(llDebug, QStringLiteral("Providing defaults for %1").arg(objectName()));
  formNode.SetValue(QStringLiteral("Title"), windowTitle());
  formNode.SetValue(QStringLiteral("Readonly"), false);
  for (TDBGrid* grid : Grids()) {
    TFbDataSet* ds = GridDataSet(grid);
    if (!ds) continue;
    if (!ds->Active() && !ds->SelectSQL().trimmed().isEmpty()) {
      try {
        ds->Open();
      } catch (const EAbort&) {
        // A source its window builds only on demand: no defaults from its data.
      }
    }
    // Only grids with an open dataset get a node; the others have no entry and so show as
    // declared.
    if (!ds->Active()) continue;
    TSettingsNode g = formNode.AddOrSetMapping(grid->objectName());
    g.SetValue(QStringLiteral("VisibleFilter"), false);
    g.SetValue(QStringLiteral("VisibleSearch"), false);
    // A copy of the declared defaults, which decide without it too.
    int order = 0;
    for (const TGridColumnLayout& col : grid->DeclaredLayout().Columns) {
      TSettingsNode f = g.AddOrSetMapping(col.FieldName);
      f.SetValue(QStringLiteral("Title"), grid->Column(col.FieldName)->Caption());
      f.SetValue(QStringLiteral("Width"), col.Width.value_or(0));
      // Order is numbered from 0 in the sequence of the declared columns, whatever order the
      // layout itself holds.
      f.SetValue(QStringLiteral("Order"), order++);
      f.SetValue(QStringLiteral("Visible"), col.Visible.value_or(true));
    }
  }
  CaptureLayoutInto(formNode);
}

// --- scanning ------------------------------------------------------------------------------

void TfrmParentBase::ScanInput(const QString& scannedCode) {
  TWindowHost* main = &RequireHost();
  if (main->Session().BeepOnScan()) QApplication::beep();
  const QString tag = main->Session().DatabaseUUID8();
  // A card's code would let whoever reads it log in as the worker.
  main->DrawStatusScaner(IsWorkerCardCode(scannedCode, tag) ? QStringLiteral("Картка працівника")
                                                            : scannedCode);
  TInternalCode parts;
  // parts is filled for Internal alone, so the other cases must not read it. A malformed code
  // opens nothing, as its id cannot be relied on; a card's code is masked in that log line.
  switch (ClassifyScannedCode(scannedCode, tag, &parts)) {
    case TScanKind::Internal:
      ScanDocumentCode(parts.Type, parts.ID);
      break;
    case TScanKind::Barcode:
      ScanBarcode(scannedCode);
      break;
    case TScanKind::Other:
      ScanOtherCode(scannedCode);
      break;
    case TScanKind::Malformed:
      LogLine(llWarn, QStringLiteral("Malformed internal code '%1' ignored")
                          .arg(ScannedCodeForLog(scannedCode, tag)));
      break;
  }
}

void TfrmParentBase::ScanDocumentCode(int codeType, qint64 id) {
  RequireHost().ShowDocument(id, codeType, QDate(), QDate(), 0);
}

// With these empty bodies a barcode or other code is shown in the status and goes no further, and
// FormKeyUp still takes F1 and F5 although nothing happens.
void TfrmParentBase::ScanBarcode(const QString&) {}
void TfrmParentBase::ScanOtherCode(const QString&) {}
void TfrmParentBase::ShowHelp() {}
void TfrmParentBase::ReloadForm() {}
void TfrmParentBase::ProcessEvent(const QString&, int) {}

// --- keys ----------------------------------------------------------------------------------

void TfrmParentBase::SetCapitalize(QLineEdit* edit, bool on) {
  // Only marks the edit; the work is done in eventFilter, so it takes effect once the window's
  // filter is installed on the edit.
  edit->setProperty(kCapitalizeProperty, on);
}

bool TfrmParentBase::CapitalizeKeyPress(QObject* sender, QKeyEvent* event) {
  if (!IsWordEdit(sender) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return false;
  auto* edit = static_cast<QLineEdit*>(sender);
  const QString typed = event->text();
  // Only a single printable character is replaced; control keys such as Backspace and text of
  // several characters go to the edit untouched.
  if (typed.size() != 1 || !typed.at(0).isPrint()) return false;
  const QString upper = typed.toUpper();
  if (upper == typed) return false;
  // A typed character replaces the selection, so the word start is judged at the selection's
  // beginning. In "ivan p" typed letter by letter, the i at position 0 and the p after the blank
  // become capitals, the rest stay.
  const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  if (caret > 0 && !edit->text().at(caret - 1).isSpace()) return false;
  // The edit types the upper-case character itself, so a data-aware edit sees its own key.
  QKeyEvent replaced(event->type(), event->key(), event->modifiers(), upper, event->isAutoRepeat(),
                     event->count());
  // The replacement passes through this same filter, so the mark is off while it is delivered and
  // is not handled twice. It is put back as on, which is right because eventFilter calls this only
  // for marked edits.
  edit->setProperty(kCapitalizeProperty, false);
  QCoreApplication::sendEvent(edit, &replaced);
  edit->setProperty(kCapitalizeProperty, true);
  return true;
}

bool TfrmParentBase::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // At ChildAdded a child may still be under construction and not yet be a QWidget to the cast;
    // ChildPolished comes later. A child that is a window of its own is left out.
    case QEvent::ChildPolished:
      // Controls made later (a grid's cell editor, a panel filled on demand) get the keys too.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
          child && !child->isWindow())
        child->installEventFilter(this);
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Ctrl+Backspace is ours on release (EditKeyUp), not the edit's own word deletion.
      if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::ControlModifier) &&
          IsWordEdit(watched))
        return true;
      // The grid is asked before capitalizing, so a key it takes in a cell editor is never changed
      // or typed.
      if (TDBGrid* grid = KeyGrid(watched); grid && GridKeyPress(grid, watched, key)) return true;
      if (watched->property(kCapitalizeProperty).toBool() && CapitalizeKeyPress(watched, key))
        return true;
      break;
    }
    case QEvent::KeyRelease: {
      // A key that FormKeyUp did not take did nothing, so seeing it again as it propagates to
      // the form is harmless; a taken key stops here.
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key sends repeated releases; only the final one counts, or holding F5 would reload
      // again and again.
      if (key->isAutoRepeat()) break;
      if (EditKeyUp(watched, key)) return true;
      // FKeyTarget names the widget the key went to while FormKeyUp runs. A dialog opened there
      // can let further key releases in, so the earlier value is put back afterwards. The QPointer
      // turns null if a reload destroys that widget.
      const QPointer<QObject> previous = FKeyTarget;
      FKeyTarget = watched;
      const bool taken = FormKeyUp(key);
      FKeyTarget = previous;
      if (taken) return true;
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmParentBase::keyReleaseEvent(QKeyEvent* event) {
  // Reached by releases sent to the window itself and by those that its children left to
  // propagate.
  if (!event->isAutoRepeat() && FormKeyUp(event)) return;
  QWidget::keyReleaseEvent(event);
}

bool TfrmParentBase::FormKeyUp(QKeyEvent* event) {
  // Other modifier bits, such as the keypad's, are masked off so that the comparisons below are
  // exact: Ctrl+Shift+B is not Ctrl+B. F1 and F5 are tested without modifiers and work with any of
  // them.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const int key = event->key();
  if (key == Qt::Key_F1) {
    ShowHelp();
    return true;
  }
  if (key == Qt::Key_F5) {
    ReloadForm();
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_B) {
    const std::optional<QString> code = InputText(
        QStringLiteral("Ручний ввід"), QStringLiteral("Введіть код для обробки"), {}, this);
    // A typed code takes the same path as a scanned one; no answer or an empty one does nothing,
    // but the key still counts as taken.
    if (code && !code->isEmpty()) ScanInput(*code);
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_P) {
    // Type 0: the print command takes the active list window's document type.
    RequireHost().Reports().PrintDocument(0);
    return true;
  }
  if (mods == Qt::ControlModifier && (key == Qt::Key_D || key == Qt::Key_R || key == Qt::Key_T)) {
    TDBGrid* grid = FocusedGrid();
    // Without a focused grid the key is reported as not taken, so others may still handle it.
    if (!grid) return false;
    if (key == Qt::Key_D)
      ManageGridColumns(grid);
    else if (key == Qt::Key_R)
      ClearQuickFilter(grid);
    else
      SetQuickFilter(grid);
    return true;
  }
  if (mods == Qt::ControlModifier && key == Qt::Key_F2) {
    TWindowHost* main = &RequireHost();
    // The default layers are shared by every user: only a developer may regenerate them.
    if (main->Session().UserRights() != kDeveloperRights) {
      ShowWarning(QStringLiteral("Формування конфігурації доступне лише розробнику."), this);
      return true;
    }
    if (AskYesNo(
            QStringLiteral("Ви справді хочете запустити формування конфігурації для програми ") +
                main->AppHumanName() + QStringLiteral("?"),
            this, true))
      main->MakeDefaultConfig();
    return true;
  }
  if (mods == Qt::AltModifier && key == Qt::Key_F12 && FFullyLoaded) {
    ShowInformation(QStringLiteral("Form loaded successfuly"), this);
    return true;
  }
  return false;
}
