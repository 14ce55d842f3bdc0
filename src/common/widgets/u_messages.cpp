/*
 * Turns requests for messages, questions, text and files into Qt dialogs, or passes them to an
 * installed answerer instead. The public functions build a request and send it through Show or
 * ShowFile, which ask the answerer first and open a modal dialog only when none is set. Messages
 * and files have separate answerers, each shared by the whole program, and the scripted classes
 * install themselves there when constructed. The calling function then reduces the reply to what
 * its caller needs, such as a bool, a path or an optional text.
 */
#include "widgets/u_messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

// Returns a reference, so SetMessageAnswerer can assign through it. As a local static it is built
// on first use, whatever the start-up order of other files.
TMsgAnswerer& Answerer() {
  static TMsgAnswerer answerer;
  return answerer;
}

QString AppTitle() { return QApplication::applicationDisplayName(); }

// The real message box: named, with Ukrainian buttons whatever translations are installed,
// so that the running program reads as a whole and a script can find and press its buttons.
TMsgAnswer ShowBox(const TMsgRequest& request, QWidget* parent, const QString& caption) {
  QMessageBox::Icon icon = QMessageBox::Question;
  if (request.Kind == TMsgKind::Information) icon = QMessageBox::Information;
  // Later tests win: a YesNo request with Warning set replaces the question icon.
  if (request.Kind == TMsgKind::Warning || request.Warning) icon = QMessageBox::Warning;
  if (request.Kind == TMsgKind::Error) icon = QMessageBox::Critical;
  QMessageBox box(icon, caption, request.Text, QMessageBox::NoButton, parent);
  box.setObjectName(MessageDialogName(request.Kind));
  struct Button {
    TMsgAnswer Answer;
    QMessageBox::StandardButton Standard;
    const char* Name;
    QString Text;
  };
  std::vector<Button> buttons;
  switch (request.Kind) {
    case TMsgKind::YesNo:
      buttons = {{TMsgAnswer::Yes, QMessageBox::Yes, "btnYes", QStringLiteral("Так")},
                 {TMsgAnswer::No, QMessageBox::No, "btnNo", QStringLiteral("Ні")}};
      break;
    case TMsgKind::YesNoCancel:
      buttons = {
          {TMsgAnswer::Yes, QMessageBox::Yes, "btnYes", QStringLiteral("Так")},
          {TMsgAnswer::No, QMessageBox::No, "btnNo", QStringLiteral("Ні")},
          {TMsgAnswer::Cancel, QMessageBox::Cancel, "btnCancel", QStringLiteral("Скасувати")}};
      break;
    default:
      buttons = {{TMsgAnswer::Ok, QMessageBox::Ok, "btnOk", QStringLiteral("OK")}};
      break;
  }
  const TMsgAnswer byDefault = DefaultAnswerOf(request.Kind);
  for (const Button& b : buttons) {
    QAbstractButton* button = box.addButton(b.Standard);
    // Set after addButton, which gives the button Qt's own caption.
    button->setText(b.Text);
    button->setObjectName(QString::fromLatin1(b.Name));
    if (b.Answer == byDefault) box.setDefaultButton(qobject_cast<QPushButton*>(button));
    // Esc presses Cancel, or the only button of a plain message.
    if (b.Answer == TMsgAnswer::Cancel || buttons.size() == 1) box.setEscapeButton(button);
  }
  box.exec();
  const auto pressed = box.standardButton(box.clickedButton());
  for (const Button& b : buttons)
    if (b.Standard == pressed) return b.Answer;
  // Closed by the window's own button: the question is declined.
  return request.Kind == TMsgKind::YesNo ? TMsgAnswer::No
         : buttons.size() == 1           ? TMsgAnswer::Ok
                                         : TMsgAnswer::Cancel;
}

TMsgReply Show(const TMsgRequest& request, QWidget* parent) {
  // The answerer is asked before parent and caption are filled in, so it sees the request as the
  // caller built it: Caption stays empty where a real box would show the application's title. No
  // widget is created on this path.
  if (Answerer()) return Answerer()(request);
  if (!parent) parent = QApplication::activeWindow();
  const QString caption = request.Caption.isEmpty() ? AppTitle() : request.Caption;
  if (request.Kind != TMsgKind::Input) return {ShowBox(request, parent, caption), {}};
  QInputDialog dialog(parent);
  dialog.setObjectName(MessageDialogName(request.Kind));
  dialog.setWindowTitle(caption);
  dialog.setLabelText(request.Text);
  if (request.Masked) dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setTextValue(request.InputDefault);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Скасувати"));
  const bool ok = dialog.exec() == QDialog::Accepted;
  // Cancelling drops the typed text, so a caller cannot take it for an answer.
  return {ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel, ok ? dialog.textValue() : QString()};
}

}  // namespace

void SetMessageAnswerer(TMsgAnswerer answerer) { Answerer() = std::move(answerer); }

// ShowBox picks its default button from this, so changing an answer here changes what Enter does
// in the running program's message boxes. Questions fall to the answer that does not go ahead.
TMsgAnswer DefaultAnswerOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::YesNo:
      return TMsgAnswer::No;
    case TMsgKind::YesNoCancel:
    case TMsgKind::Input:
      return TMsgAnswer::Cancel;
    default:
      return TMsgAnswer::Ok;
  }
}

QString MessageDialogName(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::Information:
      return QStringLiteral("msgInformation");
    case TMsgKind::Warning:
      return QStringLiteral("msgWarning");
    case TMsgKind::Error:
      return QStringLiteral("msgError");
    case TMsgKind::YesNo:
    case TMsgKind::YesNoCancel:
      return QStringLiteral("msgQuestion");
    case TMsgKind::Input:
      return QStringLiteral("dlgInputText");
  }
  return {};
}

void ShowInformation(const QString& text, QWidget* parent) {
  Show({TMsgKind::Information, {}, text, {}}, parent);
}
void ShowWarning(const QString& text, QWidget* parent) {
  Show({TMsgKind::Warning, {}, text, {}}, parent);
}
void ShowError(const QString& text, QWidget* parent) {
  Show({TMsgKind::Error, {}, text, {}}, parent);
}

bool AskYesNo(const QString& text, QWidget* parent, bool warning) {
  TMsgRequest request{TMsgKind::YesNo, {}, text, {}};
  // Only a warning question gets its own caption; otherwise it stays empty and Show puts in the
  // application's title.
  if (warning) request.Caption = QObject::tr("Увага");
  request.Warning = warning;
  return Show(request, parent).Answer == TMsgAnswer::Yes;
}

TMsgAnswer AskYesNoCancel(const QString& text, QWidget* parent) {
  return Show({TMsgKind::YesNoCancel, {}, text, {}}, parent).Answer;
}

std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                 const QString& initial, QWidget* parent) {
  const TMsgReply reply = Show({TMsgKind::Input, caption, prompt, initial}, parent);
  // Yes counts as accepted as well as Ok, because the scripted default answer is Yes. Accepted
  // empty text comes back as an empty string, which is not the same as nullopt.
  if (reply.Answer == TMsgAnswer::Cancel || reply.Answer == TMsgAnswer::No) return std::nullopt;
  return reply.Text;
}

std::optional<QString> InputSecret(const QString& caption, const QString& prompt,
                                   const QString& initial, QWidget* parent) {
  TMsgRequest request{TMsgKind::Input, caption, prompt, initial};
  request.Masked = true;
  const TMsgReply reply = Show(request, parent);
  if (reply.Answer == TMsgAnswer::Cancel || reply.Answer == TMsgAnswer::No) return std::nullopt;
  return reply.Text;
}

namespace {

TFileAnswerer& FileAnswerer() {
  static TFileAnswerer answerer;
  return answerer;
}

TFileReply ShowFile(const TFileRequest& request, QWidget* parent) {
  if (FileAnswerer()) return FileAnswerer()(request);
  if (!parent) parent = QApplication::activeWindow();
  QFileDialog dlg(parent, request.Caption);
  // The button search below needs Qt's own dialog: a native one has no child widgets to find or
  // name.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  switch (request.Kind) {
    case TFileKind::Open:
      dlg.setFileMode(QFileDialog::ExistingFile);
      dlg.setDirectory(request.Proposed);
      break;
    case TFileKind::OpenMany:
      dlg.setFileMode(QFileDialog::ExistingFiles);
      dlg.setDirectory(request.Proposed);
      break;
    case TFileKind::Save:
      // No file mode is set here: the default one accepts a name that does not exist yet.
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.selectFile(request.Proposed);
      break;
    case TFileKind::Directory:
      dlg.setFileMode(QFileDialog::Directory);
      dlg.setOption(QFileDialog::ShowDirsOnly);
      dlg.setDirectory(request.Proposed);
      break;
  }
  // A folder chooser takes no name filters. "A;;B" becomes two filters, and the preselected one is
  // set after the list it belongs to.
  if (request.Kind != TFileKind::Directory && !request.Filter.isEmpty()) {
    dlg.setNameFilters(request.Filter.split(QStringLiteral(";;")));
    if (!request.SelectedFilter.isEmpty()) dlg.selectNameFilter(request.SelectedFilter);
  }
  // Named like the message boxes, so that a script answers a chooser as a user does; the
  // buttons last, since the accept mode makes them anew.
  dlg.setObjectName(QStringLiteral("dlgChooseFile"));
  if (auto* buttons = dlg.findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : buttons->buttons())
      b->setObjectName(buttons->buttonRole(b) == QDialogButtonBox::AcceptRole
                           ? QStringLiteral("btnOk")
                           : QStringLiteral("btnCancel"));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return {dlg.selectedFiles().first(), dlg.selectedNameFilter(), dlg.selectedFiles()};
}

// Carries the filter both ways through the pointer. On cancel, or when the reply names no filter,
// the caller's value stays as it was, so it can be kept for the next call.
QString Choose(TFileRequest request, QWidget* parent, QString* selectedFilter = nullptr) {
  if (selectedFilter) request.SelectedFilter = *selectedFilter;
  const TFileReply reply = ShowFile(request, parent);
  if (selectedFilter && !reply.Path.isEmpty() && !reply.SelectedFilter.isEmpty())
    *selectedFilter = reply.SelectedFilter;
  return reply.Path;
}

}  // namespace

void SetFileAnswerer(TFileAnswerer answerer) { FileAnswerer() = std::move(answerer); }

QString ChooseOpenFile(const QString& caption, const QString& dir, const QString& filter,
                       QWidget* parent) {
  return Choose({TFileKind::Open, caption, dir, filter, {}}, parent);
}

QString ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter,
                       QWidget* parent, QString* selectedFilter) {
  return Choose({TFileKind::Save, caption, proposed, filter, {}}, parent, selectedFilter);
}

QString ChooseDirectory(const QString& caption, const QString& dir, QWidget* parent) {
  return Choose({TFileKind::Directory, caption, dir, {}, {}}, parent);
}

QStringList ChooseOpenFiles(const QString& caption, const QString& dir, const QString& filter,
                            QWidget* parent) {
  // Calls ShowFile directly because Choose returns only the single Path.
  const TFileReply reply = ShowFile({TFileKind::OpenMany, caption, dir, filter, {}}, parent);
  if (!reply.Paths.isEmpty()) return reply.Paths;
  // A scripted reply made with Queue fills only Path; it counts here as a list of one.
  return reply.Path.isEmpty() ? QStringList() : QStringList{reply.Path};
}

TScriptedFiles::TScriptedFiles() {
  // The lambda holds this, so the object must stay at its address while installed; the deleted
  // copy operations keep it there.
  SetFileAnswerer([this](const TFileRequest& request) {
    FRequests.push_back(request);
    // With the script used up, the empty Path reads as cancelled; the request has still been
    // recorded.
    if (FReplies.empty()) return TFileReply{};
    TFileReply reply = FReplies.front();
    FReplies.erase(FReplies.begin());
    return reply;
  });
}

// Clears the answerer before the lists are destroyed, so no later call reaches a dead object. This
// leaves the real dialogs in place, not an answerer set earlier.
TScriptedFiles::~TScriptedFiles() { SetFileAnswerer({}); }

TScriptedMessages::TScriptedMessages() {
  SetMessageAnswerer([this](const TMsgRequest& request) {
    FShown.push_back(request);
    if (!FReplies.empty()) {
      // Copied out first, because erase destroys the front element.
      TMsgReply reply = FReplies.front();
      FReplies.erase(FReplies.begin());
      return reply;
    }
    TMsgReply reply = FDefault;
    // An Input whose default reply has no text answers with the prompt's initial text, as a user
    // pressing OK at once would. Queued replies return earlier, so a queued Ok with empty text
    // stays empty.
    if (request.Kind == TMsgKind::Input && reply.Text.isEmpty()) reply.Text = request.InputDefault;
    return reply;
  });
}

TScriptedMessages::~TScriptedMessages() { SetMessageAnswerer({}); }

QStringList TScriptedMessages::Texts() const {
  QStringList texts;
  for (const auto& m : FShown) texts << m.Text;
  return texts;
}
