/*
 * Runs a modal dialog on a local event loop: ShowModal loads the layout, places the window, runs
 * the loop and returns the result that SetModalResult recorded. Ctrl+Enter, the OK button and a
 * double click on an eligible grid all end in btnOKClick, while Escape, the Cancel button and the
 * window's close box record mrCancel. FLoop is set just while the loop runs, and FOnStack tells
 * whether the dialog is registered with its host, so that AddDialog and DelDialog stay paired
 * however activation, hiding and destruction follow each other. The screenshot helpers at the end
 * write a window's picture to a PNG file.
 */
#include "forms/f_parentdlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "forms/u_standardicon.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_commands.h"

namespace {
constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

TfrmParentDlg::TfrmParentDlg(const TWindowContext& context, QWidget* parent)
    : TfrmParentBase(context, parent, kDialogFlags) {
  Build();
}

void TfrmParentDlg::Build() {
  auto* outer = new QVBoxLayout(this);
  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("pnlClient"));
  outer->addWidget(FClient, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  static const TCommand<TfrmParentDlg> kCommands[] = {
      {.Name = "btnCancel",
       .Hint = "Скасувати",
       .Click = &TfrmParentDlg::btnCancelClick,
       .Button = &TfrmParentDlg::btnCancel},
      {.Name = "btnOK",
       .Hint = "Застосувати",
       .Click = &TfrmParentDlg::btnOKClick,
       .Button = &TfrmParentDlg::btnOK},
  };
  AddCommandButtons<TfrmParentDlg>(this, this, buttons, kCommands,
                                   {.Size = QSize(32, 32), .HintAsText = false});
  // Both button members start as null and are filled through the table's .Button pointers, so the
  // icons can only be set after AddCommandButtons.
  btnCancel->setIcon(StandardIcon(style(), QStyle::SP_DialogCancelButton));
  btnOK->setIcon(StandardIcon(style(), QStyle::SP_DialogOkButton));
  outer->addLayout(buttons);
}

namespace {
constexpr const char* kSingleDialogProperty = "SingleDialog";
}  // namespace

void KeepAsSingleDialog(QWidget* dialog) {
  if (dialog) dialog->setProperty(kSingleDialogProperty, true);
}

// An object that was not marked has no such property; the invalid QVariant it returns reads as
// false.
bool IsSingleDialog(const QObject* dialog) {
  return dialog && dialog->property(kSingleDialogProperty).toBool();
}

// The host was handed this pointer by AddDialog, so a dialog destroyed while still registered has
// to withdraw it here.
TfrmParentDlg::~TfrmParentDlg() {
  if (FOnStack)
    if (TWindowHost* main = Host()) main->DelDialog(this);
}

void TfrmParentDlg::FormCreate() {
  TfrmParentBase::FormCreate();
  for (TDBGrid* grid : Grids()) {
    // Grids that keep their declared layout, or show something other than a TFbDataSetModel, do
    // not confirm the dialog on a double click.
    if (HasFormFlag(grid, TFormFlag::KeepsDeclaredLayout) ||
        !qobject_cast<TFbDataSetModel*>(grid->Model()))
      continue;
    connect(grid, &TDBGrid::DoubleClicked, this, [this](int) { DialogGridDblClick(); });
  }
}

int TfrmParentDlg::ShowModal() {
  // A nested call on a dialog already running returns at once; going on would replace FLoop and
  // reset the result the outer call waits for.
  if (FLoop) return mrNone;
  FModalResult = mrNone;
  setWindowModality(Qt::ApplicationModal);
  FormShow();
  // Centred on its program's window at the size it shows with, and wholly on the screen
  // whatever size it was given or kept; once more when shown, with its frame known.
  QWidget* owner = Host() ? Host()->HostWidget() : nullptr;
  // Moves by the difference of the two centres: an owner centred at (960, 540) and a 400 x 300
  // dialog, whose own centre is (199, 149), give (761, 391).
  if (owner) move(owner->frameGeometry().center() - rect().center());
  KeepOnScreen(owner);
  show();
  KeepOnScreen(owner);
  raise();
  activateWindow();
  // The shown modal dialog is the one in front, whether or not the platform reports it.
  if (TWindowHost* main = Host(); main && !FOnStack) {
    // Showing may already have delivered WindowActivate, and event() has then added the dialog;
    // FOnStack prevents a second entry.
    main->AddDialog(this);
    FOnStack = true;
  }
  QEventLoop loop;
  FLoop = &loop;
  // FormShow or show() may have set a result while FLoop was still null, with no loop to exit.
  // Starting the loop then would leave the dialog waiting although it has its answer.
  if (FModalResult == mrNone) loop.exec(QEventLoop::DialogExec);
  FLoop = nullptr;
  hide();
  FLayoutLoaded = false;
  if (FOnStack) {
    FOnStack = false;
    if (TWindowHost* main = Host()) main->DelDialog(this);
  }
  // The loop can also end without a result, for instance when the application quits; callers see
  // that as a cancel.
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

// The result is stored before the loop is told to exit, because ShowModal returns FModalResult and
// ignores the loop's exit code.
void TfrmParentDlg::SetModalResult(int result) {
  if (result == mrNone) return;
  FModalResult = result;
  if (FLoop) FLoop->exit(result);
}

void TfrmParentDlg::FormShow() { LoadFormSettings(); }

QScreen* TfrmParentDlg::TargetScreen() const {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return nullptr;
  const int configured = Host() ? Host()->Session().MonitorNumber() : 0;
  // Out-of-range monitor numbers are pulled to the nearest screen: with two screens, 5 gives index
  // 1 and -1 gives index 0.
  return screens.at(std::clamp(configured, 0, int(screens.size()) - 1));
}

void TfrmParentDlg::KeepOnScreen(QWidget* owner) {
  QScreen* screen = owner && owner->screen() ? owner->screen() : TargetScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The frame the window system adds (known once shown; none before).
  const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  // The room does not drop below the minimum size, so on a very small screen the dialog may still
  // be larger than the free area.
  const QSize room = (area.size() - frame).expandedTo(minimumSize());
  if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
  const QSize outer = size() + frame;
  // QRect::right() is the last pixel inside, hence the + 1: an area 0 to 1919 and an outer width
  // of 800 allow x up to 1120. The max keeps the upper bound from falling below the lower one,
  // which std::clamp requires; a dialog too wide then sits at the left edge.
  const int x = std::clamp(frameGeometry().x(), area.left(),
                           std::max(area.left(), area.right() + 1 - outer.width()));
  const int y = std::clamp(frameGeometry().y(), area.top(),
                           std::max(area.top(), area.bottom() + 1 - outer.height()));
  if (QPoint(x, y) != frameGeometry().topLeft()) move(x, y);
}

void TfrmParentDlg::FitToScreen() {
  QScreen* screen = TargetScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Multiplying before dividing keeps the integer result exact: 1920 x 1040 gives 1536 x 832.
  const QSize size(area.width() * 8 / 10, area.height() * 8 / 10);
  resize(size);
  move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TfrmParentDlg::btnOKClick() { Accept(); }

void TfrmParentDlg::Accept() {
  // The layout is saved first, so if saving throws, no result is set and the dialog stays open.
  SaveFormSettings();
  SetModalResult(mrOk);
}

void TfrmParentDlg::DialogGridDblClick() { btnOKClick(); }

bool TfrmParentDlg::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentBase::FormKeyUp(event)) return true;
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ControlModifier)) {
    // The same path as the OK button: the handler validates and stores, or keeps it open.
    btnOKClick();
    return true;
  }
  return false;
}

void TfrmParentDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    SetModalResult(mrCancel);
    return;
  }
  TfrmParentBase::keyPressEvent(event);
}

// Registration follows activation, so another window taking the focus takes the dialog off the
// stack until it is active again. The event still goes on to the base.
bool TfrmParentDlg::event(QEvent* event) {
  TWindowHost* main = Host();
  if (main && event->type() == QEvent::WindowActivate && !FOnStack) {
    main->AddDialog(this);
    FOnStack = true;
  } else if (main && event->type() == QEvent::WindowDeactivate && FOnStack) {
    main->DelDialog(this);
    FOnStack = false;
  }
  return TfrmParentBase::event(event);
}

void TfrmParentDlg::closeEvent(QCloseEvent* event) {
  if (FLoop) {
    SetModalResult(mrCancel);
    // ShowModal hides the window itself once the loop returns, so the close is refused here and
    // only ends the loop.
    event->ignore();
    return;
  }
  TfrmParentBase::closeEvent(event);
}

QString TfrmParentDlg::SaveScreenshotOf(QWidget* form, const QString& name) {
  // The program of the window drawn: a window's host, or the main window itself.
  auto* window = qobject_cast<TfrmParentBase*>(form);
  TWindowHost* main = window ? window->Host() : dynamic_cast<TWindowHost*>(form);
  return SaveScreenshotOf(
      form, name,
      (main ? main->ProgramFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/')) +
          QStringLiteral("imglogs/"));
}

QString TfrmParentDlg::SaveScreenshotOf(QWidget* form, const QString& name, const QString& where) {
  const QString folder = where.endsWith(QLatin1Char('/')) ? where : where + QLatin1Char('/');
  // An empty folder has become "/" by now, and the length test refuses it rather than writing into
  // the file system's root.
  if (folder.size() < 2 || !QDir().mkpath(folder) || !form) return {};
  QPixmap picture;
  // What the screen shows; an off-screen platform has no screen to read.
  if (QScreen* screen = form->screen();
      screen && form->windowHandle() &&
      QGuiApplication::platformName() != QLatin1String("offscreen"))
    picture = screen->grabWindow(form->winId());
  if (picture.isNull()) picture = form->grab();
  const QString file = folder + name +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                       QStringLiteral(".png");
  if (!picture.save(file, "PNG"))
    throw std::runtime_error(
        QStringLiteral("Cannot write the screenshot %1").arg(file).toStdString());
  return file;
}

// The picture may be of another window, such as a message box in front, but the name and the
// folder come from this dialog.
QString TfrmParentDlg::SaveScreenshot() {
  QWidget* active = QApplication::activeWindow();
  TWindowHost* main = Host();
  return SaveScreenshotOf(
      active ? active : this, objectName(),
      (main ? main->ProgramFolder() : QCoreApplication::applicationDirPath() + QLatin1Char('/')) +
          QStringLiteral("imglogs/"));
}
