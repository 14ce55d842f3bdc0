/*
 * Gives the list windows their common frame: an options panel with counterparty, period and groups
 * tree beside a content area filled from a declaration of datasets, grids and panes. Build makes
 * the frame in the constructor, Declare fills the content, and FormCreate runs InitializeForm,
 * which reads counterparties and work period, builds the tree and opens the declared data. Later
 * changes of period or counterparty go through BindDeclared. The tree comes from the main window's
 * reference cache, its expanded groups from the settings node, and group changes are written in
 * the main window's write transaction. After a failed opening SaveFormSettings stores nothing.
 */
#include "forms/f_parentchild.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "forms/d_rowedit.h"
#include "forms/u_datasetnav.h"
#include "registry/u_reportservice.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"
#include "widgets/u_progresspanel.h"

namespace {
// The width of the unfolded options panel. ShowOptions and pnlOptionsMouseUp switch between it and
// 1, the folded width.
constexpr int kOptionsWidth = 172;
// Column 0 of each tree item carries the group's id under this role and its parent's id under the
// next. Both come from the reference cache, so the parent id is known even where the item could
// not be hung below its parent.
constexpr int kOidRole = Qt::UserRole;
constexpr int kParentRole = Qt::UserRole + 1;

// An internal failure that must not be mistaken for a user's mistake.
class EInitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
}  // namespace

// --- message panel -------------------------------------------------------------------------

TMessagePanel::TMessagePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MessagePanel"));
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  TextHolder = new QLabel(this);
  TextHolder->setObjectName(QStringLiteral("TextHolder"));
  TextHolder->setWordWrap(true);
  TextHolder->setAlignment(Qt::AlignCenter);
  QFont f = TextHolder->font();
  f.setPointSize(16);
  TextHolder->setFont(f);
  layout->addWidget(TextHolder, 1);
  OKButton = new QPushButton(this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  connect(OKButton, &QPushButton::clicked, this, [this] {
    // A click counts only when the countdown has run out, even if it reaches the button by another
    // way than the mouse.
    if (FLeft > 0) return;
    hide();
    lower();
  });
}

void TMessagePanel::SetTextMessage(const QString& text) {
  TextHolder->setText(text);
  // The countdown runs on the clock: the program keeps reacting while the button waits.
  delete FCountdown;
  // Each message gets its own object for the timer calls. Two countdowns running side by side
  // would both lower FLeft and free the button early. A new message during the wait starts again
  // at 5.
  FCountdown = new QObject(this);
  FLeft = 5;
  OKButton->setEnabled(false);
  OKButton->setText(QString::number(FLeft));
  Clock().SingleShot(1000, FCountdown, [this] { Tick(); });
}

QString TMessagePanel::TextMessage() const { return TextHolder->text(); }

// Runs once a second and arms the next call itself. The button shows 5, 4, 3, 2, 1; the fifth call
// brings FLeft to 0, enables the button and gives it its caption.
void TMessagePanel::Tick() {
  if (--FLeft > 0) {
    OKButton->setText(QString::number(FLeft));
    Clock().SingleShot(1000, FCountdown, [this] { Tick(); });
    return;
  }
  OKButton->setEnabled(true);
  OKButton->setText(QStringLiteral("Гаразд"));
}

// --- the window ----------------------------------------------------------------------------

TfrmParentChild::TfrmParentChild(const TWindowContext& context, QWidget* parent)
    : TfrmParentBase(context, parent) {
  // Building here means that the panels and FContent exist before Declare or FormCreate needs
  // them.
  Build();
}

// Builds the fixed frame, the options panel on the left and the empty content widget on the right,
// which takes the remaining width. It reads no data; the controls are filled by InitializeForm.
void TfrmParentChild::Build() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);
  pnlOptions = new QWidget(this);
  pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
  // The panel's width is set by folding and by OptionsPanel/Width in the settings, so the stored
  // split proportions must not touch it.
  SetFormFlag(pnlOptions, TFormFlag::NeverLayoutPanel);
  pnlOptions->setFixedWidth(kOptionsWidth);
  auto* options = new QVBoxLayout(pnlOptions);
  options->setContentsMargins(2, 2, 2, 2);
  auto* top = new QWidget(pnlOptions);
  top->setObjectName(QStringLiteral("pnlOptionsTop"));
  auto* topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->addWidget(new QLabel(QStringLiteral("Внутрішній контрагент"), top));
  elcIntCagent = new QComboBox(top);
  elcIntCagent->setObjectName(QStringLiteral("elcIntCagent"));
  topLayout->addWidget(elcIntCagent);
  topLayout->addWidget(new QLabel(QStringLiteral("Період"), top));
  auto* period = new QHBoxLayout;
  period->addWidget(new QLabel(QStringLiteral("Від"), top));
  edtStart = new QDateEdit(top);
  edtStart->setObjectName(QStringLiteral("edtStart"));
  edtStart->setCalendarPopup(true);
  edtStart->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  period->addWidget(edtStart);
  topLayout->addLayout(period);
  auto* period2 = new QHBoxLayout;
  period2->addWidget(new QLabel(QStringLiteral("До"), top));
  edtStop = new QDateEdit(top);
  edtStop->setObjectName(QStringLiteral("edtStop"));
  edtStop->setCalendarPopup(true);
  edtStop->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  period2->addWidget(edtStop);
  // The options panel's commands show the first letter of their hint.
  using C = TCommand<TfrmParentChild>;
  // The table holds pointers to members, not to objects, so one static copy serves each window of
  // the class.
  static const C kPeriodCommands[] = {
      {.Name = "btnCorrectPeriod",
       .Caption = "З",
       .Hint = "Задати робочий період",
       .Click = &TfrmParentChild::btnCorrectPeriodClick,
       .Button = &TfrmParentChild::btnCorrectPeriod},
  };
  AddCommandButtons<TfrmParentChild>(this, top, period2, kPeriodCommands);
  topLayout->addLayout(period2);
  options->addWidget(top);

  auto* groups = new QWidget(pnlOptions);
  groups->setObjectName(QStringLiteral("pnlGroups"));
  auto* groupsLayout = new QVBoxLayout(groups);
  groupsLayout->setContentsMargins(0, 0, 0, 0);
  edbGroupTree = new QTreeWidget(groups);
  edbGroupTree->setObjectName(QStringLiteral("edbGroupTree"));
  edbGroupTree->setHeaderLabels({QStringLiteral("Назва групи")});
  groupsLayout->addWidget(edbGroupTree, 1);
  auto* ctrls = new QWidget(groups);
  ctrls->setObjectName(QStringLiteral("pnlGroupCtrls"));
  auto* ctrlLayout = new QHBoxLayout(ctrls);
  ctrlLayout->setContentsMargins(0, 0, 0, 0);
  static const C kGroupCommands[] = {
      {.Name = "btnAddNode",
       .Caption = "Д",
       .Hint = "Додати нову підгрупу у поточну групу",
       .Click = &TfrmParentChild::btnAddNodeClick,
       .Button = &TfrmParentChild::btnAddNode},
      {.Name = "btnDelNode",
       .Caption = "В",
       .Hint = "Видалити поточну групу",
       .Click = &TfrmParentChild::btnDelNodeClick,
       .Button = &TfrmParentChild::btnDelNode},
      {.Name = "btnEditNode",
       .Caption = "Р",
       .Hint = "Редагувати поточну групу",
       .Click = &TfrmParentChild::btnEditNodeClick,
       .Button = &TfrmParentChild::btnEditNode},
      {.Name = "btnRefreshNode",
       .Caption = "П",
       .Hint = "Перенести групу",
       .Click = &TfrmParentChild::btnRefreshNodeClick,
       .Button = &TfrmParentChild::btnRefreshNode},
      {.Name = "btnCollapse",
       .Caption = "З",
       .Hint = "Згорнути групи",
       .Click = &TfrmParentChild::btnCollapseClick,
       .Button = &TfrmParentChild::btnCollapse},
  };
  AddCommandButtons<TfrmParentChild>(this, ctrls, ctrlLayout, kGroupCommands);
  groupsLayout->addWidget(ctrls);
  options->addWidget(groups, 1);

  auto* tags = new QWidget(pnlOptions);
  tags->setObjectName(QStringLiteral("pnlTags"));
  auto* tagsLayout = new QVBoxLayout(tags);
  chbFilterTags = new QCheckBox(QStringLiteral("Додатковий фільтр"), tags);
  chbFilterTags->setObjectName(QStringLiteral("chbFilterTags"));
  chbInvertFilter = new QCheckBox(QStringLiteral("Інвертувати"), tags);
  chbInvertFilter->setObjectName(QStringLiteral("chbInvertFilter"));
  tagsLayout->addWidget(chbFilterTags);
  tagsLayout->addWidget(chbInvertFilter);
  options->addWidget(tags);
  outer->addWidget(pnlOptions);

  FContent = new QWidget(this);
  FContent->setObjectName(QStringLiteral("pnlContent"));
  outer->addWidget(FContent, 1);

  connect(edtStart, &QDateEdit::editingFinished, this, [this] { PeriodChanged(); });
  connect(elcIntCagent, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!elcIntCagent->signalsBlocked()) IntCagentChanged();
  });
}

TfrmParentChild::~TfrmParentChild() = default;

// The creation step of a list window. A failure inside InitializeForm is logged and shown, and the
// window stays open. TfrmParentBase::FormCreate runs outside the try, so its exceptions reach the
// caller of CreateForm.
void TfrmParentChild::FormCreate() {
  FFullyLoaded = false;
  FInitFailed = false;
  // The type is cleared at each creation, so a value set earlier, in a constructor, is lost. It
  // has to come from a descendant's InitializeForm or from the declaration.
  FDocumentType = 0;
  // Made before the base's FormCreate, which wires the datasets it finds to the main window's
  // transactions. Without a connection it stays null and the counterparty list stays empty.
  if (Context().Database && !fdsIntCagent) fdsIntCagent = MakeDataSet(IntCagentDataSetDecl());
  // A window that placed its declared grids itself leaves their splitter empty: an empty
  // band, not a pane.
  if (auto* split = findChild<QSplitter*>(QStringLiteral("splContents"));
      split && split->count() == 0)
    split->hide();
  TfrmParentBase::FormCreate();
  try {
    InitializeForm();
  } catch (const std::exception& e) {
    // A failed opening leaves a usable, clearly marked window that never saves its layout.
    FInitFailed = true;
    LogLine(llError, QStringLiteral("Помилка ініціалізації %1: %2")
                         .arg(FormClassName(), QString::fromUtf8(e.what())));
    ShowError(QStringLiteral("Не вдалося повністю запустити \"%1\":\r\n\r\n%2\r\n\r\n"
                             "Функціонал пошкоджено, повноцінна робота з вікном неможлива.")
                  .arg(windowTitle(), ErrorForUser(e)),
              this);
  }
  // A window that failed to open gets its button too, since it stays on the screen. FFullyLoaded
  // stays false for it, so ProcessEvent does not rebuild its tree.
  if (TWindowHost* main = Host()) main->AddFormButton(this);
  FFullyLoaded = !FInitFailed;
}

// The report service belongs to the main window and is shared, so the active window hands over its
// own conversion list each time it is activated.
void TfrmParentChild::FormActivate() {
  TWindowHost* main = Host();
  if (!main) return;
  main->Reports().SetConvertList(fConvertDocs);
  main->ActFormButton(this);
}

// --- declaration ---------------------------------------------------------------------------

namespace {

template <class ModelOf>
TDBGrid* MakeGrid(const TGridDecl& g, QWidget* parent, ModelOf& modelOf) {
  // Makes one declared grid. The model is set before the columns. An unknown dataset name makes
  // modelOf throw.
  auto* grid = new TDBGrid(parent);
  grid->setObjectName(g.Name);
  grid->SetModel(modelOf(g.DataSet));
  grid->SetReadOnly(g.ReadOnly);
  if (g.KeepsDeclaredLayout) SetFormFlag(grid, TFormFlag::KeepsDeclaredLayout);
  // The declaration is const, so the lookup models are filled into a copy. A column with its own
  // LookupModel keeps it; one that only names a source gets the model of that dataset, shared with
  // a grid showing the same data.
  QList<TColumnDecl> columns = g.Columns;
  for (TColumnDecl& c : columns)
    if (!c.LookupSource.isEmpty() && !c.LookupModel) c.LookupModel = modelOf(c.LookupSource);
  grid->SetColumns(columns);
  return grid;
}

// Lays out declared panes, in order, so the focus chain follows the declaration: a pane goes
// into the enclosing splitter, else into the enclosing box's layout.
struct TPaneBuilder {
  TfrmParentChild* Window;
  // The declaration's name, used in the error texts only.
  QString Owner;
  // The grids that have a pane. Place refuses a second pane for the same grid, and Declare uses
  // the set at the end to find grids without one.
  QSet<TDBGrid*> Placed;

  // Ends the layout with an exception naming the declaration. As it never returns, the code after
  // a failed check may rely on the pointer it tested.
  [[noreturn]] void Fail(const QString& what) const {
    throw std::invalid_argument((what + " in " + Owner).toStdString());
  }

  TDBGrid* Grid(const QString& name) const {
    TDBGrid* grid = Window->DeclaredGrid(name);
    if (!grid) Fail("unknown grid " + name);
    return grid;
  }

  // Puts one pane, with the panes inside it, into its container. One of split and layout is set
  // and the other is null: children of a Split come with the splitter, those of a Box and the
  // outermost panes with the layout. Each kind leaves its widget in made, which is added at the
  // end. An unnamed tools row has no widget and is added directly.
  void Place(const TPaneDecl& p, QWidget* parent, QSplitter* split, QBoxLayout* layout) {
    QWidget* made = nullptr;
    switch (p.Kind) {
      case TPaneKind::Grid: {
        TDBGrid* grid = Grid(p.Name);
        if (Placed.contains(grid)) Fail("grid " + p.Name + " placed twice");
        Placed.insert(grid);
        // The grid was made as a child of the content widget and moves to the pane that encloses
        // it.
        grid->setParent(parent);
        made = grid;
        break;
      }
      case TPaneKind::Editor: {
        if (!p.Editor) Fail("an editor pane without fields");
        TFbDataSet* ds = Window->DeclaredDataSet(p.DataSet);
        if (!ds) Fail("unknown dataset " + p.DataSet);
        auto* panel = new TRowEditPanel(*p.Editor, ds, parent);
        // The editor's height follows from its fields, so it takes no part in the stored split
        // proportions.
        SetFormFlag(panel, TFormFlag::NeverLayoutPanel);
        QFormLayout* form = panel->Form();
        form->setContentsMargins(2, 2, 2, 2);
        form->setVerticalSpacing(1);
        if (p.Commands) {
          auto* row = new QHBoxLayout;
          p.Commands(Window, panel, row);
          form->addRow(row);
        }
        made = panel;
        break;
      }
      case TPaneKind::Tools: {
        QWidget* owner = parent;
        auto* row = new QHBoxLayout;
        // A named row gets a widget of its own and can stand in a splitter, which holds widgets
        // only. An unnamed row is a bare layout, its buttons belong to the enclosing widget, and
        // it needs a box to go into.
        if (!p.Name.isEmpty()) {
          owner = new QWidget(parent);
          owner->setObjectName(p.Name);
          SetFormFlag(owner, TFormFlag::NeverLayoutPanel);
          owner->setLayout(row);
          made = owner;
        } else if (!layout) {
          Fail("a tools row without a name outside a box");
        }
        // The Latin-1 copy of the name lives until the end of this statement, so
        // MakeDataSetNavigator must not keep the pointer. The grid has to be declared, otherwise
        // Grid fails.
        if (!p.Navigator.isEmpty())
          row->addWidget(MakeDataSetNavigator(owner, p.Navigator.toLatin1().constData(),
                                              Grid(p.Grid), p.Buttons));
        if (p.Commands) p.Commands(Window, owner, row);
        row->addStretch(1);
        if (!made) {
          // The row is in the layout now; going on would add a null widget.
          layout->addLayout(row, p.Stretch);
          return;
        }
        break;
      }
      case TPaneKind::Split: {
        auto* own = new QSplitter(p.Orientation, parent);
        own->setObjectName(p.Name);
        // The children enter their splitter during this loop, in declared order; the splitter
        // itself joins its parent after the switch.
        for (const TPaneDecl& child : p.Panes) Place(child, own, own, nullptr);
        made = own;
        break;
      }
      case TPaneKind::Box: {
        auto* box = new QWidget(parent);
        box->setObjectName(p.Name);
        QBoxLayout* own = p.Orientation == Qt::Vertical
                              ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                              : new QHBoxLayout(box);
        own->setContentsMargins(0, 0, 0, 0);
        for (const TPaneDecl& child : p.Panes) Place(child, box, nullptr, own);
        made = box;
        break;
      }
    }
    // Stretch has a meaning in box layouts only. In a splitter the proportions come from the
    // splitter itself or the stored layout.
    if (split)
      split->addWidget(made);
    else
      layout->addWidget(made, p.Stretch);
  }
};

}  // namespace

// Builds the window's data and grids from its declaration: datasets, then master links, then
// models and grids, then the layout. An unknown name throws std::invalid_argument. Nothing is
// opened here. It appends to the lists of sets and grids, so it is meant to run once for a window.
void TfrmParentChild::Declare(const TListWindowDecl& decl) {
  FDecl = decl;
  if (!decl.Name.isEmpty()) setObjectName(decl.Name);
  if (!decl.Title.isEmpty()) setWindowTitle(decl.Title);
  for (const TDataSetDecl& d : decl.DataSets) FDeclaredSets.append(MakeDataSet(d));
  // A second pass after all the datasets are made, so a detail may name a master declared further
  // down.
  for (int i = 0; i < decl.DataSets.size(); ++i)
    if (!decl.DataSets[i].Master.isEmpty()) {
      TFbDataSet* master = DeclaredDataSet(decl.DataSets[i].Master);
      if (!master)
        throw std::invalid_argument(("unknown master " + decl.DataSets[i].Master).toStdString());
      FDeclaredSets[i]->SetMaster(master);
    }
  // One model for each dataset, made at its first use. Two grids or a lookup column over the same
  // dataset share it.
  QHash<TFbDataSet*, TFbDataSetModel*> models;
  auto modelOf = [&](const QString& name) -> TFbDataSetModel* {
    TFbDataSet* ds = DeclaredDataSet(name);
    if (!ds)
      throw std::invalid_argument(("unknown dataset " + name + " in " + decl.Name).toStdString());
    if (!models.contains(ds)) models.insert(ds, new TFbDataSetModel(ds, this));
    return models.value(ds);
  };
  // The content widget may carry a layout already. If that is not a vertical box, layout is null:
  // declared panes then cannot be placed and throw, while without panes the grids are made and
  // left for the window to place.
  auto* layout = FContent->layout() ? qobject_cast<QVBoxLayout*>(FContent->layout())
                                    : new QVBoxLayout(FContent);
  if (!decl.Panes.isEmpty()) {
    for (const TGridDecl& g : decl.Grids) FDeclaredGrids.append(MakeGrid(g, FContent, modelOf));
    if (!layout) throw std::invalid_argument(("no column to lay out " + decl.Name).toStdString());
    layout->setContentsMargins(0, 0, 0, 0);
    TPaneBuilder builder{this, decl.Name};
    for (const TPaneDecl& pane : decl.Panes) builder.Place(pane, FContent, nullptr, layout);
    // A declared grid that no pane names would lie in the corner of the content widget outside any
    // layout, so it is reported as an error.
    for (TDBGrid* grid : std::as_const(FDeclaredGrids))
      if (!builder.Placed.contains(grid))
        throw std::invalid_argument(
            ("grid " + grid->objectName() + " has no pane in " + decl.Name).toStdString());
    return;
  }
  QWidget* host = FContent;
  // Without panes the grids stand one above the other: a single grid goes straight into the
  // content, two or more share a vertical splitter.
  if (decl.Grids.size() > 1) {
    auto* split = new QSplitter(Qt::Vertical, FContent);
    split->setObjectName(QStringLiteral("splContents"));
    host = split;
  }
  // A QSplitter takes a widget created as its child as a new pane, so with several grids the
  // parent given here also sets their order and no addWidget is needed.
  for (const TGridDecl& g : decl.Grids) FDeclaredGrids.append(MakeGrid(g, host, modelOf));
  if (layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    if (host != FContent)
      layout->addWidget(host);
    else
      for (TDBGrid* grid : FDeclaredGrids) layout->addWidget(grid);
  }
}

TFbDataSet* TfrmParentChild::DeclaredDataSet(const QString& name) const {
  for (TFbDataSet* ds : FDeclaredSets)
    if (ds->objectName() == name) return ds;
  return nullptr;
}

TDBGrid* TfrmParentChild::DeclaredGrid(const QString& name) const {
  for (TDBGrid* grid : FDeclaredGrids)
    if (grid->objectName() == name) return grid;
  return nullptr;
}

// Gives the current period and counterparty to the declared datasets that have such parameters.
// With reopen the open ones are closed and opened again, with open the closed ones are opened.
// PeriodChanged passes (true, false): a closed dataset gets the new values but stays closed until
// something opens it.
void TfrmParentChild::BindDeclared(bool reopen, bool open) {
  const std::pair<const char*, QVariant> params[] = {
      {"START_DATE", StartDate()}, {"STOP_DATE", StopDate()}, {"INT_CA", IntCagent()}};
  for (TFbDataSet* ds : FDeclaredSets) {
    // Skipping the details avoids binding and opening them twice, as opening the master brings
    // them along.
    if (ds->Master()) continue;  // details follow their master
    for (const auto& [name, value] : params)
      if (ds->HasParam(QLatin1String(name))) ds->SetParam(QLatin1String(name), value);
    if (ds->Active() && reopen) {
      ds->Close();
      ds->Open();
    } else if (!ds->Active() && open) {
      ds->Open();
    }
  }
}

void TfrmParentChild::PeriodChanged() {
  if (!FDeclaredSets.isEmpty()) BindDeclared(true, false);
}

void TfrmParentChild::IntCagentChanged() {
  if (!FDeclaredSets.isEmpty()) BindDeclared(true, false);
}

// Refreshes the open masters under their present parameters. Closed datasets stay closed, and
// details are left to their master.
void TfrmParentChild::ReloadForm() {
  for (TFbDataSet* ds : FDeclaredSets)
    if (ds->Active() && !ds->Master()) ds->FullRefresh();
}

std::pair<QDate, QDate> TfrmParentChild::ReadWorkPeriod() {
  // Both keys in one statement: every list window reads them when it opens.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select upper(Key_Name) as KEY_NAME, Key_Value from s_settings "
                     "where upper(Key_Name) in (:START_KEY, :STOP_KEY)"));
  q.SetParam(QStringLiteral("START_KEY"), QStringLiteral("STARTWORKDATE"));
  q.SetParam(QStringLiteral("STOP_KEY"), QStringLiteral("STOPWORKDATE"));
  q.ExecQuery();
  QHash<QString, QString> stored;
  for (; !q.Eof(); q.Next()) {
    // Trimmed because a fixed-length column comes padded with blanks, and the padded name would
    // not match the keys looked up below.
    const QString key = q.Value(QStringLiteral("KEY_NAME")).toString().trimmed();
    // Key names differing only in case fall together through upper(); the first row read wins.
    if (!stored.contains(key))
      stored.insert(key, q.Value(QStringLiteral("KEY_VALUE")).toString().trimmed());
  }
  q.Close();
  // A missing key and a bad value are treated differently. In 2024 a missing start gives
  // 2024-01-01 and a missing stop 2024-12-31, with a warning in the log. A stored value that is no
  // date in the form yyyy-MM-dd, such as "2024-02-30" or an empty one, throws and makes the
  // opening fail.
  const auto dateOf = [&stored](const QString& keyName, const QDate& fallback) {
    const auto found = stored.constFind(keyName);
    if (found == stored.constEnd()) {
      // A database whose work period was never set (a new one) still opens its windows: the
      // current year stands in until the options window stores a period.
      LogLine(llWarn, QStringLiteral("Work period key %1 is not set; using %2")
                          .arg(keyName, fallback.toString(Qt::ISODate)));
      return fallback;
    }
    const QDate date = QDate::fromString(*found, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
      throw EInitError(QStringLiteral("'%1' is not a valid date").arg(*found).toStdString());
    return date;
  };
  const QDate today = QDate::currentDate();
  const QDate start = dateOf(QStringLiteral("STARTWORKDATE"), QDate(today.year(), 1, 1));
  const QDate stop = dateOf(QStringLiteral("STOPWORKDATE"), QDate(today.year(), 12, 31));
  return {start, stop};
}

// Fills the options panel and opens the declared data; an exception here marks the opening as
// failed in FormCreate. A descendant that chooses its document type itself must set it before
// calling this, since the declared type is used only while none is set.
void TfrmParentChild::InitializeForm() {
  if (FDocumentType <= 0 && FDecl.DocumentType > 0) FDocumentType = FDecl.DocumentType;
  // A real error (caught by the guarded opening), not an assertion that release builds drop.
  if (FDocumentType <= 0)
    throw EInitError(
        (QStringLiteral("Не задано тип документу у формі '") + windowTitle() + QStringLiteral("'"))
            .toStdString());
  // Makes the next LoadFormSettings read the highlighting setting, once for this opening.
  FirstRun = true;
  ChangeIntCAgent = false;
  if (fdsIntCagent) {
    if (fdsIntCagent->Active()) fdsIntCagent->Close();
    fdsIntCagent->Open();
    // All rows are fetched first, so that RecordCount covers the whole list in the loop below.
    fdsIntCagent->FetchAll();
    // Clearing and filling the box would otherwise report index changes and start IntCagentChanged
    // before the period is known.
    const QSignalBlocker block(elcIntCagent);
    elcIntCagent->clear();
    for (int row = 0; row < fdsIntCagent->RecordCount(); ++row) {
      fdsIntCagent->SetRecNo(row);
      elcIntCagent->addItem(fdsIntCagent->FieldValue(QStringLiteral("ALIAS")).toString(),
                            fdsIntCagent->FieldValue(QStringLiteral("ID")));
    }
    if (fdsIntCagent->RecordCount() > 0) fdsIntCagent->SetRecNo(0);
    // Without counterparties the index is -1, and IntCagent() then gives 0.
    elcIntCagent->setCurrentIndex(elcIntCagent->count() > 0 ? 0 : -1);
  }
  const auto [start, stop] = ReadWorkPeriod();
  SetStartDate(start);
  // This calls PeriodChanged, which gives the parameters to the declared sets but does not open
  // those still closed; OpenDeclared comes at the end.
  SetStopDate(stop);
  BuildGroupsTree();
  // RequireHost throws without a main window, so such a window ends as a failed opening.
  FDocumentName = RequireHost().RefCache()->DocTypeName(FDocumentType);
  // The declared data open once the period and the counterparty are known.
  if (!FDeclaredSets.isEmpty()) OpenDeclared();
}

QDate TfrmParentChild::StartDate() const { return edtStart->date(); }
QDate TfrmParentChild::StopDate() const { return edtStop->date(); }
// Sets the date without reloading. Callers that change both ends set the start first and then the
// stop, whose setter reloads, so the data are read once and with the complete period.
void TfrmParentChild::SetStartDate(const QDate& date) { edtStart->setDate(date); }
void TfrmParentChild::SetStopDate(const QDate& date) {
  edtStop->setDate(date);
  PeriodChanged();
}

QString TfrmParentChild::GetPeriodStr() {
  const QLocale locale;
  return QStringLiteral("від ") + locale.toString(StartDate(), QLocale::ShortFormat) +
         QStringLiteral(" до ") + locale.toString(StopDate(), QLocale::ShortFormat);
}

int TfrmParentChild::IntCagent() const { return elcIntCagent->currentData().toInt(); }

// Choosing another entry makes the box report the change, which reopens the open lists. An id
// missing from the box is kept in fIntCAgent, but the selection and so IntCagent() stay as they
// were.
void TfrmParentChild::SetIntCagent(int id) {
  fIntCAgent = id;
  const int at = elcIntCagent->findData(id);
  if (at >= 0) elcIntCagent->setCurrentIndex(at);
}

void TfrmParentChild::ShowOptions() {
  // The folded panel keeps a width of 1 so that a strip remains to be clicked. A width under 16
  // counts as folded: 1 becomes 172, and 172 becomes 1.
  pnlOptions->setFixedWidth(pnlOptions->width() < 16 ? kOptionsWidth : 1);
  BuildGroupsTree();
}

// --- settings ------------------------------------------------------------------------------

void TfrmParentChild::LoadFormSettings() {
  TWindowHost* main = Host();
  // While the default configuration is being generated, nothing is loaded into the window.
  if (main && main->GenDefaultConfig()) return;
  TfrmParentBase::LoadFormSettings();
  if (!FFormSettings.IsNil()) {
    const TSettingsNode options = FFormSettings.Node(QStringLiteral("OptionsPanel"));
    // A stored 0 or negative width becomes 1, so the panel never loses the strip that unfolds it.
    if (options.Contains(QStringLiteral("Width")))
      pnlOptions->setFixedWidth(std::max(1, options.GetInt(QStringLiteral("Width"))));
  }
  // A window class without a node still follows the program's behaviour settings.
  if (FirstRun && main) {
    // Cleared at once, so that ReloadFormSettings and later loads leave the tree as the user has
    // it now and do not return it to the stored state.
    FirstRun = false;
    if (TAppSettings* settings = main->CurrentSettings())
      FHighlightParentGroups = settings->BehaviourNode().GetBoolByPath(
          QStringLiteral("screen.highlightparentgroups"), false);
    // The tree was built during the opening, before the setting was known.
    PaintGroupsTree();
    RestoreExpandedGroups();
  }
}

void TfrmParentChild::SaveFormSettings() {
  if (FInitFailed) return;  // a half-opened window never overwrites the saved layout
  TfrmParentBase::SaveFormSettings();
  // A Readonly node also keeps its list of expanded groups.
  if (!FFormSettings.IsNil() && !FFormSettings.GetBool(QStringLiteral("Readonly")))
    StoreExpandedGroups();
}

void TfrmParentChild::ProcessEvent(const QString& eventName, int eventCount) {
  TfrmParentBase::ProcessEvent(eventName, eventCount);
  // A window still opening is left out, because InitializeForm builds the tree anyway.
  if (eventName.compare(QLatin1String("ref_changed_r_groups"), Qt::CaseInsensitive) == 0 &&
      FFullyLoaded) {
    // The main window reloaded the cache once for every window before passing the event on.
    BuildGroupsTree();
  }
}

// --- groups tree ---------------------------------------------------------------------------

QTreeWidgetItem* TfrmParentChild::FindGroupItem(int id) const {
  // Walks the whole tree in display order and gives the first match, or null. Id 0 finds the root
  // group, which the expansion code keeps open by default.
  for (QTreeWidgetItemIterator it(edbGroupTree); *it; ++it)
    if ((*it)->data(0, kOidRole).toInt() == id) return *it;
  return nullptr;
}

void TfrmParentChild::BuildGroupsTree() {
  TWindowHost* main = Host();
  if (!main || !main->RefCache()) return;
  // Clearing the tree loses which groups are open, so they are written to the node first and read
  // back by RestoreExpandedGroups. The first build has nothing to keep and must not overwrite the
  // stored list with an empty one.
  if (edbGroupTree->topLevelItemCount() > 0) StoreExpandedGroups();
  FBuildingTree = true;
  edbGroupTree->clear();
  QHash<int, QTreeWidgetItem*> items;
  // The cache has to deliver a parent before its children. A group whose parent has no item yet
  // becomes a top-level item: group 5 below group 2 ends at the top if it comes before 2.
  main->RefCache()->EnumGroups([&](const TGroupInfo& g) {
    QTreeWidgetItem* parent = items.value(g.ParentID);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(edbGroupTree);
    item->setText(0, g.Name);
    item->setToolTip(0, g.Note);
    item->setData(0, kOidRole, g.ID);
    item->setData(0, kParentRole, g.ParentID);
    items.insert(g.ID, item);
  });
  PaintGroupsTree();
  // Until here StoreExpandedGroups does nothing, so a half-filled tree cannot replace the stored
  // list.
  FBuildingTree = false;
  RestoreExpandedGroups();
}

void TfrmParentChild::PaintGroupsTree() {
  for (QTreeWidgetItemIterator it(edbGroupTree); *it; ++it) {
    // Goes by the stored parent id, not by the place in the tree. An empty brush returns an item
    // to the view's own colour, so the function can run again after the setting changes.
    const bool top = (*it)->data(0, kParentRole).toInt() == 0;
    (*it)->setForeground(0, FHighlightParentGroups && top ? QBrush(Qt::red) : QBrush());
  }
}

QString TfrmParentChild::StoredExpandedIDs() const {
  return FFormSettings.IsNil()
             ? QString()
             : FFormSettings.GetStrByPath(QStringLiteral("OptionsPanel.GroupsTree.ExpandedIDs"));
}

// Writes the ids of the open groups as one text, for example "0,3,17". With nothing open the text
// is empty, which RestoreExpandedGroups treats like a list never stored: it opens the root.
void TfrmParentChild::StoreExpandedGroups() {
  if (FFormSettings.IsNil() || FBuildingTree) return;
  QStringList ids;
  for (QTreeWidgetItemIterator it(edbGroupTree); *it; ++it)
    if ((*it)->isExpanded()) ids << QString::number((*it)->data(0, kOidRole).toInt());
  // A node without the mappings gets them: closing the window must never fail.
  FFormSettings.AddOrSetMapping(QStringLiteral("OptionsPanel"))
      .AddOrSetMapping(QStringLiteral("GroupsTree"))
      .SetValue(QStringLiteral("ExpandedIDs"), ids.join(QLatin1Char(',')));
}

void TfrmParentChild::RestoreExpandedGroups() {
  // Groups open now but not in the stored list must end closed, so the tree starts from fully
  // collapsed.
  edbGroupTree->collapseAll();
  const QString text = StoredExpandedIDs();
  if (text.isEmpty()) {
    if (QTreeWidgetItem* root = FindGroupItem(0)) root->setExpanded(true);
    return;
  }
  for (const QString& piece : text.split(QLatin1Char(','))) {
    bool ok = false;
    const int id = piece.trimmed().toInt(&ok);
    // Pieces that are no number or are negative are skipped, and ids without an item have no
    // effect: "0, 3,x,-2" opens groups 0 and 3. A damaged list therefore never stops the window.
    if (!ok || id < 0) continue;
    if (QTreeWidgetItem* item = FindGroupItem(id)) item->setExpanded(true);
  }
}

void TfrmParentChild::btnCollapseClick() {
  if (!StoredExpandedIDs().isEmpty()) {
    edbGroupTree->collapseAll();
    if (QTreeWidgetItem* root = FindGroupItem(0)) root->setExpanded(true);
  } else {
    edbGroupTree->expandAll();
  }
  StoreExpandedGroups();
}

int TfrmParentChild::SelectedGroupID() const {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  // -1 stands for no selection, because 0 is a valid id, that of the root.
  return item ? item->data(0, kOidRole).toInt() : -1;
}
int TfrmParentChild::SelectedGroupParentID() const {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  return item ? item->data(0, kParentRole).toInt() : -1;
}
QString TfrmParentChild::SelectedGroupName() const {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  return item ? item->text(0) : QString();
}

void TfrmParentChild::btnDelNodeClick() {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  if (!item) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити категорію ") + item->text(0) +
                    QStringLiteral("?"),
                this, true))
    return;
  TWindowHost* main = &RequireHost();
  TFbTransaction* tr = main->ftrWrite();
  // The database's refusal reaches the application handler, rolled back; the tree stays.
  TFbTransactionScope scope(*tr);
  TFbQuery q(main->fdbMain(), tr);
  // The row is only marked as deleted, and only this row; the subgroups are not touched by the
  // statement.
  q.SetSQL(QStringLiteral("update r_groups set deleted = 1 where id = :ID"));
  q.SetParam(QStringLiteral("ID"), item->data(0, kOidRole).toInt());
  q.ExecQuery();
  scope.Commit();
  // After the commit, so a refused change leaves the item in place. Deleting a tree item removes
  // its subgroups from the view with it.
  delete item;
}

void TfrmParentChild::UpdateGroup(int groupId, const QString& name, int parentId,
                                  const QString& note) {
  TWindowHost* main = &RequireHost();
  TFbTransaction* tr = main->ftrWrite();
  TFbTransactionScope scope(*tr);
  TFbQuery q(main->fdbMain(), tr);
  q.SetSQL(QStringLiteral(
      "UPDATE r_groups set name = :pname, parent = :pparent, note = :pnote where id = :pid"));
  q.SetParam(QStringLiteral("PNAME"), name);
  q.SetParam(QStringLiteral("PPARENT"), parentId);
  q.SetParam(QStringLiteral("PNOTE"), note);
  q.SetParam(QStringLiteral("PID"), groupId);
  q.ExecQuery();
  scope.Commit();
  // Only the caption changes here, and only once the database has accepted the row. A new parent
  // shows when the tree is next built from the cache.
  if (QTreeWidgetItem* item = FindGroupItem(groupId)) item->setText(0, name);
}

void TfrmParentChild::MoveGroup(int groupId, int newParent) {
  TWindowHost* main = &RequireHost();
  TFbTransaction* tr = main->ftrWrite();
  TFbTransactionScope scope(*tr);
  TFbQuery q(main->fdbMain(), tr);
  q.SetSQL(QStringLiteral("EXECUTE PROCEDURE MOVE_GROUP (:GROUP_ID, :NEW_PARENT)"));
  q.SetParam(QStringLiteral("GROUP_ID"), groupId);
  q.SetParam(QStringLiteral("NEW_PARENT"), newParent);
  q.ExecQuery();
  scope.Commit();
  // The group leaves its old place together with its subgroups and appears at the new one when
  // BuildGroupsTree next runs. If the tree has no such item, this deletes null, which does
  // nothing.
  delete FindGroupItem(groupId);
}

// The editor gets -1 as the id of a group not stored yet, with the current group as its parent.
// Without a current group there is no parent to offer and the click does nothing.
void TfrmParentChild::btnAddNodeClick() {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  if (!item) return;
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.EditGroup)
    return TSharedDialogs::NotAvailable(QStringLiteral("Інформація про групу"));
  // The editor stores the group; the tree follows the database's ref_changed_r_groups.
  dialogs.EditGroup(Context(),
                    {-1, item->data(0, kOidRole).toInt(), item->text(0), QString(), QString()});
}

void TfrmParentChild::btnEditNodeClick() {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  if (!item) return;
  const int id = item->data(0, kOidRole).toInt();
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.EditGroup)
    return TSharedDialogs::NotAvailable(QStringLiteral("Інформація про групу"));
  const std::optional<TGroupEdit> edited = dialogs.EditGroup(
      Context(), {id, item->data(0, kParentRole).toInt(),
                  item->parent() ? item->parent()->text(0) : QString(), item->text(0), QString()});
  if (!edited) return;
  // Unlike a new group, an edited one is stored here from the values the dialog returns; a
  // cancelled dialog returns none.
  UpdateGroup(edited->GroupID, edited->GroupName, edited->ParentID, edited->GroupNote);
}

void TfrmParentChild::btnRefreshNodeClick() {
  QTreeWidgetItem* item = edbGroupTree->currentItem();
  if (!item) return;
  const int id = item->data(0, kOidRole).toInt();
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.PickGroup) return TSharedDialogs::NotAvailable(QStringLiteral("Виберіть групу"));
  const std::optional<int> picked =
      dialogs.PickGroup(Context(), item->data(0, kParentRole).toInt());
  // Target 0, the root, is allowed; a negative id counts as no choice.
  if (!picked || *picked < 0) return;
  const int target = *picked;
  const TRefCache* cache = RequireHost().RefCache();
  // Moving group 5 below its own subgroup 8 would make each the ancestor of the other and cut both
  // off from the root. Without a cache this test is skipped and MOVE_GROUP gets the request as it
  // is.
  if (cache && GroupInBranch(*cache, target, id)) {
    ShowWarning(QStringLiteral("Групу не можна перемістити в саму себе або в її підгрупу."), this);
    return;
  }
  MoveGroup(id, target);
}

void TfrmParentChild::btnCorrectPeriodClick() {
  const TSharedDialogs& dialogs = SharedDialogs();
  if (!dialogs.CorrectPeriod) return TSharedDialogs::NotAvailable(QStringLiteral("Задайте період"));
  const std::optional<QPair<QDate, QDate>> period =
      dialogs.CorrectPeriod(Context(), StartDate(), StopDate());
  if (!period) return;
  // The start goes first: setting the stop reloads the lists, which then see both new dates.
  SetStartDate(period->first);
  SetStopDate(period->second);
}

// Folds or unfolds the panel; x is counted from its left edge. A folded panel opens at any click,
// an open one folds only at its leftmost two pixels, x 0 or 1.
void TfrmParentChild::pnlOptionsMouseUp(int x) {
  if (pnlOptions->width() <= 1)
    pnlOptions->setFixedWidth(kOptionsWidth);
  else if (x == 0 || x == 1)
    pnlOptions->setFixedWidth(1);
}

bool TfrmParentChild::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlOptions && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The position has fractions and is rounded: 1.4 becomes 1 and folds an open panel, 1.5
    // becomes 2 and does not.
    if (mouse->button() == Qt::LeftButton) pnlOptionsMouseUp(qRound(mouse->position().x()));
  }
  // The release is passed on in any case, so the base's handling of the panel stays in effect.
  return TfrmParentBase::eventFilter(watched, event);
}

void TfrmParentChild::ShowProgressPanel(const QString& ATitle, bool AShowCancel, bool AShowList) {
  // One panel is made at the first need and reused; Reset gives it the title and options of the
  // new run. It stands in no layout, so it has to be raised above the other children.
  if (!FProgressPanel) FProgressPanel = new TProgressPanel(this);
  FProgressPanel->Reset(ATitle, AShowCancel, AShowList);
  FProgressPanel->show();
  FProgressPanel->raise();
}

// --- keys, closing, messages ---------------------------------------------------------------

bool TfrmParentChild::FormKeyUp(QKeyEvent* event) {
  // The common keys come first, and a key the base has taken is not handled twice.
  if (TfrmParentBase::FormKeyUp(event)) return true;
  // Ctrl must be the only one of the three modifiers: Ctrl+Shift+Q and Ctrl+Alt+W are left alone.
  if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) !=
      Qt::ControlModifier)
    return false;
  switch (event->key()) {
    case Qt::Key_G:
      SaveFormSettings();
      return true;
    case Qt::Key_Q:
      ShowOptions();
      return true;
    case Qt::Key_W:
    case Qt::Key_F4:
      // A window sitting inside another widget closes that container, so that no empty frame stays
      // behind; a free window closes itself.
      if (QWidget* sub = parentWidget())
        sub->close();
      else
        close();
      return true;
    default:
      return false;
  }
}

void TfrmParentChild::closeEvent(QCloseEvent* event) {
  // Saved first, while the grids, splitters and tree still show the layout to be kept.
  SaveFormSettings();
  if (TWindowHost* main = Host()) main->DelFormButton(this);
  TfrmParentBase::closeEvent(event);
}

void TfrmParentChild::ShowDBMessage(const QString& messageText) {
  // The panel is reused, so a second message replaces the text of the first and starts the
  // countdown again.
  if (!FMessagePanel) {
    FMessagePanel = new TMessagePanel(this);
    FMessagePanel->resize(500, 300);
  }
  // Centred anew each time, as the window may have changed its size: in 1200 by 800 the panel goes
  // to 350, 250. In a window smaller than the panel the position stays at 0, so the beginning of
  // the panel remains visible.
  FMessagePanel->move(std::max(0, (width() - 500) / 2), std::max(0, (height() - 300) / 2));
  FMessagePanel->SetTextMessage(messageText);
  FMessagePanel->show();
  FMessagePanel->raise();
}
