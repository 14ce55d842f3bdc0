#pragma once
// TdlgSelConvert: turns the current document into a document of another type: the user picks
// the target type among the journal's allowed ones, a note, and a new document or an open
// document of that type for the same counterparty; CONVERT_DOCUMENT does the work on a short
// transaction of its own. The payment-order target (8) prefills the payment dialog instead.
//
// Each call starts afresh: setting the source type reads the source's counterparty or falls
// back to the system counterparty; OK without a user takes the main window's user and is
// refused when there is none. Created once and reused.

#include <QList>
#include <QMap>

#include <functional>

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QCheckBox;
class QComboBox;
class TFbDatabase;
class TWindowHost;
class TFbTransaction;
class QLineEdit;
class QListWidget;

// What the conversion to a payment order hands to the payment dialog.
struct TPaymentPrefill {
  int PaymentID = -1;  // a new payment
  int SenderID = 0;
  int ReceiverID = 0;
  bool Incoming = false;
  int PayForm = 2;
  int PayType = 1;
  TDecimal Summ;
  QString Reason;
  TDecimal Cource = TDecimal::FromInt64(1);
  int Currency = 1;
  int UserID = 0;
};

class TdlgSelConvert : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelConvert(const TWindowContext& context, QWidget* parent = nullptr);

  int DocID() const { return FDocID; }
  void SetDocID(int id) { FDocID = id; }
  int DocType() const { return FDocType; }
  void SetDocType(int type);
  int UserID() const { return FUserID; }
  void SetUserID(int id) { FUserID = id; }
  int ExtContragent() const { return fExtContragent; }
  void SetExtContragent(int id) { fExtContragent = id; }
  const QList<int>& Visibled() const { return FVisibled; }
  void SetVisibled(const QList<int>& types);
  // The selected target type; 0 when none.
  int NewDocType() const;
  int NewDocID() const { return fNewDocID; }
  bool PrintNewDoc() const;

  // Rebuilds the target list for the selected type.
  void lstDoctypesClick();

  // The payment dialog's unit fills this; without it the payment target says it is missing.
  static inline std::function<void(const TWindowContext&, const TPaymentPrefill&)> ShowPayment;

  QListWidget* lstDoctypes = nullptr;
  QLineEdit* edtNote = nullptr;
  QComboBox* cmbDocNumber = nullptr;
  QCheckBox* chbGotoDoc = nullptr;
  QCheckBox* chbPrintNewDoc = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  bool PreparePayment();
  bool RunConversion();
  int SystemContragent();

  QMap<int, QString> DocTypes;
  QList<int> FVisibled;
  int FDocID = 0;
  int FDocType = 0;
  int FUserID = 0;
  int fExtContragent = 0;
  int fNewDocID = 0;
};

TdlgSelConvert* dlgSelConvert(const TWindowContext& context);
// Whether the database has the table (documents of types whose tables are not built yet are
// left out of the lists instead of failing).
bool DatabaseHasTable(const TWindowHost& main, const QString& table);
// A counterparty's open documents of a type (not committed, not deleted), oldest first, into
// combo as number with the id for data; except, when positive, is left out (a document is never
// converted into itself). Types of no document table give none; journals of the internal
// counterparty ignore cagent. Throws EFbError.
void AddOpenDocuments(TFbDatabase* database, TFbTransaction* read, QComboBox* combo, int docType,
                      int cagent, qint64 except = 0);
