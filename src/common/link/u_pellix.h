#pragma once
// What the programs know about the local hardware service: its settings from this
// computer's host settings, its status as the event socket reports it, the fiscal
// register's state, and the receipt-check URL printed as a QR code.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include "core/u_yaml.h"
#include "u_decimal.h"

#include <memory>
#include <mutex>
#include <vector>

class TPellixSettings {
 public:
  // The `pellix` node missing: everything false, empty or 0.
  TPellixSettings() = default;
  // The host settings' `pellix` node; missing keys take their defaults, a nil node gives
  // the empty settings above.
  static TPellixSettings LoadFromNode(const TYamlNode& ANode);
  static TPellixSettings CreateForRedirect(const QString& AURL, const QString& ADeviceName);

  bool Enabled() const { return FEnabled; }
  QString URL() const { return FURL; }
  bool RROEnabled() const { return FRROEnabled; }
  int RROID() const { return FRROID; }
  QString RROName() const { return FRROName; }
  QString RROType() const { return FRROType; }
  bool RROTestmode() const { return FRROTestmode; }
  int RROReceiptTemplate() const { return FRROReceiptTemplate; }
  int RROStReceiptTemplate() const { return FRROStReceiptTemplate; }
  int RROPaymentTemplate() const { return FRROPaymentTemplate; }
  int RROXReportTemplate() const { return FRROXReportTemplate; }
  int RROZReportTemplate() const { return FRROZreportTemplate; }
  int RROTaxreportTemplate() const { return FRROTaxReportTemplate; }
  bool RROExciseEnabled() const { return FRROExciseEnabled; }
  QString RROQRCodeURL() const { return FRROQRCodeURL; }
  bool PrinterEnabled() const { return FPrinterEnabled; }
  QString PrinterName() const { return FPrinterName; }
  bool ScanerEnabled() const { return FScanerEnabled; }
  QString ScanerName() const { return FScanerName; }
  bool ScalesEnabled() const { return FScalesEnabled; }
  QString ScalesName() const { return FScalesName; }

  // The device part of the service's fiscal paths: RROName, else RROID in decimal.
  QString RRODeviceParam() const;

 private:
  bool FEnabled = false;
  QString FURL;
  bool FRROEnabled = false;
  int FRROID = 0;
  QString FRROName;
  QString FRROType;
  bool FRROTestmode = false;
  int FRROReceiptTemplate = 0;
  int FRROStReceiptTemplate = 0;
  int FRROPaymentTemplate = 0;
  int FRROXReportTemplate = 0;
  int FRROZreportTemplate = 0;
  int FRROTaxReportTemplate = 0;
  bool FRROExciseEnabled = false;
  QString FRROQRCodeURL;
  bool FPrinterEnabled = false;
  QString FPrinterName;
  bool FScanerEnabled = false;
  QString FScanerName;
  bool FScalesEnabled = false;
  QString FScalesName;
};

// One device worker of the service.
class TWorkerStatus {
 public:
  TWorkerStatus() = default;
  QString WorkerName, Status, StatusMessage, Device, DeviceType, DeviceSubtype;
  QDateTime LastActivity, LastEvent;  // invalid (0) when not reported
  int TotalEvents = 0;
  QString RedirectURL, RedirectName;
  QString KeyExpiryDate, RemoteStatus;
};

class TPellixStatus {
 public:
  TPellixStatus();
  TPellixStatus(const TPellixStatus&) = delete;
  TPellixStatus& operator=(const TPellixStatus&) = delete;

  // Applies a status message. The new status is built aside and replaces the old one only
  // when the text is a JSON object; elements that are not objects and timestamps that are
  // not in the service's machine form are skipped (the rest of the message still counts).
  // Returns false, leaving the status as it was, for a text that is not a JSON object.
  bool LoadFromJSON(const QString& JSONStr);
  void Reset();
  QString Gist() const;
  bool GetWorkerRedirect(const QString& AWorkerName, QString& RedirectURL,
                         QString& RedirectName) const;
  // (RedirectURL, RedirectName) per redirected scanner, in worker order.
  QList<QPair<QString, QString>> GetScannerRedirectURLs() const;

  QString GlobalStatus() const;
  QString Version() const;
  QDateTime StartTime() const;
  QDateTime CurrentTime() const;
  QString RawJSON() const;
  QList<TWorkerStatus> Workers() const;  // a copy, in message order

 private:
  mutable std::mutex FLock;
  QString FRawJSONStr;
  QString FGlobalStatus;
  QString FVersion;
  QDateTime FStartTime;
  QDateTime FCurrentTime;
  QList<TWorkerStatus> FWorkers;
};

// The service's timestamps: ISO 8601 ("2026-12-15T18:30:00", optionally with
// milliseconds and a zone) or "yyyy-MM-dd hh:mm:ss"; never the user's locale. Invalid when
// the text has neither form.
QDateTime ParsePellixTimestamp(const QString& text);

// The fiscal register's state (filled by the cash desk, read by report templates).
class TPRROStatus {
 public:
  QString FiscalNum() const { return FFiscalNum; }
  bool IsActiveShift() const { return FIsActiveShift; }
  int ActiveShiftID() const { return FActiveShiftID; }
  bool Available() const { return FAvailable; }
  QString OrgName() const { return FOrgName; }
  bool IsOldShift() const { return FIsOldShift; }
  int OldShiftID() const { return FOldShiftID; }
  QString ActiveShiftCachier() const { return FActiveShiftCashier; }
  QDateTime ActiveShiftStarted() const { return FActiveShiftStarted; }
  int ActiveShiftStatus() const { return FActiveShiftStatus; }

  void SetFiscalNum(const QString& v) { FFiscalNum = v; }
  void SetIsActiveShift(bool v) { FIsActiveShift = v; }
  void SetActiveShiftID(int v) { FActiveShiftID = v; }
  void SetAvailable(bool v) { FAvailable = v; }
  void SetOrgName(const QString& v) { FOrgName = v; }
  void SetIsOldShift(bool v) { FIsOldShift = v; }
  void SetOldShiftID(int v) { FOldShiftID = v; }
  void SetActiveShiftCachier(const QString& v) { FActiveShiftCashier = v; }
  void SetActiveShiftStarted(const QDateTime& v) { FActiveShiftStarted = v; }
  void SetActiveShiftStatus(int v) { FActiveShiftStatus = v; }

 private:
  QString FFiscalNum;
  bool FIsActiveShift = false;
  int FActiveShiftID = 0;
  bool FAvailable = false;
  QString FOrgName;
  bool FIsOldShift = false;
  int FOldShiftID = 0;
  QString FActiveShiftCashier;
  QDateTime FActiveShiftStarted;
  int FActiveShiftStatus = 0;
};

// The last payment, as start-up sets it before any payment: ids and type -1, storage and cash
// desk 0 (the host settings are not read yet), sum 0, today, not incoming, no reason.
struct TPaymentParams {
  int PaymentID = -1, ContragentID = -1, StorageID = 0, CashdeskID = 0, OperatorID = -1;
  TDecimal PaySumm;
  QString PayReason;
  QDate PayDate = QDate::currentDate();
  int PayType = -1;
  bool Incoming = false;
  QString RRODocumentID;
};

struct TFiscalReceiptParams {
  bool Available = false;
  QString FiscalNumber;
  QDate FiscalDate;
  QTime FiscalTime;
  TDecimal Summ;
  QString CheckURL;
};

// An endpoint of the service's API list.
struct TApiEndpoint {
  QString Name, Method, EndpointTemplate;
};

// The receipt-check path and query on the tax service's page; the host is a setting.
inline constexpr const char* RROQRCodeURLPathAndQuery =
    "/cashregs/check?id=%s&date=%s&time=%s&fn=%s&sm=%s";

// Fills the template's "%s" places in order with: the receipt's fiscal number, the date
// "yyyymmdd", the time "hh:nn:ss", the register's fiscal number, the sum with two decimals
// (rounded half away from zero) and ".". Values are URL-encoded; missing places leave values out,
// extra places stay empty; "%%" is one "%".
void FormatRROQRCodeURL(const QString& Template, const QString& ReceiptFiscalNumber,
                        const QString& RegistrarFiscalNumber, QString& URL, const TDecimal& Sum,
                        const QTime& Time, const QDate& Date);
