/*
 * Enters a new counterparty or edits a stored one, with an optional picture and opening debt.
 * NewID is both input and result: FormShow reads it to choose between an empty card (-1) and a row
 * of R_CONTRAGENTS, and btnOKClick puts the saved id there. In between, typing, scans and the
 * picture folder change only the controls and the picture held in memory. Saving writes the card,
 * the debt and its booking in one transaction, and a failed save leaves the dialog open.
 */
#include "cagents/d_addcagent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "money/u_moneyinput.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_osfolders.h"
#include "widgets/u_messages.h"

namespace {
// The position in this list is the number stored in CTYPE, so moving or inserting an entry changes
// what stored rows mean. The constructor's loop takes exactly ten entries.
const char* const kCagentTypes[] = {"Системний контрагент", "Внутрішній контрагент",
                                    "Постачальник",         "Оптовий покупець",
                                    "Постійний клієнт",     "Постачальник і постійний клієнт",
                                    "Працівник зі знижкою", "Працівник з націнкою",
                                    "Дистриб'ютор",         "Постійний покупець"};
const QString kCardPrefix = QStringLiteral("Реєструється картка постійного клієнта №");

// Empty texts and the legacy "-1" placeholder are stored as null.
QVariant CardTextOrNull(const QString& text) {
  return text.isEmpty() || text == QLatin1String("-1") ? QVariant() : QVariant(text);
}

// Adds one labelled edit as the next row of the form, so the order of the calls is the order on
// screen.
QLineEdit* CardEdit(QFormLayout* form, QWidget* parent, const char* name, const QString& label) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  form->addRow(label, e);
  return e;
}

// The text columns of the card in editor order.
struct TTextColumn {
  const char* Column;
  QLineEdit* TdlgAddCAgent::*Editor;
};
// Each name serves twice: as the result column in FormShow and as the SQL parameter in btnOKClick.
// A new entry therefore also has to go into the select, the insert and the update.
const TTextColumn kTextColumns[] = {
    {"NAME", &TdlgAddCAgent::edtName},
    {"ALIAS", &TdlgAddCAgent::edtAlias},
    {"ADRESS", &TdlgAddCAgent::edtAddress},
    {"PHONE", &TdlgAddCAgent::edtPhone},
    {"PHAX", &TdlgAddCAgent::edtPhax},
    {"EMAIL", &TdlgAddCAgent::edtEmail},
    {"IPN", &TdlgAddCAgent::edtIPN},
    {"EDRPOU", &TdlgAddCAgent::edtEDRPOU},
    {"CERTIFICATE", &TdlgAddCAgent::edtCertificate},
    {"LICENSE", &TdlgAddCAgent::edtLicense},
    {"CODE_EAN8", &TdlgAddCAgent::edtCodeEAN8},
};
}  // namespace

TdlgAddCAgent::TdlgAddCAgent(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgAddCAgent"));
  setWindowTitle(QStringLiteral("Новий контрагент"));
  QWidget* area = ClientArea();
  auto* outer = new QHBoxLayout(area);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* form = new QFormLayout;
  outer->addLayout(form, 1);
  edtName = CardEdit(form, area, "edtName", QStringLiteral("Офіційна назва"));
  edtAlias = CardEdit(form, area, "edtAlias", QStringLiteral("Робоча назва"));
  edtAddress = CardEdit(form, area, "edtAddress", QStringLiteral("Адреса"));
  edtPhone = CardEdit(form, area, "edtPhone", QStringLiteral("Телефон"));
  edtPhax = CardEdit(form, area, "edtPhax", QStringLiteral("Факс"));
  edtEmail = CardEdit(form, area, "edtEmail", QStringLiteral("Електронна пошта"));
  edtIPN = CardEdit(form, area, "edtIPN", QStringLiteral("ІПН"));
  edtEDRPOU = CardEdit(form, area, "edtEDRPOU", QStringLiteral("ЄДРПОУ"));
  edtCertificate = CardEdit(form, area, "edtCertificate", QStringLiteral("Свідоцтво №"));
  edtLicense = CardEdit(form, area, "edtLicense", QStringLiteral("Ліцензія №"));
  cmbType = new QComboBox(area);
  cmbType->setObjectName(QStringLiteral("cmbType"));
  for (int i = 0; i < 10; ++i) cmbType->addItem(QString::fromUtf8(kCagentTypes[i]), i);
  // The last type is preselected for a new counterparty; a caller can choose another with
  // SetCType.
  cmbType->setCurrentIndex(9);
  form->addRow(QStringLiteral("Тип"), cmbType);
  edtDebt = CardEdit(form, area, "edtDebt", QStringLiteral("Початковий борг, грн"));
  edtCodeEAN8 = CardEdit(form, area, "edtCodeEAN8", QStringLiteral("Код карточки"));
  auto* dateRow = new QHBoxLayout;
  chbEnableDate = new QCheckBox(area);
  chbEnableDate->setObjectName(QStringLiteral("chbEnableDate"));
  dtpMemDate = new QDateEdit(area);
  dtpMemDate->setObjectName(QStringLiteral("dtpMemDate"));
  dtpMemDate->setCalendarPopup(true);
  dateRow->addWidget(chbEnableDate);
  dateRow->addWidget(dtpMemDate, 1);
  form->addRow(QStringLiteral("Пам’ятна дата"), dateRow);
  lblInfo = new QLabel(area);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  form->addRow(lblInfo);
  imgCagent = new QLabel(area);
  imgCagent->setObjectName(QStringLiteral("imgCagent"));
  imgCagent->setFixedSize(200, 240);
  imgCagent->setFrameShape(QFrame::Box);
  imgCagent->setAlignment(Qt::AlignCenter);
  // A QLabel has no double-click signal, so eventFilter catches the event.
  imgCagent->installEventFilter(this);
  outer->addWidget(imgCagent, 0, Qt::AlignTop);
  // A card with a picture (or its drawn fault) takes nothing from the folder.
  FPictureWatch = new TPictureFolderWatch(
      this, [this] { return FPhoto.isEmpty() && imgCagent->pixmap().isNull(); },
      [this](const QFileInfo& file) { return LoadPicture(file.filePath()); });
  tmrSearchPic = FPictureWatch->Timer();
  // textChanged also fires when the program sets the text, so the FDuplicateAlias flag must be
  // right before FormShow fills the name.
  connect(edtName, &QLineEdit::textChanged, this, &TdlgAddCAgent::edtNameChange);
  connect(edtAlias, &QLineEdit::textChanged, this, [this] { UpdateOK(); });
  // Only the user's own edits of the alias stop it following the name.
  connect(edtAlias, &QLineEdit::textEdited, this, &TdlgAddCAgent::edtAliasChange);
  connect(chbEnableDate, &QCheckBox::toggled, this, &TdlgAddCAgent::chbEnableDateClick);
  btnOK->setEnabled(false);
}

// The items are added in the order of kCagentTypes, so the index is the stored type itself.
int TdlgAddCAgent::CType() const { return cmbType->currentIndex(); }
void TdlgAddCAgent::SetCType(int type) { cmbType->setCurrentIndex(type); }

// Resets all that an earlier showing may have left, then fills the card for NewID.
void TdlgAddCAgent::FormShow() {
  TfrmParentDlg::FormShow();
  FPictureWatch->Start();
  edtName->setFocus();
  // The stored picture is not read for an existing counterparty. The cleared flag makes the save
  // leave the PHOTO column alone unless a picture is loaded during this showing.
  imgCagent->clear();
  FPhoto.clear();
  FPhotoChanged = false;
  // A number left here would be booked as another payment by the next save.
  edtDebt->clear();
  if (NewID == -1) {
    FNewCAgent = true;
    // An empty card starts with the alias following the name, until the user edits the alias.
    FDuplicateAlias = true;
    lblInfo->clear();
    for (const TTextColumn& c : kTextColumns) (this->*c.Editor)->clear();
    chbEnableDate->setChecked(false);
    dtpMemDate->setDate(QDate::currentDate());
    dtpMemDate->setEnabled(false);
  } else {
    FNewCAgent = false;
    lblInfo->setText(QStringLiteral("Редагуються дані про існуючого покупця"));
    TWindowHost* main = &RequireHost();
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral(
        "select NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, LICENSE, "
        "CODE_EAN8, MEM_DATE, CTYPE from R_CONTRAGENTS where ID = :ID"));
    q.SetParam(QStringLiteral("ID"), NewID);
    q.ExecQuery();
    FDuplicateAlias = false;  // set below, before the name's change handler can copy it
    // If the row is gone, the fields are emptied and OK stays disabled through UpdateOK.
    for (const TTextColumn& c : kTextColumns)
      (this->*c.Editor)->setText(q.Eof() ? QString() : q.Value(QLatin1String(c.Column)).toString());
    const QVariant memDate = q.Eof() ? QVariant() : q.Value(QStringLiteral("MEM_DATE"));
    chbEnableDate->setChecked(!memDate.isNull());
    dtpMemDate->setDate(memDate.isNull() ? QDate::currentDate() : memDate.toDate());
    dtpMemDate->setEnabled(!memDate.isNull());
    // The stored type is kept: the caller's type is only for new counterparties.
    if (!q.Eof()) SetCType(q.Value(QStringLiteral("CTYPE")).toInt());
    q.Close();
    // The alias goes on following the name only if the two are equal in the stored row; an alias
    // of its own survives a change of name.
    FDuplicateAlias = edtName->text() == edtAlias->text();
  }
  UpdateOK();
}

// Ends what FormShow started, so a hidden dialog takes no pictures from the folder.
void TdlgAddCAgent::hideEvent(QHideEvent* event) {
  FPictureWatch->Stop();
  TfrmParentDlg::hideEvent(event);
}

void TdlgAddCAgent::UpdateOK() {
  btnOK->setEnabled(!edtName->text().isEmpty() && !edtAlias->text().isEmpty());
}

void TdlgAddCAgent::edtNameChange() {
  // The alias follows the whole name text, so deletions and pastes carry over too.
  if (FDuplicateAlias) edtAlias->setText(edtName->text());
  UpdateOK();
}

// The alias stays independent until the next FormShow, even if the user types it back to match the
// name.
void TdlgAddCAgent::edtAliasChange() {
  FDuplicateAlias = false;
  UpdateOK();
}

void TdlgAddCAgent::chbEnableDateClick() { dtpMemDate->setEnabled(chbEnableDate->isChecked()); }

// The double-click on the picture is consumed here; everything else goes to the base class.
bool TdlgAddCAgent::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgCagent && event->type() == QEvent::MouseButtonDblClick) {
    imgCagentDblClick();
    return true;
  }
  return TfrmParentDlg::eventFilter(watched, event);
}

void TdlgAddCAgent::imgCagentDblClick() {
  const QString file = ChooseOpenFile(
      QString(), QString(), QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp)"), this);
  // An empty name means that no file was chosen, and the present picture stays.
  if (!file.isEmpty()) LoadPicture(file);
}

// Takes a picture file for the card and returns true only when it could be decoded. On failure the
// error is drawn in the picture's place and FPhoto keeps its former bytes. The folder watch calls
// this as well as the double-click.
bool TdlgAddCAgent::LoadPicture(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowPictureError(imgCagent, QStringLiteral("EFOpenError"), f.errorString());
    return false;
  }
  const QByteArray bytes = f.readAll();
  QPixmap picture;
  if (!picture.loadFromData(bytes)) {
    ShowPictureError(imgCagent, QStringLiteral("EInvalidGraphic"),
                     QStringLiteral("Unknown picture file format: ") + fileName);
    return false;
  }
  // Only the shown copy is scaled to fit 200 by 240, so an 800 by 600 picture appears as 200 by
  // 150. FPhoto keeps the file's own bytes, and those are what is stored.
  imgCagent->setPixmap(
      picture.scaled(imgCagent->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  FPhoto = bytes;
  FPhotoChanged = true;
  return true;
}

void TdlgAddCAgent::tmrSearchPicTimer() { FPictureWatch->Poll(); }

// The base class sees every scanned document code; only type 7 is taken as a card. The field then
// gets the id as plain decimal digits, while ScanBarcode puts in the whole 13-character code.
void TdlgAddCAgent::ScanDocumentCode(int codeType, qint64 id) {
  TfrmParentDlg::ScanDocumentCode(codeType, id);
  if (codeType != 7) return;
  edtCodeEAN8->setText(QString::number(id));
  lblInfo->setText(kCardPrefix + QString::number(id));
}

// Accepts 13 characters starting with 99. Any other code, including one with the right prefix and
// a wrong length, brings the message and leaves the field unchanged.
void TdlgAddCAgent::ScanBarcode(const QString& code) {
  if (code.startsWith(QLatin1String("99")) && code.size() == 13) {
    edtCodeEAN8->setText(code);
    lblInfo->setText(kCardPrefix + code);
  } else {
    ShowInformation(QStringLiteral("Коди карток постійних клієнтів мусять починатись з 99"), this);
  }
}

// Saves the card and closes the dialog. The names are tested again by the rule of UpdateOK before
// anything is written.
void TdlgAddCAgent::btnOKClick() {
  SaveFormSettings();
  if (edtName->text().isEmpty() || edtAlias->text().isEmpty())
    ShowMessageAndAbort(
        QStringLiteral("Необхідно задати як мінімум офіційну та робочу назву контрагента."));
  TWindowHost* main = &RequireHost();
  // A local copy takes the new id, so NewID changes only after the commit.
  int id = NewID;
  try {
    // The counterparty, its initial debt and the debt's booking stand or fall together.
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    // The insert always names PHOTO. The update names it only when a picture was loaded, since
    // FormShow does not read the stored one and an unconditional write would wipe it with null.
    const bool withPhoto = FNewCAgent || FPhotoChanged;
    if (FNewCAgent) {
      // ID goes in as null, and "returning" brings back the id the database assigned.
      q.SetSQL(
          QStringLiteral("insert into R_CONTRAGENTS (ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, "
                         "IPN, EDRPOU, CERTIFICATE, LICENSE, "
                         "CODE_EAN8, CTYPE, PHOTO, MEM_DATE, DOC_PREFIX, DOC_SUFFIX) values (null, "
                         ":NAME, :ALIAS, :ADRESS, :PHONE, "
                         ":PHAX, :EMAIL, :IPN, :EDRPOU, :CERTIFICATE, :LICENSE, :CODE_EAN8, "
                         ":CTYPE, :PHOTO, :MEM_DATE, '', '') "
                         "returning ID"));
    } else {
      // "returning ID" also shows whether the row still exists: an update that matches nothing
      // returns no row, which the Eof test below turns into an error.
      q.SetSQL(
          QStringLiteral(
              "update R_CONTRAGENTS set NAME = :NAME, ALIAS = :ALIAS, ADRESS = :ADRESS, PHONE = "
              ":PHONE, "
              "PHAX = :PHAX, EMAIL = :EMAIL, IPN = :IPN, EDRPOU = :EDRPOU, CERTIFICATE = "
              ":CERTIFICATE, "
              "LICENSE = :LICENSE, CTYPE = :CTYPE, MEM_DATE = :MEM_DATE, CODE_EAN8 = :CODE_EAN8%1 "
              "where ID = :ID returning ID")
              .arg(withPhoto ? QStringLiteral(", PHOTO = :PHOTO") : QString()));
      q.SetParam(QStringLiteral("ID"), NewID);
    }
    for (const TTextColumn& c : kTextColumns)
      q.SetParam(QLatin1String(c.Column), CardTextOrNull((this->*c.Editor)->text()));
    q.SetParam(QStringLiteral("CTYPE"), CType());
    q.SetParam(QStringLiteral("MEM_DATE"),
               chbEnableDate->isChecked() ? QVariant(dtpMemDate->date()) : QVariant());
    // The parameter is set under the same condition that puts it into the SQL. An empty picture is
    // stored as null.
    if (withPhoto)
      q.SetParam(QStringLiteral("PHOTO"), FPhoto.isEmpty() ? QVariant() : QVariant(FPhoto));
    q.ExecQuery();
    if (q.Eof()) throw EFbError(QStringLiteral("Counterparty %1 not found").arg(NewID));
    id = q.Value("ID").toInt();
    q.Close();
    TDecimal debt;
    // An empty or unreadable debt writes no payment and does not stop the save. A number is booked
    // for an existing counterparty too, in addition to earlier payments.
    if (TryReadUserNumber(edtDebt->text(), debt)) {
      TFbQuery pay(main->fdbMain(), main->ftrWrite());
      pay.SetSQL(
          QStringLiteral("insert into M_MONEY (PAY_SUMM, PAY_FORM, EXT_CONTRAGENT, DESTINATION, "
                         "INCOMING, OPERATOR, PAY_TYPE, STORAGE) "
                         "values (:PAY_SUMM, 2, :EXT_CONTRAGENT, 'Початкова заборгованість', 0, "
                         ":OPERATOR, 4, :STORAGE) returning ID"));
      pay.SetParam(QStringLiteral("PAY_SUMM"), QVariant::fromValue(debt.Round(2)));
      pay.SetParam(QStringLiteral("EXT_CONTRAGENT"), id);
      pay.SetParam(QStringLiteral("OPERATOR"), main->Session().UserID());
      pay.SetParam(QStringLiteral("STORAGE"), main->Session().StorageID());
      pay.ExecQuery();
      // The booking is a second statement and needs the id of the payment just inserted.
      const int payment = pay.Value("ID").toInt();
      pay.Close();
      TFbQuery book(main->fdbMain(), main->ftrWrite());
      book.SetSQL(QStringLiteral("update M_MONEY set COMMITED = 1 where ID = :ID"));
      book.SetParam(QStringLiteral("ID"), payment);
      book.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Counterparty not saved: ") + e.Message());
    ShowError(QStringLiteral("Не вдалось зберегти контрагента.\n") + e.ForUser(), this);
    return;  // the card stays open, NewID as it was
  }
  NewID = id;
  FPhotoChanged = false;
  Accept();
}

// NewID must be set before the dialog is shown, as FormShow reads it. A type set with SetCType
// lasts only for a new counterparty; a stored row brings its own.
TdlgAddCAgent* dlgAddCAgent(const TWindowContext& context) {
  return SingleDialog<TdlgAddCAgent>(context);
}
