#pragma once
// TSaleFiscal: the sale screen's fiscal module. It owns the hardware-service client, the
// fiscal queue service, the drain thread and the main-thread calls they share; it does the
// fiscal operations (the day's shift, fiscal receipts and returns, their cancellation, service
// cash, the fiscal queue), keeps the shift line and the queue badge, and makes the documents
// of the hardware-service printer.
//
// Owner: the sale screen, which hands it the screen's side (its receipts and the cash
// handover), the widgets it drives and the window context; the program's services come
// through that context. Main thread only. The operations wait at most 2 s for the service;
// a refusal or failure ends with the silent abort (EAbort) after its message.

#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>

#include <nlohmann/json.hpp>

#include "registry/u_windowcontext.h"
#include "u_decimal.h"
#include "u_salescreen.h"

class QDate;
class QDateTime;
class QLabel;
class QPushButton;
class QWidget;
class TFbDataSet;
class TPellixClient;
class TPRRODrainThread;
class TPRROMainCalls;
class TPRROService;
class TWindowHost;
class TfrmParentMain;
struct TPaymentParams;

// The screen's widgets the fiscal module drives; they outlive it.
struct TSaleFiscalWidgets {
  QWidget* Screen = nullptr;  // the parent of its messages
  QLabel* ShiftInfo = nullptr;
  QPushButton* PrintFiscalCheck = nullptr;
  QPushButton* FiscalQueue = nullptr;
};

class TSaleFiscal : public QObject {
 public:
  // Wires the fiscal buttons; nothing reaches the service before Setup.
  TSaleFiscal(const TWindowContext& context, TSaleScreenSide& screen,
              const TSaleFiscalWidgets& widgets);
  // The drain thread first, then the queue, then the client they share.
  ~TSaleFiscal() override;

  // Makes the client, and when the register is enabled and configured the queue and its
  // drain thread (a failure is logged and leaves the desk without fiscalisation).
  void Setup();

  TPellixClient* PellixClient() const { return FPellixClient.get(); }
  TPRROService* PRRO() const { return FPRRO.get(); }
  QString RRORegisterNumber() const { return FRRORegisterNumber; }
  // Kicks the drain thread; its kick number (0 without a thread), which DrainProcessedUpTo
  // reaches once a round started after the kick has ended.
  quint64 DrainRROQueue();
  quint64 DrainProcessedUpTo() const;

  // The service's information on the register's shift; false (logged, status line) when it
  // could not be had.
  bool GetRROShiftInfo(nlohmann::ordered_json& Info);
  void CheckOpenRROShift();
  void CloseRROShift(int ShiftID);
  void PrintRROCheck(int CheckID);
  void PrintRROReturnCheck(int CheckID);
  void CancelRROCheck(int CheckID);
  // Subtype 2 cash in, 4 cash out.
  void DoRROCashinout(int Subtype, const TDecimal& Summ);
  void btnPrintFiscalCheckClick();
  void btnFiscalQueueClick();

  // The shift line, the queue button and its badge.
  void RefreshShiftInfo();
  void DrawFiscalQueueBadge(int Count);
  // The current receipt's fiscal data for the reports (the main window's fiscal fields).
  void UpdateFiscalReceiptParams();

  // Documents for the hardware-service printer, read from committed data in a transaction of
  // their own. A printer failure is logged and shown; it never undoes the operation that printed.
  void PrintToPellix(const nlohmann::ordered_json& Doc);
  void PrintCheckToPellix(int CheckID);
  void PrintRROCheckToPellix(int CheckID);
  void PrintPaymentToPellix(const TPaymentParams& Params);
  void PrintRROPaymentToPellix(const TPaymentParams& Params);
  // The storno's fiscal number and the receipt it cancels.
  void PrintRROStCheckToPellix(const QString& RRODocumentID, int CancelledCheckID);
  void PrintDayreportToPellix(const QDate& ReportDate, const TDecimal& RestSumm,
                              const TDecimal& PassSumm);
  void PrintTaxReportToPellix(const QDate& StartDate, const QDate& StopDate);
  void PrintXReportToPellix(int ShiftID, const nlohmann::ordered_json& ShiftInfo, bool ZReport,
                            const nlohmann::ordered_json& ShiftDBInfo);

 private:
  TWindowHost& Host() const;
  TfrmParentMain* Main() const;
  // The current receipt of the screen.
  bool HasCheck() const;
  bool CheckClosed() const;
  qint64 CheckID() const;
  void RequirePRRO() const;
  int DrainShiftID();
  void ApplyLocalShift(int ShiftID, const QString& Cashier, const QDateTime& Start);
  bool EnsureActiveShift();
  void FiscalizeCheck(int CheckID, bool Return);
  bool SendShiftDocument(int ShiftID, int DocType);
  bool DiscardQueueDocument(int RRODocID, int LocalNum);

  TWindowContext FContext;
  TSaleScreenSide& FScreen;
  TSaleFiscalWidgets FWidgets;
  QString FRRORegisterNumber;
  QIcon FFiscalQueueGlyph;
  std::unique_ptr<TPellixClient> FPellixClient;
  std::unique_ptr<TPRROMainCalls> FMainCalls;
  std::unique_ptr<TPRROService> FPRRO;
  std::unique_ptr<TPRRODrainThread> FDrainThread;
};
