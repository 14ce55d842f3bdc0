#pragma once
// Icon themes: PNG files found by a button's name replace the designed icons at run time.
// A theme is a folder (files read when first asked for) or a ZIP archive (read at once);
// the theme "classic" (or none) keeps the designed icons. Answers, found or not, are cached
// per form class and control. Nothing here throws for a bad theme: problems are logged and
// the designed icons stay. Main thread; created by the main window before any form.
//
// Qt mapping: buttons are the QPushButton and QToolButton children of a form named by their
// objectName; the form class is metaObject()->className(); the main window's tool-bar image
// list is the icons of the QActions of its QToolBars (action objectName = the button name,
// the slot = the action's "ImageIndex" property, else its position among the tool-bar
// actions).

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// Receives every message (already prefixed "[IconTheme] ") and its level: 1 theme, 2 per form
// and icon, 3 missing icon.
using TIconThemeLogProc = std::function<void(const QString& Msg, int Level)>;

class TIconThemeManager {
 public:
  // The QAction property that carries a tool-bar button's image slot (int; < 0: none).
  static constexpr const char* ImageIndexProperty = "ImageIndex";

  TIconThemeManager();
  ~TIconThemeManager();
  TIconThemeManager(const TIconThemeManager&) = delete;
  TIconThemeManager& operator=(const TIconThemeManager&) = delete;

  // Forgets the previous theme (icons already given to buttons are copies and stay), then
  // loads ArchivePath when given, else serves files of ThemeDir as they are asked for.
  void LoadTheme(const QString& ThemeName, const QString& ThemeDir, const QString& ArchivePath);
  bool IsClassicTheme() const;
  QString ThemeName() const { return FThemeName; }
  const TIconThemeLogProc& OnLog() const { return FOnLog; }
  void SetOnLog(TIconThemeLogProc OnLog) { FOnLog = std::move(OnLog); }

  // Gives the form's buttons their theme icons.
  void ApplyToForm(QWidget* AForm);
  // Gives the tool-bar actions of the owner form their theme icons.
  void PopulateImageList(QWidget* AOwnerForm);
  // ApplyToForm for every open form (top-level windows and the windows inside MDI areas).
  void ReapplyToAllForms();

  // The icon of a control on a form class, or nullptr; owned by the manager until the next
  // LoadTheme.
  const QImage* FindIcon(const QString& FormClass, const QString& ControlName);

 private:
  void Log(const QString& Msg, int Level) const;
  void ClearCache();
  bool LoadZip(const QString& ArchivePath);
  const QImage* MakeBitmap(const QByteArray& Png, const QString& Source, bool FromZip);
  const QImage* LoadFile(const QString& Path);
  const QImage* Cached(const QString& Key) const;
  // The file ThemeDir/<parts...> matched without regard to case, or empty.
  QString FindThemeFile(const QStringList& Parts);

  QString FThemeName;
  QString FThemeDir;  // with a trailing "/"
  bool FIsFromZip = false;
  TIconThemeLogProc FOnLog;
  QHash<QString, const QImage*> FCache;  // nullptr: nothing found
  std::vector<std::unique_ptr<QImage>> FBitmaps;
  QHash<QString, QHash<QString, QString>> FFolderListings;  // folder -> folded name -> name
};
