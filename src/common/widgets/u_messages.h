#pragma once
// Every message box, question and input prompt the programs show goes through here, so that
// the running program shows real dialogs and tests answer them by script (nothing modal ever
// blocks a test, and every text the user sees can be asserted byte for byte).
//
// Main thread only.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

enum class TMsgKind { Information, Warning, Error, YesNo, YesNoCancel, Input };
enum class TMsgAnswer { Ok, Yes, No, Cancel };

// What one shown message looked like, as an answerer sees it.
struct TMsgRequest {
  TMsgKind Kind = TMsgKind::Information;
  QString Caption;
  QString Text;
  QString InputDefault;  // Input only
  bool Masked = false;   // Input only: the field hides what it holds (a secret)
  bool Warning = false;  // YesNo only: a warning question, shown with the warning icon
};

// The reply of an answerer: the button, and the typed text for Input.
struct TMsgReply {
  TMsgAnswer Answer = TMsgAnswer::Ok;
  QString Text;
};

// Replaces the real dialogs (tests): called for every message, in order.
using TMsgAnswerer = std::function<TMsgReply(const TMsgRequest&)>;

// Installs an answerer; an empty function restores the real dialogs.
void SetMessageAnswerer(TMsgAnswerer answerer);

// The button a real dialog of this kind has as its default (what Enter presses): No for a
// yes/no question, Cancel for yes/no/cancel and for a text prompt, Ok for the rest. Unattended
// runs answer with it.
TMsgAnswer DefaultAnswerOf(TMsgKind kind);

// The object names of the real dialogs, stable for scripts that drive the running program:
// "msgInformation", "msgWarning", "msgError", "msgQuestion" (both question kinds) and
// "dlgInputText"; their buttons "btnOk", "btnYes", "btnNo", "btnCancel".
QString MessageDialogName(TMsgKind kind);

void ShowInformation(const QString& text, QWidget* parent = nullptr);
void ShowWarning(const QString& text, QWidget* parent = nullptr);
void ShowError(const QString& text, QWidget* parent = nullptr);
// Yes/No question; true for Yes. `warning` shows the warning icon instead of the question.
bool AskYesNo(const QString& text, QWidget* parent = nullptr, bool warning = false);
// Yes/No/Cancel question.
TMsgAnswer AskYesNoCancel(const QString& text, QWidget* parent = nullptr);
// Text prompt with a caption; nullopt when cancelled.
std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                 const QString& initial = {}, QWidget* parent = nullptr);
// Text prompt for a secret (a token): the field is masked; nullopt when cancelled.
std::optional<QString> InputSecret(const QString& caption, const QString& prompt,
                                   const QString& initial = {}, QWidget* parent = nullptr);

// File choosers. Like the messages, they go through one place so that tests answer them by
// script. `filter` is in Qt's form ("CSV (*.csv);;Всі файли (*.*)"). The chosen path, or an
// empty string when the user cancelled.
enum class TFileKind { Open, Save, Directory, OpenMany };

struct TFileRequest {
  TFileKind Kind = TFileKind::Open;
  QString Caption;
  QString Proposed;  // the start folder or the proposed file name
  QString Filter;
  QString SelectedFilter;  // the filter shown first
};

struct TFileReply {
  QString Path;            // empty: cancelled
  QString SelectedFilter;  // empty: the one shown first
  QStringList Paths;       // OpenMany: every chosen file in the chooser's order (else only Path)
};

using TFileAnswerer = std::function<TFileReply(const TFileRequest&)>;
void SetFileAnswerer(TFileAnswerer answerer);

QString ChooseOpenFile(const QString& caption, const QString& dir, const QString& filter,
                       QWidget* parent = nullptr);
// `selectedFilter`, when given, holds the filter shown first and receives the one chosen.
QString ChooseSaveFile(const QString& caption, const QString& proposed, const QString& filter,
                       QWidget* parent = nullptr, QString* selectedFilter = nullptr);
QString ChooseDirectory(const QString& caption, const QString& dir, QWidget* parent = nullptr);
// Several existing files; empty when cancelled.
QStringList ChooseOpenFiles(const QString& caption, const QString& dir, const QString& filter,
                            QWidget* parent = nullptr);

// A test answerer for the file choosers: replies in order, then cancels; records requests.
class TScriptedFiles {
 public:
  TScriptedFiles();
  ~TScriptedFiles();
  TScriptedFiles(const TScriptedFiles&) = delete;
  TScriptedFiles& operator=(const TScriptedFiles&) = delete;

  void Queue(const QString& path, const QString& selectedFilter = {}) {
    FReplies.push_back({path, selectedFilter, {}});
  }
  // The reply of a chooser of several files.
  void QueueMany(const QStringList& paths) { FReplies.push_back({paths.value(0), {}, paths}); }
  const std::vector<TFileRequest>& Requests() const { return FRequests; }
  int Pending() const { return int(FReplies.size()); }

 private:
  std::vector<TFileRequest> FRequests;
  std::vector<TFileReply> FReplies;
};

// A test answerer that records every request and replies from a script (default: Ok/Yes
// with the default text); install with `Install()`, restored on destruction.
class TScriptedMessages {
 public:
  TScriptedMessages();
  ~TScriptedMessages();
  TScriptedMessages(const TScriptedMessages&) = delete;
  TScriptedMessages& operator=(const TScriptedMessages&) = delete;

  // Replies given in order; after they run out every question gets FDefault.
  void Queue(TMsgReply reply) { FReplies.push_back(std::move(reply)); }
  void SetDefault(TMsgReply reply) { FDefault = std::move(reply); }
  const std::vector<TMsgRequest>& Shown() const { return FShown; }
  QStringList Texts() const;
  void Clear() { FShown.clear(); }

 private:
  std::vector<TMsgRequest> FShown;
  std::vector<TMsgReply> FReplies;
  TMsgReply FDefault{TMsgAnswer::Yes, {}};
};
