// The back office's task buttons of the open child windows.
#include <QFontMetrics>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "f_dorvamain.h"
#include "forms/f_parentbase.h"

namespace {

// Keeps a row of buttons under the MDI area, one for each form that was added, so the user can
// activate or close a form from there. FFormButtons is the shared list: its order gives the
// positions, and its change from empty to filled and back starts and stops the message polling. A
// button carries its form's address as a property, and the add, drop and activate steps find it by
// that. BuildFormButtonPanel has to run before the first AddFormButton, because it creates the
// panel that becomes the buttons' parent.
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 22;
const char* const kFormProperty = "korvenaForm";

// A task button; the middle mouse button closes its window instead of activating it.
class TFormButton : public QToolButton {
 public:
  TFormButton(QWidget* parent, QWidget* form) : QToolButton(parent), FForm(form) {}
  QPointer<QWidget> FForm;

 protected:
  // The middle press is consumed before QToolButton sees it, so it never turns into a click that
  // would activate the window. The form is held in a QPointer, so one destroyed before the timer
  // fires is skipped.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton) {
      event->accept();
      // Deferred: closing destroys this button.
      QTimer::singleShot(0, parentWidget(), [form = FForm] {
        if (form) CloseForm(form);
      });
      return;
    }
    QToolButton::mousePressEvent(event);
  }

 public:
  static void CloseForm(QWidget* form) {
    // The sub-window asks its form, so a form that refuses to close stays open.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()))
      sub->close();
    else
      form->close();
  }
};

}  // namespace

QString TfrmDorvaMain::FormButtonCaption(const QString& caption) {
  // Up to 22 characters stay whole; a caption of 23 becomes its first 16 plus three dots, 19 in
  // all.
  return caption.size() <= 22 ? caption : caption.left(16) + QStringLiteral("...");
}

void TfrmDorvaMain::BuildFormButtonPanel() {
  // Takes the MDI area out without deleting it; calling setCentralWidget with the new container
  // alone would have destroyed it.
  QWidget* mdi = takeCentralWidget();
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(mdi, 1);
  pnlFormButtons = new QFrame(centre);
  pnlFormButtons->setObjectName(QStringLiteral("pnlFormButtons"));
  pnlFormButtons->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlFormButtons->setFixedHeight(kButtonHeight);
  layout->addWidget(pnlFormButtons);
  setCentralWidget(centre);
}

void TfrmDorvaMain::ArrangeFormButtons() {
  for (int i = 0; i < FFormButtons.size(); ++i)
    FFormButtons[i]->setGeometry(i * kButtonWidth, 0, kButtonWidth, kButtonHeight);
}

void TfrmDorvaMain::AddFormButton(TfrmParentBase* form) {
  if (!form) return;
  for (QToolButton* b : FFormButtons)
    if (b->property(kFormProperty).value<QObject*>() == form) return;
  auto* button = new TFormButton(pnlFormButtons, form);
  button->setObjectName(QStringLiteral("btnForm%1").arg(FFormButtons.size()));
  button->setProperty(kFormProperty, QVariant::fromValue<QObject*>(form));
  button->setText(FormButtonCaption(form->windowTitle()));
  button->setToolTip(form->windowTitle());
  button->setAutoRaise(false);
  connect(button, &QToolButton::clicked, this, [this, target = QPointer<QWidget>(form)] {
    if (!target) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(target->parentWidget())) {
      if (sub->isMinimized()) sub->showNormal();
      MdiArea()->setActiveSubWindow(sub);
    } else {
      target->raise();
      target->activateWindow();
    }
  });
  // A window freed without its close handling loses its button all the same.
  connect(form, &QObject::destroyed, this, [this](QObject* gone) { DropFormButton(gone); });
  FFormButtons << button;
  ArrangeFormButtons();
  button->show();
  // The list has just grown by one, so size 1 means this is the first window.
  if (FFormButtons.size() == 1) Connection().StartMessagePolling();
  // A window activated before it asked for its button.
  if (ActiveMDIChild() == form) ActFormButton(form);
}

void TfrmDorvaMain::DelFormButton(TfrmParentBase* form) { DropFormButton(form); }

// Dropping the same form twice is harmless: after DelFormButton, the call from the destroyed
// signal finds no match and changes nothing. The form is compared by address only, since by then
// it is already partly destroyed.
void TfrmDorvaMain::DropFormButton(QObject* form) {
  for (int i = 0; i < FFormButtons.size(); ++i) {
    QToolButton* button = FFormButtons[i];
    if (button->property(kFormProperty).value<QObject*>() != form) continue;
    FFormButtons.removeAt(i);
    button->hide();
    button->deleteLater();
    ArrangeFormButtons();
    if (FFormButtons.isEmpty()) Connection().StopMessagePolling();
    return;
  }
}

void TfrmDorvaMain::ActFormButton(TfrmParentBase* form) {
  for (QToolButton* button : FFormButtons) {
    QFont font = button->font();
    font.setBold(button->property(kFormProperty).value<QObject*>() == form);
    button->setFont(font);
  }
}
