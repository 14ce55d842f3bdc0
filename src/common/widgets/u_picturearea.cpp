/*
 * Paints an error text into a label as a pixmap, and polls a folder once a second for a new jpeg
 * to hand to a callback. Start sets the time from which files count, the timer then runs Poll, and
 * Poll asks FWanted before it looks at the disk. FRefused carries the last refused file from one
 * Poll to the next.
 */
#include "widgets/u_picturearea.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>

#include "u_osfolders.h"

void ShowPictureError(QLabel* area, const QString& errorKind, const QString& message,
                      bool retryHint) {
  QStringList lines{QStringLiteral("Помилка при завантаженні картинки: ")};
  if (!errorKind.isEmpty()) lines << errorKind;
  lines << message;
  if (retryHint) lines << QStringLiteral("Спробуйте задати картинку повторно.");
  QPixmap canvas(std::max(area->width(), 320), std::max(area->height(), 90));
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  // Baselines are 15 pixels apart: four lines land at 20, 35, 50 and 65, inside the minimum height
  // of 90.
  int y = 20;
  for (const QString& line : lines) {
    p.drawText(20, y, line);
    y += 15;
  }
  // The painter has to let go of the pixmap before the label copies it.
  p.end();
  area->setPixmap(canvas);
  area->setProperty("PictureError", lines.join(QLatin1Char('\n')));
}

TPictureFolderWatch::TPictureFolderWatch(QObject* owner, std::function<bool()> wanted, TTake take)
    : QObject(owner),
      FFolder(ProgramFolder() + QStringLiteral("Pictures")),
      FWanted(std::move(wanted)),
      FTake(std::move(take)) {
  FTimer = new QTimer(owner);
  FTimer->setObjectName(QStringLiteral("tmrSearchPic"));
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, [this] { Poll(); });
}

void TPictureFolderWatch::Start() {
  // File times are the file system's, so the watch compares them with the real time.
  FSince = QDateTime::currentDateTime();
  FRefused.clear();
  FTimer->start();
}

void TPictureFolderWatch::Stop() { FTimer->stop(); }

bool TPictureFolderWatch::Poll() {
  if (FWanted && !FWanted()) return false;
  const QFileInfo file =
      NewestFileSince(FFolder, {QStringLiteral("jpg"), QStringLiteral("jpeg")}, FSince);
  if (!file.exists()) return false;
  // Path, size and modification time in one string: a file that grew from 1000 to 5000 bytes no
  // longer equals FRefused.
  const QString seen = file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) +
                       QLatin1Char('|') + QString::number(file.lastModified().toMSecsSinceEpoch());
  if (seen == FRefused) return false;
  if (FTake(file)) return true;
  FRefused = seen;
  return false;
}
