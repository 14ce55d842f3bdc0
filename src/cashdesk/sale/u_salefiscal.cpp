// The sale screen's fiscal module: its set-up, the day's fiscal shift, fiscal receipts and
// returns, their cancellation, service cash through the register, the fiscal queue and the
// shift line. Every document goes through the queue service (FPRRO): it registers a document
// exactly once, whether the outcome arrives within the wait or later through the drain thread.

#include "u_salefiscal.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "d_fiscalqueue.h"
#include "dialogs/d_login.h"
#include "dialogs/d_seloptions.h"
#include "f_vimomain.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_assert.h"
#include "u_cashdeskslots.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_prro.h"
#include "u_prrodrain.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

namespace {

// Reads one value over the main connection and its shared read transaction. The existence checks
// below select a literal 1 and take a null result to mean that no row matched.
QVariant Read1(TfrmParentMain* main, const QString& sql, const TFbParamList& params) {
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

// The main window's own day wins when it supplies one. The cast gives null for another kind of
// main window, and then, as with an unset KyivToday, the day comes from GetUkrNow.
QDate KyivDay(TfrmParentMain* main) {
  auto* vimo = dynamic_cast<TfrmVimoMain*>(main);
  return vimo && vimo->KyivToday ? vimo->KyivToday() : GetUkrNow().date();
}

}  // namespace

// Connects the buttons and decides their visibility only; the client, the queue service and the
// drain thread are made in Setup. Main() is already needed here, so a context without a host makes
// the constructor throw.
TSaleFiscal::TSaleFiscal(const TWindowContext& context, TSaleScreenSide& screen,
                         const TSaleFiscalWidgets& widgets)
    : FContext(context), FScreen(screen), FWidgets(widgets) {
  connect(FWidgets.PrintFiscalCheck, &QPushButton::clicked, this,
          [this] { btnPrintFiscalCheckClick(); });
  connect(FWidgets.FiscalQueue, &QPushButton::clicked, this, [] {
    // The slot may be unset, and a click then does nothing.
    if (CashdeskSlots().FiscalQueue) CashdeskSlots().FiscalQueue();
  });
  FWidgets.FiscalQueue->setToolTip(QStringLiteral("Черга фіскалізації"));
  const TPellixSettings* pellix = Main()->Pellix();
  FWidgets.PrintFiscalCheck->setVisible(pellix && pellix->Enabled() && pellix->RROEnabled());
}

TSaleFiscal::~TSaleFiscal() {
  // The drain thread goes first: it holds raw pointers to the client and to FMainCalls, and its
  // callbacks use this object and FPRRO. The service also points to the client, so the client is
  // released last. FMainCalls is null when Setup returned early; the object itself outlives this
  // body, which keeps the pointer inside the client's token resolvers valid until the client is
  // gone.
  FDrainThread.reset();
  FPRRO.reset();
  if (FMainCalls) FMainCalls->Cancel();
  FPellixClient.reset();
}

// Throws instead of returning null, so Main() and the other callers use the result without a test.
TWindowHost& TSaleFiscal::Host() const {
  if (!FContext.Host) {
    LogLine(llError, QStringLiteral("The sale screen's fiscal module has no main window"));
    throw EInvalidCast("The window has no main window");
  }
  return *FContext.Host;
}

TfrmParentMain* TSaleFiscal::Main() const { return Host().MainForm(); }

bool TSaleFiscal::HasCheck() const { return ReceiptCurrent(FScreen.Receipts()); }
// HasCheck comes first so that COMMITED is read only while the dataset stands on a stored receipt.
bool TSaleFiscal::CheckClosed() const {
  return HasCheck() && FScreen.Receipts().FieldValue(QStringLiteral("COMMITED")).toInt() == 1;
}
qint64 TSaleFiscal::CheckID() const { return CurrentReceiptID(FScreen.Receipts()); }

// Builds the module in stages and may stop after any of them. Without Pellix nothing is made; with
// Pellix but no fiscal register only the client exists; the service and the drain thread come
// last. Each early return leaves FPRRO null, and the methods that need it test for that or go
// through RequirePRRO.
void TSaleFiscal::Setup() {
  // The plain icon is kept before a badge is painted: DrawFiscalQueueBadge starts from it each
  // time, so an old count never shows through a new one.
  FFiscalQueueGlyph = FWidgets.FiscalQueue->icon();
  TfrmParentMain* main = Main();
  const TPellixSettings* pellix = main->Pellix();
  if (!pellix || !pellix->Enabled()) return;
  FPellixClient = std::make_unique<TPellixClient>(pellix);
  FPellixClient->SetStatus(main->PellixStatus());
  // The tokens come from the main connection and the main window's cache: a request of the
  // drain thread has them looked up on the main thread and waits (empty once the queue ends).
  FMainCalls = std::make_unique<TPRROMainCalls>();
  // The userId argument is only a switch: a negative value is passed on as -1, any other is
  // replaced by the session's user. The resolver that passes 0 therefore asks for the token of
  // whoever is logged in, not of user 0.
  auto onMain = [calls = FMainCalls.get(), main](int userId, const QString& url) {
    QString token;
    calls->Call([&] {
      // The session's user is read inside the call, at each request, so a later change of user is
      // picked up without another Setup.
      token = main->Session().GetUserToken(userId < 0 ? -1 : main->Session().UserID(),
                                           QStringLiteral("pellix"), url);
    });
    return token;
  };
  FPellixClient->SetTokenResolver([onMain](const QString& url) { return onMain(-1, url); });
  FPellixClient->SetRROTokenResolver([onMain](const QString& url) { return onMain(0, url); });
  if (!pellix->RROEnabled()) return;
  const int rroId = TillRegisterID(*main);
  // The register comes from the host settings; a cash desk linked to another register would
  // put that register's number on our receipts, so fiscalisation stays off.
  const QVariant deskRro =
      TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(),
                            QStringLiteral("select rro_id from r_cachedesks where id = :ID"),
                            {{QStringLiteral("ID"), main->Session().CachedeskID()}});
  // Only a real conflict stops here. With the host set to 5, a desk linked to 3 is refused, while
  // a desk with no link goes on with register 5. A host without a register (below 1) falls through
  // to the next check, which has its own message.
  if (rroId >= 1 && !deskRro.isNull() && deskRro.toInt() != rroId) {
    LogLine(llError, QStringLiteral("PRRO: cash desk %1 is linked to register %2, the host "
                                    "settings name %3: fiscalisation off")
                         .arg(main->Session().CachedeskID())
                         .arg(deskRro.toInt())
                         .arg(rroId));
    ShowWarning(QStringLiteral("Каса прив'язана до іншого фіскального реєстратора, ніж вказано в "
                               "налаштуваннях комп'ютера. "
                               "Касу відкрито без фіскалізації."),
                FWidgets.Screen);
    return;
  }
  // Trimmed so that a number made of blanks counts as not configured in the check below.
  FRRORegisterNumber =
      TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(),
                            QStringLiteral("select cashregisternum from r_rro where id = :ID"),
                            {{QStringLiteral("ID"), rroId}})
          .toString()
          .trimmed();
  if (rroId < 1 || FRRORegisterNumber.isEmpty()) {
    LogLine(llWarn, QStringLiteral("PRRO: реєстратор не налаштований (RROID=%1, номер=\"%2\") - "
                                   "касу відкрито без фіскалізації")
                        .arg(rroId)
                        .arg(FRRORegisterNumber));
    main->DrawStatusMessage(
        QStringLiteral("ПРРО: реєстратор не налаштований - касу відкрито без фіскалізації"));
    return;
  }
  try {
    // The service and the drain thread get the same client, register, number and test mode, since
    // both work on one queue. Change these arguments in both places together.
    FPRRO = std::make_unique<TPRROService>(FPellixClient.get(), main->fdbMain(), rroId,
                                           FRRORegisterNumber, pellix->RROTestmode(),
                                           [] { return GetUkrNow(); });
    FPRRO->SetMainCalls(FMainCalls.get());
    const TfrmParentMain::TThreadConnection conn = main->ThreadConnection();
    // The thread is given the user name and password along with the database. Its callbacks ask
    // this object for the shift to drain and have the shift line redrawn.
    FDrainThread = std::make_unique<TPRRODrainThread>(
        TPRRODrainConnection{main->fdbMain(), conn.UserName, conn.Password}, FPellixClient.get(),
        rroId, FRRORegisterNumber, pellix->RROTestmode(), [] { return GetUkrNow(); },
        [this] { return DrainShiftID(); }, [this] { RefreshShiftInfo(); }, FMainCalls.get());
    // FDrainThread is looked up at the moment of the kick, not captured, so a kick after the
    // thread has been reset is simply ignored.
    FPRRO->SetOnKick([this] {
      if (FDrainThread) FDrainThread->Kick();
    });
    // The first kick does not wait for a new document, so documents left in the queue by an
    // earlier session get their turn as soon as the desk opens.
    FDrainThread->Kick();
  } catch (const std::exception& e) {
    // If either part fails, both are dropped, the thread before the service its callback uses. The
    // sale screen still opens, and a null FPRRO marks fiscalisation as off.
    FDrainThread.reset();
    FPRRO.reset();
    LogLine(llError, QStringLiteral("PRRO: ініціалізацію фіскального модуля пропущено: %1")
                         .arg(QString::fromUtf8(e.what())));
    main->DrawStatusMessage(QStringLiteral(
        "ПРРО: фіскальний модуль наразі недоступний — касу відкрито без фіскалізації"));
  }
}

// Tells the drain thread which shift's documents to send. The service makes the choice from the
// active shift's id, or 0 when there is none, and its status; without a service the answer is 0.
int TSaleFiscal::DrainShiftID() {
  const TPRROStatus& status = Main()->RequireFiscalFields().Register;
  return FPRRO ? FPRRO->ShiftToDrain(status.IsActiveShift() ? status.ActiveShiftID() : 0,
                                     status.ActiveShiftStatus())
               : 0;
}

// Returns the number Kick gives for this request. It and DrainProcessedUpTo both answer 0 when
// there is no drain thread, so comparing the two leaves nothing outstanding.
quint64 TSaleFiscal::DrainRROQueue() { return FDrainThread ? FDrainThread->Kick() : 0; }

quint64 TSaleFiscal::DrainProcessedUpTo() const {
  return FDrainThread ? FDrainThread->ProcessedUpTo() : 0;
}

// Redraws the shift line, the queue button and its badge from the register status in memory and
// the queue's count. Call it after changing the status or sending a document. Without an active
// shift or a service the count stays 0, which hides the button and removes the badge.
void TSaleFiscal::RefreshShiftInfo() {
  if (!FWidgets.ShiftInfo) return;
  TfrmParentMain* main = Main();
  const TPRROStatus& status = main->RequireFiscalFields().Register;
  int pending = 0;
  QPalette pal = FWidgets.ShiftInfo->palette();
  // Starts from the screen's own text colour; otherwise the red of an earlier refresh would remain
  // after the queue has emptied.
  pal.setColor(QPalette::WindowText, FWidgets.Screen->palette().color(QPalette::WindowText));
  if (status.IsActiveShift()) {
    QString text = QStringLiteral("Зміну відкрито о %1; касир %2")
                       .arg(status.ActiveShiftStarted().toString(QStringLiteral("HH:mm")),
                            status.ActiveShiftCachier());
    if (FPRRO) {
      pending = FPRRO->PendingCount(status.ActiveShiftID());
      if (pending > 0) {
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        const TPRROPendingInfo next = FPRRO->NextPendingInfo(status.ActiveShiftID());
        // Stays in place when no next document is found or its error kind is none of 1, 2 and 3,
        // for instance before a first attempt has failed.
        QString reason = QStringLiteral("невідомо");
        if (next.Found && next.LastErrorKind == 1) reason = QStringLiteral("мережа");
        if (next.Found && next.LastErrorKind == 2)
          reason = QStringLiteral("ВІДХИЛЕНО СЕРВЕРОМ ДПС");
        if (next.Found && next.LastErrorKind == 3) reason = QStringLiteral("внутрішня помилка");
        text += QStringLiteral(" (документів у черзі: %1, %2)").arg(pending).arg(reason);
        // Set only while something is pending. Once the count is 0 the button is hidden, so the
        // old text is not seen.
        FWidgets.FiscalQueue->setToolTip(
            QStringLiteral("Черга фіскалізації: %1 документ(ів); причина блокування - %2")
                .arg(pending)
                .arg(reason));
      }
    }
    FWidgets.ShiftInfo->setText(text);
  } else {
    FWidgets.ShiftInfo->clear();
  }
  FWidgets.ShiftInfo->setPalette(pal);
  FWidgets.FiscalQueue->setVisible(pending > 0);
  DrawFiscalQueueBadge(pending);
}

// Paints the count onto a copy of the plain icon and also stores it in the BadgeText property;
// zero or less puts the plain icon back and empties the property.
void TSaleFiscal::DrawFiscalQueueBadge(int Count) {
  if (Count <= 0) {
    FWidgets.FiscalQueue->setIcon(FFiscalQueueGlyph);
    FWidgets.FiscalQueue->setProperty("BadgeText", QString());
    return;
  }
  // At most two characters, to fit the small glyph: 7 gives "7", 10 and 25 both give "9+".
  const QString text = Count < 10 ? QString::number(Count) : QStringLiteral("9+");
  QPixmap glyph = FFiscalQueueGlyph.isNull() ? QPixmap(24, 24) : FFiscalQueueGlyph.pixmap(24, 24);
  // A new QPixmap has undefined content, so without an icon it must be cleared before the badge is
  // painted.
  if (FFiscalQueueGlyph.isNull()) glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  QFont f(QStringLiteral("Tahoma"), 7, QFont::Bold);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int tw = fm.horizontalAdvance(text), th = fm.height();
  // Sits in the bottom right corner, one pixel from the edges. On a 24 by 24 glyph, a text 8 wide
  // and 11 high gives x = 24-1-8-3 = 12, y = 24-1-11-1 = 11 and a box of 11 by 12, whose last
  // pixel is 22 both ways.
  const QRect box(glyph.width() - 1 - tw - 3, glyph.height() - 1 - th - 1, tw + 3, th + 1);
  p.setPen(Qt::red);
  p.setBrush(Qt::red);
  p.drawRoundedRect(box, 5, 5);
  p.setPen(Qt::white);
  p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  // Painting must be finished before the pixmap is handed to the icon.
  p.end();
  FWidgets.FiscalQueue->setIcon(QIcon(glyph));
  FWidgets.FiscalQueue->setProperty("BadgeText", text);
}

// Fills the shared receipt parameters from the current receipt. ORDERTAXNUM decides: with a number
// they describe that fiscal receipt, without one, or with no receipt at all, they are emptied.
// Call it after the receipts dataset has been re-read, because the values come from its current
// row.
void TSaleFiscal::UpdateFiscalReceiptParams() {
  TfrmParentMain* main = Main();
  TFiscalReceiptParams& params = main->RequireFiscalFields().Receipt;
  const QString taxNum =
      HasCheck() ? FScreen.Receipts().FieldValue(QStringLiteral("ORDERTAXNUM")).toString()
                 : QString();
  const QString qrTemplate = main->Pellix() ? main->Pellix()->RROQRCodeURL() : QString();
  if (!taxNum.isEmpty()) {
    params.Available = true;
    params.FiscalNumber = taxNum;
    params.FiscalDate = FScreen.Receipts().FieldValue(QStringLiteral("DOC_DATE")).toDate();
    params.FiscalTime = FScreen.Receipts().FieldValue(QStringLiteral("DOC_TIME")).toTime();
    params.Summ =
        TDecimal::Parse(FScreen.Receipts().FieldValue(QStringLiteral("SLL_SUMM")).toString());
  } else {
    // Clears every field, so the number and date of the receipt shown before cannot be printed for
    // this one.
    params = TFiscalReceiptParams();
  }
  FormatRROQRCodeURL(qrTemplate, params.FiscalNumber,
                     main->RequireFiscalFields().Register.FiscalNum(), params.CheckURL, params.Summ,
                     params.FiscalTime, params.FiscalDate);
}

// The guard at the head of the fiscal operations. ShowMessageAndAbort does not return to its
// caller, so the code after this call may use FPRRO without testing it.
void TSaleFiscal::RequirePRRO() const {
  // The fiscal module could not be set up (or is switched off): nothing may reach it.
  if (!FPRRO)
    ShowMessageAndAbort(QStringLiteral("Фіскальний модуль на цьому робочому місці недоступний."));
}

// Asks the server for the state of the shift. False means no service or a failed request, which is
// logged and shown in the status bar but not thrown, so callers can go on with local data. Use
// Info only after true.
bool TSaleFiscal::GetRROShiftInfo(TPellixJson& Info) {
  if (!FPRRO) return false;
  try {
    Info = FPRRO->GetShiftInfo();
    return true;
  } catch (const std::exception& e) {
    const QString message = QString::fromUtf8(e.what());
    LogLine(llWarn, QStringLiteral("Failed to get RRO shift info: ") + message);
    Host().DrawStatusMessage(QStringLiteral("ПРРО: сервер ПДА недоступний: ") + message);
    return false;
  }
}

// Makes a shift from the local database the active one in memory. Status 1 is set even while the
// opening document is still waiting, so EnsureActiveShift accepts the shift and receipts can be
// queued in it. The redraw comes last because it reads these fields.
void TSaleFiscal::ApplyLocalShift(int ShiftID, const QString& Cashier, const QDateTime& Start) {
  TPRROStatus& status = Main()->RequireFiscalFields().Register;
  status.SetActiveShiftID(ShiftID);
  status.SetActiveShiftCachier(Cashier);
  status.SetActiveShiftStarted(Start);
  status.SetIsActiveShift(true);
  status.SetActiveShiftStatus(1);
  RefreshShiftInfo();
}

// Finds today's open shift or opens a new one. A shift found locally is compared with the server
// and then accepted, resubmitted or recovered; only when none is found is a cashier asked for. It
// can return without an active shift, so callers check the status afterwards.
void TSaleFiscal::CheckOpenRROShift() {
  RequirePRRO();
  TfrmParentMain* main = Main();
  int shift = 0, opening = 0, openingStatus = 0;
  QString cashier;
  QDateTime start;
  {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    // Takes the newest shift of this register that started today, has no end and has an opening
    // document (type 100). Shifts of earlier days are not matched here.
    q.SetSQL(QStringLiteral(
        "select first 1 s.id, d.id, d.doc_status, s.cashier, s.shift_start from rro_shifts s "
        "join rro_docs d on d.shift_id = s.id and d.doc_type = 100 where s.rro_id = :RRO_ID "
        "and s.shift_start >= :TODAY and s.shift_end is null order by s.id desc"));
    q.SetParam(QStringLiteral("RRO_ID"), TillRegisterID(*main));
    q.SetParam(QStringLiteral("TODAY"), KyivDay(Main()).startOfDay());
    q.ExecQuery();
    if (!q.Eof()) {
      shift = q.Field(0).AsInteger();
      opening = q.Field(1).AsInteger();
      openingStatus = q.Field(2).AsInteger();
      cashier = q.Field(3).IsNull() ? QString() : q.Field(3).AsString();
      start = q.Field(4).AsDateTime();
    }
    q.Close();
  }
  if (shift > 0) {
    TPellixJson info;
    if (!GetRROShiftInfo(info)) {
      // An unreachable server does not stop sales: the local shift is trusted and its documents
      // wait in the queue.
      LogLine(llWarn, QStringLiteral("Server unreachable; accepting shift from local DB."));
      ApplyLocalShift(shift, cashier, start);
      return;
    }
    // The server does not have this shift open, so the opening document already stored is sent
    // again. Making a second one would leave two shifts for one opening.
    if (PellixJsonInt(info, "ShiftState") != 1 || PellixJsonBool(info, "Closed")) {
      LogLine(llInfo, QStringLiteral("Previous attempt to open shift failed; retrying."));
      ApplyLocalShift(shift, cashier, start);
      const TPRROSubmitResult r = FPRRO->SubmitAndWait(opening);
      // No answer in time is not a failure here: the document stays queued and the shift, applied
      // above, remains active. Any other unsuccessful outcome aborts.
      if (r.Outcome == poRetryable) {
        LogLine(
            llWarn,
            QStringLiteral("Shift-open retry queued (server not responding): %1").arg(r.Message));
      } else if (!r.Succeeded()) {
        RefreshShiftInfo();
        main->DrawStatusMessage(QStringLiteral("ПРРО: не вдалося відкрити зміну: ") + r.Message);
        ShowMessageAndAbort(QStringLiteral("Повторна спроба відкрити зміну не вдалася: ") +
                            r.Message);
      }
      return;
    }
    LogLine(llInfo, QStringLiteral("Shift already open on server; recovering fiscal number."));
    // An opening already registered here needs no recovery.
    if (openingStatus != 1 && !FPRRO->TryRecoverFromServer(opening, shift))
      ShowMessageAndAbort(QStringLiteral("Не вдалося відновити номер документу відкриття зміни."));
    // Reached only when the opening was registered already or has just been recovered, so a failed
    // recovery leaves the register status as it was.
    ApplyLocalShift(shift, cashier, start);
    return;
  }
  // Blocks only the opening of a new shift; one already open today was dealt with above. It
  // returns without aborting, and EnsureActiveShift then reports false.
  if (FScreen.CashPassed()) {
    ShowInformation(
        QStringLiteral("Не можна відкривати фіскальну зміну після того як ви здали касу."),
        FWidgets.Screen);
    return;
  }
  TdlgLogin* login = ProgramLoginDialog(FContext);
  login->SetMessageInfo(QStringLiteral("Вкажіть касира що відкриває фіскальну зміну"));
  // The login dialog is shared, so the worker and rights of an earlier login are wiped first. The
  // prompt is cleared after use for the same reason.
  login->UserID = -1;
  login->UserRights = -1;
  const bool ok = login->ShowModal() == mrOk;
  login->SetMessageInfo(QString());
  // A confirmed login with rights of 0 or less counts as none, which also covers the -1 set above.
  if (!ok || login->UserRights <= 0) return;
  LogLine(llInfo, QStringLiteral("Відкриваємо фіскальну зміну."));
  // Either part of the name may be null: the coalesce keeps the other part, and the trim removes
  // the joining blank left over.
  cashier = Read1(Main(),
                  QStringLiteral("select trim(coalesce(name, '') || ' ' || coalesce(surname, '')) "
                                 "from r_workers where id = :ID"),
                  {{QStringLiteral("ID"), login->UserID}})
                .toString();
  start = GetUkrNow();
  // The shift, its opening document and the opening's number in one transaction.
  shift = FPRRO->OpenShift(cashier, start, opening);
  // Applied before the wait, so a late answer finds the shift already in use and receipts can
  // queue behind its opening document, whose id OpenShift put into opening.
  ApplyLocalShift(shift, cashier, start);
  const TPRROSubmitResult r = FPRRO->SubmitAndWait(opening);
  if (r.Outcome == poRetryable) {
    LogLine(llWarn, QStringLiteral("Shift open queued (server not responding within %1 ms): %2")
                        .arg(5000)
                        .arg(r.Message));
  } else if (!r.Succeeded()) {
    RefreshShiftInfo();
    main->DrawStatusMessage(QStringLiteral("ПРРО: не вдалося відкрити зміну: ") + r.Message);
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити зміну на сервері ПДА: ") + r.Message);
  }
}

// Sends a shift's Z report (type 32768) or its close and waits for the outcome. It returns only
// when the document is registered; every other outcome aborts. That is why CloseRROShift can
// ignore the result.
bool TSaleFiscal::SendShiftDocument(int ShiftID, int DocType) {
  // One Z report and one close per shift: a repeated close waits on the document it queued
  // before instead of queueing another.
  TfrmParentMain* main = Main();
  const bool z = DocType == 32768;
  int existing = 0, existingStatus = 0;
  {
    TFbQuery q(main->fdbMain(), main->ftrRead());
    // The descending status puts a registered document before a waiting one. With document 7 at
    // status 0 and document 9 at status 1, 9 is chosen and nothing more is sent.
    q.SetSQL(
        QStringLiteral("select first 1 id, doc_status from rro_docs where shift_id = :S and rro_id "
                       "= :R and doc_type = :T "
                       "order by doc_status desc, id"));
    q.SetParams({{QStringLiteral("S"), ShiftID},
                 {QStringLiteral("R"), TillRegisterID(*main)},
                 {QStringLiteral("T"), DocType}});
    q.ExecQuery();
    if (!q.Eof()) {
      existing = q.Field(0).AsInteger();
      existingStatus = q.Field(1).AsInteger();
    }
    q.Close();
  }
  // Without a row the status stays 0 and existing stays 0, which leads to a new document below.
  if (existingStatus == 1) return true;
  const TPRROSubmitResult r =
      existing > 0 ? FPRRO->SubmitAndWait(existing)
                   : (z ? FPRRO->SendZReport(ShiftID) : FPRRO->SendShiftClose(ShiftID));
  // Redrawn before the outcome is examined, because the failure paths leave by aborting.
  RefreshShiftInfo();
  if (r.Succeeded()) return true;
  // A document that is only queued also aborts, so the close is not sent before the Z report is
  // registered. The next attempt finds the queued document and waits on it.
  if (r.Outcome == poRetryable) {
    main->DrawStatusMessage(z ? QStringLiteral("ПРРО: Z-звіт у черзі, сервер недоступний")
                              : QStringLiteral("ПРРО: закриття зміни у черзі, сервер недоступний"));
    ShowMessageAndAbort(r.Message);
  }
  main->DrawStatusMessage((z ? QStringLiteral("ПРРО: помилка Z-звіту: ")
                             : QStringLiteral("ПРРО: помилка закриття зміни: ")) +
                          r.Message);
  ShowMessageAndAbort((z ? QStringLiteral("Помилка при відправленні Z-звіту: ")
                         : QStringLiteral("Помилка при закритті зміни: ")) +
                      r.Message);
}

// Closes a shift in a fixed order: Z report, close, then the state in memory. Each send aborts on
// failure, so the flags change only after the close is registered, and the whole sequence can be
// repeated after a failure.
void TSaleFiscal::CloseRROShift(int ShiftID) {
  RequirePRRO();
  TPellixJson info;
  const bool known = GetRROShiftInfo(info);
  // The report is skipped only when the server confirms it has one. If the server did not answer,
  // SendShiftDocument decides from the local documents, where a registered report ends the step at
  // once.
  if (!(known && PellixJsonBool(info, "ZRepPresent"))) {
    LogLine(llInfo, QStringLiteral("Sending Z-report to server."));
    SendShiftDocument(ShiftID, 32768);
  }
  LogLine(llInfo, QStringLiteral("Sending shift-close command."));
  SendShiftDocument(ShiftID, 101);
  LogLine(llDebug, QStringLiteral("Shift closed successfully. Updating local state."));
  // Only the closed shift's flag: closing yesterday's shift leaves today's active.
  TPRROStatus& status = Main()->RequireFiscalFields().Register;
  if (status.IsOldShift() && status.OldShiftID() == ShiftID) status.SetIsOldShift(false);
  if (status.IsActiveShift() && status.ActiveShiftID() == ShiftID) {
    status.SetIsActiveShift(false);
    status.SetActiveShiftStatus(0);
  }
  RefreshShiftInfo();
}

// Gives fiscal operations a shift to work in, opening one if needed. The status is a reference, so
// the second test sees what CheckOpenRROShift changed. That test is needed because a cancelled
// login or handed-over cash returns without opening anything.
bool TSaleFiscal::EnsureActiveShift() {
  const TPRROStatus& status = Main()->RequireFiscalFields().Register;
  if (!status.IsActiveShift() || status.ActiveShiftStatus() == 0) CheckOpenRROShift();
  return status.IsActiveShift() && status.ActiveShiftStatus() != 0;
}

// Registers a receipt as a sale or a return. The note of a return is checked before
// EnsureActiveShift, so a wrong number does not open a shift. A queued document returns normally,
// as a registered one does; callers that care must look at the receipt or the queue.
void TSaleFiscal::FiscalizeCheck(int CheckID, bool Return) {
  RequirePRRO();
  TfrmParentMain* main = Main();
  if (Return) {
    // For a return, the note must hold the fiscal number of the original sale and nothing else: it
    // is compared for equality with ORDERTAXNUM below.
    const QString note =
        Read1(Main(),
              QStringLiteral("select trim(coalesce(note, '')) from out_check where id = :ID"),
              {{QStringLiteral("ID"), CheckID}})
            .toString();
    if (note.isEmpty())
      ShowMessageAndAbort(
          QStringLiteral("Потрібно вказати номер чеку, для якого робиться повернення"));
    // The number must be a registered sale's.
    if (Read1(Main(),
              QStringLiteral("select first 1 1 from rro_docs where ordertaxnum = :N and doc_type = "
                             "0 and doc_subtype = 0 "
                             "and doc_status = 1"),
              {{QStringLiteral("N"), note}})
            .isNull())
      ShowMessageAndAbort(
          QStringLiteral("Потрібно вказати ПРАВИЛЬНИЙ номер чеку, для якого робиться повернення"));
  } else {
    LogLine(llInfo, QStringLiteral("Спроба фіскалізації чеку %1").arg(CheckID));
  }
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  if (Return)
    LogLine(llInfo,
            QStringLiteral("Відправляємо запит на фіскалізацію чеку повернення %1").arg(CheckID));
  // Read only now, since EnsureActiveShift may just have opened the shift.
  const int shift = main->RequireFiscalFields().Register.ActiveShiftID();
  const TPRROSubmitResult r =
      Return ? FPRRO->FiscalizeReturn(CheckID, shift) : FPRRO->FiscalizeReceipt(CheckID, shift);
  RefreshShiftInfo();
  switch (r.Outcome) {
    case poRegistered:
      return;
    case poRetryable:
      LogLine(llWarn, (Return ? QStringLiteral("PRRO: return queued (server unreachable): ")
                              : QStringLiteral("PRRO: receipt queued (server unreachable): ")) +
                          r.Message);
      main->DrawStatusMessage(
          Return ? QStringLiteral("ПРРО: сервер недоступний — повернення у черзі фіскалізації")
                 : QStringLiteral("ПРРО: сервер недоступний — чек у черзі фіскалізації"));
      return;
    // No break is needed: ShowMessageAndAbort leaves the method, so control does not run on into
    // the default case.
    case poRejected:
      main->DrawStatusMessage(QStringLiteral("ПРРО: відхилено сервером: ") + r.Message);
      ShowMessageAndAbort(QStringLiteral("Сервер ПДА відхилив операцію: ") + r.Message);
    default:
      main->DrawStatusMessage(QStringLiteral("ПРРО: помилка фіскалізації: ") + r.Message);
      ShowMessageAndAbort(QStringLiteral("Помилка під час фіскалізації: ") + r.Message);
  }
}

void TSaleFiscal::PrintRROCheck(int CheckID) { FiscalizeCheck(CheckID, false); }
void TSaleFiscal::PrintRROReturnCheck(int CheckID) { FiscalizeCheck(CheckID, true); }

// Checks a closed receipt, registers it as a sale or a return and prints it. The tests that need
// only the screen, the settings and the status come before the question to the cashier, the
// database checks after it. Each refusal aborts before a document is made.
void TSaleFiscal::btnPrintFiscalCheckClick() {
  if (!HasCheck()) return;
  TfrmParentMain* main = Main();
  const TPellixSettings* pellix = main->Pellix();
  if (!CheckClosed())
    ShowMessageAndAbort(QStringLiteral("Не можна фіскалізовувати незакриті чеки."));
  if (!pellix || !pellix->Enabled() || !pellix->RROEnabled())
    ShowMessageAndAbort(QStringLiteral("Це робоче місце не може друкувати фіскальні чеки."));
  if (main->RequireFiscalFields().Register.IsOldShift())
    ShowMessageAndAbort(
        QStringLiteral("У вас є незакрита попередня зміна котру ви збирались аналізувати вручну."));
  RequirePRRO();
  const int id = int(CheckID());
  if (!AskYesNo(QStringLiteral("Ви справді хочете роздрукувати фіскальний чек?"), FWidgets.Screen))
    return;
  const TFbParamList check = {{QStringLiteral("ID"), id}};
  // Excise goods: the register needs the licence, and the entrepreneur must have bought every
  // goods of such a receipt (a committed delivery to the receipt's internal counterparty).
  const QString exciseLines = QStringLiteral(
      "from out_checkbody b where b.check_id = :ID and coalesce(b.deleted, 0) = 0 and "
      "exists(select 1 from "
      "out_checkbody_taxes t join r_taxes x on x.id = t.tax_id join r_tax_categories c on c.id = "
      "x.category_id "
      "where t.checkbody_id = b.id and c.code in ('RETAIL_EXCISE', 'UNIT_EXCISE'))");
  // The purchase check runs only if at least one live line carries an excise tax, but it then
  // covers every line of the receipt, not just the excise ones.
  if (Read1(Main(), QStringLiteral("select count(distinct b.id) ") + exciseLines, check).toInt() >
      0) {
    if (!pellix->RROExciseEnabled())
      ShowMessageAndAbort(QStringLiteral("Це робоче місце не може продавати фіскальні товари."));
    TFbQuery q(main->fdbMain(), main->ftrRead());
    // Looks for one live line whose goods have no live line in a committed delivery to the
    // receipt's own int_contragent. The goods are joined from the left, so a line without a goods
    // record is still found and named by its code.
    q.SetSQL(QStringLiteral(
        "select first 1 coalesce(g.name, b.tovar_code) from out_checkbody b join out_check h "
        "on h.id = "
        "b.check_id left join r_tovar g on g.id = b.tovar_id where b.check_id = :ID and "
        "coalesce(b.deleted, 0) = 0 "
        "and not exists(select 1 from inc_deliverybody l join inc_delivery d on d.id = "
        "l.delivery_id "
        "where l.tovar_id = b.tovar_id and coalesce(l.deleted, 0) = 0 and d.commited = 1 and "
        "d.int_contragent = h.int_contragent)"));
    q.SetParams(check);
    q.ExecQuery();
    const QString never = q.Eof() ? QString() : q.Field(0).AsString();
    // Kept apart from the name: a line may be found whose name is empty, and it must still stop
    // the sale.
    const bool missing = !q.Eof();
    q.Close();
    if (missing)
      ShowMessageAndAbort(QStringLiteral("Підприємець ніколи не купував товар \"%1\"").arg(never));
  }
  if (!FiscalNumberOf(main->fdbMain(), main->ftrRead(), id).isEmpty())
    ShowMessageAndAbort(QStringLiteral("Чек уже фіскалізовано."));
  // A receipt whose document waits in the queue is registered by the queue, never a second time.
  if (!Read1(Main(),
             QStringLiteral("select first 1 1 from rro_docs where check_id = :ID and doc_type = 0 "
                            "and doc_subtype in (0, 1) "
                            "and doc_status = 0"),
             check)
           .isNull()) {
    // Wakes the queue so the waiting document is tried now, then refuses a second one.
    DrainRROQueue();
    ShowMessageAndAbort(QStringLiteral(
        "Чек уже стоїть у черзі фіскалізації; його буде фіскалізовано автоматично."));
  }
  TFbQuery amounts(main->fdbMain(), main->ftrRead());
  amounts.SetSQL(
      QStringLiteral("select min(amount), max(amount) from out_checkbody where check_id = :ID and "
                     "coalesce(deleted, 0) = 0"));
  amounts.SetParams(check);
  amounts.ExecQuery();
  // The smallest and largest amount decide the kind of receipt, to three decimals. Amounts 1 and
  // 2.5 make a sale, -2 and -1 a return, -1 and 3 are refused as mixed. A zero line beside a sale,
  // 0 and 2, is refused too, because the smallest must be above 0.
  const TDecimal lo =
      amounts.Field(0).IsNull() ? TDecimal() : amounts.Field(0).AsDecimal().Round(3);
  const TDecimal hi =
      amounts.Field(1).IsNull() ? TDecimal() : amounts.Field(1).AsDecimal().Round(3);
  amounts.Close();
  if (lo > TDecimal() && hi > TDecimal())
    PrintRROCheck(id);
  else if (lo <= TDecimal() && hi <= TDecimal())
    PrintRROReturnCheck(id);
  else
    ShowMessageAndAbort(
        QStringLiteral("Не можна фіскалізовувати чек де є одночасно продажі і повернення."));
  // The fiscal number was stored outside this dataset, so it has to be re-read. The receipt is
  // then located again because the fields below are taken from the current row.
  FScreen.Receipts().FullRefresh();
  FScreen.Receipts().Locate(QStringLiteral("ID"), id);
  // No number yet means either a document still waiting (status 0), in which case nothing is
  // printed and the shift line shows the queue, or no waiting document at all, which is reported
  // as a failure.
  if (FScreen.Receipts().FieldValue(QStringLiteral("ORDERTAXNUM")).toString().isEmpty()) {
    if (Read1(Main(),
              QStringLiteral(
                  "select first 1 1 from rro_docs where check_id = :ID and doc_status = 0"),
              check)
            .isNull())
      ShowMessageAndAbort(QStringLiteral("Не вдалося фіскалізувати чек."));
    RefreshShiftInfo();
    return;
  }
  // The print templates take the receipt's fiscal data from these shared parameters, so they are
  // filled before either way of printing.
  UpdateFiscalReceiptParams();
  if (pellix->PrinterEnabled())
    PrintRROCheckToPellix(id);
  else
    main->Reports().PrintDocument(3, pellix->RROReceiptTemplate());
}

// Registers the cancellation of a fiscal receipt and prints its slip. Only a receipt with a fiscal
// number and no earlier cancellation document, queued or registered, gets through.
void TSaleFiscal::CancelRROCheck(int CheckID) {
  RequirePRRO();
  TfrmParentMain* main = Main();
  if (!AskYesNo(
          QStringLiteral("Ви справді хочете сторнувати (скасувати фіскалізацію) поточний чек?"),
          FWidgets.Screen))
    return;
  // The parameter hides the method of the same name, hence this->. Locate moves the dataset to the
  // receipt when another one is current, and the number checked next is read from that row.
  if (this->CheckID() != CheckID && !FScreen.Receipts().Locate(QStringLiteral("ID"), CheckID))
    ShowMessageAndAbort(QStringLiteral("Не можу знайти чек ") + QString::number(CheckID));
  if (FScreen.Receipts().FieldValue(QStringLiteral("ORDERTAXNUM")).toString().trimmed().isEmpty())
    ShowMessageAndAbort(QStringLiteral("Ви не можете сторнувати нефіскалізований чек."));
  // One cancellation per receipt, and it goes into a shift that is open.
  const QVariant storno =
      Read1(Main(),
            QStringLiteral(
                "select first 1 doc_status from rro_docs where check_id = :ID and doc_type = 0 "
                "and doc_subtype = 5 order by doc_status desc"),
            {{QStringLiteral("ID"), CheckID}});
  // A registered cancellation sorts before a queued one, so the message says "already cancelled"
  // whenever one has gone through.
  if (!storno.isNull())
    ShowMessageAndAbort(storno.toInt() == 1
                            ? QStringLiteral("Чек уже сторновано.")
                            : QStringLiteral("Сторно цього чека вже стоїть у черзі фіскалізації."));
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  const TPRROSubmitResult r =
      FPRRO->StornoReceipt(CheckID, main->RequireFiscalFields().Register.ActiveShiftID());
  RefreshShiftInfo();
  // Not tested for null: FPRRO exists here, and Setup creates it only when there are Pellix
  // settings.
  const TPellixSettings* pellix = main->Pellix();
  switch (r.Outcome) {
    case poRegistered:
      if (pellix->PrinterEnabled())
        PrintRROStCheckToPellix(r.OrderTaxNum, CheckID);
      else
        main->Reports().PrintDocument(3, pellix->RROStReceiptTemplate());
      return;
    // A queued or rejected cancellation shows its message and returns; only the default case
    // aborts the caller.
    case poRetryable:
      ShowInformation(r.Message, FWidgets.Screen);
      return;
    case poRejected:
      ShowWarning(QStringLiteral("Сервер ПДА відхилив сторно: ") + r.Message, FWidgets.Screen);
      return;
    default:
      ShowMessageAndAbort(QStringLiteral("Не вдалося сторнувати чек: ") + r.Message);
  }
}

// Records service cash through the register: subtype 2 is printed as incoming, subtype 4 is a
// withdrawal and is checked against the cash available.
void TSaleFiscal::DoRROCashinout(int Subtype, const TDecimal& Summ) {
  RequirePRRO();
  TfrmParentMain* main = Main();
  if (!EnsureActiveShift())
    ShowMessageAndAbort(QStringLiteral("Не вдалося відкрити фіскальну зміну."));
  const int shift = main->RequireFiscalFields().Register.ActiveShiftID();
  if (Subtype == 4) {
    // Only cash can leave the register: the limit is its cash from the registered documents,
    // not the shift's revenue of every payment form.
    const TDecimal cash =
        RegisterCash(main->fdbMain(), main->ftrRead(), shift, TillRegisterID(*main));
    // Taking out everything is allowed: with 500.00 in the register a withdrawal of 500.00 passes
    // and 500.01 is refused.
    if (Summ > cash)
      ShowMessageAndAbort(
          QStringLiteral("Ви намагаєтесь вилучити %1 в той час як сумарний виторг становить %2")
              .arg(UserCurrencyText(Summ), UserCurrencyText(cash)));
  }
  const TPRROSubmitResult r = FPRRO->ServiceCashinout(shift, Subtype, Summ);
  RefreshShiftInfo();
  switch (r.Outcome) {
    case poRegistered: {
      TPaymentParams p;
      p.Incoming = Subtype == 2;
      p.PaySumm = Summ;
      p.PayDate = QDate::currentDate();
      p.RRODocumentID = r.OrderTaxNum;
      // Stored before printing, because the report call is given only a template and no payment.
      main->RequireFiscalFields().LastPayment = p;
      if (main->Pellix()->PrinterEnabled())
        PrintRROPaymentToPellix(p);
      else
        main->Reports().PreviewDocument(3, main->Pellix()->RROPaymentTemplate());
      return;
    }
    case poRetryable:
      ShowInformation(r.Message, FWidgets.Screen);
      return;
    case poRejected:
      ShowWarning(QStringLiteral("Сервер ПДА відхилив операцію: ") + r.Message, FWidgets.Screen);
      return;
    default:
      // Unlike the receipt methods, this one shows the failure and returns normally, so the caller
      // does not learn of it through an abort.
      ShowError(QStringLiteral("Не вдалося завершити операцію: ") + r.Message, FWidgets.Screen);
      return;
  }
}

// Removes one document from the queue after a login and a typed reason. True means that it was
// removed; a cancelled dialog, a blank reason or a refusal by the service gives false and leaves
// it queued.
bool TSaleFiscal::DiscardQueueDocument(int RRODocID, int LocalNum) {
  if (!FPRRO) return false;
  // Dropping a fiscal document is an administrator's decision, and its reason is kept.
  TdlgLogin* login = ProgramLoginDialog(FContext);
  login->SetMessageInfo(
      QStringLiteral("Вкажіть адміністратора, що видаляє документ з черги фіскалізації"));
  login->UserID = -1;
  login->UserRights = -1;
  const bool ok = login->ShowModal() == mrOk;
  login->SetMessageInfo(QString());
  // Only the confirmation is tested here. The user's id and rights go to DiscardPending, which
  // decides whether the removal is permitted.
  if (!ok) return false;
  const std::optional<QString> reason =
      InputText(QStringLiteral("Черга фіскалізації"),
                QStringLiteral("Причина видалення документа №%1:").arg(LocalNum));
  // A cancelled prompt ends quietly, while a confirmed but blank reason gets a warning below.
  if (!reason) return false;
  if (reason->trimmed().isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть причину видалення документа з черги."), FWidgets.Screen);
    return false;
  }
  if (!FPRRO->DiscardPending(RRODocID, {login->UserID, login->UserRights, reason->trimmed()})) {
    ShowWarning(QStringLiteral("Документ №%1 не видалено з черги: це може зробити лише "
                               "адміністратор, і лише з документом, "
                               "який не потрапив на сервер ПДА.")
                    .arg(LocalNum),
                FWidgets.Screen);
    return false;
  }
  return true;
}

// Shows the active shift's queue in the shared dialog, with retry and removal handled by this
// object. Without a service or an active shift there is nothing to show, and the click is ignored.
void TSaleFiscal::btnFiscalQueueClick() {
  TfrmParentMain* main = Main();
  const TPRROStatus& status = main->RequireFiscalFields().Register;
  if (!FPRRO || !status.Available() || !status.IsActiveShift()) return;
  TdlgFiscalQueue* dlg = dlgFiscalQueue(FContext);
  // The dialog outlives this call and its callbacks hold this object, so they must be cleared
  // however the dialog ends. The redraw then shows what was sent or removed meanwhile.
  auto cleanup = [this, dlg] {
    dlg->OnRetry = nullptr;
    dlg->OnDiscard = nullptr;
    dlg->CloseQueue();
    RefreshShiftInfo();
  };
  // Opening is inside the try, so a queue that failed halfway is closed as well. The exception is
  // passed on after the cleanup.
  try {
    dlg->OpenQueue(status.ActiveShiftID(), TillRegisterID(*main));
    dlg->OnRetry = [this] { DrainRROQueue(); };
    dlg->OnDiscard = [this](int doc, int localNum) { return DiscardQueueDocument(doc, localNum); };
    dlg->ShowModal();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}
