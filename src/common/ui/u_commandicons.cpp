/*
 * Turns a command's icon name into a QIcon. Key reduces the name to a lower-case table key, Row
 * looks that key up in a hash built over kIcons, and CommandIcon tries the row's standard names in
 * the desktop's theme before it falls back to a picture painted here. The theme must be set up
 * before it is asked for a picture, so CommandIcon calls UseDesktopIconTheme itself. The painting
 * routines take the pixel size and place their shapes as fractions of it, so one routine serves
 * all five sizes.
 */
#include "ui/u_commandicons.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

#include "ui/u_iconnaming.h"

namespace {

enum class TDrawn { None, Money, Barcode, Paw };

// Name must stay unique without regard to case, because the hash in Row keeps one row a key and a
// later duplicate would replace the earlier one.
struct TIconRow {
  const char* Name;             // the icon name without its "tbt"/"Button" prefix
  // May be empty but not null: StandardIconNames reads its first character without a null check.
  const char* Standard;         // freedesktop names, comma-separated, best first
  TDrawn Drawn = TDrawn::None;  // drawn when no standard picture is found
};

// One row a command of the four programs' tool bars.
const TIconRow kIcons[] = {
    {"Login", "dialog-password,system-users"},
    {"ShowOptions", "preferences-system,document-properties"},
    {"ReloadForm", "view-refresh"},
    {"Reload", "view-refresh"},
    {"RefTovar", "package-x-generic,x-package-repository"},
    {"RefContragents", "x-office-address-book,system-users"},
    {"IncPrices", "x-office-spreadsheet"},
    {"IncDelivery", "folder-download,go-down"},
    {"OutDelivery", "document-send,go-up"},
    {"OutCheck", "text-x-generic"},
    {"Payments", "", TDrawn::Money},
    {"MoveRest", "x-office-spreadsheet-template,x-office-spreadsheet"},
    {"FinResult", "x-office-presentation"},
    {"TovarRest", "x-office-calendar"},
    {"Barcodes", "", TDrawn::Barcode},
    {"PreviewReport", "document-print-preview"},
    {"CompositeReport", "emblem-documents,document-print"},
    {"PrintReport", "document-print"},
    {"DesignReport", "document-page-setup"},
    {"Design", "document-page-setup"},
    {"ConvertDoc", "go-jump"},
    {"Convert", "go-jump"},
    {"ExportReport", "document-save-as"},
    {"MailReport", "mail-send"},
    {"WhatsNew", "help-about"},
    {"NewCheck", "document-new"},
    {"CloseCheck", "emblem-default,dialog-ok"},
    {"CancelCheck", "edit-delete"},
    {"Visiblity", "edit-undo,view-restore"},
    {"Preview", "document-print-preview"},
    {"Print", "document-print"},
    {"SelectTovar", "edit-find"},
    {"SelectClient", "avatar-default,system-users"},
    {"ChangeInfo", "user-info,document-properties"},
    {"Guarantee", "security-high"},
    {"Order", "x-office-document"},
    {"TimeAcc", "appointment-soon"},
    {"VetService", "", TDrawn::Paw},
    {"Birthdays", "emblem-favorite"},
    {"Cash", "", TDrawn::Money},
    {"Money", "", TDrawn::Money},
    {"Deposit", "", TDrawn::Money},
    {"Report", "x-office-spreadsheet"},
    {"ShowReport", "x-office-spreadsheet"},
    {"TovarHostory", "document-open-recent"},
    {"ClientHistory", "user-bookmarks,document-open-recent"},
    {"XReport", "printer"},
    {"PassCash", "system-log-out"},
    {"NewOrder", "document-new"},
    {"ApplyOrder", "emblem-default,dialog-ok"},
    {"CancelOrder", "process-stop"},
    {"TakeContainer", "list-add"},
    {"Inventory", "edit-select-all"},
    {"New", "document-new"},
    {"Edit", "accessories-text-editor,document-edit"},
    {"Return", "edit-undo"},
    {"Cancel", "process-stop"},
    {"SendSMS", "mail-send"},
    {"Search", "system-search,edit-find"},
    // The sale screen's small buttons under the receipt.
    {"DelPos", "edit-delete,list-remove"},
    {"RefreshWeight", "view-refresh"},
    {"PayWithBonus", "", TDrawn::Money},
    {"PrintFiscalCheck", "document-print"},
    {"FiscalQueue", "document-print-preview,document-print"},
    // The configuration editor's bottom row.
    {"ConfNew", "list-add,document-new"},
    {"ConfOpen", "document-open"},
    {"ConfSaveFile", "document-save-as"},
    {"ConfSave", "document-save"},
    {"ConfDiscard", "edit-undo,process-stop"},
    {"ConfDelete", "edit-delete"},
    {"ConfActivate", "system-run,media-playback-start"},
    {"ConfClone", "edit-copy"},
};

// Maps both spellings of a command to one key: "tbtRefTovar" gives "reftovar" and "ButtonNewCheck"
// gives "newcheck". The size test keeps a name that is just "Button" from becoming empty.
QString Key(const QString& IconName) {
  QString name = StripControlPrefix(IconName);
  if (name.startsWith(QLatin1String("Button")) && name.size() > 6) name = name.mid(6);
  return name.toLower();
}

const TIconRow* Row(const QString& IconName) {
  // Built on the first call and kept; the pointers stay valid because kIcons lives as long as the
  // program. Lookup is by the whole key, so the order of the rows does not matter.
  static const QHash<QString, const TIconRow*> rows = [] {
    QHash<QString, const TIconRow*> h;
    for (const TIconRow& r : kIcons) h.insert(QString::fromLatin1(r.Name).toLower(), &r);
    return h;
  }();
  // An unknown key yields a null pointer, which callers must test.
  return rows.value(Key(IconName));
}

void DrawMoney(QPainter& p, int s) {
  // The outline scales with the picture: 1 pixel wide at size 16, 3 pixels at 48.
  p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), s / 16.0));
  p.setBrush(QColor(0x81, 0xc7, 0x84));
  p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
  QFont f = p.font();
  f.setPixelSize(int(s * 0.62));
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x1b, 0x5e, 0x20));
  // U+20B4 is the hryvnia sign; it is centred over the whole square, not just the coin.
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString(QChar(0x20B4)));
}

void DrawBarcode(QPainter& p, int s) {
  p.fillRect(QRectF(s * 0.06, s * 0.18, s * 0.88, s * 0.64), Qt::white);
  p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
  p.drawRect(QRectF(s * 0.06, s * 0.18, s * 0.88, s * 0.64));
  // Widths alternate bar, gap, bar, in fortieths of the picture's size, starting and ending with a
  // bar.
  static const int widths[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 3, 1, 1, 2};
  qreal x = s * 0.14;
  bool bar = true;
  for (int w : widths) {
    const qreal width = w * s / 40.0;
    if (bar) p.fillRect(QRectF(x, s * 0.26, width, s * 0.48), Qt::black);
    // Each gap is one unit wider than its table value. The widths sum to 21 and the six gaps add
    // 6, so the code spans 27/40 of the size, from 0.14 to about 0.82, inside the white label that
    // ends at 0.94. Wider values must still fit there.
    x += width + (bar ? 0 : s / 40.0);
    bar = !bar;
  }
}

void DrawPaw(QPainter& p, int s) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x8d, 0x5a, 0x3b));
  p.drawEllipse(QRectF(s * 0.28, s * 0.48, s * 0.44, s * 0.40));
  // Left and top corners of the toes, mirrored about the middle: with a toe width of 0.18 the
  // outer pair covers 0.12 to 0.30 and 0.70 to 0.88.
  const qreal toes[][2] = {{0.12, 0.34}, {0.30, 0.14}, {0.52, 0.14}, {0.70, 0.34}};
  for (const auto& t : toes) p.drawEllipse(QRectF(s * t[0], s * t[1], s * 0.18, s * 0.22));
}

// Paints the picture anew at each size instead of scaling one, so QIcon has a sharp pixmap for the
// usual button sizes. TDrawn::None would give transparent pixmaps; CommandIcon does not call it
// with that kind.
QIcon Drawn(TDrawn kind) {
  QIcon icon;
  for (int s : {16, 22, 24, 32, 48}) {
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
      case TDrawn::Money:
        DrawMoney(p, s);
        break;
      case TDrawn::Barcode:
        DrawBarcode(p, s);
        break;
      case TDrawn::Paw:
        DrawPaw(p, s);
        break;
      case TDrawn::None:
        break;
    }
    // Painting must end before the icon takes its copy, since a pixmap's data is shared and should
    // not be handed on while a painter is active on it.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// A generic picture for a command whose standard names the desktop's theme lacks.
QIcon Lettered(const QString& name) {
  QIcon icon;
  for (int s : {16, 22, 24, 32, 48}) {
    QPixmap pixmap(s, s);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x35, 0x5c, 0x8c), s / 16.0));
    p.setBrush(QColor(0xd6, 0xe4, 0xf5));
    p.drawRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.18, s * 0.18);
    QFont f = p.font();
    f.setPixelSize(int(s * 0.55));
    f.setBold(true);
    p.setFont(f);
    // The letter comes from the row's name, so the control prefix never shows: "tbtRefTovar" gives
    // "R". It is drawn in the outline's colour, as the pen is still set.
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, name.left(1).toUpper());
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

void UseDesktopIconTheme() {
  static bool done = false;
  if (done) return;
  // Set before the work, so later calls return at once and do not undo a theme the program chooses
  // afterwards.
  done = true;
  // Without a desktop session (a plain X server, offscreen) Qt names no theme, or only
  // hicolor, which holds application icons alone; some platforms (offscreen, minimal) search
  // no icon folders either.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& data :
       QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    const QString icons = data + QStringLiteral("/icons");
    // Adds a folder just when it exists and is not listed yet, behind the paths Qt already has,
    // which therefore keep precedence.
    if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
  }
  QIcon::setThemeSearchPaths(paths);
  const bool hasAdwaita = QDir(QStringLiteral("/usr/share/icons/Adwaita")).exists();
  // The fallback theme answers for names the current theme lacks, so it is set even when the
  // desktop has a full theme of its own.
  if (hasAdwaita) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  const QString theme = QIcon::themeName();
  // A real desktop theme is left alone; it is replaced only when its name is empty or "hicolor".
  if (hasAdwaita && (theme.isEmpty() || theme == QLatin1String("hicolor")))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QStringList StandardIconNames(const QString& IconName) {
  const TIconRow* row = Row(IconName);
  // An empty Standard returns here because splitting an empty string would give a list holding one
  // empty name.
  if (!row || !*row->Standard) return {};
  return QString::fromLatin1(row->Standard).split(QLatin1Char(','));
}

// Order of choice: the first standard name the theme has, then the row's own drawing, then the
// lettered square. "tbtBarcodes" has no standard names and goes straight to the drawing;
// "tbtRefTovar" tries two names and, failing both, shows an "R". A known command thus gets some
// picture, while an unknown name gets a null icon.
QIcon CommandIcon(const QString& IconName) {
  const TIconRow* row = Row(IconName);
  if (!row) return {};
  UseDesktopIconTheme();
  for (const QString& name : StandardIconNames(IconName))
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  if (row->Drawn != TDrawn::None) return Drawn(row->Drawn);
  return Lettered(QString::fromLatin1(row->Name));
}
