#pragma once
// TfrmRepair ("Ремонт виробу", document type 32): the repair desk's working window. On the left
// the open repairs with today's intakes and returns, on the right the current repair's
// description, its part lines, the stock warning, the discount, the amount paid and the change.
// The main window sends it the tool-bar commands; completion and refusal are its own buttons.
// Every statement it runs is declared in its declaration (the schema test prepares them).

#include <QVariantList>

#include "forms/f_parentchild.h"
#include "u_decimal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TDBGrid;
class TFbDataSet;
class TfrmServiceMain;

class TfrmRepair : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRepair(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  // A declared statement's text (datasets and one-off statements alike).
  static QString Sql(const char* name);

  void InitializeForm() override;  // SelfInitialize
  void ReloadForm() override;
  void ProcessEvent(const QString& eventName, int eventCount) override;
  void ScanDocumentCode(int codeType, qint64 id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  QAbstractItemModel* HeaderDS() const override;
  QAbstractItemModel* PrintingDS() const override;
  qint64 DocumentID() const override { return RepairID(); }

  void NewRepair();
  // Repair: tovar_id, tovar_serial, tovar_state, repair_defect, repair_note, repair_note2,
  // client_name, client_phone of an earlier repair.
  void NewCloneRepair(const QVariantList& Repair);
  void EditRepair();
  void DelRepair();
  // The hand-back for the worker (already resolved from a card or a login) with their rights.
  void ReturnRepair(int WorkerID, int WorkerRights);
  void DrawRestCode(const QString& TovarCode);
  QString GetCancelReasonStr(int ReasonCode) const;
  void ShowRepairInfo();

  void btnAddClick();
  void btnDeleteClick();
  void btnUndeleteClick();
  void btnSuccessClick();
  void btnNonSuccessClick();
  // Discount typed in hryvnias or per cent; a refused value leaves the price as it was.
  void edtReduceChange();
  void edePercReduceChange();
  void edtPayedChange();
  // Text typed into a part-line cell: "+n"/"-n" change the value, anything else is an
  // expression; a text that is not one keeps the cell.
  static bool CellExpression(const QString& text, const QVariant& current, QVariant* value);

  bool HasRepair() const;
  qint64 RepairID() const;
  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbContents = nullptr;
  QLabel* lblTovarName = nullptr;
  QLabel* lblDefect = nullptr;
  QLabel* lblAddInfo = nullptr;
  QLabel* lblRestCode = nullptr;
  QLabel* lblCheckSumm = nullptr;
  QLabel* lblReduce = nullptr;
  QLabel* lblPercReduce = nullptr;
  QLabel* lblPayed = nullptr;
  QLabel* lblRest = nullptr;
  QLabel* txtClock = nullptr;
  QLineEdit* edtReduce = nullptr;
  QSpinBox* edePercReduce = nullptr;
  QLineEdit* edtPayed = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnUndelete = nullptr;
  QPushButton* btnSuccess = nullptr;
  QPushButton* btnNonSuccess = nullptr;
  QTimer* tmrClock = nullptr;

 private:
  TfrmServiceMain* Main() const;
  TSettingsNode Behaviour() const;
  void Build();
  void AfterHeaderScroll();
  void UpdateRepairButtons();
  void ShowReduce();
  void SyncContents();
  // Re-reads the list keeping the current repair (another desk's change, or one of ours).
  void ReloadRepairs();
  void RefreshRepair();
  void SettlePendingLine();
  bool FillIntake(bool clone);
  void WriteIntake(bool keepIntakeOperator);
  void SetDiscount(const TDecimal& sll);
  // The finishing SMS of the current repair: queued and confirmed, or why not.
  void QueueStatusSMS(bool success);
  bool FReduceChanging = false;
  // The repair whose paid sum is on screen: another repair starts with an empty one.
  qint64 FPayedRepairID = -1;
  bool FCodeEntryPending = false;
};

// The repair list's own texts, for the list and the search alike.
namespace RepairTexts {
// A device name shown without the leading "Стільниковий термінал " of the catalogue.
QString GridTovarName(const QString& name);
// The repair's information line ("Здав: ...") with its reason and SMS time.
QString AddInfo(const QString& name, const QString& phone, const QDateTime& incTime,
                const QString& state, const QString& complect);
}  // namespace RepairTexts
