/*
 * Binds a goods item id and an optional serial number to the stored procedure GET_TOVARHISTORY and
 * shows its rows in a read-only grid. FTovarID, FTovarName and FTovarSerial hold the current
 * request; scans, the goods picker, the serial dialog and the reset button change them and go
 * through Reopen, which closes and opens the dataset again. Setting the serial alone reads
 * nothing, so code that sets both sets the serial before calling SetTovarID. The window title
 * follows SetTovarName, not the id.
 */
#include "goods/d_tovarhist.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/u_logger.h"
#include "goods/d_restserial.h"
#include "goods/u_goodsui.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"

// Sets up the statement and the widgets but reads nothing: the dataset stays closed until the
// first Reopen, so the button handlers must cope with a closed one.
TdlgTovarHistory::TdlgTovarHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTovarHistory"));
  setWindowTitle(QStringLiteral("Історія руху товару"));
  fdsTovarHistory = new TFbDataSet(Context().Database, this);
  fdsTovarHistory->setObjectName(QStringLiteral("fdsTovarHistory"));
  fdsTovarHistory->SetSelectSQL(
      QStringLiteral("select DOC_ID, DOC_TYPE, DOC_NAME, DOC_DATE, TOVAR_CODE, TOVAR_AMOUNT, "
                     "PRICE_INC, PRICE_OUT, PRICE_SLL, "
                     "SEND_STORAGE, RECEIVE_STORAGE, CAGENT_INT, CAGENT_EXT, CURRENT_AMOUNT, NOTE, "
                     "SERIAL_NUMB, OPERATOR_NAME "
                     "from GET_TOVARHISTORY(:TOVAR_ID, :TOVAR_SERIAL)"));
  // Each entry ties a handler to the member that receives its button. AddCommandButtons has to run
  // before the toolbar loop below, which reads those members and would otherwise find them null.
  static const TCommand<TdlgTovarHistory> kCommands[] = {
      {.Name = "btnGotoDoc",
       .Caption = "До документу",
       .Hint = "Перейти до виділеного документу",
       .Click = &TdlgTovarHistory::btnGotoDocClick,
       .Button = &TdlgTovarHistory::btnGotoDoc},
      {.Name = "btnSelectTovar",
       .Caption = "Товар…",
       .Hint = "Вибрати товар зі списку",
       .Click = &TdlgTovarHistory::btnSelectTovarClick,
       .Button = &TdlgTovarHistory::btnSelectTovar},
      {.Name = "btnResetSerial",
       .Caption = "Усі номери",
       .Hint = "Скинути фільтр по серійному номеру",
       .Click = &TdlgTovarHistory::btnResetSerialClick,
       .Button = &TdlgTovarHistory::btnResetSerial},
      {.Name = "btnShowRestSerial",
       .Caption = "SN",
       .Hint = "Залишок по серійних номерах",
       .Click = &TdlgTovarHistory::btnShowRestSerialClick,
       .Button = &TdlgTovarHistory::btnShowRestSerial},
  };
  AddCommandButtons<TdlgTovarHistory>(this, ClientArea(), nullptr, kCommands);
  edbTovarHistory = new TDBGrid(ClientArea());
  edbTovarHistory->setObjectName(QStringLiteral("edbTovarHistory"));
  edbTovarHistory->SetModel(new TFbDataSetModel(fdsTovarHistory, this));
  // DOC_ID and DOC_TYPE are hidden here but must stay in the select list, because btnGotoDocClick
  // reads them from the dataset.
  edbTovarHistory->SetColumns({
      {.Field = "DOC_ID", .Caption = "ІД документу", .Width = 60, .Visible = false},
      {.Field = "DOC_TYPE", .Caption = "ІД типу", .Width = 50, .Visible = false},
      {.Field = "DOC_NAME", .Caption = "Тип документу", .Width = 150},
      {.Field = "DOC_DATE", .Caption = "Дата документу", .Width = 80},
      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
      {.Field = "TOVAR_AMOUNT", .Caption = "Кількість товару", .Width = 70},
      {.Field = "PRICE_INC", .Caption = "Прихід.ціна", .Width = 80},
      {.Field = "PRICE_OUT", .Caption = "Відпуск.ціна", .Width = 80},
      {.Field = "PRICE_SLL", .Caption = "Продаж.ціна", .Width = 80},
      {.Field = "SEND_STORAGE", .Caption = "Відправник", .Width = 120},
      {.Field = "RECEIVE_STORAGE", .Caption = "Одержувач", .Width = 120},
      {.Field = "CAGENT_INT", .Caption = "Вн. контрагент", .Width = 120, .Visible = false},
      {.Field = "CAGENT_EXT", .Caption = "Зовн. контрагент", .Width = 120, .Visible = false},
      {.Field = "CURRENT_AMOUNT", .Caption = "Залишок", .Width = 70},
      {.Field = "NOTE", .Caption = "Примітка", .Width = 150, .Visible = false},
      {.Field = "SERIAL_NUMB", .Caption = "Серійний номер", .Width = 120, .Visible = false},
      {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 120, .Visible = false},
  });
  edbTovarHistory->SetReadOnly(true);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  for (QToolButton* b : {btnGotoDoc, btnSelectTovar, btnResetSerial, btnShowRestSerial})
    bar->addWidget(b);
  bar->addStretch();
  layout->addLayout(bar);
  layout->addWidget(edbTovarHistory);

  GoodsUi::FitToMonitor(this);
}

// FTovarName keeps the raw name and only the title gets doubled apostrophes: O'Key is shown as
// 'O''Key'. Passing FTovarName back in, as btnResetSerialClick does, therefore never doubles them
// twice.
void TdlgTovarHistory::SetTovarName(const QString& name) {
  FTovarName = name;
  QString quoted = name;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  setWindowTitle(QStringLiteral("Історія руху товару '%1'").arg(quoted));
}

// Settings are saved before the close and read back once the rows are in, so a reopening carries
// over the user's changes. The first opening has nothing to save and only reads them.
void TdlgTovarHistory::Reopen() {
  if (fdsTovarHistory->Active()) {
    SaveFormSettings();
    fdsTovarHistory->Close();
  }
  fdsTovarHistory->SetParam(QStringLiteral("TOVAR_ID"), FTovarID);
  // An empty serial is bound as NULL, not as an empty string; this is how the request says that no
  // serial was chosen.
  fdsTovarHistory->SetParam(QStringLiteral("TOVAR_SERIAL"),
                            FTovarSerial.isEmpty() ? QVariant() : QVariant(FTovarSerial));
  fdsTovarHistory->Open();
  // The fields exist once the statement is prepared.
  for (const char* f : {"TOVAR_AMOUNT", "CURRENT_AMOUNT"})
    fdsTovarHistory->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.000"));
  // Prices get two decimals and the amounts above three: 12.5 reads 12.50 as a price and 12.500 as
  // an amount.
  for (const char* f : {"PRICE_INC", "PRICE_OUT", "PRICE_SLL"})
    fdsTovarHistory->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.00"));
  // The whole result is read first, then the cursor goes to its last row.
  fdsTovarHistory->FetchAll();
  fdsTovarHistory->Last();
  ReloadFormSettings();
}

void TdlgTovarHistory::SetTovarID(int id) {
  FTovarID = id;
  Reopen();
}

void TdlgTovarHistory::ScanBarcode(const QString& code) {
  // The goods item through the internal barcodes of incoming delivery lines.
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(
        QStringLiteral("select first 1 b.TOVAR_ID, t.NAME from INC_DELIVERYBODY b join R_TOVAR t "
                       "on t.ID = b.TOVAR_ID "
                       "where b.INT_EAN13 = :CODE order by b.ID"));
    // Several delivery lines may carry one code; the line with the lowest ID decides which goods
    // item is shown.
    q.SetParam(QStringLiteral("CODE"), code);
    q.ExecQuery();
    // An unknown code is only logged, and the history on screen stays as it was.
    if (q.Eof()) {
      LogLine(llWarn, QStringLiteral("No delivery line carries the code %1").arg(code));
      return;
    }
    // Both values are copied out before the query is closed, since the calls below run a statement
    // of their own.
    const int id = q.Field(0).Value().toInt();
    const QString name = q.Field(1).Value().toString();
    q.Close();
    SetTovarName(name);
    SetTovarID(id);
  } catch (const EFbError& e) {
    // The try block also covers the reopening inside SetTovarID, so an EFbError from the history
    // query ends here in the log too.
    LogLine(llError, QStringLiteral("Goods code %1 not looked up: %2").arg(code, e.Message()));
  }
}

void TdlgTovarHistory::ScanOtherCode(const QString& code) {
  FTovarSerial = code;
  Reopen();
}

void TdlgTovarHistory::btnGotoDocClick() {
  // Covers a dialog whose history was never opened and an item without movements; in both cases
  // there is no row to take a document from.
  if (!fdsTovarHistory->Active() || fdsTovarHistory->IsEmpty()) return;
  TWindowHost* main = Host();
  if (!main) return;
  main->ShowDocument(fdsTovarHistory->FieldValue(QStringLiteral("DOC_ID")).toLongLong(),
                     fdsTovarHistory->FieldValue(QStringLiteral("DOC_TYPE")).toInt(), {}, {}, 0);
  SetModalResult(mrOk);
}

void TdlgTovarHistory::btnSelectTovarClick() {
  const auto& pick = SharedDialogs().PickGoods;
  if (!pick) return TSharedDialogs::NotAvailable(QStringLiteral("Пошук товару"));
  TGoodsPickRequest request;
  request.AllowEdits = true;
  request.TovarID = FTovarID;
  // The pick takes the same route as a scanned code, title included. An empty result changes
  // nothing.
  if (const auto picked = pick(Context(), request)) ScanBarcode(picked->TovarCode);
}

// The item stays the same; only the serial is dropped before the rows are read again.
void TdlgTovarHistory::btnResetSerialClick() {
  FTovarSerial.clear();
  Reopen();
  SetTovarName(FTovarName);
}

void TdlgTovarHistory::btnShowRestSerialClick() {
  TdlgRestSerial* dlg = dlgRestSerial(Context());
  dlg->SetTovarName(FTovarName);
  dlg->SetTovarID(FTovarID);
  // The chosen serial is handled like a scanned one: it replaces the filter for the current item.
  // Any other way of closing keeps the present filter.
  if (dlg->ShowModal() == mrOk) ScanOtherCode(dlg->TovarSerial());
}

TdlgTovarHistory* dlgTovarHistory(const TWindowContext& context) {
  return SingleDialog<TdlgTovarHistory>(context);
}

void ShowTovarHistory(const TWindowContext& context, int tovarId, const QString& name,
                      const QString& serial) {
  TdlgTovarHistory* dlg = dlgTovarHistory(context);
  // The dialog is reused and still holds the last caller's values. The serial goes first because
  // SetTovarID runs the query: the other way round, the rows would be read with the previous
  // serial.
  dlg->SetTovarSerial(serial);
  dlg->SetTovarName(name);
  dlg->SetTovarID(tovarId);
  dlg->ShowModal();
}
