/*
 * Keeps the payments journal's own behaviour on top of the journal base: a payment is entered in
 * the header grid, and the ellipsis and reason buttons change it through helper dialogs. Those
 * commands share one order: pending edits are posted where needed, a missing or committed payment
 * stops the command, then the dialog runs and its choice is written. Field changes go through
 * SetPaymentField, while document links are inserted straight into c_docum and need a refresh.
 * Scrolling and posting also copy the current payment into the main window's LastPayment.
 */
#include "f_dapayments.h"

#include <QLayout>
#include <QToolButton>

#include "cagents/d_selaccount.h"
#include "core/u_logger.h"
#include "d_docslist.h"
#include "dialogs/d_valueslist.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {
const QString kCommittedRefusal = QStringLiteral("Не можна редагувати проведений документ");
}  // namespace

// PaymentScrolled hangs on both events because a post can change the current payment's values
// without moving to another row.
TfrmDAPayments::TfrmDAPayments(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDAPayments"));
  static const TCommand<TfrmDAPayments> kCommands[] = {
      {.Name = "btnSetReason",
       .Hint = "Задати причину витрат",
       .Click = &TfrmDAPayments::btnSetReasonClick,
       .Button = &TfrmDAPayments::btnSetReason},
  };
  AddDocCommands<TfrmDAPayments>(this, kCommands);
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { PaymentScrolled(); });
  fdsHeaders->AfterPost.Add([this](TFbDataSet&) { PaymentScrolled(); });
}

void TfrmDAPayments::InitializeForm() {
  FDocumentType = 8;
  // The payments are the internal counterparty's; the counterparty list follows the payment.
  fdsHeaders->SetMaster(fdsIntCagent);
  fdsContragents->SetMaster(fdsHeaders);
  // The list also holds the all-counterparties row (-1), which sorts first: the payment's own
  // counterparty is the current row.
  fdsContragents->AfterOpen.Add([this](TFbDataSet& ds) {
    // With no current payment there is nothing to locate, so the list stays on the row it opened
    // with.
    if (!fdsHeaders->Active() || fdsHeaders->RecNo() < 0) return;
    const QVariant ext = fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT"));
    if (!ext.isNull()) ds.Locate(QStringLiteral("ID"), ext);
  });
  TfrmJournal::InitializeForm();
  // A new payment is written when the user finishes it.
  PostDefaults = false;
  // Payments have no goods lines, so the buttons that work on goods are hidden.
  btnEditTovar->hide();
  for (QToolButton* b : {btnSelectTovar, btnHistory}) b->hide();
  PaymentScrolled();
}

// KeyList and PickList are parallel: the stored key at an index is shown as the caption at the
// same index, so PAY_FORM 2 reads "Перерахунок". Both lists must keep equal length and order.
void TfrmDAPayments::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  auto fixed = [this](const char* field, const QStringList& keys, const QStringList& captions) {
    if (TDBGridColumn* c = edbHeaders->Column(QString::fromLatin1(field))) {
      c->KeyList = keys;
      c->PickList = captions;
    }
  };
  fixed("PAY_FORM", {"1", "2"}, {QStringLiteral("Готівка"), QStringLiteral("Перерахунок")});
  fixed("PAY_TYPE", {"1", "2", "3", "4"},
        {QStringLiteral("Платіжне доручення"), QStringLiteral("Витрати готівки"),
         QStringLiteral("Прихід готівки"), QStringLiteral("Боргові зобов'язання")});
  if (TDBGridColumn* c = edbHeaders->Column(QStringLiteral("BANK_ID"))) {
    // Cleared first, so that a repeated fill does not append the accounts a second time. The
    // accounts belong to the current internal counterparty, with the default one on top.
    c->KeyList.clear();
    c->PickList.clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select id, name || ', рах. ' || account as caption from r_banks where cagent = :CAGENT "
        "order by is_default desc, id"));
    q.SetParam(QStringLiteral("CAGENT"), IntCagent());
    q.ExecQuery();
    for (; !q.Eof(); q.Next()) {
      c->KeyList << q.Value(QStringLiteral("ID")).toString();
      c->PickList << q.Value(QStringLiteral("CAPTION")).toString();
    }
    q.Close();
  }
  const std::pair<const char*, void (TfrmDAPayments::*)()> buttons[] = {
      {"EXT_NAME", &TfrmDAPayments::ChangeCounterparty},
      {"DOC_ID", &TfrmDAPayments::LinkDocuments},
      {"EXT_BANK_NAME", &TfrmDAPayments::ChoosePayeeAccount}};
  for (const auto& [field, handler] : buttons)
    if (TDBGridColumn* c = edbHeaders->Column(QString::fromLatin1(field))) {
      c->ButtonStyle = TColumnButton::Ellipsis;
      // The handler pointer is captured by value, because the local table of buttons is gone by
      // the time a button is clicked.
      c->OnEditButtonClick = [this, handler](TDBGridColumn&, int) { (this->*handler)(); };
    }
  edbHeaders->ApplyColumns();
}

// The base fills its defaults first; the session's storage and cash desk then replace whatever it
// set there, while the date is filled in just when the base left it empty. Without a main window
// the storage and desk stay as the base left them. The cursor ends on the sum, the first thing to
// type.
void TfrmDAPayments::fdsHeadersNewRecord() {
  TfrmJournal::fdsHeadersNewRecord();
  if (TfrmParentMain* main = Context().Main) {
    fdsHeaders->SetFieldValue(QStringLiteral("STORAGE"), main->Session().StorageID());
    fdsHeaders->SetFieldValue(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
  }
  if (fdsHeaders->FieldValue(QStringLiteral("PAY_DATE")).isNull())
    fdsHeaders->SetFieldValue(QStringLiteral("PAY_DATE"), Clock().Now().date());
  edbHeaders->SetCurrentField(QStringLiteral("PAY_SUMM"));
}

// Copies the current payment into LastPayment. With no current row, or with a record still being
// inserted, it returns early and the previously published payment stays in place; a new payment is
// published by the AfterPost call.
void TfrmDAPayments::PaymentScrolled() {
  TfrmParentMain* main = Context().Main;
  if (!main || !fdsHeaders->Active() || fdsHeaders->RecNo() < 0) return;
  const QVariant id = fdsHeaders->FieldValue(QStringLiteral("ID"));
  if (id.isNull() || fdsHeaders->State() == TFbDataSetState::Insert) return;
  // The fallback separates "not set" from a real value: a missing counterparty, operator or type
  // becomes -1, a missing storage or cash desk 0.
  auto intOf = [this](const char* field, int none) {
    const QVariant v = fdsHeaders->FieldValue(QString::fromLatin1(field));
    return v.isNull() ? none : v.toInt();
  };
  TPaymentParams& p = main->RequireFiscalFields().LastPayment;
  p.PaymentID = id.toInt();
  p.ContragentID = intOf("EXT_CONTRAGENT", -1);
  p.StorageID = intOf("STORAGE", 0);
  p.CashdeskID = intOf("CACHEDESK", 0);
  p.OperatorID = intOf("OPERATOR", -1);
  const QVariant sum = fdsHeaders->FieldValue(QStringLiteral("PAY_SUMM"));
  // An empty sum holds no TDecimal, so it is published as a default-constructed one instead of
  // being converted.
  p.PaySumm =
      sum.metaType() == QMetaType::fromType<TDecimal>() ? sum.value<TDecimal>() : TDecimal();
  p.PayReason = fdsHeaders->FieldValue(QStringLiteral("DESTINATION")).toString();
  p.PayDate = fdsHeaders->FieldValue(QStringLiteral("PAY_DATE")).toDate();
  p.PayType = intOf("PAY_TYPE", -1);
  p.Incoming = intOf("INCOMING", 0) != 0;
}

// Callers carry on without testing a result, so they rely on Refuse not returning when the payment
// is committed.
void TfrmDAPayments::RefuseCommitted() {
  if (HeaderCommitted()) Refuse(kCommittedRefusal);
}

void TfrmDAPayments::ChangeCounterparty() {
  if (DocumentID() < 0) return;
  RefuseCommitted();
  btnSelCagentClick();
}

// Links a delivery as the parent and this payment as the child. Pending edits are posted first,
// because the link stores the payment's id and a new payment must exist as a row before something
// refers to it.
void TfrmDAPayments::LinkDocuments() {
  PostPending(fdsHeaders);
  const qint64 payment = DocumentID();
  if (payment < 0) return;
  RefuseCommitted();
  TdlgDocsList* dlg = dlgDocsList(Context());
  // The filter goes first: SetExtCagentID is the call that runs the query. The dialog is reused,
  // so this also resets a box ticked last time.
  dlg->SetShowUncommited(1);
  dlg->SetExtCagentID(fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt());
  if (dlg->ShowModal() != mrOk || dlg->DocumentID() < 0) return;
  const int delivery = dlg->DocumentID();
  const int deliveryType = dlg->DocumentType();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select count(*) from c_docum where parent_id = :P and parent_type = :PT and child_type = 8 "
      "and child_id = :C"));
  q.SetParam(QStringLiteral("P"), delivery);
  q.SetParam(QStringLiteral("PT"), deliveryType);
  q.SetParam(QStringLiteral("C"), payment);
  q.ExecQuery();
  // The check covers the exact pair: delivery 15 of type 2 and payment 40 are refused a second
  // time, while delivery 15 of type 1 is a different document and passes. The query is closed
  // before the refusal leaves the method.
  const bool linked = q.Field(0).Value().toInt() > 0;
  q.Close();
  if (linked) Refuse(QStringLiteral("Цей документ уже пов'язаний з платежем."));
  const TFbExecResult r =
      ExecSingle(QStringLiteral("insert into c_docum(PARENT_ID,PARENT_TYPE,CHILD_TYPE,CHILD_ID) "
                                "values (:PID, :PTYPE, 8, :CID)"),
                 {{QStringLiteral("PID"), delivery},
                  {QStringLiteral("PTYPE"), deliveryType},
                  {QStringLiteral("CID"), payment}});
  if (!r) {
    ShowError(QStringLiteral("Не вдалось пов'язати документ з платежем.\n") + r.UserMessage(),
              this);
    return;
  }
  // The link was inserted outside the dataset, so the row is read again to pick up what the view
  // now returns for it.
  fdsHeaders->Refresh();
}

// Works on the payment's external counterparty, whose accounts the dialog lists. An account id of
// zero or less counts as no choice and leaves the payment unchanged.
void TfrmDAPayments::ChoosePayeeAccount() {
  PostPending(fdsHeaders);
  if (DocumentID() < 0) return;
  RefuseCommitted();
  TdlgSelAccount* dlg = dlgSelAccount(Context());
  dlg->SetCAgentID(fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt());
  if (dlg->ShowModal() != mrOk || dlg->AccountID() <= 0) return;
  SetPaymentField(QStringLiteral("EXT_BANK_ID"), dlg->AccountID());
  fdsHeaders->Refresh();  // the account's name
}

// The chosen reason is stored as plain text in DESTINATION, replacing what was there, so later
// changes to the stored list do not alter this payment.
void TfrmDAPayments::btnSetReasonClick() {
  PostPending(fdsHeaders);
  if (DocumentID() < 0) return;
  RefuseCommitted();
  TdlgValuesList* dlg = dlgValuesList(Context());
  dlg->SetValueType(QStringLiteral("TAKEMONEY_REASONS"));
  if (dlg->ShowModal() != mrOk || !dlg->HasCurrentValue()) return;
  SetPaymentField(QStringLiteral("DESTINATION"), dlg->CurrentValue());
}

// Posts at once, which also fires AfterPost and so republishes the payment. Callers check for a
// current, uncommitted payment beforehand; this method does not.
void TfrmDAPayments::SetPaymentField(const QString& field, const QVariant& value) {
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(field, value);
  fdsHeaders->Post();
}
