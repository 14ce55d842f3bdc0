#pragma once
// TReportService: what the window bases ask of their program's reports and mail (the main
// window owns them and hands them out through its host): printing the active window's
// document, the conversions it offers, and sending one e-mail. Main thread only.

#include <QList>
#include <QString>

#include <functional>

class TReportService {
 public:
  // The template picker for the type (0: the active list window's), then the print.
  virtual void PrintDocument(int docType) = 0;
  // The document types the active window converts to.
  virtual void SetConvertList(const QList<int>& types) = 0;
  // Sends one e-mail and returns at once; OnResult (main thread) learns whether it went.
  using TMailSentCallback = std::function<void(bool Failed)>;
  virtual void SendMail(const QString& Host, const QString& Subject, const QString& pTo,
                        const QString& CCList, const QString& From, const QString& TextBody,
                        const QString& HTMLBody, const QString& login, const QString& password,
                        const QString& attach, TMailSentCallback OnResult = {}) = 0;

 protected:
  TReportService() = default;
  ~TReportService() = default;
  TReportService(const TReportService&) = delete;
  TReportService& operator=(const TReportService&) = delete;
};
