#pragma once
// Korvena: склад: the back office's main window. After start it logs the user in by the
// access token of KORVENA_TOKEN or through the login dialog; the rights level decides what
// the login changes (a seller keeps the unregistered layer, an analyst's write transaction
// becomes read-only).

#include "f_parentmain.h"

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

private:
  static constexpr int kLastDocumentType = 70;
  static constexpr int kNoWindowType = 22;
  // Rights 5 (analyst) browse only: the write transaction's parameters become read-only;
  // every other login gets the write transaction back.
  void ApplyWriteMode();
  // Later steps of a dialog login: the currency-rate import.
  void StartCurrencyImport();
};
