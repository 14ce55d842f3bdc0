/*
 * Lists the clients whose memorable date falls tomorrow and queues greeting messages as rows of
 * S_LOGSMS, for the ticked clients or for the wider list of registered ones. FormShow reloads the
 * list and the counters. Clicks in the tick column go through SetSelected into FMarked, which
 * holds the chosen ids and feeds the calculated MULTICHECK column, while DrawInfo keeps a running
 * estimate on screen. btnSendClick reads the counters again, builds the actual recipient list,
 * compares its cost with what is available and only then queues row by row.
 */
#include "d_birthdays.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "main/f_parentmain.h"
#include "u_cashsql.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_smstext.h"
#include "widgets/u_messages.h"

// The parameter names must match those of MemorableTomorrowParams. The year of MEM_DATE is not
// compared, and the brackets around the "or" keep the DELETED and null tests in force for both
// branches.
const char* const kMemorableTomorrowCondition =
    "DELETED = 0 and MEM_DATE is not null and ((extract(month from MEM_DATE) = :M and extract(day "
    "from MEM_DATE) = :D) or "
    "(:LEAP = 1 and extract(month from MEM_DATE) = 2 and extract(day from MEM_DATE) = 29))";

QList<QPair<QString, QVariant>> MemorableTomorrowParams(const QDate& today) {
  const QDate tomorrow = today.addDays(1);
  // In a common year 29 February has no day of its own: on 28 February 2023 tomorrow is 1 March,
  // so LEAP is 1 and those clients join the ones of 1 March. On 28 February 2024 tomorrow is the
  // 29th, which M = 2 and D = 29 match directly.
  const bool leapFix =
      tomorrow.month() == 3 && tomorrow.day() == 1 && !QDate::isLeapYear(tomorrow.year());
  return {{QStringLiteral("M"), tomorrow.month()},
          {QStringLiteral("D"), tomorrow.day()},
          {QStringLiteral("LEAP"), leapFix ? 1 : 0}};
}

namespace {

const QString kBirthdays =
    QStringLiteral(
        "select ID, NAME, ALIAS, ADRESS, PHONE, MEM_DATE, CODE_EAN8 from R_CONTRAGENTS where ") +
    QString::fromLatin1(kMemorableTomorrowCondition) + QStringLiteral(" order by NAME");
// Starts at "from" so that the count and the phone list can each put their own select in front of
// the same filter.
const QString kAllClients = QStringLiteral(
    "from R_CONTRAGENTS where DELETED = 0 and CTYPE in (3, 4, 5) and PHONE is not null and "
    "char_length(PHONE) between 9 and 13");

}  // namespace

TdlgBirthdays::TdlgBirthdays(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgBirthdays"));
  setWindowTitle(QStringLiteral("Завтрашні іменинники"));
  fdsBirthdays = new TFbDataSet(Context().Database, this);
  fdsBirthdays->setObjectName(QStringLiteral("fdsBirthdays"));
  fdsBirthdays->SetSelectSQL(kBirthdays);
  fdsBirthdays->SetKeyField(QStringLiteral("ID"));
  // The tick is the dialog's, by id: never posted.
  fdsBirthdays->AddCalculatedField(
      QStringLiteral("MULTICHECK"), [this](const TFbDataSet& ds, int row) {
        return QVariant(
            FMarked.contains(ds.Value(row, ds.FieldIndex(QStringLiteral("ID"))).toInt()) ? 1 : 0);
      });
  edbBirthdays = new TDBGrid(ClientArea());
  edbBirthdays->setObjectName(QStringLiteral("edbBirthdays"));
  edbBirthdays->SetModel(new TFbDataSetModel(fdsBirthdays, this));
  const struct {
    const char* Field;
    const char* Title;
    int Width;
  } columns[] = {{"MULTICHECK", "Вибрати", 60},  {"NAME", "Назва", 200},
                 {"ALIAS", "Робоча назва", 150}, {"ADRESS", "Адреса", 200},
                 {"PHONE", "Телефон", 120},      {"MEM_DATE", "Пам'ятна дата", 100},
                 {"CODE_EAN8", "Код", 100}};
  for (const auto& c : columns)
    edbBirthdays->AddColumn(QLatin1String(c.Field), QString::fromUtf8(c.Title), c.Width);
  edbBirthdays->Column(QStringLiteral("MULTICHECK"))->CheckBox = true;
  // The tick is no stored field to edit; the click handler below toggles it through SetSelected.
  edbBirthdays->Column(QStringLiteral("MULTICHECK"))->ReadOnly = true;
  connect(edbBirthdays->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    // Clicks on every column arrive here, so those outside the tick column, or without a row to
    // act on, are dropped.
    if (edbBirthdays->CurrentField() != QLatin1String("MULTICHECK") || !fdsBirthdays->Active() ||
        fdsBirthdays->IsEmpty())
      return;
    const int id = fdsBirthdays->FieldValue(QStringLiteral("ID")).toInt();
    SetSelected(id, !FMarked.contains(id));
  });

  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbBirthdays, 1);
  layout->addWidget(new QLabel(
      QStringLiteral("Введіть текст СМС. Довжина 1 повідомлення - 70 символів"), ClientArea()));
  memSMSText = new QPlainTextEdit(ClientArea());
  memSMSText->setObjectName(QStringLiteral("memSMSText"));
  memSMSText->setMaximumHeight(100);
  layout->addWidget(memSMSText);
  chbSendAll = new QCheckBox(QStringLiteral("Відправити повідомлення всім зареєстрованим клієнтам"),
                             ClientArea());
  chbSendAll->setObjectName(QStringLiteral("chbSendAll"));
  layout->addWidget(chbSendAll);
  btnSend = new QPushButton(QStringLiteral("Відправити СМС"), ClientArea());
  btnSend->setObjectName(QStringLiteral("btnSend"));
  layout->addWidget(btnSend, 0, Qt::AlignLeft);
  lblInfo = new QLabel(ClientArea());
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  layout->addWidget(lblInfo);
  // Connected only now because DrawInfo reads chbSendAll and writes lblInfo, which must both
  // exist: setting the greeting at the end of this constructor can already fire textChanged.
  connect(memSMSText, &QPlainTextEdit::textChanged, this, &TdlgBirthdays::DrawInfo);
  connect(chbSendAll, &QCheckBox::toggled, this, [this](bool on) {
    // Counted when the box is switched on and again in ReadCounters. DrawInfo runs at each text
    // change and uses the stored number instead of querying every time.
    if (on)
      FAllClients =
          CashScalar(RequireHost().ftrRead(), QStringLiteral("select count(*) ") + kAllClients)
              .toInt();
    DrawInfo();
  });
  connect(btnSend, &QPushButton::clicked, this, &TdlgBirthdays::btnSendClick);
  // The greeting text of the settings, once: the memo keeps what the cashier writes.
  if (TAppSettings* settings = Context().Settings())
    memSMSText->setPlainText(settings->BehaviourNode().GetStrByPath(
        QStringLiteral("birthday.greeting"), QStringLiteral("Текст СМС")));
}

void TdlgBirthdays::FormShow() {
  FitToScreen();
  TfrmParentDlg::FormShow();
  // The dialog is reused, so a list left open is closed first and then opened with the date of
  // this showing; otherwise it would still hold the clients of an earlier day.
  if (fdsBirthdays->Active()) fdsBirthdays->Close();
  for (const auto& [name, value] : MemorableTomorrowParams(Clock().Now().date()))
    fdsBirthdays->SetParam(name, value);
  // Cleared before Open, so the calculated column shows the new rows unticked.
  FMarked.clear();
  fdsBirthdays->Open();
  // Loads the whole list up front, since Recipients later walks the rows by index up to
  // RecordCount.
  fdsBirthdays->FetchAll();
  lblInfo->clear();
  ReadCounters();
  // The button depends on the allowance alone; whether enough of it is left is checked in
  // btnSendClick against Available().
  if (FAllowed > 0) {
    btnSend->setEnabled(true);
    lblInfo->setText(QStringLiteral("Вам доступно %1 повідомлень.").arg(Available()));
  } else {
    btnSend->setEnabled(false);
    lblInfo->setText(QStringLiteral("Ви не можете відправляти вітальні СМС."));
  }
}

void TdlgBirthdays::ReadCounters() {
  FQueued =
      CashScalar(RequireHost().ftrRead(), QStringLiteral("select count(*) from S_LOGSMS")).toInt();
  bool ok = false;
  FAllowed =
      CashScalar(
          RequireHost().ftrRead(),
          QStringLiteral(
              "select first 1 KEY_VALUE from S_SETTINGS where KEY_NAME = 'SMS_TOTAL_AVAILABLE'"))
          .toString()
          .trimmed()
          .toInt(&ok);
  // A missing or non-numeric setting counts as no allowance, which makes FormShow disable the
  // button.
  if (!ok) FAllowed = 0;
  if (chbSendAll->isChecked())
    FAllClients =
        CashScalar(RequireHost().ftrRead(), QStringLiteral("select count(*) ") + kAllClients)
            .toInt();
}

void TdlgBirthdays::SetSelected(int id, bool on) {
  // Locate moves to the client's row, so RecNo() below names the row to redraw. An id that is not
  // in the list changes nothing.
  if (!fdsBirthdays->Active() || !fdsBirthdays->Locate(QStringLiteral("ID"), id)) return;
  if (on)
    FMarked.insert(id);
  else
    FMarked.remove(id);
  // FMarked lives outside the dataset, which cannot notice the change itself; the signal announces
  // that the row's calculated tick has a new value.
  emit fdsBirthdays->RowChanged(fdsBirthdays->RecNo());
  DrawInfo();
}

int TdlgBirthdays::MessagesToSend() const {
  // Parts times recipients: a text of 2 parts for 15 clients counts as 30. With the box on this
  // can be too high, because FAllClients includes phones that Recipients drops when normalising
  // leaves them empty.
  return SmsPartsOf(SmsTextOfLines(memSMSText->toPlainText())) *
         (chbSendAll->isChecked() ? FAllClients : SelectedCount());
}

void TdlgBirthdays::DrawInfo() {
  const QString text = SmsTextOfLines(memSMSText->toPlainText());
  lblInfo->setText(QStringLiteral("У вашому повідомленні %1 символів. Ви збираєтесь відправити %2 "
                                  "повідомлень. Вам доступно %3 "
                                  "повідомлень.")
                       .arg(text.size())
                       .arg(MessagesToSend())
                       .arg(Available()));
}

QList<QPair<int, QString>> TdlgBirthdays::Recipients() const {
  QList<QPair<int, QString>> list;  // id (0: from the all-clients list) and number
  // The box overrides the ticks: with it on, FMarked is not consulted at all.
  if (chbSendAll->isChecked()) {
    TfrmParentMain* main = RequireHost().MainForm();
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral("select PHONE ") + kAllClients + QStringLiteral(" order by ID"));
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
      const QString number = NormaliseSmsNumber(q.FieldByName(QStringLiteral("PHONE")).AsString());
      if (!number.isEmpty()) list.append({0, number});
    }
    q.Close();
    return list;
  }
  const int idField = fdsBirthdays->FieldIndex(QStringLiteral("ID"));
  const int phoneField = fdsBirthdays->FieldIndex(QStringLiteral("PHONE"));
  for (int r = 0; r < fdsBirthdays->RecordCount(); ++r) {
    const int id = fdsBirthdays->Value(r, idField).toInt();
    const QString phone = fdsBirthdays->Value(r, phoneField).toString();
    // A ticked client whose phone has nine characters or fewer is passed over, so the list can be
    // shorter than the number of ticks.
    if (!FMarked.contains(id) || phone.size() <= 9) continue;
    const QString number = NormaliseSmsNumber(phone);
    if (!number.isEmpty()) list.append({id, number});
  }
  return list;
}

bool TdlgBirthdays::Queue(const QString& text, const QString& number) {
  TfrmParentMain* main = RequireHost().MainForm();
  // Each number has its own insert, and a database error ends as a log line and false, so one
  // failed row does not stop the loop in btnSendClick.
  try {
    TFbQuery::ExecScoped(
        main->fdbMain(), main->ftrWrite(),
        QStringLiteral("insert into S_LOGSMS (SMS_TEXT, SMS_NUMBER) values (:T, :N)"),
        {{QStringLiteral("T"), text}, {QStringLiteral("N"), number}});
    return true;
  } catch (const EFbError& e) {
    LogLine(llWarn, QStringLiteral("Greeting SMS to %1 not queued: %2").arg(number, e.Message()));
    return false;
  }
}

void TdlgBirthdays::btnSendClick() {
  const QString text = SmsTextOfLines(memSMSText->toPlainText());
  if (text.isEmpty()) return;
  // Read again because the queue and the allowance may have changed since the dialog was shown.
  ReadCounters();
  const QList<QPair<int, QString>> recipients = Recipients();
  const int needed = SmsPartsOf(text) * int(recipients.size());
  // All or nothing: 2 parts for 15 recipients need 30, and with 20 available no row is queued. In
  // the message qMax shows a negative remainder as 0.
  if (needed > Available()) {
    ShowWarning(QStringLiteral("Недостатньо повідомлень: потрібно %1, доступно %2.")
                    .arg(needed)
                    .arg(qMax(0, Available())),
                this);
    return;
  }
  int sent = 0;
  for (const auto& r : recipients) {
    if (!Queue(text, r.second)) continue;
    ++sent;
    // The tick goes only after a successful insert, so failed clients stay ticked for another
    // press. The loop runs over its own list, which changes to FMarked do not disturb.
    if (r.first > 0) SetSelected(r.first, false);
  }
  // Must follow the loop: each SetSelected that finds its row calls DrawInfo, which overwrites
  // lblInfo.
  lblInfo->setText(QStringLiteral("Відправлено ") + QString::number(sent) +
                   QStringLiteral(" повідомлень."));
}

TdlgBirthdays* dlgBirthdays(const TWindowContext& context) {
  return SingleDialog<TdlgBirthdays>(context);
}
