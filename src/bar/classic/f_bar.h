#pragma once
// TfrmBar ("Чек-замовлення"): the classic order list of the bar. On the left the orders of the
// current shift served by this cash desk, on the right the lines of the chosen order, below
// them the sum to pay and the change, the state buttons and the table panels. The main
// window's tool bar acts on it (new order, state, cancel, history, conversion, deposit).
//
// What differs from a plain list: the administrator's line filter is a fixed set of bound
// conditions switched by settings (bar.filter.minposstate, bar.filter.maxposstate), never SQL
// text from the settings; cancelling refuses paid orders and writes its log row in the delete's
// own transaction; a line deletion is logged once it is done, with what was deleted; "Оплачено"
// and the history copy report failures; the state is always one of 0 to 5.

#include <QList>

#include "forms/f_parentchild.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TBarScale;
class TDBGrid;
class TFbDataSet;
class TFbDataSetModel;
class TDecimal;

class TfrmBar : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmBar(const TWindowContext& context, QWidget* parent = nullptr);
  ~TfrmBar() override;
  static const TListWindowDecl& Declaration();

  // SelfInitialize: the framework's step, the lists, the legend, the scale, the table panels.
  void InitializeForm() override;
  void LoadFormSettings() override;
  // The settings of the logged-in user: own or all waiters, closed orders, the line filter.
  Q_INVOKABLE void ReloadUserSettings();

  // The main window's commands reach these by name (u_barslots.h).
  Q_INVOKABLE void NewOrder();
  // True when the order was deleted.
  Q_INVOKABLE bool DelOrder();
  // True when the state was stored.
  Q_INVOKABLE bool ChangeOrderState(int NewState);
  // The current order and its lines as a history copy; true when both were stored.
  Q_INVOKABLE bool SaveDocToHistory();
  // The current order (0 without one), its waiter (0 without one) and state (-1 without one).
  Q_INVOKABLE int CurrentOrderID() const;
  Q_INVOKABLE int CurrentOrderWaiterID() const;
  Q_INVOKABLE int CurrentOrderState() const;

  void ScanDocumentCode(int codeType, qint64 id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;
  void ProcessEvent(const QString& eventName, int eventCount) override;
  void DocSavePos() override;
  void DocLoadPos() override;

  QAbstractItemModel* HeaderDS() const override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* FilteredDS() const override;
  QAbstractItemModel* IntCAgentDS() const override;
  qint64 DocumentID() const override { return CurrentOrderID(); }

  // Button handlers (public for the tool bar and the program's tests through the buttons).
  void btnAddClick();
  void btnDelClick();
  void btnToKitchenClick();
  void btnToServeClick();
  void btnPaidClick();
  void btnRefreshWeightClick();

  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TFbDataSet* fdsDividedCheck = nullptr;
  TFbDataSet* fdsTableTimes = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbContents = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;
  QPushButton* btnRefreshWeight = nullptr;
  QPushButton* btnToKitchen = nullptr;
  QPushButton* btnToServe = nullptr;
  QPushButton* btnPaid = nullptr;
  QLabel* lblSumm = nullptr;
  QLineEdit* edtPayed = nullptr;
  QLabel* lblRest = nullptr;
  QWidget* pnlBottom = nullptr;
  QWidget* pnlTablesState = nullptr;
  QList<QLabel*> LegendLabels;  // "Значення кольорів:", then states 0 to 5
  QTimer* tmrTables = nullptr;
  TBarScale* Weight = nullptr;

  QList<qint64> GlobalCheckList;
  int GlobalVisibleDelete = 6;

  // ---- table panels (f_bar_tables.cpp) ----
  // The squares of the cash desk's tables, one row per hall.
  void BuildTablePanels();
  void RenewTableTimes();
  // A click on the square of a table: find its order, or (move) move the order or the ticked
  // lines there.
  void TableSquareClick(int tableId, bool move);
  QWidget* TableSquare(int tableId) const;

 private:
  void BuildControls();
  void BuildLegend();
  TSettingsNode Behaviour() const;
  void PostPending();
  void RereadOrder();
  void ShowSumm();
  void ShowRest();
  void UpdateDelButton();
  void OrderChanged();
  void TypeGoodsCode(const QString& text);
  // Whether the goods catalogue holds the code as it is (a short code of the back office).
  bool IsCatalogueCode(const QString& code) const;
  bool EvaluateCell(const QString& field, const QString& text, const QVariant& current,
                    QVariant* value);
  void AmountChanged();
  void LineAfterPost();
  void StartWeighing(bool fromButton);
  void WeightRead(const TDecimal& weight, const QString& reading);
  void MoveTickedLines(int tableId);
  void MoveOrder(int tableId);
  QString CurrentShiftSQL() const;

  qint64 PosHeader = -1;
  qint64 PosContent = -1;
  bool RedrawInProcess = false;
  bool WeightInProcess = false;
  bool FWeighingPost = false;
  bool FAmountEditing = false;
  bool FCodeEntryPending = false;
  // The line's amount when its edit began, and the user-action row its posted change writes.
  QVariant FAmountBeforeEdit;
  QString FAmountChangeLog;
  qint64 FLastOrderID = -2;
  TFbDataSetModel* FHeadersModel = nullptr;
  TFbDataSetModel* FContentsModel = nullptr;
  TFbDataSetModel* FDividedModel = nullptr;
};
