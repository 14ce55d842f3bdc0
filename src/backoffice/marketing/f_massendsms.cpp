/*
 * Keeps a stored queue of clients and sends one text to their phone numbers. Clients enter the
 * queue singly through the picker or in bulk through a server procedure fed by the criteria
 * dialog. btnSendClick reduces the queue to distinct valid numbers, asks for confirmation and
 * writes one S_LOGSMS row per number; the queue itself stays as it is. Changes of text or list go
 * through Changed(), which renews the counter and enables the send button that a finished sending
 * has disabled.
 */
#include "f_massendsms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "d_selcustomers.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_smsmailing.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Ends without a blank, so the parts appended in Decl() begin with one. List and row refresh share
// it to get the same columns.
const QString kQueueSelect = QStringLiteral(
    "select Q.ID, Q.CLIENT_ID, C.NAME, C.PHONE, C.MEM_DATE from S_SMSQUEUE Q join R_CONTRAGENTS C "
    "on C.ID = Q.CLIENT_ID");

}  // namespace

// A queue row holds just its own ID and the client's. Name, phone and date come through the join,
// so the write statements touch S_SMSQUEUE alone and a client's data cannot be changed from this
// grid.
const TListWindowDecl& TfrmMassSendSms::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmMassSendSms"),
      .DocumentType = 75,
      .Title = QStringLiteral("СМС розсилка"),
      .DataSets = {{.Name = QStringLiteral("fdsSMSQueue"),
                    .SelectSQL = kQueueSelect + QStringLiteral(" order by C.NAME, Q.ID"),
                    .InsertSQL = QStringLiteral(
                        "insert into S_SMSQUEUE (ID, CLIENT_ID) values (:ID, :CLIENT_ID)"),
                    .UpdateSQL = QStringLiteral(
                        "update S_SMSQUEUE set CLIENT_ID = :CLIENT_ID where ID = :OLD_ID"),
                    .DeleteSQL = QStringLiteral("delete from S_SMSQUEUE where ID = :OLD_ID"),
                    .RefreshSQL = kQueueSelect + QStringLiteral(" where Q.ID = :ID"),
                    .KeyField = QStringLiteral("ID"),
                    .Generator = QStringLiteral("GEN_S_SMSQUEUE_ID")}},
      .Grids = {{.Name = QStringLiteral("edbSMSQueue"),
                 .DataSet = QStringLiteral("fdsSMSQueue"),
                 .Columns = {{.Field = "ID",
                              .Caption = "Ідентифікатор",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "CLIENT_ID",
                              .Caption = "ІД клієнта",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "NAME", .Caption = "Прізвище клієнта", .Width = 220},
                             {.Field = "PHONE", .Caption = "Телефон", .Width = 140},
                             {.Field = "MEM_DATE", .Caption = "Пам'ятна дата", .Width = 90}}}}};
  return decl;
}

TfrmMassSendSms::TfrmMassSendSms(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsSMSQueue = DeclaredDataSet(QStringLiteral("fdsSMSQueue"));
  edbSMSQueue = DeclaredGrid(QStringLiteral("edbSMSQueue"));

  auto* panel = new QWidget(ContentArea());
  auto* column = new QVBoxLayout(panel);
  auto* row = new QHBoxLayout;
  using C = TCommand<TfrmMassSendSms>;
  // Each entry ties a button's object name and hint to its click method and to the member that
  // holds the button.
  static const C kQueueCommands[] = {
      {.Name = "btnAddClient",
       .Hint = "Додати клієнта в чергу",
       .Click = &TfrmMassSendSms::btnAddClientClick,
       .Button = &TfrmMassSendSms::btnAddClient},
      {.Name = "btnAddClients",
       .Hint = "Додати клієнтів по даті та сумі покупок",
       .Click = &TfrmMassSendSms::btnAddClientsClick,
       .Button = &TfrmMassSendSms::btnAddClients},
      {.Name = "btnDelete",
       .Hint = "Видалити",
       .Click = &TfrmMassSendSms::btnDeleteClick,
       .Button = &TfrmMassSendSms::btnDelete},
      {.Name = "btnClear",
       .Hint = "Очистити чергу",
       .Click = &TfrmMassSendSms::btnClearClick,
       .Button = &TfrmMassSendSms::btnClear},
  };
  AddCommandButtons<TfrmMassSendSms>(this, panel, row, kQueueCommands);
  row->addStretch(1);
  memSMSText = new QPlainTextEdit(panel);
  memSMSText->setObjectName(QStringLiteral("memSMSText"));
  // A real starting text: left as it is, it is what is sent.
  memSMSText->setPlainText(QStringLiteral("Текст повідомлення"));
  memSMSText->setMaximumHeight(120);
  lblCount = new QLabel(QStringLiteral("Кількість СМС"), panel);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  column->addLayout(row);
  column->addWidget(memSMSText);
  auto* sendRow = new QHBoxLayout;
  static const C kSendCommands[] = {
      {.Name = "btnSend",
       .Hint = "Відправити СМС",
       .Click = &TfrmMassSendSms::btnSendClick,
       .Button = &TfrmMassSendSms::btnSend},
  };
  AddCommandButtons<TfrmMassSendSms>(this, panel, sendRow, kSendCommands);
  sendRow->addWidget(lblCount, 1);
  column->addLayout(sendRow);
  ContentArea()->layout()->addWidget(panel);

  // Connected last on purpose of order: Changed() uses btnSend and lblCount, which must exist by
  // then. Connected earlier, the setPlainText above would have called it before the label was
  // made.
  connect(memSMSText, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
  connect(fdsSMSQueue, &TFbDataSet::ResetDone, this, [this] { Changed(); });
  connect(fdsSMSQueue, &TFbDataSet::RowsInserted, this, [this] { Changed(); });
  connect(fdsSMSQueue, &TFbDataSet::RowsRemoved, this, [this] { Changed(); });
}

void TfrmMassSendSms::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // The counter multiplies by RecordCount(), so the whole queue has to be loaded before it is
  // right.
  if (fdsSMSQueue->Active()) fdsSMSQueue->FetchAll();
  UpdateCount();
}

// Makes the same text sendable again after btnSendClick has locked the button, as the text or the
// list is now different.
void TfrmMassSendSms::Changed() {
  btnSend->setEnabled(true);
  UpdateCount();
}

// A preview for the whole queue: a text of 2 parts and 3 rows gives 6. It counts rows, so shared
// or unusable numbers are included; btnSendClick asks with the figure for distinct valid numbers.
// A closed set counts as no rows.
void TfrmMassSendSms::UpdateCount() {
  const int length = int(memSMSText->toPlainText().size());
  const int rows = fdsSMSQueue->Active() ? fdsSMSQueue->RecordCount() : 0;
  lblCount->setText(
      QStringLiteral("У вашому повідомленні %1 символів. Ви збираєтесь відправити %2 повідомлень.")
          .arg(length)
          .arg(SmsPartCount(length) * rows));
}

void TfrmMassSendSms::btnAddClientClick() {
  // The picker is a function that may be unset; calling an empty std::function would throw.
  if (!SharedDialogs().PickCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
  // Every type: the picker keeps no other caller's restriction.
  const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(Context(), -1);
  if (!pick || pick->ID <= 0) return;
  // Locate should search the whole queue, or a client in a row not loaded yet would be added
  // twice.
  fdsSMSQueue->FetchAll();
  if (fdsSMSQueue->Locate(QStringLiteral("CLIENT_ID"), pick->ID)) {
    edbSMSQueue->SetCurrentSourceRow(fdsSMSQueue->RecNo());
    return;  // listed already
  }
  // An edit still open on another row is stored before the new row begins.
  if (fdsSMSQueue->State() != TFbDataSetState::Browse) fdsSMSQueue->Post();
  fdsSMSQueue->Append();
  fdsSMSQueue->SetFieldValue(QStringLiteral("CLIENT_ID"), pick->ID);
  fdsSMSQueue->Post();
  Changed();
}

void TfrmMassSendSms::btnAddClientsClick() {
  TdlgSelCustomers* dialog = SingleDialog<TdlgSelCustomers>(Context());
  if (dialog->ShowModal() != mrOk) return;
  // Declared outside the try because the status message needs it after the commit.
  QVariant added;
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(
        QStringLiteral("execute procedure FILL_SMS_QUEUE(:MD_FROM, :MD_TO, :YEAR_FROM, :YEAR_TO, "
                       ":PURCHASE_AFTER, :PURCHASE_SUMM)"));
    // A criterion that is not ticked is passed as NULL, in both of its parameters where it is a
    // span, so a value left in a disabled input has no effect.
    const bool mem = dialog->MemDateUsed(), year = dialog->MemYearUsed();
    q.SetParam(QStringLiteral("MD_FROM"),
               mem ? QVariant(MemDayKey(dialog->MemDateFrom())) : QVariant());
    q.SetParam(QStringLiteral("MD_TO"),
               mem ? QVariant(MemDayKey(dialog->MemDateTo(), true)) : QVariant());
    q.SetParam(QStringLiteral("YEAR_FROM"), year ? QVariant(dialog->MemYearFrom()) : QVariant());
    q.SetParam(QStringLiteral("YEAR_TO"), year ? QVariant(dialog->MemYearTo()) : QVariant());
    q.SetParam(QStringLiteral("PURCHASE_AFTER"),
               dialog->PurchaseDateUsed() ? QVariant(dialog->PurchaseDate()) : QVariant());
    q.SetParam(QStringLiteral("PURCHASE_SUMM"), dialog->PurchaseSummUsed()
                                                    ? QVariant::fromValue(dialog->PurchaseSumm())
                                                    : QVariant());
    q.ExecQuery();
    // The procedure's result is read before the query is closed.
    added = q.Value(QStringLiteral("ADDED"));
    q.Close();
    scope.Commit();
  } catch (const EFbError& e) {
    ShowError(QStringLiteral("Клієнтів не додано в чергу.\n") + e.ForUser(), this);
    return;
  }
  // The rows were added on the server, behind the data set's back, so it must read the queue anew,
  // and fully, for the count.
  fdsSMSQueue->FullRefresh();
  fdsSMSQueue->FetchAll();
  Changed();
  Context().Main->DrawStatusMessage(
      QStringLiteral("Додано в чергу клієнтів: %1").arg(added.toInt()));
}

void TfrmMassSendSms::btnDeleteClick() {
  if (!fdsSMSQueue->Active() || fdsSMSQueue->IsEmpty()) return;
  fdsSMSQueue->Delete();
  Changed();
}

// Empties the table with one statement, including rows the window has not loaded. On failure the
// shown list is left as it is.
void TfrmMassSendSms::btnClearClick() {
  if (!AskYesNo(QStringLiteral("Ви справді хочете очистити чергу СМС?"), this)) return;
  const TFbExecResult result =
      Context().Database->Execute(QStringLiteral("delete from S_SMSQUEUE"));
  if (!result.Ok()) {
    ShowError(QStringLiteral("Чергу СМС не очищено.\n") + result.UserMessage(), this);
    return;
  }
  fdsSMSQueue->FullRefresh();
  Changed();
}

void TfrmMassSendSms::btnSendClick() {
  // Taken once, so the confirmed part count and the stored messages refer to the same text.
  const QString text = memSMSText->toPlainText();
  if (text.isEmpty() || !fdsSMSQueue->Active()) return;
  if (fdsSMSQueue->State() != TFbDataSetState::Browse) fdsSMSQueue->Post();
  fdsSMSQueue->FetchAll();
  // One message per number, however many clients share it.
  QStringList numbers;
  // Numbers are compared after SmsNumberOf, not as typed. The set finds repeats while the list
  // keeps the queue's order. A repeated number is passed over silently; only a row without a
  // usable number raises "skipped".
  QSet<QString> seen;
  int skipped = 0;
  const int phone = fdsSMSQueue->FieldIndex(QStringLiteral("PHONE"));
  for (int row = 0; row < fdsSMSQueue->RecordCount(); ++row) {
    const QString number = SmsNumberOf(fdsSMSQueue->Value(row, phone).toString());
    if (number.isEmpty()) {
      ++skipped;
    } else if (!seen.contains(number)) {
      seen.insert(number);
      numbers << number;
    }
  }
  if (numbers.isEmpty()) {
    ShowWarning(QStringLiteral("У черзі немає жодного клієнта з правильним номером телефону."),
                this);
    return;
  }
  // The question shows parts times numbers: a text of 2 parts to 30 numbers is 60 SMS.
  const int parts = SmsPartCount(int(text.size()));
  // Messages cost money and cannot be called back: the count is confirmed before any is queued.
  if (!AskYesNo(QStringLiteral("Відправити повідомлення на %1 номерів (%2 СМС)?")
                    .arg(numbers.size())
                    .arg(parts * numbers.size()),
                this))
    return;
  int queued = 0, failed = 0;
  // Each insert is executed separately, so a failure is logged and counted while the loop goes on,
  // and messages already queued stay queued.
  for (const QString& number : numbers) {
    const TFbExecResult r = Context().Database->Execute(
        QStringLiteral(
            "insert into S_LOGSMS (SMS_TEXT, SMS_NUMBER) values (:SMS_TEXT, :SMS_NUMBER)"),
        {{QStringLiteral("SMS_TEXT"), text}, {QStringLiteral("SMS_NUMBER"), number}});
    if (r.Ok()) {
      ++queued;
    } else {
      ++failed;
      LogLine(llError, QStringLiteral("SMS to %1 not queued: %2").arg(number, r.UserMessage()));
    }
  }
  // The same message again needs a change of the text or of the list.
  btnSend->setEnabled(false);
  // The outcome replaces the counter in lblCount and stays there until the next Changed() writes
  // the counter again. A message box appears only when something failed.
  QString line =
      QStringLiteral("Відправлено ") + QString::number(queued) + QStringLiteral(" повідомлень.");
  if (skipped > 0) line += QStringLiteral(" Без правильного номера: %1.").arg(skipped);
  if (failed > 0) line += QStringLiteral(" Не вдалося поставити в чергу: %1.").arg(failed);
  lblCount->setText(line);
  if (failed > 0) ShowError(line, this);
}
