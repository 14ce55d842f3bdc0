/*
 * Shows one warranty card as a form and stores it through a dataset that selects by id. The caller
 * sets the id before showing the dialog: a positive id loads that card at once, while zero or less
 * means a new card, which gets its defaults when the form is shown. FGuarantyID and FFound
 * together decide whether a save inserts, updates or is refused. OK writes the card first and
 * closes the dialog only after the write succeeded.
 */
#include "goods/d_guaranty.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/u_logger.h"
#include "goods/u_goodsui.h"
#include "registry/u_shareddialogs.h"
#include "u_clock.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {
QDateEdit* DateEdit(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(QLatin1String(name));
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return d;
}
}  // namespace

TdlgGuaranty::TdlgGuaranty(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgGuaranty"));
  setWindowTitle(QStringLiteral("Гарантійний талон"));
  fdsGuaranty = new TFbDataSet(Context().Database, this);
  fdsGuaranty->setObjectName(QStringLiteral("fdsGuaranty"));
  fdsGuaranty->SetSelectSQL(QStringLiteral(
      "select ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, CLIENT_NAME, CLIENT_ADDRESS, "
      "CLIENT_ADDINFO, "
      "GUARANTY_EMITED, GUARANTY_BEFORE, GUARANTY_EXTENDED from S_GUARANTIES where ID = :ID"));
  fdsGuaranty->SetInsertSQL(
      QStringLiteral("insert into S_GUARANTIES (ID, TOVAR_ID, CHECK_ID, CHECK_POS, TOVAR_SERIAL, "
                     "CLIENT_NAME, CLIENT_ADDRESS, "
                     "CLIENT_ADDINFO, GUARANTY_EMITED, GUARANTY_BEFORE, GUARANTY_EXTENDED) values "
                     "(:ID, :TOVAR_ID, :CHECK_ID, "
                     ":CHECK_POS, :TOVAR_SERIAL, :CLIENT_NAME, :CLIENT_ADDRESS, :CLIENT_ADDINFO, "
                     ":GUARANTY_EMITED, "
                     ":GUARANTY_BEFORE, :GUARANTY_EXTENDED)"));
  // CHECK_POS is not in the set list, so editing a card leaves its stored value as it was.
  fdsGuaranty->SetUpdateSQL(
      QStringLiteral("update S_GUARANTIES set TOVAR_ID = :TOVAR_ID, CHECK_ID = :CHECK_ID, "
                     "TOVAR_SERIAL = :TOVAR_SERIAL, "
                     "CLIENT_NAME = :CLIENT_NAME, CLIENT_ADDRESS = :CLIENT_ADDRESS, CLIENT_ADDINFO "
                     "= :CLIENT_ADDINFO, "
                     "GUARANTY_EMITED = :GUARANTY_EMITED, GUARANTY_BEFORE = :GUARANTY_BEFORE, "
                     "GUARANTY_EXTENDED = :GUARANTY_EXTENDED where ID = :OLD_ID"));
  fdsGuaranty->SetKeyField(QStringLiteral("ID"));
  fdsGuaranty->SetGenerator(QStringLiteral("GEN_S_GUARANTIES_ID"), TFbKeyTaking::OnNewRecord);
  fdsGuaranty->SetUpdateOnlyModified(true);

  lblTitle = new QLabel(ClientArea());
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  auto* title = new QHBoxLayout;
  title->addWidget(lblTitle, 1);
  static const TCommand<TdlgGuaranty> kCommands[] = {
      {.Name = "btnSelTovar",
       .Caption = "…",
       .Click = &TdlgGuaranty::btnSelTovarClick,
       .Button = &TdlgGuaranty::btnSelTovar},
  };
  AddCommandButtons<TdlgGuaranty>(this, ClientArea(), title, kCommands);
  edtSerial = GoodsUi::Edit(ClientArea(), "edtSerial");
  // QLineEdit applies the limit to setText as well as to typing, so it bounds both what a loaded
  // card shows and what SaveCard writes back.
  edtSerial->setMaxLength(32);
  edtName = GoodsUi::Edit(ClientArea(), "edtName");
  edtAddress = GoodsUi::Edit(ClientArea(), "edtAddress");
  edtAddinfo = GoodsUi::Edit(ClientArea(), "edtAddinfo");
  for (QLineEdit* e : {edtName, edtAddress, edtAddinfo}) e->setMaxLength(256);
  dtpEmited = DateEdit(ClientArea(), "dtpEmited");
  dtpDate = DateEdit(ClientArea(), "dtpDate");
  chbExtended = new QCheckBox(QStringLiteral("Гарантія продовжена до"), ClientArea());
  chbExtended->setObjectName(QStringLiteral("chbExtended"));
  dtpExtended = DateEdit(ClientArea(), "dtpExtended");
  auto* form = new QFormLayout(ClientArea());
  form->addRow(title);
  form->addRow(QStringLiteral("Заводський номер виробу"), edtSerial);
  form->addRow(QStringLiteral("Прізвище, ім'я, по-батькові клієнта"), edtName);
  form->addRow(QStringLiteral("Адреса клієнта"), edtAddress);
  form->addRow(QStringLiteral("Додаткова інформація"), edtAddinfo);
  form->addRow(QStringLiteral("Гарантія видана"), dtpEmited);
  form->addRow(QStringLiteral("Гарантія дійсна до"), dtpDate);
  form->addRow(chbExtended, dtpExtended);
  // The additional information is optional, so its editor is left out here and in the test made by
  // edtOnChange.
  for (QLineEdit* e : {edtSerial, edtName, edtAddress})
    connect(e, &QLineEdit::textChanged, this, &TdlgGuaranty::edtOnChange);
  // clicked is emitted for the user's own clicks and not for setChecked, so code that sets the box
  // must also enable or disable dtpExtended itself, as SetGuarantyID and FormShow do.
  connect(chbExtended, &QCheckBox::clicked, this, &TdlgGuaranty::chbExtendedClick);
}

void TdlgGuaranty::SetTovarName(const QString& name) {
  FTovarName = name;
  lblTitle->setText(name);
}

// For zero or less this just notes the id: the goods and check ids keep what the caller set, and
// FormShow fills in the rest. FFound is reset first, so that an earlier success can't carry over
// to an id that turns out to be missing.
void TdlgGuaranty::SetGuarantyID(int id) {
  FGuarantyID = id;
  FFound = false;
  if (id <= 0) return;
  fdsGuaranty->Close();
  fdsGuaranty->SetParam(QStringLiteral("ID"), id);
  fdsGuaranty->Open();
  if (fdsGuaranty->IsEmpty()) {
    lblTitle->setText(QStringLiteral("Гарантійний талон не задано"));
    for (QLineEdit* e : {edtSerial, edtName, edtAddress, edtAddinfo}) e->clear();
    return;
  }
  FFound = true;
  // A null reference reads as 0 here, and SaveCard turns 0 back into null, so an unset goods or
  // check id survives an edit unchanged.
  FTovarID = fdsGuaranty->FieldValue(QStringLiteral("TOVAR_ID")).toInt();
  FCheckID = fdsGuaranty->FieldValue(QStringLiteral("CHECK_ID")).toInt();
  QString name;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select NAME from R_TOVAR where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), FTovarID);
  q.ExecQuery();
  if (!q.Eof()) name = q.Field(0).Value().toString();
  q.Close();
  SetTovarName(name);
  edtSerial->setText(fdsGuaranty->FieldValue(QStringLiteral("TOVAR_SERIAL")).toString());
  edtName->setText(fdsGuaranty->FieldValue(QStringLiteral("CLIENT_NAME")).toString());
  edtAddress->setText(fdsGuaranty->FieldValue(QStringLiteral("CLIENT_ADDRESS")).toString());
  edtAddinfo->setText(fdsGuaranty->FieldValue(QStringLiteral("CLIENT_ADDINFO")).toString());
  dtpEmited->setDate(fdsGuaranty->FieldValue(QStringLiteral("GUARANTY_EMITED")).toDate());
  dtpDate->setDate(fdsGuaranty->FieldValue(QStringLiteral("GUARANTY_BEFORE")).toDate());
  const QVariant ext = fdsGuaranty->FieldValue(QStringLiteral("GUARANTY_EXTENDED"));
  const bool has = ext.isValid() && !ext.isNull();
  chbExtended->setChecked(has);
  dtpExtended->setEnabled(has);
  // Without an extension the editor keeps its old date, which is not stored, as SaveCard writes
  // null while the box is clear.
  if (has) dtpExtended->setDate(ext.toDate());
}

void TdlgGuaranty::FormShow() {
  TfrmParentDlg::FormShow();
  // The reused dialog may still hold the previous card's text, so a new card gets fresh defaults.
  // The periods are counted in days, not calendar years: 365 days from 1 March end on 29 February
  // when a leap day lies between.
  if (FGuarantyID <= 0) {
    for (QLineEdit* e : {edtSerial, edtName, edtAddress, edtAddinfo}) e->clear();
    const QDate today = Clock().Now().date();
    dtpEmited->setDate(today);
    dtpDate->setDate(today.addDays(365));
    dtpExtended->setDate(today.addDays(730));
    chbExtended->setChecked(false);
    dtpExtended->setEnabled(false);
    lblTitle->setText(FTovarName);
  }
  // Called directly because textChanged does not fire when a text is set to the value it already
  // has.
  edtOnChange();
}

void TdlgGuaranty::edtOnChange() {
  btnOK->setEnabled(!edtSerial->text().isEmpty() && !edtName->text().isEmpty() &&
                    !edtAddress->text().isEmpty());
}

void TdlgGuaranty::chbExtendedClick() { dtpExtended->setEnabled(chbExtended->isChecked()); }

void TdlgGuaranty::btnSelTovarClick() {
  const auto& pick = SharedDialogs().PickGoods;
  if (!pick) return TSharedDialogs::NotAvailable(QStringLiteral("Пошук товару"));
  TGoodsPickRequest request;
  request.AllowEdits = false;  // a warranty picks a sold item; it never creates or edits goods
  request.TovarID = FTovarID;
  if (const auto picked = pick(Context(), request)) {
    FTovarID = picked->TovarID;
    SetTovarName(picked->TovarName);
  }
}

bool TdlgGuaranty::SaveCard() {
  TFbDataSet* ds = fdsGuaranty;
  // An existing card is edited only while the open dataset still stands on the row with this id.
  // The order of the tests matters: the ID field is read after the dataset is known to be open and
  // not empty.
  if (FGuarantyID > 0 && (!FFound || !ds->Active() || ds->IsEmpty() ||
                          ds->FieldValue(QStringLiteral("ID")).toInt() != FGuarantyID)) {
    LogLine(llError, QStringLiteral("Warranty card %1 not saved: no such card").arg(FGuarantyID));
    ShowError(QStringLiteral("Гарантійний талон не знайдено: зміни не збережено."), this);
    return false;
  }
  try {
    if (FGuarantyID <= 0) {
      ds->Close();
      // Ids of zero or less stand for no card, so -1 opens an empty set to which the new row can
      // be appended.
      ds->SetParam(QStringLiteral("ID"), -1);
      ds->Open();
      ds->Append();
    } else {
      ds->Edit();
    }
    ds->SetFieldValue(QStringLiteral("TOVAR_ID"), FTovarID > 0 ? QVariant(FTovarID) : QVariant());
    ds->SetFieldValue(QStringLiteral("CHECK_ID"), FCheckID > 0 ? QVariant(FCheckID) : QVariant());
    ds->SetFieldValue(QStringLiteral("TOVAR_SERIAL"), edtSerial->text());
    ds->SetFieldValue(QStringLiteral("CLIENT_NAME"), edtName->text());
    ds->SetFieldValue(QStringLiteral("CLIENT_ADDRESS"), edtAddress->text());
    ds->SetFieldValue(QStringLiteral("CLIENT_ADDINFO"), edtAddinfo->text());
    ds->SetFieldValue(QStringLiteral("GUARANTY_EMITED"), dtpEmited->date());
    ds->SetFieldValue(QStringLiteral("GUARANTY_BEFORE"), dtpDate->date());
    ds->SetFieldValue(QStringLiteral("GUARANTY_EXTENDED"),
                      chbExtended->isChecked() ? QVariant(dtpExtended->date()) : QVariant());
    ds->Post();
    return true;
  } catch (const EFbError& e) {
    // A failure after Append or Edit leaves the row pending. Cancel drops it while the editors
    // keep their text, so the user can press OK again.
    if (ds->State() != TFbDataSetState::Browse) ds->Cancel();
    LogLine(llError, QStringLiteral("Warranty card not saved: %1").arg(e.Message()));
    ShowError(QStringLiteral("Не вдалося зберегти гарантійний талон:\n%1").arg(e.ForUser()), this);
    return false;
  }
}

void TdlgGuaranty::btnOKClick() {
  if (!SaveCard()) return;
  // The dialog is reused, so the id is forgotten once saved: shown again without a new
  // SetGuarantyID, it starts a new card instead of editing this one.
  FGuarantyID = -1;
  TfrmParentDlg::btnOKClick();
}

// Callers share one instance, and closing it does not clear the goods id, goods name or check id.
// Whoever issues a new card sets these first.
TdlgGuaranty* dlgGuaranty(const TWindowContext& context) {
  return SingleDialog<TdlgGuaranty>(context);
}
