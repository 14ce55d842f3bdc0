#pragma once
// TfrmDIDelivery: the incoming deliveries ("Прихідні накладні", document type 1). Besides the
// document base's work it sets the sell-price mark-up and the purchase-price discount of a
// whole delivery, counts labels to print and feeds the print queue, records serial numbers by
// scan (one by one or as a run), fills a delivery with the goods a supplier brings, offers the
// goods states of the settings, and lets an administrator or developer correct a line of a
// committed delivery after entering his credentials.
//
// Refusals and failures are told to the user (the status line or a message); nothing is
// reported as done that the database did not do. Main thread only.

#include <QStringList>

#include "u_journaldecl.h"

class QToolButton;

// A run of serial numbers between a remembered serial and a scanned one: same length, the
// same text before their last four characters and a numeric tail of five. The run holds the
// numbers between the two, both ends included, each once.
struct TSerialRun {
  bool Offered = false;  // the two serials look like a run: the question is asked
  QString Prefix;        // the text before the five-digit tails
  qint64 From = 0, To = 0;
  QString Error;  // why the offered run cannot be made (English, for the log): Yes stores nothing
  qint64 Count() const { return Offered && Error.isEmpty() ? To - From + 1 : 0; }
  QString Serial(qint64 n) const;
};

// The longest run stored at once; a longer one is refused before anything is stored.
inline constexpr qint64 kMaxSerialRun = 1000;

TSerialRun SerialRunBetween(const QString& previous, const QString& scanned);

// The rights levels that may correct a line of a committed delivery: administrator and
// developer (the analyst is read-only, the manager may not change committed documents).
bool MayCorrectCommittedLines(int rights);

class TfrmDIDelivery : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIDelivery(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void FillHeaderPickLists() override;
  void ScanOtherCode(const QString& code) override;

  // Ctrl+G: PRINT_LABELS of every line from the price history and the revalued stock.
  void CalcPrintLabels();
  // Ctrl+M: the correction of the current line of a committed delivery.
  void CorrectClosedLine();
  // The commands under the lines and headers.
  void btnAddLabelClick();
  void btnPrintQueueClick();
  void btnFillFromCagentClick();
  void btnCorBarcodeClick();
  void SerialsButtonClick();

  QString PrevSerial() const { return FPrevSerial; }

  QToolButton* btnAddLabel = nullptr;
  QToolButton* btnPrintQueue = nullptr;
  QToolButton* btnFillFromCagent = nullptr;
  QToolButton* btnCorBarcode = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;
  void fdsHeadersBeforePost() override;
  void fdsContentsBeforePost() override;

 private:
  void BuildDeliveryButtons();
  void HeaderFieldChanged(int field);
  void ApplyMarkup();
  void ConfirmReduce();
  // Stores one serial of the current line; false with the failure's text.
  bool StoreSerial(const QString& serial, QString* error);
  void StoreSerialRun(const TSerialRun& run);
  // Re-reads the current header and its lines, keeping the line position.
  void ReloadDocument();
  void StatusMessage(const QString& text);

  QString FPrevSerial;
  bool FInHeaderChange = false;
};
