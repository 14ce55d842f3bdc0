/*
 * Checks how a theme manager finds icon files and puts them on the buttons and tool bar actions of
 * a form. A test writes PNG files or an archive into a temporary folder, loads the theme, builds a
 * form whose buttons carry a grey icon, applies the theme and then reads back one pixel and the
 * log. Loading must come before applying, and a file added later is looked for after another load.
 * The log is compared line by line, so tests empty it between steps.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "qstring_print.h"
#include "ui/u_icontheme.h"
#include "zip_writer.h"

// Forms named like the programs' window classes: the class name is part of the icon keys.
class TfrmTovar : public QWidget {
  Q_OBJECT
};
class TfrmKlient : public QWidget {
  Q_OBJECT
};
// A main window, since the tool bar tests need addToolBar; MakeForm puts its buttons into the
// central widget.
class TfrmDorvaMain : public QMainWindow {
  Q_OBJECT
};

namespace {

// The grey of each icon before theming. The theme files use red, green and blue, so a button that
// still shows grey was left alone.
const QColor Designed(90, 90, 90);

// Draws a 16 by 16 PNG in memory. Columns 0 to 7 get leftAlpha and columns 8 to 15 keep the colour
// as given, so one picture can hold a faint and an opaque half.
QByteArray Png(const QColor& colour, int leftAlpha = 255) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      QColor c = colour;
      c.setAlpha(leftAlpha);
      image.setPixelColor(x, y, c);
    }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix from which Qt could tell it.
  image.save(&buffer, "PNG");
  return data;
}

QIcon DesignedIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Designed);
  return QIcon(pixmap);
}

// The colour in the icon's opaque right half; "none" for an empty icon.
QString ColourOf(const QIcon& icon) {
  if (icon.isNull()) return "none";
  // Column 12 lies in the right half, so leftAlpha has no effect on the result; name() gives the
  // form #rrggbb without alpha.
  return icon.pixmap(16, 16).toImage().pixelColor(12, 8).name();
}

// Builds a form with one button per name, each with the designed icon. Names starting with btn
// become push buttons and the others tool buttons. The buttons belong to the form, or to the
// central widget of a main window, so they are deleted along with the returned form.
template <class TForm>
std::unique_ptr<TForm> MakeForm(const QStringList& buttons) {
  auto form = std::make_unique<TForm>();
  QWidget* parent = form.get();
  if (auto* main = qobject_cast<QMainWindow*>(parent)) {
    main->setCentralWidget(new QWidget);
    parent = main->centralWidget();
  }
  for (const QString& name : buttons) {
    QAbstractButton* button = name.startsWith("btn")
                                  ? static_cast<QAbstractButton*>(new QPushButton(parent))
                                  : new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(DesignedIcon());
  }
  return form;
}

// Searches by object name at any depth below the form. The name must be one that was given to
// MakeForm, since the button found is used at once.
QString IconColour(QWidget* form, const char* button) {
  return ColourOf(form->findChild<QAbstractButton*>(button)->icon());
}

// Gives each test its own theme folder, manager and log, so neither files nor remembered icons
// pass from one test to the next.
class IconTheme : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    // The slash at the end lets Write and the expected log texts append a relative path directly.
    FThemeDir = FTemp.filePath("Themes/Blue") + "/";
    QDir().mkpath(FThemeDir);
    // The level goes in front of the text, as in "2 [IconTheme] ...", so one string comparison
    // checks both.
    FManager.SetOnLog(
        [this](const QString& msg, int level) { FLog << QString::number(level) + " " + msg; });
  }
  // Creates the folders on the way first, since QFile makes none; that is how TfrmTovar/SaveAs.png
  // gets its form folder. A failed ASSERT leaves this helper only, not the test that called it.
  void Write(const QString& relative, const QByteArray& data) {
    const QString path = FThemeDir + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  QString WriteZip(const QString& name, const std::vector<TTestZipEntry>& entries) {
    const QString path = FTemp.filePath(name);
    QFile file(path);
    // EXPECT, not ASSERT: a fatal assertion needs a function that returns void. The file closes as
    // the function returns, so the archive is complete before a test loads it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeZip(entries));
    return path;
  }
  // The empty third argument is the archive path, so icons are looked up in the folder.
  void LoadFolder() { FManager.LoadTheme("Blue", FThemeDir, {}); }
  // Hands out the log and empties it, so the next check sees only the lines written since.
  QStringList TakeLog() {
    QStringList log = FLog;
    FLog.clear();
    return log;
  }
  std::string Log() { return TakeLog().join("\n").toStdString(); }

  QTemporaryDir FTemp;
  QString FThemeDir;
  TIconThemeManager FManager;
  QStringList FLog;
};

TEST_F(IconTheme, a_shared_icon_serves_the_button_and_a_form_specific_file_wins) {
  Write("SaveAs.png", Png(Qt::red));
  LoadFolder();
  EXPECT_EQ(Log(),
            "1 [IconTheme] Icon theme \"Blue\" loaded from folder: " + FThemeDir.toStdString());
  auto form = MakeForm<TfrmTovar>({"btnSaveAs"});
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(IconColour(form.get(), "btnSaveAs"), "#ff0000");
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmTovar\n"
            "2 [IconTheme] Icon found (shared): " +
                FThemeDir.toStdString() +
                "SaveAs.png\n"
                "2 [IconTheme] Applied 1 icon(s) to TfrmTovar");

  Write("TfrmTovar/SaveAs.png", Png(Qt::green));
  // Without this second load the manager would go on with what it remembered of the first lookup
  // and not see the form-specific file.
  LoadFolder();
  TakeLog();
  auto again = MakeForm<TfrmTovar>({"btnSaveAs"});
  FManager.ApplyToForm(again.get());
  EXPECT_EQ(IconColour(again.get(), "btnSaveAs"), "#00ff00");
  EXPECT_EQ(TakeLog().at(1),
            "2 [IconTheme] Icon found (form-specific): " + FThemeDir + "TfrmTovar/SaveAs.png");
  EXPECT_EQ(IconColour(form.get(), "btnSaveAs"), "#ff0000") << "icons already given are copies";
}

TEST_F(IconTheme, a_verb_stem_file_serves_longer_names) {
  Write("Print.png", Png(Qt::blue));
  LoadFolder();
  TakeLog();
  auto form = MakeForm<TfrmTovar>({"btnPrintLabels", "spdPrinter"});
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(IconColour(form.get(), "btnPrintLabels"), "#0000ff");
  EXPECT_EQ(IconColour(form.get(), "spdPrinter"), "#0000ff");
  // Printer and PrintLabels share the stem Print. The file is reported once, at its first use,
  // while the total counts both buttons.
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmTovar\n"
            "2 [IconTheme] Icon found (verb stem Print): " +
                FThemeDir.toStdString() +
                "Print.png\n"
                "2 [IconTheme] Applied 2 icon(s) to TfrmTovar");
}

TEST_F(IconTheme, a_missing_icon_is_logged_once_per_form_class_and_the_designed_icon_stays) {
  Write("Save.png", Png(Qt::red));
  LoadFolder();
  TakeLog();
  auto form = MakeForm<TfrmTovar>({"tbtRefreshAll", "btnLogin", "btnSave"});
  FManager.ApplyToForm(form.get());
  const std::string dir = FThemeDir.toStdString();
  // RefreshAll has the stem Refresh, so three paths are tried: form folder, shared name, stem.
  // Login has no stem and gets two. The closing line proposes the shared full names, not the stem
  // or the form folder.
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmTovar\n"
            "3 [IconTheme] No icon for \"tbtRefreshAll\" on TfrmTovar (tried: " +
                dir + "TfrmTovar/RefreshAll.png, " + dir + "RefreshAll.png, " + dir +
                "Refresh.png)\n"
                "3 [IconTheme] No icon for \"btnLogin\" on TfrmTovar (tried: " +
                dir + "TfrmTovar/Login.png, " + dir +
                "Login.png)\n"
                "2 [IconTheme] Icon found (shared): " +
                dir +
                "Save.png\n"
                "2 [IconTheme] Applied 1 icon(s) to TfrmTovar\n"
                "2 [IconTheme] No icon file for 2 button(s) on TfrmTovar — to add them, create: "
                "RefreshAll.png, Login.png");
  EXPECT_EQ(IconColour(form.get(), "tbtRefreshAll"), Designed.name());
  auto second = MakeForm<TfrmTovar>({"tbtRefreshAll", "btnLogin", "btnSave"});
  FManager.ApplyToForm(second.get());
  // The same class again: the level 3 lines and the line for the found file are not repeated, but
  // the summary still comes for each form.
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmTovar\n"
            "2 [IconTheme] Applied 1 icon(s) to TfrmTovar\n"
            "2 [IconTheme] No icon file for 2 button(s) on TfrmTovar — to add them, create: "
            "RefreshAll.png, Login.png");
}

TEST_F(IconTheme, each_file_is_read_once_per_theme) {
  Write("SaveAs.png", Png(Qt::red));
  LoadFolder();
  auto form = MakeForm<TfrmTovar>({"btnSaveAs"});
  FManager.ApplyToForm(form.get());
  // With the file gone, only an icon kept in memory can turn the button of the next form red, even
  // on another class.
  QFile::remove(FThemeDir + "SaveAs.png");
  TakeLog();
  auto other = MakeForm<TfrmKlient>({"btnSaveAs"});
  FManager.ApplyToForm(other.get());
  EXPECT_EQ(IconColour(other.get(), "btnSaveAs"), "#ff0000");
  EXPECT_EQ(
      Log(),
      "2 [IconTheme] Applying icons to TfrmKlient\n2 [IconTheme] Applied 1 icon(s) to TfrmKlient");
  FManager.LoadTheme("Blue", FThemeDir, {});
  auto afterReload = MakeForm<TfrmKlient>({"btnSaveAs"});
  FManager.ApplyToForm(afterReload.get());
  EXPECT_EQ(IconColour(afterReload.get(), "btnSaveAs"), Designed.name())
      << "a new theme forgets the cache";
}

TEST_F(IconTheme, folder_files_match_without_regard_to_case_and_zip_keys_with_it) {
  // Both files differ in case from the names looked up, Save.png and TfrmTovar/SaveAs.png, and the
  // second one differs in its folder too.
  Write("save.png", Png(Qt::red));
  Write("tfrmtovar/SAVEAS.PNG", Png(Qt::green));
  LoadFolder();
  auto form = MakeForm<TfrmTovar>({"btnSave", "btnSaveAs"});
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(IconColour(form.get(), "btnSave"), "#ff0000");
  EXPECT_EQ(IconColour(form.get(), "btnSaveAs"), "#00ff00");

  // The folder still holds a save.png that would match, yet the button keeps its grey icon: once
  // an archive is loaded, a miss in it does not lead on to the folder.
  const QString zip = WriteZip("icons.zip", {{"save.png", Png(Qt::red)}});
  FManager.LoadTheme("Blue", FThemeDir, zip);
  TakeLog();
  auto zipped = MakeForm<TfrmTovar>({"btnSave"});
  FManager.ApplyToForm(zipped.get());
  EXPECT_EQ(IconColour(zipped.get(), "btnSave"), Designed.name());
  // For an archive the miss appears in the summary only, with no list of tried paths.
  EXPECT_EQ(
      Log(),
      "2 [IconTheme] Applying icons to TfrmTovar\n"
      "2 [IconTheme] No icon file for 1 button(s) on TfrmTovar — to add them, create: Save.png");
}

TEST_F(IconTheme, a_zip_folder_named_like_the_theme_in_any_case_gives_the_same_keys) {
  // Four entries, of which two reach the cache; the folder entry and readme.txt are passed over.
  const std::vector<TTestZipEntry> plain = {{"SaveAs.png", Png(Qt::red)},
                                            {"TfrmTovar/", {}, false},
                                            {"TfrmTovar/Save.png", Png(Qt::green)},
                                            {"readme.txt", "x"}};
  // The top folder is spelt in three ways, and each matches the theme Blue and is cut off.
  // BLUE/SaveAs.png and plain SaveAs.png therefore serve the same button. Three entries here,
  // again two in the cache.
  const std::vector<TTestZipEntry> nested = {{"BLUE/SaveAs.png", Png(Qt::red), false},
                                             {"blue/TfrmTovar/Save.png", Png(Qt::green)},
                                             {"Blue/readme.txt", "x"}};
  for (const auto& [name, entries] :
       {std::pair{"plain.zip", plain}, std::pair{"nested.zip", nested}}) {
    SCOPED_TRACE(name);
    const QString zip = WriteZip(name, entries);
    FManager.LoadTheme("Blue", FThemeDir, zip);
    EXPECT_EQ(Log(), "1 [IconTheme] Loading icon theme from ZIP: " + zip.toStdString() + " (" +
                         std::to_string(entries.size()) +
                         " entries)\n"
                         "1 [IconTheme] ZIP load complete: 2 cache entries.");
    auto form = MakeForm<TfrmTovar>({"btnSaveAs", "btnSave", "btnSaveAsExcel"});
    FManager.ApplyToForm(form.get());
    EXPECT_EQ(IconColour(form.get(), "btnSaveAs"), "#ff0000");
    EXPECT_EQ(IconColour(form.get(), "btnSave"), "#00ff00");
    EXPECT_EQ(IconColour(form.get(), "btnSaveAsExcel"), "#ff0000") << "through the stem SaveAs";
    auto other = MakeForm<TfrmKlient>({"btnSave"});
    FManager.ApplyToForm(other.get());
    EXPECT_EQ(IconColour(other.get(), "btnSave"), Designed.name())
        << "the form folder serves its form only";
    // Applying has written log lines that would otherwise stand in front of the next round's load
    // messages.
    TakeLog();
  }
}

TEST_F(IconTheme, missing_or_bad_archives_fall_back_to_the_folder) {
  Write("Save.png", Png(Qt::red));
  const std::string dir = FThemeDir.toStdString();
  const QString missing = FTemp.filePath("missing.zip");
  FManager.LoadTheme("Blue", FThemeDir, missing);
  EXPECT_EQ(Log(), "1 [IconTheme] ZIP archive not found: " + missing.toStdString() +
                       "\n"
                       "1 [IconTheme] ZIP load failed; falling back to folder lookup.\n"
                       "1 [IconTheme] Icon theme \"Blue\" loaded from folder: " +
                       dir);
  const QString bad = FTemp.filePath("bad.zip");
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 200 bytes are enough to get past the length check, so the reason logged is the missing end
  // record and not a short file.
  file.write(QByteArray(200, 'z'));
  // Closed by hand because the QFile lives until the test ends, and buffered bytes must be on disk
  // before the load.
  file.close();
  FManager.LoadTheme("Blue", FThemeDir, bad);
  EXPECT_EQ(Log(), "1 [IconTheme] Failed to open ZIP \"" + bad.toStdString() +
                       "\": not a ZIP archive (no end of central directory)\n"
                       "1 [IconTheme] ZIP load failed; falling back to folder lookup.\n"
                       "1 [IconTheme] Icon theme \"Blue\" loaded from folder: " +
                       dir);
  // After two failed archives the same manager still serves icons from the folder.
  auto form = MakeForm<TfrmTovar>({"btnSave"});
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(IconColour(form.get(), "btnSave"), "#ff0000");
}

TEST_F(IconTheme, unreadable_png_data_is_logged_and_the_designed_icon_stays) {
  Write("Save.png", "not a png at all");
  LoadFolder();
  TakeLog();
  auto form = MakeForm<TfrmTovar>({"btnSave"});
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(IconColour(form.get(), "btnSave"), Designed.name());
  QStringList log = TakeLog();
  ASSERT_EQ(log.size(), 4) << log.join("\n").toStdString();
  // The file is reported as found before it is decoded, so a found line followed by a failure line
  // is the expected pair. Only the start of the failure line is compared, leaving the reason open.
  EXPECT_EQ(log[1], "2 [IconTheme] Icon found (shared): " + FThemeDir + "Save.png");
  EXPECT_TRUE(
      log[2].startsWith("1 [IconTheme] Failed to load icon file \"" + FThemeDir + "Save.png\": "))
      << log[2].toStdString();

  const QString zip =
      WriteZip("broken.zip", {{"Save.png", "not a png"}, {"Open.png", Png(Qt::blue)}});
  FManager.LoadTheme("Blue", FThemeDir, zip);
  // Archive pictures are decoded while the theme loads, so the failure is logged before any form
  // is touched; for a folder it came with the form.
  log = TakeLog();
  ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
  EXPECT_TRUE(log[1].startsWith("1 [IconTheme] Failed to load ZIP entry \"Save.png\": "))
      << log[1].toStdString();
  // The broken Save.png is counted as well, so two entries do not mean two usable icons.
  EXPECT_EQ(log[2], "1 [IconTheme] ZIP load complete: 2 cache entries.");
  auto zipped = MakeForm<TfrmTovar>({"btnSave", "btnOpen"});
  FManager.ApplyToForm(zipped.get());
  EXPECT_EQ(IconColour(zipped.get(), "btnSave"), Designed.name());
  EXPECT_EQ(IconColour(zipped.get(), "btnOpen"), "#0000ff");
}

TEST_F(IconTheme, only_the_forms_own_named_buttons_are_themed) {
  Write("Save.png", Png(Qt::red));
  LoadFolder();
  TakeLog();
  auto empty = MakeForm<TfrmKlient>({});
  FManager.ApplyToForm(empty.get());
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmKlient\n"
            "2 [IconTheme] No TBitBtn/TSpeedButton components found on TfrmKlient");
  auto form = MakeForm<TfrmTovar>({});
  auto* dialog = new QDialog(form.get());  // a window of its own: another form
  (new QPushButton(dialog))->setObjectName("btnSave");
  new QPushButton(form.get());  // unnamed, as Qt's own buttons are
  // The form has two buttons below it, yet the log reports none: one sits in the dialog and the
  // other has no object name.
  FManager.ApplyToForm(form.get());
  EXPECT_EQ(Log(),
            "2 [IconTheme] Applying icons to TfrmTovar\n"
            "2 [IconTheme] No TBitBtn/TSpeedButton components found on TfrmTovar");
}

TEST_F(IconTheme, the_classic_theme_changes_nothing) {
  Write("Save.png", Png(Qt::red));
  Write("Login.png", Png(Qt::red));
  // An empty name counts as classic as well, and the case of the word does not matter.
  for (const char* name : {"classic", "Classic", ""}) {
    SCOPED_TRACE(name);
    FManager.LoadTheme(name, FThemeDir, {});
    EXPECT_TRUE(FManager.IsClassicTheme());
    EXPECT_EQ(Log(), "1 [IconTheme] Classic theme active — icon overrides disabled.");
    auto form = MakeForm<TfrmDorvaMain>({"btnSave"});
    QAction* login = form->addToolBar("main")->addAction(DesignedIcon(), "Login");
    login->setObjectName("tbtLogin");
    // The key identifies the icon's contents, so an equal key afterwards shows that the action's
    // icon was not replaced.
    const qint64 before = login->icon().cacheKey();
    FManager.ApplyToForm(form.get());
    FManager.PopulateImageList(form.get());
    FManager.ReapplyToAllForms();
    EXPECT_EQ(IconColour(form.get(), "btnSave"), Designed.name());
    EXPECT_EQ(login->icon().cacheKey(), before);
    // The log was emptied by the check after the load, so this covers all three calls: with the
    // classic theme none of them writes a line.
    EXPECT_TRUE(FLog.isEmpty());
  }
  FManager.LoadTheme("Blue", FThemeDir, {});
  EXPECT_FALSE(FManager.IsClassicTheme());
  EXPECT_EQ(FManager.ThemeName(), "Blue");
}

TEST_F(IconTheme, tool_bar_slots_take_the_icon_with_its_transparent_mask) {
  Write("Login.png", Png(Qt::blue, 0x40));  // left half mostly transparent
  LoadFolder();
  TakeLog();
  auto form = MakeForm<TfrmDorvaMain>({});
  QToolBar* bar = form->addToolBar("main");
  QAction* login = bar->addAction(DesignedIcon(), "Login");
  login->setObjectName("tbtLogin");
  bar->addSeparator();
  QAction* exit = bar->addAction(DesignedIcon(), "Exit");
  exit->setObjectName("tbtExit");
  QToolBar* second = form->addToolBar("second");
  QAction* relogin = second->addAction(DesignedIcon(), "Relogin");
  relogin->setObjectName("tbtRelogin");
  relogin->setProperty(TIconThemeManager::ImageIndexProperty, 0);  // shares the Login slot
  QAction* hidden = second->addAction(DesignedIcon(), "NoSlot");
  hidden->setObjectName("tbtLogin");
  // The action has the same object name as the login action, for which a file exists, so only the
  // index -1 can be what keeps its grey icon.
  hidden->setProperty(TIconThemeManager::ImageIndexProperty, -1);
  FManager.PopulateImageList(form.get());
  const std::string dir = FThemeDir.toStdString();
  // Login and Relogin both change, but they share slot 0, so one replaced slot is counted. Relogin
  // gets no lookup line of its own, although no file bears its name.
  EXPECT_EQ(Log(), "2 [IconTheme] Icon found (shared): " + dir +
                       "Login.png\n"
                       "2 [IconTheme] Toolbar slot 0 <- \"Login.png\" (TfrmDorvaMain)\n"
                       "3 [IconTheme] No icon for \"tbtExit\" on TfrmDorvaMain (tried: " +
                       dir + "TfrmDorvaMain/Exit.png, " + dir +
                       "Exit.png)\n"
                       "2 [IconTheme] Replaced 1 toolbar slot(s) for TfrmDorvaMain");
  // ARGB32 holds plain alpha and colour values. Column 2 was written with alpha 0x40, which is 64
  // of 255 and under half, so it must read 0; column 12 stays opaque.
  const QImage icon = login->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(icon.pixel(2, 8)), 0) << "below half opacity becomes transparent";
  // HexArgb puts the alpha first: ff for opaque, then 0000ff for blue.
  EXPECT_EQ(icon.pixelColor(12, 8).name(QColor::HexArgb), "#ff0000ff");
  EXPECT_EQ(ColourOf(relogin->icon()), "#0000ff");
  EXPECT_EQ(ColourOf(exit->icon()), Designed.name());
  EXPECT_EQ(ColourOf(hidden->icon()), Designed.name());
}

TEST_F(IconTheme, reapplying_reaches_every_open_form) {
  Write("Save.png", Png(Qt::red));
  auto first = MakeForm<TfrmTovar>({"btnSave"});
  auto second = MakeForm<TfrmKlient>({"btnSave"});
  // The forms must be visible to count as open. The test never hands them to ApplyToForm, so the
  // red has to reach them through the manager's own search.
  first->show();
  second->show();
  LoadFolder();
  TakeLog();
  FManager.ReapplyToAllForms();
  EXPECT_EQ(TakeLog().first(), "2 [IconTheme] Reapplying icons to 2 open form(s)");
  EXPECT_EQ(IconColour(first.get(), "btnSave"), "#ff0000");
  EXPECT_EQ(IconColour(second.get(), "btnSave"), "#ff0000");
}

}  // namespace

#include "test_icontheme.moc"
