#pragma once
// TfrmVetService: the vet clinic's sale window ("Ветслужба", document type 3). It sells
// through the sale screen's receipts and adds a client card edited in place, a name search
// with a drop-down of matches, the client's earlier receipts, a receipt type per receipt and
// one button per serving worker that closes the receipt under that worker's name.
//
// Rules the window keeps: counterparties up to id 3 are the system's (never edited from the
// card, never put on receipts); a card is stored only once it has a name; a worker closes
// only an open receipt with goods; reopening a closed receipt takes a login with rights and
// never touches a fiscalised one. Units: f_vetservice.cpp (set-up, receipts, scans),
// f_vetservice_card.cpp (client card, search, history). Main thread only.

#include <QFrame>
#include <QList>
#include <QPointer>

#include "forms/f_parentchild.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TDBGrid;
class TFbDataSet;

// A panel the user resizes with the mouse (a size grip in its corner); Caller is the control
// that opened it.
class TResizingPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TResizingPanel(QWidget* parent);
  QPointer<QWidget> Caller;
};

class TfrmVetService : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmVetService(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmVetService() override;
  static const TListWindowDecl& Declaration();

  void InitializeForm() override;  // SelfInitialize

  // ---- receipts and scans (f_vetservice.cpp) ----
  // The main window reaches these by name (new-receipt, cancel-receipt, counterparty picker).
  Q_INVOKABLE void CreateNewCheck();
  Q_INVOKABLE void DeleteCheck();
  void DrawCheckSumm();
  void ScanBarcode(const QString& code) override;
  // The serving worker's button: closes the current receipt under that worker.
  void CloseCheckByWorker(int workerId);
  // Writes the receipt's type (CR_VET_CHECKTYPES) and posts the header.
  void SetCheckType(const QVariant& typeId);
  // The line's note from the input box.
  void EditLineNote();
  qint64 CheckID() const;
  QList<QPushButton*> WorkerButtons() const { return FWorkerButtons; }
  void ProcessEvent(const QString& eventName, int eventCount) override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;
  qint64 DocumentID() const override { return CheckID(); }

  // ---- client card, search, history (f_vetservice_card.cpp) ----
  int ClientID() const { return FClientID; }
  Q_INVOKABLE void SetClientID(int value);
  // The card controls' focus: entering opens the card for editing, leaving stores it.
  void CardFieldEntered();
  void CardFieldLeft(QWidget* field);
  // Stores a card being edited; false when there was nothing to store.
  bool PostCard();
  void RefreshPredictions();
  void TakePrediction();
  void HidePredictions();
  bool HistoryShown() const;
  bool CardEditing() const;

  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsHistory = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TFbDataSet* fdsCagent = nullptr;
  TFbDataSet* fdsPredictions = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbHistory = nullptr;
  TDBGrid* edbContents = nullptr;
  TDBGrid* edbPredictions = nullptr;
  QSplitter* splReceipts = nullptr;
  QWidget* pnlReceipts = nullptr;
  QWidget* pnlTop = nullptr;
  QWidget* pnlBottom = nullptr;
  QLabel* lblCheckSumm = nullptr;
  QLineEdit* edtClientName = nullptr;
  QLineEdit* edtClientAddress = nullptr;
  QLineEdit* edtPhone = nullptr;
  QPlainTextEdit* memNotes = nullptr;
  QDateEdit* edeMemDate = nullptr;
  QComboBox* cmbClientCategory = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnOK = nullptr;
  TResizingPanel* pnlPredictions = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;
  bool EditKeyUp(QObject* sender, QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void BuildCard();
  void LayoutTop();
  void LayoutCard();
  void FillPickLists();
  void MakeWorkerButtons();
  bool HasCheck() const;
  bool CheckClosed() const;
  bool CheckDeleted() const;
  bool CheckOpen() const { return HasCheck() && !CheckClosed() && !CheckDeleted(); }
  static void PostOrCancel(TFbDataSet* ds);
  void HeaderPost();
  void SettleLines();
  // The lines follow the receipt list that has the focus (force: re-read).
  void TieLines(TFbDataSet* source, bool force = false);
  void AfterHeaderScroll();
  void SetClientByCard(int id, const QString& code);
  void OpenCard(int id);
  void ShowCard();
  void ShowHistory(bool shown);
  void OpenHistory(int clientId);
  void PickGoods();

  int FClientID = -1;
  bool FInScroll = false;
  bool FShowingCard = false;
  bool FTypeChanged = false;
  QString FCardName;  // the stored name of the card being edited
  TFbDataSet* FLinesSource = nullptr;
  QList<QPushButton*> FWorkerButtons;
};
