#pragma once
// TfrmMassSendSms ("СМС розсилка", document type 75): a list of clients (S_SMSQUEUE, each
// client once) filled one by one or by TdlgSelCustomers' criteria (FILL_SMS_QUEUE), and one
// message written into the SMS outbox S_LOGSMS for every distinct valid number of the list,
// after a question that names the count. A second run of the same message needs a change of
// the text or of the list. Main thread only.
#include "forms/f_parentchild.h"

class QLabel;
class QPlainTextEdit;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmMassSendSms : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmMassSendSms(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;

  void btnAddClientClick();
  void btnAddClientsClick();
  void btnDeleteClick();
  void btnClearClick();
  void btnSendClick();
  // The count line for the current text and list.
  void UpdateCount();

  TFbDataSet* fdsSMSQueue = nullptr;
  TDBGrid* edbSMSQueue = nullptr;
  QToolButton* btnAddClient = nullptr;
  QToolButton* btnAddClients = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnClear = nullptr;
  QPlainTextEdit* memSMSText = nullptr;
  QToolButton* btnSend = nullptr;
  QLabel* lblCount = nullptr;

 private:
  void Changed();
};
