#pragma once
// TdlgPayCredyt: turns a counterparty's goods credit marked for conversion into an outgoing
// document: a new one or one of the counterparty's open documents of the chosen kind
// (outgoing delivery, sales receipt, bill). OK runs CONVERT_TOVCREDYT in one transaction; a
// refusal is shown and the dialog stays open, so the caller's Cancel path still runs.
// Callers set ExtContragent, mark the rows (MOVEOUT = 1) and show the dialog; they read
// nothing else from it. Created once (dlgPayCredyt). Main thread only.

#include "forms/f_parentdlg.h"

class QCheckBox;
class QComboBox;

class TdlgPayCredyt : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPayCredyt(const TWindowContext& context, QWidget* parent = nullptr);

  int ExtContragent() const { return FExtContragent; }
  // Stores the counterparty and refills the document numbers of the selected kind.
  void SetExtContragent(int id);
  // The document type of the selected kind: 2, 3 or 9.
  int DocType() const;
  // The chosen open document's id, 0 for "Новий документ".
  int DocID() const;

  QComboBox* cmbDocType = nullptr;
  QComboBox* cmbDocNumber = nullptr;
  QCheckBox* chbAutoCommit = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  void FillNumbers();
  int FExtContragent = -1;
};

TdlgPayCredyt* dlgPayCredyt(const TWindowContext& context);
