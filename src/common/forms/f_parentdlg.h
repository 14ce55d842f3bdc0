#pragma once
// TfrmParentDlg: the base of every modal dialog. OK (btnOK) and Cancel (btnCancel) buttons,
// ShowModal with a local event loop, the layout loaded on showing and saved on OK, and the
// dialog's place on the main window's dialog stack while it is active (scans reach it).
//
// Every way of confirming (the OK button, Enter on it, Ctrl+Enter, a double click on an
// eligible grid) runs the same OK handler, btnOKClick: it validates and stores, and calls
// Accept() to end the dialog with OK; a handler that does not accept keeps the dialog open.

#include <QPointer>

#include "forms/f_parentbase.h"

class QEventLoop;
class QScreen;
class QToolButton;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TfrmParentDlg : public TfrmParentBase {
  Q_OBJECT

 public:
  TfrmParentDlg(const TWindowContext& context, QWidget* parent);
  ~TfrmParentDlg() override;

  void FormCreate() override;
  // Shows the dialog application-modal and returns mrOk or mrCancel.
  virtual int ShowModal();
  int ModalResult() const { return FModalResult; }
  // Ends the dialog with result (mrNone does nothing).
  void SetModalResult(int result);
  void CancelDialog() override { SetModalResult(mrCancel); }
  bool IsModalRunning() const { return FLoop != nullptr; }

  QToolButton* btnOK = nullptr;
  QToolButton* btnCancel = nullptr;

  // The picture of form as drawn on the screen (the widget's own rendering where the platform
  // cannot read the screen) written to the program folder's "imglogs" as name followed by
  // "yyyyMMdd_HHmmss.png"; an existing file is overwritten. Returns the file, or an empty text
  // when the folder cannot be made. Throws std::runtime_error when the file cannot be written.
  static QString SaveScreenshotOf(QWidget* form, const QString& name);
  // The same into folder (made when missing; a trailing "/" is optional).
  static QString SaveScreenshotOf(QWidget* form, const QString& name, const QString& folder);
  // The screen a dialog sized by the screen takes: the main window's configured monitor, else
  // the primary one.
  QScreen* TargetScreen() const;

 public slots:
  // The OK handler: the base saves the layout and accepts. Descendants validate first and
  // call the base (or Accept) when the input is good.
  virtual void btnOKClick();

 protected:
  virtual void FormShow();
  // Large dialogs take four fifths of TargetScreen's free area, centred on it.
  void FitToScreen();
  // Shrinks the dialog to the free area of its program's screen (TargetScreen without a
  // program window) and moves it wholly onto it.
  void KeepOnScreen(QWidget* owner);
  void Accept();
  // The application's active window, kept under the dialog's component name.
  QString SaveScreenshot();
  // The area above the buttons where descendants put their controls.
  QWidget* ClientArea() const { return FClient; }
  bool FormKeyUp(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void DialogGridDblClick();

 private:
  // The Cancel button: closes with mrCancel, whatever a descendant does on other cancels.
  void btnCancelClick() { SetModalResult(mrCancel); }
  void Build();
  QWidget* FClient = nullptr;
  QEventLoop* FLoop = nullptr;
  int FModalResult = mrNone;
  bool FOnStack = false;
};

// Marks dialog as one of its program's single dialogs: the program's main window deletes it
// when it goes, so that no dialog outlives the program it reaches through its context.
void KeepAsSingleDialog(QWidget* dialog);
bool IsSingleDialog(const QObject* dialog);

// The one instance of a dialog that exists once per program (the programs' global dialogs), made
// on first use against the asking window's program. It goes with that program; asked for by
// another program (a test's next main window), it is made again for that one.
template <class T>
T* SingleDialog(const TWindowContext& context) {
  static QPointer<T> instance;
  if (instance && instance->Host() != context.Host) {
    instance->deleteLater();
    instance = nullptr;
  }
  if (!instance) {
    instance = CreateForm<T>(context);
    KeepAsSingleDialog(instance);
  }
  return instance;
}
