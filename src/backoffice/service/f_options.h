#pragma once
// TfrmOptions: the system-wide settings (document type 57): the accounting work period, the
// database's key-value settings (editable by developers only, rows keyed by their name) and,
// for developers, the credential tool that prepares the stored form of a database user name
// or password.

#include "forms/f_parentchild.h"

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TfrmOptions : public TfrmParentChild {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 57;
  explicit TfrmOptions(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  // Both dates of the period in one transaction: either both are stored or neither.
  void btnPeriodOKClick();
  void btnCrypterClick();

  QCalendarWidget* mncStart = nullptr;
  QCalendarWidget* mncStop = nullptr;
  QPushButton* btnPeriodOK = nullptr;
  QLabel* lblResult = nullptr;
  TFbDataSet* fdsDBSettings = nullptr;
  TDBGrid* egrDBSettings = nullptr;
  QWidget* pnlCrypter = nullptr;
  QLineEdit* edtDecrypted = nullptr;
  QLineEdit* edtEncrypted = nullptr;
  QToolButton* btnCrypter = nullptr;
};
