/*
 * Shows the price changes of one goods item and adds a new price for it. Choosing the item, by
 * code, id or scan, reloads both the stock quantity and the history, while the name is set
 * separately. Showing the dialog resets the inputs, and UpdateOK then follows the sale price and
 * the reason. A confirmation comes either from typed credentials or from a worker card, which
 * leaves its operator in fOperatorID and runs the same btnOKClick. WritePrice does the insert and
 * reports whether any row was written.
 */
#include "d_pricehistory.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "dialogs/d_login.h"
#include "main/f_parentmain.h"
#include "registry/u_formdecl.h"
#include "session/u_workercard.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

const TDataSetDecl& PriceHistoryDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsHistory"),
      .SelectSQL =
          QStringLiteral("select CHANGE_DATE, INC_PRICE, OUT_PRICE, OPERATOR, REASON "
                         "from GET_PRICEHISTORY(:TOVAR_ID, :TOVAR_CODE) order by CHANGE_DATE")};
  return decl;
}

// The select feeds the insert, so the number of rows depends on the deliveries: live lines with
// codes A, A and B give two price rows, one for A and one for B. Lines without a code are left
// out. A goods item with no coded live line inserts nothing and raises no error, which is why
// WritePrice counts the rows.
QString PriceHistoryInsertSQL() {
  return QStringLiteral(
      "insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, OPERATOR, REASON, "
      "CURRENT_STORAGE) "
      "select distinct :TOVAR_ID, B.INT_EAN13, cast(:INC_PRICE as numeric(15, 4)), "
      "cast(:OUT_PRICE as numeric(15, 4)), cast(:OPERATOR as integer), "
      "cast(:REASON as varchar(256)), cast(:STORAGE as integer) from INC_DELIVERYBODY B "
      "where B.TOVAR_ID = :TOVAR_ID and B.DELETED = 0 and B.INT_EAN13 is not null");
}

namespace {
QLineEdit* Box(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
}  // namespace

TdlgPriceHistory::TdlgPriceHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPriceHistory"));
  setWindowTitle(QStringLiteral("Історія зміни цін товару"));
  auto* layout = new QVBoxLayout(ClientArea());
  lblTovarName = new QLabel(ClientArea());
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  QFont bold = lblTovarName->font();
  bold.setBold(true);
  lblTovarName->setFont(bold);
  layout->addWidget(lblTovarName);
  edbHistory = new TDBGrid(ClientArea());
  edbHistory->setObjectName(QStringLiteral("edbHistory"));
  edbHistory->SetReadOnly(true);
  layout->addWidget(edbHistory, 1);
  auto* row = new QHBoxLayout;
  auto add = [&](const QString& caption, QLineEdit* edit) {
    auto* col = new QVBoxLayout;
    col->addWidget(new QLabel(caption, ClientArea()));
    col->addWidget(edit);
    row->addLayout(col);
  };
  edtIncPrice = Box(ClientArea(), "edtIncPrice");
  edtOutPrice = Box(ClientArea(), "edtOutPrice");
  edtAmount = Box(ClientArea(), "edtAmount");
  edtAmount->setReadOnly(true);
  edtUser = Box(ClientArea(), "edtUser");
  edtPassword = Box(ClientArea(), "edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  edtReason = Box(ClientArea(), "edtReason");
  add(QStringLiteral("Прихідна ціна"), edtIncPrice);
  add(QStringLiteral("Продажна ціна"), edtOutPrice);
  add(QStringLiteral("Дооцінюється"), edtAmount);
  add(QStringLiteral("Ім'я менеджера"), edtUser);
  add(QStringLiteral("Пароль доступу"), edtPassword);
  add(QStringLiteral("Причина зміни ціни"), edtReason);
  layout->addLayout(row);
  // Only these two inputs decide whether OK is enabled. The purchase price has no handler because
  // zero is an accepted entry there, see WritePrice.
  connect(edtReason, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  connect(edtOutPrice, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
}

void TdlgPriceHistory::FormCreate() {
  fdsHistory = MakeDataSet(PriceHistoryDataSetDecl());
  edbHistory->SetModel(new TFbDataSetModel(fdsHistory, this));
  edbHistory->SetColumns({{.Field = "CHANGE_DATE",
                           .Caption = "Момент зміни",
                           .Width = 120,
                           .Format = "dd.MM.yyyy hh:mm"},
                          {.Field = "INC_PRICE", .Caption = "Прихідна ціна", .Format = "0.00"},
                          {.Field = "OUT_PRICE", .Caption = "Продажна ціна", .Format = "0.00"},
                          {.Field = "OPERATOR", .Caption = "Менеджер", .Width = 160},
                          {.Field = "REASON", .Caption = "Причина зміни", .Width = 220}});
  TfrmParentDlg::FormCreate();
  FitToScreen();
}

void TdlgPriceHistory::SetTovarName(const QString& name) {
  FTovarName = name;
  lblTovarName->setText(name);
}

// Needs fdsHistory from FormCreate. The list is closed before the parameters change and is then
// read to the end, leaving the newest change current because the select sorts by CHANGE_DATE.
void TdlgPriceHistory::OpenHistory() {
  if (fdsHistory->Active()) fdsHistory->Close();
  fdsHistory->SetParam(QStringLiteral("TOVAR_ID"), FTovarID);
  // A missing code is passed as null, not as an empty string, so the procedure can tell that no
  // code was given.
  fdsHistory->SetParam(QStringLiteral("TOVAR_CODE"),
                       FTovarCode.isEmpty() ? QVariant() : QVariant(FTovarCode));
  fdsHistory->Open();
  fdsHistory->FetchAll();
  fdsHistory->Last();
  LoadGridLayout(edbHistory);
}

// Accepts the internal as well as the external code. If several live delivery lines carry it, the
// one with the lowest ID decides the goods item. The fields are assigned after the lookup has
// succeeded, so an unknown code leaves the earlier item, quantity and history in place.
bool TdlgPriceHistory::SetTovarCode(const QString& code) {
  const QVariant id =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select first 1 TOVAR_ID from INC_DELIVERYBODY where "
                                           "DELETED = 0 and (INT_EAN13 = :CODE or "
                                           "EXT_EAN13 = :CODE) order by ID"),
                            {{QStringLiteral("CODE"), code}});
  if (id.isNull()) {
    ShowWarning(
        QStringLiteral("Товар з кодом \"%1\" не знайдено серед поставлених товарів.").arg(code),
        this);
    return false;
  }
  FTovarCode = code;
  FTovarID = id.toInt();
  ShowAmount();
  OpenHistory();
  return true;
}

// Works out the stock over all storages from the movements: a line with a receiving storage adds
// its amount, one with a sending storage subtracts it, and a transfer with both cancels out.
// Receiving 10, transferring 4 and sending out 3 gives (10 + 4) - (4 + 3) = 7. With no movements
// the sums are null, and coalesce turns that into 0.
void TdlgPriceHistory::ShowAmount() {
  const QVariant amount =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select coalesce(sum(iif(RCV_STORAGE is not null, "
                                           "AMOUNT, 0)) - sum(iif(SND_STORAGE is not null, "
                                           "AMOUNT, 0)), 0) from M_TOVAR where TOVAR_ID = :ID"),
                            {{QStringLiteral("ID"), FTovarID}});
  edtAmount->setText(DecimalOf(amount).ToString());
}

void TdlgPriceHistory::SetTovarID(int id) {
  // By id the history is the goods' own: no code of an earlier opening narrows or widens it,
  // and the quantity shown is this goods item's.
  FTovarCode.clear();
  FTovarID = id;
  ShowAmount();
  OpenHistory();
}

// Unlike SetTovarCode this matches the internal code alone, and it goes on by id, so the scanned
// code does not become TovarCode. The name is looked up here because SetTovarID does not touch it.
void TdlgPriceHistory::ScanBarcode(const QString& code) {
  const QVariant id =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select first 1 TOVAR_ID from INC_DELIVERYBODY where "
                                           "DELETED = 0 and INT_EAN13 = :CODE order by ID"),
                            {{QStringLiteral("CODE"), code}});
  if (id.isNull()) {
    ShowWarning(
        QStringLiteral("Товар з кодом \"%1\" не знайдено серед поставлених товарів.").arg(code),
        this);
    return;
  }
  SetTovarName(TFbQuery::SelectValue(Context().Database, Context().Read,
                                     QStringLiteral("select NAME from R_TOVAR where ID = :ID"),
                                     {{QStringLiteral("ID"), id}})
                   .toString());
  SetTovarID(id.toInt());
}

void TdlgPriceHistory::FormShow() {
  // An operator confirmed by card during an earlier showing must not authorise a change in this
  // one.
  fOperatorID = 0;
  PriceChanged = false;
  edtIncPrice->setText(QStringLiteral("0"));
  edtOutPrice->setText(QStringLiteral("0"));
  edtReason->clear();
  ForgetOthersCredentials(Context(), edtUser, edtPassword);
  TfrmParentDlg::FormShow();
  // Called explicitly because setText and clear emit textChanged only when the text differs. With
  // the sale price at 0 and no reason the button starts disabled.
  UpdateOK();
}

// The reason must be non-empty and must not be a plain whole number: "4820" is refused, "supplier
// raised 4820" is accepted. The sale price has to parse and be above zero.
void TdlgPriceHistory::UpdateOK() {
  const QString reason = edtReason->text();
  bool whole = false;
  reason.toLongLong(&whole);
  TDecimal price;
  // A sale price below zero is as meaningless as none.
  const bool priced = ReadDecimal(edtOutPrice->text(), &price) && price > TDecimal();
  btnOK->setEnabled(!reason.isEmpty() && !whole && priced);
}

void TdlgPriceHistory::ScanDocumentCode(int codeType, qint64 id) {
  // Other kinds of scanned document code are ignored here.
  if (codeType != 13) return;
  // The scanned number is the card's, resolved by the database: a worker's id is no card.
  const TWorkerIdentity who = ConfirmWorkerByCard(Context().Database, Context().Read, id);
  if (!who.Accepted || who.Rights <= 1) {
    ShowWarning(
        QStringLiteral(
            "Картку не прийнято: змінювати ціни може лише працівник з правами понад продавця."),
        this);
    return;
  }
  // Hands the confirmed worker to btnOKClick, which takes this value instead of checking the name
  // and password boxes.
  fOperatorID = who.UserID;
  btnOKClick();
}

// Returns true only if at least one price row was inserted and the commit went through. A database
// error is logged here and turned into false, so the caller needs just one failure path.
bool TdlgPriceHistory::WritePrice(int operatorId) {
  TDecimal inc, out;
  ReadDecimal(edtIncPrice->text(), &inc);
  ReadDecimal(edtOutPrice->text(), &out);
  // A purchase price of 0 means "keep the last one": if the newest history row has 12.50, then
  // 12.50 is written and shown in the box. With an empty history the 0 itself is stored.
  if (inc.IsZero() && fdsHistory->Active() && !fdsHistory->IsEmpty()) {
    fdsHistory->Last();
    inc = DecimalOf(fdsHistory->FieldValue(QStringLiteral("INC_PRICE")));
    edtIncPrice->setText(inc.ToString());
  }
  const TfrmParentMain* main = Context().Main;
  qint64 written = 0;
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(PriceHistoryInsertSQL());
    q.SetParams({{QStringLiteral("TOVAR_ID"), FTovarID},
                 {QStringLiteral("INC_PRICE"), QVariant::fromValue(inc)},
                 {QStringLiteral("OUT_PRICE"), QVariant::fromValue(out)},
                 {QStringLiteral("OPERATOR"), operatorId},
                 {QStringLiteral("REASON"), edtReason->text()},
                 {QStringLiteral("STORAGE"), main ? main->Session().StorageID() : 0}});
    q.ExecQuery();
    written = q.RowsAffected();
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llWarn,
            QStringLiteral("Price change of goods %1 failed: %2").arg(FTovarID).arg(e.Message()));
    // Commit can throw after the count was taken, so the count is reset; otherwise a rolled back
    // change would be reported as written.
    written = 0;
  }
  return written > 0;
}

void TdlgPriceHistory::btnOKClick() {
  int operatorId = fOperatorID;
  // The card's confirmation is good for one attempt. After a failed write the card has to be
  // scanned again or the credentials typed.
  fOperatorID = 0;
  if (operatorId <= 0) {
    const TCredentials creds = CheckCredentials(Context(), edtUser->text(), edtPassword->text());
    if (!creds.Passed || creds.Rights <= 1) {
      ShowWarning(
          QStringLiteral(
              "Ціну не змінено: неправильні ім'я менеджера або пароль, або недостатньо прав."),
          this);
      return;
    }
    operatorId = creds.UserID;
  }
  SaveGridLayout(edbHistory);
  // Builds the name for the messages alone, with inner apostrophes doubled: O'K becomes 'O''K'.
  // The insert gets its values as parameters and does not use this text.
  QString quoted = FTovarName;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
  PriceChanged = WritePrice(operatorId);
  if (TfrmParentMain* main = Context().Main)
    main->DrawStatusMessage(QStringLiteral("Ціну для товару ") + quoted +
                            (PriceChanged ? QStringLiteral(" змінено успішно.")
                                          : QStringLiteral(" змінити не вдалось.")));
  if (!PriceChanged) {
    ShowError(QStringLiteral("Ціну для товару ") + quoted + QStringLiteral(" змінити не вдалось."),
              this);
    return;
  }
  fdsHistory->Close();
  Accept();
}

void TdlgPriceHistory::closeEvent(QCloseEvent* event) {
  // The dataset does not exist until FormCreate has run, and the window may be closed before that.
  if (fdsHistory) fdsHistory->Close();
  TfrmParentDlg::closeEvent(event);
}

TdlgPriceHistory* dlgPriceHistory(const TWindowContext& context) {
  return SingleDialog<TdlgPriceHistory>(context);
}

// The name goes in before the code, as SetTovarCode fills in everything else. When it returns
// false the user has already been told, so the dialog is simply not shown.
void ShowRowPriceHistory(const TWindowContext& context, TFbDataSet* rows, QWidget* owner) {
  const QString code = rows->FieldValue(QStringLiteral("TOVAR_CODE")).toString();
  if (code.isEmpty()) {
    ShowWarning(QStringLiteral("Для товарів без коду історію зміни цін відобразити неможливо."),
                owner);
    return;
  }
  TdlgPriceHistory* dlg = dlgPriceHistory(context);
  dlg->SetTovarName(rows->FieldValue(QStringLiteral("TOVAR_NAME")).toString());
  if (!dlg->SetTovarCode(code)) return;
  // mrOk comes after a successful write, so the row is re-read just when its price may have
  // changed.
  if (dlg->ShowModal() == mrOk) rows->Refresh();
}
