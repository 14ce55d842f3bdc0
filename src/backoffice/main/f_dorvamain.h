#pragma once
// Korvena: склад: the back office's main window. After start it logs the user in by the
// access token of KORVENA_TOKEN or through the login dialog; the rights level decides what
// the login changes (a seller keeps the unregistered layer, an analyst's write transaction
// becomes read-only).

#include <QList>

#include "f_parentmain.h"

class QFrame;
class QToolButton;

class TfrmDorvaMain : public TfrmParentMain {
  Q_OBJECT

public:
  explicit TfrmDorvaMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;
  // Dorva's keys of the default layer (the cash handover's passcash.* and mailinfo.*).
  void AddProgramDefaults(TAppSettings& settings) override;
  // The window table by document type: the registered window of dtype, given id; then the
  // active window is maximised and takes the period when one is passed.
  void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate, int storageId) override;
  using TfrmParentMain::ShowDocument;
  // Dorva's windows (also walked without a main window by the schema test).
  static void RegisterWindows(TWindowRegistry& registry);
  // The login through the login dialog (also the tool button "Зареєструватись").
  void LoginByDialog();
  // The login by access token; false when the database refuses the token (or has no answer).
  bool LoginByToken(const QString& token);
  // Starts the currency-rate import of the current settings on a thread of its own (nothing
  // when it is not enabled); nothing waits for it.
  void UpdateCurrencyCourses();

  // The task buttons: one per open child window, in the order the windows were opened; the
  // active window's caption is bold. A click brings the window to the front, the middle
  // button closes it. The database-message poll runs while a child window is open.
  void AddFormButton(TfrmParentBase* form) override;
  void DelFormButton(TfrmParentBase* form) override;
  void ActFormButton(TfrmParentBase* form) override;
  // The caption of a task button for a window caption.
  static QString FormButtonCaption(const QString& caption);
  QFrame* pnlFormButtons = nullptr;
  QList<QToolButton*> FormButtons() const { return FFormButtons; }

private:
  void BuildFormButtonPanel();
  void ArrangeFormButtons();
  void DropFormButton(QObject* form);
  QList<QToolButton*> FFormButtons;
  static constexpr int kLastDocumentType = 70;
  static constexpr int kNoWindowType = 22;
  // Rights 5 (analyst) browse only: the write transaction's parameters become read-only;
  // every other login gets the write transaction back.
  void ApplyWriteMode();
  // Later steps of a dialog login: the currency-rate import.
  void StartCurrencyImport();
};
