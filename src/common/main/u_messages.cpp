/*
 * Sends message boxes, text prompts and file choices through two internal functions, Show and
 * ShowFile, which ask an installed answerer first and open a Qt dialog only when there is none.
 * The public functions pack their arguments into a request and reduce the reply to a plain value.
 * The two answerers are process-wide and independent, so code can answer messages while files are
 * still asked of the user. The scripted classes are answerers for as long as they live, recording
 * requests and handing out prepared replies.
 */
#include "u_messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <vector>

namespace {

TMsgAnswerer& Answerer() {
  static TMsgAnswerer answerer;
  return answerer;
}

QString AppTitle() { return QApplication::applicationDisplayName(); }

// An answerer's reply goes back as it is, before the caption is worked out, so it sees an empty
// Caption where the user would see the application's name.
TMsgReply Show(const TMsgRequest& request, QWidget* parent) {
  if (Answerer()) return Answerer()(request);
  if (!parent) parent = QApplication::activeWindow();
  const QString caption = request.Caption.isEmpty() ? AppTitle() : request.Caption;
  switch (request.Kind) {
    case TMsgKind::Information:
      QMessageBox::information(parent, caption, request.Text);
      return {};
    case TMsgKind::Warning:
      QMessageBox::warning(parent, caption, request.Text);
      return {};
    case TMsgKind::Error:
      QMessageBox::critical(parent, caption, request.Text);
      return {};
    case TMsgKind::YesNo: {
      // No is the default button, so a bare Enter declines; any result but Yes counts as No.
      const auto b = QMessageBox::question(parent, caption, request.Text,
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
      return {b == QMessageBox::Yes ? TMsgAnswer::Yes : TMsgAnswer::No, {}};
    }
    case TMsgKind::YesNoCancel: {
      const auto b = QMessageBox::question(
          parent, caption, request.Text,
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
      return {b == QMessageBox::Yes  ? TMsgAnswer::Yes
              : b == QMessageBox::No ? TMsgAnswer::No
                                     : TMsgAnswer::Cancel,
              {}};
    }
    case TMsgKind::Input: {
      bool ok = false;
      const QString text = QInputDialog::getText(parent, caption, request.Text, QLineEdit::Normal,
                                                 request.InputDefault, &ok);
      return {ok ? TMsgAnswer::Ok : TMsgAnswer::Cancel, text};
    }
  }
  return {};
}

}  // namespace

// An empty function brings the dialogs back.
void SetMessageAnswerer(TMsgAnswerer answerer) { Answerer() = std::move(answerer); }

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
  // Only the caption changes: the kind stays YesNo, so the icon and buttons are the same.
  if (warning) request.Caption = QObject::tr("Увага");
  return Show(request, parent).Answer == TMsgAnswer::Yes;
}

TMsgAnswer AskYesNoCancel(const QString& text, QWidget* parent) {
  return Show({TMsgKind::YesNoCancel, {}, text, {}}, parent).Answer;
}

// nullopt means the prompt was declined. Accepted text may be empty, so callers must test the
// optional, not the text.
std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                 const QString& initial, QWidget* parent) {
  const TMsgReply reply = Show({TMsgKind::Input, caption, prompt, initial}, parent);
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
  // Qt's own dialog is built of child widgets that code can find by name; a platform dialog is
  // not.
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
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.selectFile(request.Proposed);
      break;
    case TFileKind::Directory:
      dlg.setFileMode(QFileDialog::Directory);
      dlg.setOption(QFileDialog::ShowDirsOnly);
      dlg.setDirectory(request.Proposed);
      break;
  }
  if (request.Kind != TFileKind::Directory && !request.Filter.isEmpty()) {
    // "Text (*.txt);;All (*)" becomes two entries; the list must be set before one of them can be
    // selected.
    dlg.setNameFilters(request.Filter.split(QStringLiteral(";;")));
    if (!request.SelectedFilter.isEmpty()) dlg.selectNameFilter(request.SelectedFilter);
  }
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return {dlg.selectedFiles().first(), dlg.selectedNameFilter(), dlg.selectedFiles()};
}

// selectedFilter is read and written: it preselects a filter, then takes the one used. After a
// cancel, or a reply that names no filter, the caller's value stays.
QString Choose(TFileRequest request, QWidget* parent, QString* selectedFilter = nullptr) {
  if (selectedFilter) request.SelectedFilter = *selectedFilter;
  const TFileReply reply = ShowFile(request, parent);
  if (selectedFilter && !reply.Path.isEmpty() && !reply.SelectedFilter.isEmpty())
    *selectedFilter = reply.SelectedFilter;
  return reply.Path;
}

}  // namespace

void SetFileAnswerer(TFileAnswerer answerer) { FileAnswerer() = std::move(answerer); }

QString ChooseOpenFile(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) {
  return Choose({TFileKind::Open, caption, dir, filter, {}}, parent);
}

QString ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter, QWidget* parent,
                       QString* selectedFilter) {
  return Choose({TFileKind::Save, caption, proposed, filter, {}}, parent, selectedFilter);
}

QString ChooseDirectory(const QString& caption, const QString& dir, QWidget* parent) {
  return Choose({TFileKind::Directory, caption, dir, {}, {}}, parent);
}

QStringList ChooseOpenFiles(const QString& caption, const QString& dir, const QString& filter, QWidget* parent) {
  const TFileReply reply = ShowFile({TFileKind::OpenMany, caption, dir, filter, {}}, parent);
  // A reply that fills only Path counts as a one-file choice; with both empty the list is empty
  // too, meaning cancelled.
  if (!reply.Paths.isEmpty()) return reply.Paths;
  return reply.Path.isEmpty() ? QStringList() : QStringList{reply.Path};
}

// The lambda keeps this, so the object must stay at its address while installed. Replies are used
// first to last; after them a request gets an empty reply, which reads as cancelled.
TScriptedFiles::TScriptedFiles() {
  SetFileAnswerer([this](const TFileRequest& request) {
    FRequests.push_back(request);
    if (FReplies.empty()) return TFileReply{};
    TFileReply reply = FReplies.front();
    FReplies.erase(FReplies.begin());
    return reply;
  });
}

// Clears the answerer; one installed earlier is not put back.
TScriptedFiles::~TScriptedFiles() { SetFileAnswerer({}); }

// A queued reply is returned exactly as given, even an Input reply with empty text. After the
// queue, a copy of FDefault serves, so filling in its text leaves FDefault unchanged.
TScriptedMessages::TScriptedMessages() {
  SetMessageAnswerer([this](const TMsgRequest& request) {
    FShown.push_back(request);
    if (!FReplies.empty()) {
      TMsgReply reply = FReplies.front();
      FReplies.erase(FReplies.begin());
      return reply;
    }
    TMsgReply reply = FDefault;
    // With InputDefault "12" and no text in FDefault, the reply carries "12", as if the proposal
    // were left untouched.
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
