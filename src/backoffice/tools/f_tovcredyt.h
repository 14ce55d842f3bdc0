#pragma once
// TfrmTovCredyt ("Товарний кредит", document type 19): the clients on the left and, for the
// chosen one, the goods handed on credit (S_TOVARCREDYT), rows queued for conversion on a
// yellow background, and the totals line (whole credit, current debt, queued part). Goods come
// in by scan, typed code or the picker; queued rows become an outgoing document through
// TdlgPayCredyt. DocumentID (what ShowDocument gives it) makes that counterparty current; an
// id not in the list leaves the current row. Main thread only.

#include "forms/f_parentchild.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmTovCredyt : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmTovCredyt(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void ReloadForm() override;
  void ScanBarcode(const QString& code) override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* ExtCAgentDS() const override;

  // The current counterparty's id (-1 when none).
  qint64 DocumentID() const override;
  void SetDocumentID(int cagentId);

  // The one routine of a scanned, typed or picked code: the current row takes it while it is
  // being edited without a quantity, else a new row; the quantity becomes 1 and the row posts.
  // Without a single counterparty chosen the user is told and nothing is added (false).
  bool AddCode(const QString& code);
  void RefreshTotals();
  // "Вибрати все": every row of the client takes the opposite of the current row's mark.
  void btnPickTovarClick();
  void btnSelectAllClick();
  // The mark of every row of the client whose note is the current row's (a null note
  // included), then the list again.
  void SetQueuedByNote(int queued);
  void btnDeleteClick();
  void btnConvertClick();
  void btnHistoryClick();
  void btnAddCagentClick();
  // "Підтвердити": a pending edit of the goods is posted.
  void btnPostClick();
  void btnCagentFirstClick();
  void btnCagentLastClick();
  void btnTovarFirstClick();
  void btnTovarLastClick();

  TFbDataSet* fdsContragents = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBGrid* edbContents = nullptr;
  QLineEdit* edtTovarCode = nullptr;
  QToolButton* btnPickTovar = nullptr;
  QToolButton* btnSelectAll = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnConvert = nullptr;
  QToolButton* btnHistory = nullptr;
  QToolButton* btnAddCagent = nullptr;
  QToolButton* btnPost = nullptr;
  QToolButton* btnCagentFirst = nullptr;
  QToolButton* btnCagentLast = nullptr;
  QToolButton* btnTovarFirst = nullptr;
  QToolButton* btnTovarLast = nullptr;
  QLabel* lblTotals = nullptr;
};
