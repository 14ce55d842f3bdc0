// A window's stored layout in the real back office: applied when the program opens the window
// (menu item, a window's own button for a dialog), and loaded once per opening. The loads are
// counted by the base's "Self loading started for <class>" log line.
#include <QFile>
#include <QTest>
#include <QToolButton>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "dorvamainenv.h"
#include "f_cabaremenus.h"
#include "f_diprices.h"
#include "f_rprestsnow.h"
#include "f_tovar.h"
#include "goods/d_tovarhist.h"
#include "testlogin.h"
#include "u_dbgrid.h"
#include "u_dorvatables.h"

using namespace DorvaTest;
using KorvenaTest::OnNextDialog;

namespace {

// One stored layout: the window's title and one column's width.
struct TStoredLayout {
  const char* Class;
  const char* Grid;
  const char* Field;
  const char* Title;
  int Width;
};

const TStoredLayout kTovar{"TfrmRTovar", "edbGroupTovar", "TOVAR_ID", "Товари: збережено", 93};
const TStoredLayout kPrices{"TfrmDIPrices", "edbHeaders", "DOC_DATE", "Прайси: збережено", 131};
const TStoredLayout kRests{"TfrmRpRestsNow", "edbRestsNow", "TOVAR_NAME", "Залишки: збережено",
                           211};
const TStoredLayout kCafeMenu{"TfrmCabareMenus", "edbMenu", "OUT_TNAME", "Меню: збережено", 199};
const TStoredLayout kHistory{"TdlgTovarHistory", "edbTovarHistory", "DOC_NAME",
                             "Історія: збережено", 177};

class TFormLoadEnvironment : public TMainEnvironment {
 protected:
  QString Seed() const override {
    return QStringLiteral(
               "INSERT INTO R_GROUPS (ID, PARENT, NAME, DELETED) VALUES (701, 0, 'Фрукти', 0); ") +
           GoodsItemSql(711, 701);
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TFormLoadEnvironment);

// The loads of a window class logged so far.
int LoadsOf(const QString& className) {
  QFile log(Logger->FilePath());
  if (!log.open(QIODevice::ReadOnly)) return -1;
  return static_cast<int>(
      QString::fromUtf8(log.readAll())
          .count(QStringLiteral("Self loading started for ") + className + "\r\n"));
}

// The layouts in the program's default layer, as an administrator stores them, and the
// program's settings read again.
void StoreLayouts() {
  static bool stored = false;
  if (stored) return;
  stored = true;
  const auto defaults =
      TAppSettings::CreateFromString(Main()->ReadSettingsBlock(QStringLiteral("default"), {}));
  ASSERT_TRUE(defaults);
  for (const TStoredLayout* l : {&kTovar, &kPrices, &kRests, &kCafeMenu, &kHistory}) {
    TSettingsNode form = defaults->Root().AddOrSetMapping(QLatin1String(l->Class));
    form.SetValue(QStringLiteral("Title"), QString::fromUtf8(l->Title));
    form.AddOrSetMapping(QLatin1String(l->Grid))
        .AddOrSetMapping(QLatin1String(l->Field))
        .SetValue(QStringLiteral("Width"), l->Width);
  }
  // Only a developer's or an administrator's login replaces a program's default layer.
  KorvenaTest::LogInFixtureWorker(Main()->fdbMain());
  ASSERT_TRUE(Main()->SettingsLayers().WriteBlock(QStringLiteral("default"), {},
                                                  defaults->ToSerializedString()));
  Main()->ReloadUserLayer();
}

class FormLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Logger, nullptr);
    Logger->SetMinLevel(llDebug);
    StoreLayouts();
  }
  void TearDown() override { CloseAll(); }
};

// What one opening showed: the title, the stored column's width and the loads it made.
struct TShown {
  QString Title;
  int Width = -1;
  int Loads = -1;
};

TShown ShownBy(QWidget* window, const char* grid, const char* field, int loadsBefore,
               const QString& className) {
  TShown shown;
  if (!window) return shown;
  shown.Title = window->windowTitle();
  if (auto* g = window->findChild<TDBGrid*>(QLatin1String(grid)))
    if (TDBGridColumn* column = g->Column(QLatin1String(field))) shown.Width = column->Width;
  shown.Loads = LoadsOf(className) - loadsBefore;
  return shown;
}

TEST_F(FormLoad,
       a_window_opened_by_its_menu_item_shows_its_stored_layout_after_one_load_per_opening) {
  const struct {
    const char* Kind;
    const char* Item;
    const TStoredLayout& Layout;
  } cases[] = {
      {"list window", "mniRefTovar", kTovar},
      {"document journal", "mniDocIncPrice", kPrices},
      {"report", "mniRepRestsNow", kRests},
      // Its period is set while it opens, which reopens its menu.
      {"cafe window", "mniExtCabareMenu", kCafeMenu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    for (int opening = 1; opening <= 2; ++opening) {
      SCOPED_TRACE(opening);
      const QString cls = QString::fromLatin1(c.Layout.Class);
      const int before = LoadsOf(cls);
      auto* w = OpenByCommand<TfrmParentChild>(c.Item);
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(w->FormClassName(), cls);
      const TShown shown = ShownBy(w, c.Layout.Grid, c.Layout.Field, before, cls);
      EXPECT_EQ(shown.Title, QString::fromUtf8(c.Layout.Title));
      EXPECT_EQ(shown.Width, c.Layout.Width);
      EXPECT_EQ(shown.Loads, 1);
      CloseAll();
    }
  }
}

// The goods history is a dialog the goods window opens and the program keeps for the next
// time: every showing loads its layout once, after its rows are read.
TEST_F(FormLoad, a_dialog_a_window_opens_loads_its_stored_layout_once_per_showing) {
  auto* w = OpenByCommand<TfrmRTovar>("mniRefTovar");
  ASSERT_NE(w, nullptr);
  for (QTreeWidgetItemIterator it(w->edbGroupTree); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == 701) w->edbGroupTree->setCurrentItem(*it);
  w->SyncWithTree();
  ASSERT_TRUE(w->fdsGroupTovar->Locate(QStringLiteral("TOVAR_ID"), 711));
  const QString cls = QStringLiteral("TdlgTovarHistory");
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    const int before = LoadsOf(cls);
    TShown shown;
    bool rows = false;
    OnNextDialog<TdlgTovarHistory>({[&](TdlgTovarHistory* d) {
      shown = ShownBy(d, kHistory.Grid, kHistory.Field, before, cls);
      rows = d->fdsTovarHistory->Active();
      QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    }});
    QTest::mouseClick(w->btnMoreInfo, Qt::LeftButton);
    EXPECT_TRUE(rows) << "the history is read before the layout meets its columns";
    EXPECT_EQ(shown.Title, QString::fromUtf8(kHistory.Title));
    EXPECT_EQ(shown.Width, kHistory.Width);
    EXPECT_EQ(shown.Loads, 1);
  }
}

// Every window of the menu, opened by its item by an administrator: one load each.
TEST_F(FormLoad, every_window_of_the_menu_loads_its_layout_once_when_its_item_opens_it) {
  QStringList wrong;
  for (const TDorvaMenuItem& item : DorvaMenuItems()) {
    if (!item.Window) continue;
    // The database service window is a developer's: its rights check asks for another login.
    if (qstrcmp(item.Window, "TfrmService") == 0) continue;
    const QString cls = QString::fromLatin1(item.Window);
    const int before = LoadsOf(cls);
    QAction* action = Main()->Command(QLatin1String(item.Name));
    if (!action) {
      wrong << QString::fromLatin1(item.Name) + QStringLiteral(": no item");
      continue;
    }
    try {
      action->trigger();
      QCoreApplication::processEvents();
    } catch (const std::exception& e) {
      wrong << QStringLiteral("%1 (%2): %3")
                   .arg(QString::fromLatin1(item.Name), cls, QString::fromUtf8(e.what()));
      CloseAll();
      continue;
    } catch (...) {
      wrong << QStringLiteral("%1 (%2): an exception").arg(QString::fromLatin1(item.Name), cls);
      CloseAll();
      continue;
    }
    const int loads = LoadsOf(cls) - before;
    if (loads != 1)
      wrong << QStringLiteral("%1 (%2): %3 loads")
                   .arg(QString::fromLatin1(item.Name), cls)
                   .arg(loads);
    CloseAll();
  }
  EXPECT_EQ(wrong, QStringList());
}

}  // namespace
