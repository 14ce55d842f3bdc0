/*
 * Replaces the icons of buttons and tool-bar actions with the PNG pictures of a named theme, read
 * from a ZIP archive or a folder. LoadTheme must come first: it resets the state and, for an
 * archive, decodes the pictures into the cache at once, while a folder is read as icons are asked
 * for. ApplyToForm and PopulateImageList then ask FindIcon for a picture by form class and control
 * name. FCache maps those keys to images owned by FBitmaps, with a null pointer recording a known
 * miss. Under the classic theme the applying methods do nothing.
 */
#include "ui/u_icontheme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "ui/u_iconnaming.h"
#include "ui/u_ziparchive.h"

namespace {

// Joins form class and icon name in cache keys, as in "TOrderForm\Save"; a key without it is a
// picture shared by the forms.
const QChar KeySeparator = QLatin1Char('\\');

// The meta-object names the nearest class that declares Q_OBJECT, so a form without that macro is
// looked up under its base class's name.
QString ClassName(const QWidget* form) {
  return QString::fromLatin1(form->metaObject()->className());
}

// Accepts push buttons and tool buttons only, so check boxes and radio buttons keep their look.
// CollectButtons relies on this test for its cast to QAbstractButton.
bool IsThemedButton(const QObject* object) {
  if (!qobject_cast<const QPushButton*>(object) && !qobject_cast<const QToolButton*>(object))
    return false;
  // Buttons that Qt makes itself (tool-bar action buttons, dialog button boxes) have no name.
  const QString name = object->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The form's own buttons in creation order; other windows inside it are forms of their own.
void CollectButtons(QObject* parent, QList<QAbstractButton*>& out) {
  for (QObject* child : parent->children()) {
    if (child->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(child);
      // Skips the whole subtree, not just the widget, so a nested window's buttons are not looked
      // up under the wrong form class. ReapplyToAllForms visits MDI contents separately for this
      // reason.
      if (widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget)) continue;
    }
    // The static cast holds because both classes IsThemedButton accepts derive from
    // QAbstractButton.
    if (IsThemedButton(child)) out << static_cast<QAbstractButton*>(child);
    CollectButtons(child, out);
  }
}

// A name that could leave the theme folder is no file name of ours.
bool IsPlainName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(KeySeparator) &&
         name != QLatin1String("..") && name != QLatin1String(".");
}

QIcon ToolbarIcon(const QImage& icon) {
  // The slot's mask: black, and white (transparent) where the icon is less than half opaque.
  // A bitmap's black is opaque and its white transparent.
  QImage mask(icon.size(), QImage::Format_Mono);
  // Index 0 is white and index 1 black, so fill(1) starts with a fully opaque mask and the loop
  // clears pixels from it.
  mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mask.fill(1);
  for (int y = 0; y < icon.height(); ++y) {
    // Reading the line as QRgb needs a 32-bit image; MakeBitmap converts its pictures to ARGB32.
    const auto* line = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
    for (int x = 0; x < icon.width(); ++x)
      if (qAlpha(line[x]) < 128) mask.setPixel(x, y, 0);
  }
  QPixmap pixmap = QPixmap::fromImage(icon);
  pixmap.setMask(QBitmap::fromImage(mask));
  return QIcon(pixmap);
}

}  // namespace

TIconThemeManager::TIconThemeManager() = default;
TIconThemeManager::~TIconThemeManager() = default;

// Does nothing without a handler in FOnLog. Level 1 is used for loading and failures, 2 for what
// was found and applied, 3 for a control without an icon.
void TIconThemeManager::Log(const QString& Msg, int Level) const {
  if (FOnLog) FOnLog(QStringLiteral("[IconTheme] ") + Msg, Level);
}

bool TIconThemeManager::IsClassicTheme() const {
  return FThemeName.isEmpty() ||
         FThemeName.compare(QLatin1String("classic"), Qt::CaseInsensitive) == 0;
}

// The three are cleared together: FCache points into FBitmaps, and a listing would keep describing
// the old folder. Image pointers obtained from FindIcon are invalid afterwards. Files added to a
// theme folder that was already listed are noticed only after this call.
void TIconThemeManager::ClearCache() {
  FCache.clear();
  FBitmaps.clear();
  FFolderListings.clear();
}

// Starts over for each theme, whatever was loaded before. A folder given as "C:\Icons\Blue" is
// kept as "C:/Icons/Blue/"; the closing slash matters because FindThemeFile cuts off one character
// and FindIcon appends names directly.
void TIconThemeManager::LoadTheme(const QString& ThemeName, const QString& ThemeDir,
                                  const QString& ArchivePath) {
  FThemeName = ThemeName;
  FThemeDir = ThemeDir;
  FThemeDir.replace(KeySeparator, QLatin1Char('/'));
  // An empty folder stays empty: it must never become the filesystem root.
  if (!FThemeDir.isEmpty() && !FThemeDir.endsWith(QLatin1Char('/'))) FThemeDir += QLatin1Char('/');
  FIsFromZip = false;
  // Runs before the classic check, so switching to the classic theme also frees the old pictures.
  ClearCache();
  if (IsClassicTheme()) {
    Log(QStringLiteral("Classic theme active — icon overrides disabled."), 1);
    return;
  }
  if (!ArchivePath.isEmpty()) {
    if (LoadZip(ArchivePath)) {
      // From here on FindIcon looks in the cache alone and the theme folder is not consulted.
      FIsFromZip = true;
      return;
    }
    Log(QStringLiteral("ZIP load failed; falling back to folder lookup."), 1);
  }
  Log(QStringLiteral("Icon theme \"%1\" loaded from folder: %2").arg(FThemeName, FThemeDir), 1);
}

// Returns false only when the archive is missing or cannot be opened. Once it is open the load
// counts as done, even if single entries fail, and LoadTheme does not turn to the folder.
bool TIconThemeManager::LoadZip(const QString& ArchivePath) {
  if (!QFileInfo(ArchivePath).isFile()) {
    Log(QStringLiteral("ZIP archive not found: %1").arg(ArchivePath), 1);
    return false;
  }
  TZipArchive zip;
  if (!zip.Open(ArchivePath)) {
    Log(QStringLiteral("Failed to open ZIP \"%1\": %2").arg(ArchivePath, zip.ErrorString()), 1);
    return false;
  }
  Log(QStringLiteral("Loading icon theme from ZIP: %1 (%2 entries)")
          .arg(ArchivePath)
          .arg(zip.Entries().size()),
      1);
  for (const TZipEntry& entry : zip.Entries()) {
    if (entry.IsFolder()) continue;
    QString path = entry.Name;
    // Brings both kinds of slash to the separator used in cache keys.
    path.replace(QLatin1Char('/'), KeySeparator);
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) continue;
    QStringList parts = path.split(KeySeparator);
    // Drops an outer folder named after the theme: with theme "Blue", "Blue/TOrderForm/Save.png"
    // gets the key "TOrderForm\Save" and "Blue/Save.png" the key "Save".
    if (parts.size() >= 2 && parts.first().compare(FThemeName, Qt::CaseInsensitive) == 0)
      parts.removeFirst();
    QString key = parts.join(KeySeparator);
    // Cuts ".png", which the test above has ensured in some letter case.
    key.chop(4);
    // The first entry for a key wins, so "Save.png" after "Blue/Save.png" is ignored. This holds
    // even when the first one failed, as its null is in the cache too.
    if (FCache.contains(key)) continue;
    QByteArray png;
    QString error;
    if (!zip.Read(entry, &png, &error)) {
      Log(QStringLiteral("Failed to load ZIP entry \"%1\": %2").arg(path, error), 1);
      FCache.insert(key, nullptr);
      continue;
    }
    FCache.insert(key, MakeBitmap(png, path, true));
  }
  Log(QStringLiteral("ZIP load complete: %1 cache entries.").arg(FCache.size()), 1);
  return true;
}

// Decodes a PNG into an image owned by FBitmaps and returns a plain pointer to it, or null after
// logging the reason. FromZip changes the messages, not the decoding.
const QImage* TIconThemeManager::MakeBitmap(const QByteArray& Png, const QString& Source,
                                            bool FromZip) {
  QBuffer buffer;
  buffer.setData(Png);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  // Asked before reading, because a picture whose header declares a zero width or height fails to
  // decode and leaves no size in the image.
  const QSize declared = reader.size();
  const QImage image = reader.read();
  const bool zeroSized = declared.isValid() && (declared.width() == 0 || declared.height() == 0);
  // A null image with a zero declared size passes this test on purpose: its width is 0 too, so the
  // next check reports it as zero-sized instead of as a read error.
  if (image.isNull() && !zeroSized) {
    const QString text = FromZip ? QStringLiteral("Failed to load ZIP entry \"%1\": %2")
                                 : QStringLiteral("Failed to load icon file \"%1\": %2");
    Log(text.arg(Source, reader.errorString()), 1);
    return nullptr;
  }
  if (image.width() == 0 || image.height() == 0) {
    const QString text = FromZip ? QStringLiteral("ZIP entry has zero dimensions, skipping: %1")
                                 : QStringLiteral("Icon file has zero dimensions, skipping: %1");
    Log(text.arg(Source), 1);
    return nullptr;
  }
  QImage bitmap = image.convertToFormat(QImage::Format_ARGB32);
  if (bitmap.isNull()) {
    const QString text = FromZip
                             ? QStringLiteral("Failed to convert ZIP entry to bitmap \"%1\": %2")
                             : QStringLiteral("Failed to convert PNG to bitmap \"%1\": %2");
    Log(text.arg(Source, QStringLiteral("cannot make a 32-bit image")), 1);
    return nullptr;
  }
  // Each image has its own allocation, so pointers already in FCache stay valid while FBitmaps
  // grows.
  FBitmaps.push_back(std::make_unique<QImage>(std::move(bitmap)));
  return FBitmaps.back().get();
}

// Returns null for a file that cannot be opened, is too large or does not decode. The size is
// checked before readAll, so an oversized file is never brought into memory.
const QImage* TIconThemeManager::LoadFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    Log(QStringLiteral("Failed to load icon file \"%1\": %2").arg(Path, file.errorString()), 1);
    return nullptr;
  }
  // Icons are small; a huge file is no icon.
  if (file.size() > TZipArchive::MaxEntrySize) {
    Log(QStringLiteral("Failed to load icon file \"%1\": %2")
            .arg(Path, QStringLiteral("file too large")),
        1);
    return nullptr;
  }
  return MakeBitmap(file.readAll(), Path, false);
}

// Gives null both for an absent key and for a recorded failure, so callers go on to the next
// candidate. Where the difference matters, FindIcon uses constFind instead.
const QImage* TIconThemeManager::Cached(const QString& Key) const {
  return FCache.value(Key, nullptr);
}

// Walks from the theme folder through Parts, replacing each part by its spelling on disk, and
// returns the full path or an empty string. With "torderform" and "SAVE.PNG" it can find
// "TOrderForm/Save.png" on a case-sensitive file system.
QString TIconThemeManager::FindThemeFile(const QStringList& Parts) {
  if (FThemeDir.isEmpty()) return {};
  QString dir = FThemeDir;
  // Removes the slash LoadTheme put at the end, since the loop adds one before each part.
  dir.chop(1);
  for (qsizetype i = 0; i < Parts.size(); ++i) {
    auto listing = FFolderListings.find(dir);
    if (listing == FFolderListings.end()) {
      // Theme files come from Windows, where names match without regard to case: list each
      // folder once and look names up case-folded; an exact spelling wins.
      QHash<QString, QString> names;
      const QStringList entries = QDir(dir).entryList(
          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      // The "=" keeps exact spellings apart from folded ones in the same hash.
      for (const QString& entry : entries) names.insert(QStringLiteral("=") + entry, entry);
      for (const QString& entry : entries) {
        const QString folded = entry.toCaseFolded();
        // When several entries differ only in case, the first in name order answers for the folded
        // name.
        if (!names.contains(folded)) names.insert(folded, entry);
      }
      // An empty or missing folder is stored as well, so it is not listed again for each button.
      listing = FFolderListings.insert(dir, names);
    }
    QString actual = listing->value(QStringLiteral("=") + Parts[i]);
    if (actual.isEmpty()) actual = listing->value(Parts[i].toCaseFolded());
    if (actual.isEmpty()) return {};
    dir += QLatin1Char('/') + actual;
  }
  // A folder that happens to be called "Save.png" is no match.
  return QFileInfo(dir).isFile() ? dir : QString();
}

// Goes from the most specific picture to the most general. For "btnSaveAsExcel" on TOrderForm a
// folder theme is searched for "TOrderForm/SaveAsExcel.png", "SaveAsExcel.png" and "SaveAs.png".
// The result, null included, is stored under the full key. The pointer belongs to the manager and
// lasts until ClearCache.
const QImage* TIconThemeManager::FindIcon(const QString& FormClass, const QString& ControlName) {
  const QString Name = StripControlPrefix(ControlName);
  const QString FullKey = FormClass + KeySeparator + Name;
  // A stored null is an answer too: it ends the search, and a missing icon is not looked for or
  // logged again.
  if (auto hit = FCache.constFind(FullKey); hit != FCache.constEnd()) return hit.value();

  // LoadZip has already cached the archive's pictures, and a form-specific one would have been the
  // hit above, so the shared name and the verb stem remain.
  if (FIsFromZip) {
    const QImage* icon = Cached(Name);
    if (!icon) icon = Cached(MatchVerbStem(Name));
    FCache.insert(FullKey, icon);
    return icon;
  }

  const bool plain = IsPlainName(Name);
  const QString formPath = FThemeDir + FormClass + QLatin1Char('/') + Name + QStringLiteral(".png");
  // Both names become path parts here, so each must be plain; otherwise this step is passed over
  // and the search goes on.
  if (plain && IsPlainName(FormClass)) {
    if (const QString file = FindThemeFile({FormClass, Name + QStringLiteral(".png")});
        !file.isEmpty()) {
      Log(QStringLiteral("Icon found (form-specific): %1").arg(formPath), 2);
      const QImage* icon = LoadFile(file);
      // A form-specific file that exists but fails to load still ends the search, with null, and
      // the shared picture is not tried.
      FCache.insert(FullKey, icon);
      return icon;
    }
  }
  if (const QImage* icon = Cached(Name)) {
    FCache.insert(FullKey, icon);
    return icon;
  }
  const QString sharedPath = FThemeDir + Name + QStringLiteral(".png");
  if (plain) {
    if (const QString file = FindThemeFile({Name + QStringLiteral(".png")}); !file.isEmpty()) {
      Log(QStringLiteral("Icon found (shared): %1").arg(sharedPath), 2);
      const QImage* icon = LoadFile(file);
      // Stored under the bare name for other forms and under the full key for this one.
      FCache.insert(Name, icon);
      FCache.insert(FullKey, icon);
      return icon;
    }
  }
  const QString Stem = MatchVerbStem(Name);
  QString stemPath;
  if (!Stem.isEmpty()) {
    if (const QImage* icon = Cached(Stem)) {
      FCache.insert(FullKey, icon);
      return icon;
    }
    stemPath = FThemeDir + Stem + QStringLiteral(".png");
    // The stem needs no IsPlainName check because it comes from the fixed verb table, not from the
    // control.
    if (const QString file = FindThemeFile({Stem + QStringLiteral(".png")}); !file.isEmpty()) {
      Log(QStringLiteral("Icon found (verb stem %1): %2").arg(Stem, stemPath), 2);
      const QImage* icon = LoadFile(file);
      FCache.insert(Stem, icon);
      FCache.insert(FullKey, icon);
      return icon;
    }
  }
  Log(QStringLiteral("No icon for \"%1\" on %2 (tried: %3, %4%5)")
          .arg(ControlName, FormClass, formPath, sharedPath,
               Stem.isEmpty() ? QString() : QStringLiteral(", ") + stemPath),
      3);
  FCache.insert(FullKey, nullptr);
  return nullptr;
}

// Sets icons on the form's own buttons. A button for which nothing is found keeps the icon it has,
// and its file name goes into the log for whoever extends the theme.
void TIconThemeManager::ApplyToForm(QWidget* AForm) {
  if (!AForm || IsClassicTheme()) return;
  const QString formClass = ClassName(AForm);
  Log(QStringLiteral("Applying icons to %1").arg(formClass), 2);
  QList<QAbstractButton*> buttons;
  CollectButtons(AForm, buttons);
  int applied = 0;
  QStringList missing;
  for (QAbstractButton* button : buttons) {
    if (const QImage* icon = FindIcon(formClass, button->objectName())) {
      // The button gets a pixmap of its own, so a later ClearCache does not affect it.
      button->setIcon(QIcon(QPixmap::fromImage(*icon)));
      ++applied;
    } else {
      missing << StripControlPrefix(button->objectName()) + QStringLiteral(".png");
    }
  }
  if (applied > 0) Log(QStringLiteral("Applied %1 icon(s) to %2").arg(applied).arg(formClass), 2);
  if (!missing.isEmpty()) {
    Log(QStringLiteral("No icon file for %1 button(s) on %2 — to add them, create: %3")
            .arg(missing.size())
            .arg(formClass, missing.join(QStringLiteral(", "))),
        2);
  }
  if (applied == 0 && missing.isEmpty())
    Log(QStringLiteral("No TBitBtn/TSpeedButton components found on %1").arg(formClass), 2);
}

// Works on numbered slots, not single actions. The first pass gives each action a slot and finds
// one picture a slot; the second sets the icons. Two passes are needed because an action may
// precede the one whose name supplies their shared picture.
void TIconThemeManager::PopulateImageList(QWidget* AOwnerForm) {
  if (!AOwnerForm || IsClassicTheme()) return;
  const QString ownerClass = ClassName(AOwnerForm);
  // Actions that share a slot share its picture, as buttons sharing an image-list entry do.
  QHash<int, QIcon> replaced;
  QList<QPair<QAction*, int>> actionSlots;
  int position = 0;
  for (QToolBar* toolBar : AOwnerForm->findChildren<QToolBar*>()) {
    for (QAction* action : toolBar->actions()) {
      if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
      const QVariant property = action->property(ImageIndexProperty);
      // An explicit index wins over the running position, which counts on across the form's tool
      // bars. With three actions of which the second has index 5, the slots are 0, 5 and 2.
      const int index = property.isValid() ? property.toInt() : position;
      ++position;
      // A negative index takes the action out of theming, though it has already used up a
      // position.
      if (index < 0) continue;
      actionSlots.append({action, index});
      // The first action with a picture decides the slot; later ones do not replace it.
      if (replaced.contains(index)) continue;
      const QImage* icon = FindIcon(ownerClass, action->objectName());
      if (!icon) continue;
      replaced.insert(index, ToolbarIcon(*icon));
      Log(QStringLiteral("Toolbar slot %1 <- \"%2\" (%3)")
              .arg(index)
              .arg(StripControlPrefix(action->objectName()) + QStringLiteral(".png"), ownerClass),
          2);
    }
  }
  for (const auto& [action, index] : actionSlots)
    if (auto it = replaced.constFind(index); it != replaced.constEnd()) action->setIcon(it.value());
  if (!replaced.isEmpty())
    Log(QStringLiteral("Replaced %1 toolbar slot(s) for %2").arg(replaced.size()).arg(ownerClass),
        2);
}

void TIconThemeManager::ReapplyToAllForms() {
  if (IsClassicTheme()) return;
  QList<QWidget*> forms;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = widget->windowType();
    // Leaves out popups, tool tips and other top-level widgets that are not forms.
    if (type != Qt::Window && type != Qt::Dialog) continue;
    forms << widget;
    // The widget inside each MDI subwindow is added as a form of its own, because CollectButtons
    // does not descend into subwindows and the icon lookup needs that inner widget's class.
    for (QMdiArea* area : widget->findChildren<QMdiArea*>())
      for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->widget()) forms << sub->widget();
  }
  Log(QStringLiteral("Reapplying icons to %1 open form(s)").arg(forms.size()), 2);
  for (QWidget* form : forms) ApplyToForm(form);
}
