#pragma once
// TProgressPanel: a long job's progress drawn over a list window (title, bar with percentage,
// elapsed and remaining time, an optional list of lines, "Сховати" and an optional
// "Скасувати"). The window polls Cancelled; nothing here runs the job. Main thread only.

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// The time line for a progress after elapsedSeconds: empty below 10 s or at 0 %.
QString ProgressTimeText(qint64 elapsedSeconds, int progress);

class TProgressPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TProgressPanel(QWidget* parent);

  void Reset(const QString& ATitle, bool AShowCancel, bool AShowList);
  QString Title() const;
  void SetTitle(const QString& title);
  int Progress() const { return FProgress; }
  void SetProgress(int value);
  bool ShowCancel() const { return FShowCancel; }
  void SetShowCancel(bool show);
  bool ShowList() const { return FShowList; }
  void SetShowList(bool show);
  bool Cancelled() const { return FCancelled; }
  void AddListItem(const QString& line);
  // The rows an import job skipped ("skips" of its status object), one line each.
  void AppendSkips(const QJsonObject& JobObj);
  // The start of the job (Reset sets it to now).
  void SetStartTime(const QDateTime& start) { FStart = start; }

  QLabel* lblTitle = nullptr;
  QProgressBar* pbProgress = nullptr;
  QLabel* lblPercent = nullptr;
  QLabel* lblTime = nullptr;
  QListWidget* lbxList = nullptr;
  QPushButton* btnHide = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void Relayout();
  QDateTime FStart;
  int FProgress = 0;
  bool FShowCancel = false;
  bool FShowList = false;
  bool FCancelled = false;
};
