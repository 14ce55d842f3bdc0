/*
 * Shows the state of a long job and records the user's wish to cancel it. Reset comes first for
 * each job: it clears the flag, the list and the start time from which SetProgress works out the
 * time line. The time line, the list and the cancel button come and go, so whatever changes one of
 * them runs Relayout, which places the children by hand and fits the panel's height. Calls and
 * button clicks meet in the F fields, which the caller reads back.
 */
#include "widgets/u_progresspanel.h"

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "u_clock.h"

namespace {

constexpr int kPanelWidth = 500;

// Minutes are not carried into hours: 3725 seconds give "62:05".
QString MinutesSeconds(qint64 seconds) {
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ProgressTimeText(qint64 elapsedSeconds, int progress) {
  if (elapsedSeconds < 10 || progress <= 0) return {};
  if (progress >= 100)
    return QStringLiteral("Завершено за %1.").arg(MinutesSeconds(elapsedSeconds));
  // Assumes the rest goes at the average speed so far. 30 s at 25 % give 30 * 75 / 25 = 90, shown
  // as "01:30". Multiplying before dividing keeps the integer result from losing precision.
  const qint64 remaining = elapsedSeconds * (100 - progress) / progress;
  return QStringLiteral("Працюємо %1, залишилось приблизно %2")
      .arg(MinutesSeconds(elapsedSeconds), MinutesSeconds(remaining));
}

TProgressPanel::TProgressPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProgressPanel"));
  // A child widget has no background of its own by default, so without this the window below would
  // show through the panel.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::Button));
  setPalette(p);
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setAlignment(Qt::AlignCenter);
  QFont f = lblTitle->font();
  f.setPointSize(11);
  lblTitle->setFont(f);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setRange(0, 100);
  pbProgress->setTextVisible(false);
  lblPercent = new QLabel(QStringLiteral("0%"), this);
  lblPercent->setObjectName(QStringLiteral("lblPercent"));
  lblTime = new QLabel(this);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  QPalette grey = lblTime->palette();
  grey.setColor(QPalette::WindowText, Qt::gray);
  lblTime->setPalette(grey);
  lblTime->hide();
  lbxList = new QListWidget(this);
  lbxList->setObjectName(QStringLiteral("lbxList"));
  lbxList->hide();
  btnHide = new QPushButton(QStringLiteral("Сховати"), this);
  btnHide->setObjectName(QStringLiteral("btnHide"));
  btnCancel = new QPushButton(QStringLiteral("Скасувати"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->hide();
  connect(btnHide, &QPushButton::clicked, this, &QWidget::hide);
  // Cancelling sets a flag and hides the panel. The flag stays set until the next Reset, while the
  // hide button leaves it untouched.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FCancelled = true;
    hide();
  });
  Relayout();
}

// Stacks the rows from the top, with y as the next free position. With neither time line nor list
// the buttons sit at 95 and the panel is 135 high; with both they sit at 95 + 30 + 160 = 285 and
// it is 325 high.
void TProgressPanel::Relayout() {
  const int w = kPanelWidth;
  lblTitle->setGeometry(10, 10, w - 20, 40);
  pbProgress->setGeometry(10, 60, w - 76, 25);
  lblPercent->setGeometry(w - 56, 60, 46, 25);
  int y = 95;
  // isHidden asks about the label's own state; isVisible would also be false whenever the panel
  // itself is not on screen.
  if (!lblTime->isHidden()) {
    lblTime->setGeometry(10, y, w - 20, 20);
    y = 125;
  }
  if (FShowList) {
    lbxList->setGeometry(10, y, w - 20, 150);
    y += 160;
  }
  if (FShowCancel) {
    // Two buttons of 110 with a gap of 20 would be 240 wide; here the pair spans 230 with a gap of
    // 10, so at width 500 they start at 135 and 255.
    btnHide->setGeometry((w - 230) / 2, y, 110, 30);
    btnCancel->setGeometry((w + 10) / 2, y, 110, 30);
  } else {
    btnHide->setGeometry((w - 110) / 2, y, 110, 30);
  }
  resize(w, y + 40);
  if (QWidget* host = parentWidget())
    move((host->width() - width()) / 2, (host->height() - height()) / 2);
}

void TProgressPanel::Reset(const QString& ATitle, bool AShowCancel, bool AShowList) {
  FCancelled = false;
  FStart = Clock().Now();
  lblTitle->setText(ATitle);
  FProgress = 0;
  pbProgress->setValue(0);
  lblPercent->setText(QStringLiteral("0%"));
  lblTime->clear();
  lblTime->hide();
  lbxList->clear();
  FShowCancel = AShowCancel;
  btnCancel->setVisible(AShowCancel);
  FShowList = AShowList;
  lbxList->setVisible(AShowList);
  // Runs last because it reads the flags and the label visibility set above.
  Relayout();
}

QString TProgressPanel::Title() const { return lblTitle->text(); }
void TProgressPanel::SetTitle(const QString& title) { lblTitle->setText(title); }

void TProgressPanel::SetProgress(int value) {
  FProgress = value;
  // QProgressBar ignores a value outside its range, hence the clamp. FProgress and the percent
  // label keep the value as given.
  pbProgress->setValue(std::clamp(value, 0, 100));
  lblPercent->setText(QString::number(value) + QLatin1Char('%'));
  const QString time = ProgressTimeText(FStart.secsTo(Clock().Now()), value);
  const bool wasShown = !lblTime->isHidden();
  lblTime->setText(time);
  lblTime->setHidden(time.isEmpty());
  // The layout changes only when the time line appears or vanishes, so ordinary updates move
  // nothing.
  if (wasShown != !time.isEmpty()) Relayout();
}

void TProgressPanel::SetShowCancel(bool show) {
  FShowCancel = show;
  btnCancel->setVisible(show);
  Relayout();
}

void TProgressPanel::SetShowList(bool show) {
  FShowList = show;
  lbxList->setVisible(show);
  Relayout();
}

void TProgressPanel::AddListItem(const QString& line) {
  lbxList->addItem(line);
  // Making the newest line current scrolls the list to it.
  lbxList->setCurrentRow(lbxList->count() - 1);
  // The list widens its horizontal range to the longest line itself.
}

void TProgressPanel::AppendSkips(const QJsonObject& JobObj) {
  const QJsonArray skips = JobObj.value(QStringLiteral("skips")).toArray();
  // A missing or non-array "skips" also reads as empty, and then the list keeps its present
  // visibility.
  if (skips.isEmpty()) return;
  SetShowList(true);
  for (const QJsonValue& v : skips) {
    if (!v.isObject()) continue;
    const QJsonObject skip = v.toObject();
    const QString type = skip.value(QStringLiteral("reason_type")).toString();
    QString prefix;
    if (type == QLatin1String("error"))
      prefix = QStringLiteral("[Помилка]");
    else if (type == QLatin1String("excluded"))
      prefix = QStringLiteral("[Виключено]");
    else if (type == QLatin1String("no_fields"))
      prefix = QStringLiteral("[Без полів]");
    else
      prefix = QLatin1Char('[') + type + QLatin1Char(']');
    // A row of 7 with type "error" and reason "x" gives "[Помилка] Рядок 7: x". The reason goes in
    // last, so a "%1" inside it is not taken for a placeholder.
    AddListItem(QStringLiteral("%1 Рядок %2: %3")
                    .arg(prefix)
                    .arg(skip.value(QStringLiteral("row")).toInteger())
                    .arg(skip.value(QStringLiteral("reason")).toString()));
  }
}
