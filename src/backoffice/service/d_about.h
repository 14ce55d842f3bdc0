#pragma once
// TdlgAbout and TdlgWhatsNew: the about dialog, and the database's change log, read once per
// run (newest first).

#include "forms/f_parentdlg.h"

class QLabel;
class QPlainTextEdit;

class TdlgAbout : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgAbout(const TWindowContext& context, QWidget* parent = nullptr);
  // The link label's address, opened with the system shell on a click.
  static QString SiteAddress();
  QLabel* lblLink = nullptr;
};

class TdlgWhatsNew : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgWhatsNew(const TWindowContext& context, QWidget* parent = nullptr);
  // The change log's text (also what the memo shows).
  static QString HistoryText(const TWindowContext& context);
  QPlainTextEdit* mmoWhatsNew = nullptr;
  int Reads() const { return FReads; }

 protected:
  void FormShow() override;

 private:
  int FReads = 0;
};
