#pragma once
// TfrmCodeChange: the replacement of a goods code in every stock record (document type 65):
// the goods whose stock records carry more than one code, the replacement itself through the
// database procedure REPLACE_CODE, and the history of replacements.
//
// The replacement skips the line triggers of the stock documents, and only inside its own
// transaction: SKIP_TRIGGERS is a context variable of that transaction, set and reset around
// the call with no event processing between, so no other work of the program (nor of any
// other connection) ever runs without its triggers.

#include "forms/f_parentchild.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmCodeChange : public TfrmParentChild {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 65;
  explicit TfrmCodeChange(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void ScanBarcode(const QString& code) override;
  void btnChangeCodeClick();
  void eneTovarButtonClick();

  TFbDataSet* fdsDoubleCodes = nullptr;
  TFbDataSet* fdsHistory = nullptr;
  TDBGrid* egrDoubleCodes = nullptr;
  TDBGrid* egrHistory = nullptr;
  QLineEdit* eneTovar = nullptr;
  QLabel* lblTovarName = nullptr;
  QLineEdit* eneNewCode = nullptr;
  QPushButton* btnChangeCode = nullptr;
  QLabel* lblResults = nullptr;

 private:
  void TakeDuplicateRow();
};
