#pragma once
// The picture areas of the cards: the drawn reason a picture could not be shown, and the watch
// of the program's "Pictures" folder that takes a file saved there while the card is open.
// Main thread only.

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class QTimer;

// Draws the reason where the picture would be: a line for the kind of fault (when given), one
// for its text
// and, with retryHint, the advice to set the picture again. The whole text is also the label's
// "PictureError" property.
void ShowPictureError(QLabel* area, const QString& errorKind, const QString& message,
                      bool retryHint = true);

// Each second of its timer (named tmrSearchPic), while Wanted says the card has room for a
// picture, the newest jpeg of the program's "Pictures" folder written since Start is offered to
// Take. A file Take refuses is offered again only once its size or time changed (a download
// still being written).
class TPictureFolderWatch : public QObject {
 public:
  using TTake = std::function<bool(const QFileInfo& file)>;
  TPictureFolderWatch(QObject* owner, std::function<bool()> wanted, TTake take);

  QTimer* Timer() const { return FTimer; }
  QString Folder() const { return FFolder; }
  void SetFolder(const QString& folder) { FFolder = folder; }
  void Start();
  void Stop();
  // One tick: true when Take took a picture.
  bool Poll();

 private:
  QTimer* FTimer = nullptr;
  QString FFolder;
  std::function<bool()> FWanted;
  TTake FTake;
  QDateTime FSince;
  QString FRefused;
};
