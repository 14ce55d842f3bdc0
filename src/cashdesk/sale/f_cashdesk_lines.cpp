// The sale screen's lines: scanned and typed codes, weight labels, serial numbers, clients,
// marketing agents, amounts and prices, the receipt's discount, weighing and the stock line.
#include <QAbstractItemView>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

#include "core/calculator.h"
#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "f_cashdesk.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "u_cashdeskslots.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

// Turns scanned and typed input into changes of the current receipt: its lines, client, marketing
// agent and discount. ScanInput lets one code in at a time and passes it to the base form; the
// overridden handlers below take barcodes, serials and document codes. Most edits follow one path:
// settle a half-typed line, edit, post, then re-read what the database recalculated. PrevSerial
// links one serial scan to the next, and FSettingTotals keeps the two discount fields from
// answering each other. The key filter at the end feeds typed codes into the same entrance.
void TfrmCashdesk::ScanInput(const QString& scannedCode) {
  // A code that comes while another is handled (a scan during a message, a scan from the
  // event socket while a typed code is posted) waits its turn: none is lost, none doubled.
  if (FInScan) {
    FPendingScans << scannedCode;
    return;
  }
  FInScan = true;
  // The guard's destructor also runs when a handler aborts by exception, so a refused code cannot
  // leave the screen blocked for later scans.
  struct TGuard {
    TfrmCashdesk* Screen;
    ~TGuard() {
      Screen->FInScan = false;
      if (Screen->FPendingScans.isEmpty()) return;
      // The next code starts from the event loop, after this call has unwound. One code is taken
      // per turn, and its own guard schedules the one after it. If another scan is running when
      // the timer fires, the code stays queued and that scan's guard picks it up. With Screen as
      // context the call is dropped once the screen is destroyed.
      QTimer::singleShot(0, Screen, [s = Screen] {
        if (!s->FPendingScans.isEmpty() && !s->FInScan) s->ScanInput(s->FPendingScans.takeFirst());
      });
    }
  } guard{this};
  TfrmParentChild::ScanInput(scannedCode);
}

void TfrmCashdesk::ScanDocumentCode(int codeType, qint64 id) {
  TfrmParentMain* main = RequireHost().MainForm();
  switch (codeType) {
    case 3:
      main->ShowDocument(id, 3, {}, {}, 0);
      break;
    case 7:
      // The number goes on as text without leading zeros; SetClientByCard compares codes with that
      // in mind.
      SetClientByCard(QString::number(id));
      break;
    case 13:
      CloseCheckByWorker(int(id));
      break;
    case 22: {
      // Only an open receipt takes a marketing agent.
      if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
      const TFbExecResult r = main->fdbMain()->Execute(
          QStringLiteral("update or insert into c_netmarket (cagent_id, doc_id, doc_type) values "
                         "(:CAGENT_ID, :DOC_ID, 3) "
                         "matching (doc_id, doc_type)"),
          {{QStringLiteral("CAGENT_ID"), id}, {QStringLiteral("DOC_ID"), CheckID()}});
      if (!r) ShowMessageAndAbort(r.UserMessage());
      break;
    }
    default:
      break;
  }
}

void TfrmCashdesk::ScanBarcode(const QString& code) { ScanBarcodeNow(code); }

// Adds one line for the code, or raises the amount of a line that has it. Serial ranges call this
// directly, since they already run inside a scan and ScanInput would only queue them.
void TfrmCashdesk::ScanBarcodeNow(const QString& code) {
  SettleLines();
  // The receipt is not re-read first: a receipt closed meanwhile elsewhere refuses the line
  // (the database guards it), and only then is it re-read and a new one started.
  if (!HasCheck() || CheckClosed() || CheckDeleted()) CreateNewCheck();
  // CreateNewCheck may end without an open receipt, so the state is tested again before anything
  // is written.
  if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
  // With accumulation on, a repeated code adds 1 to its line: an amount of 2 becomes 3. This path
  // returns before the scales are asked, so a weighed line is not weighed again here.
  if (Behaviour().GetBoolByPath(QStringLiteral("cashdesk.accumulate_amounts"), false) &&
      fdsContents->Locate(QStringLiteral("TOVAR_CODE"), code)) {
    fdsContents->Edit();
    fdsContents->SetFieldValue(
        QStringLiteral("AMOUNT"),
        QVariant::fromValue(DecimalValue(fdsContents->FieldValue(QStringLiteral("AMOUNT"))) + 1));
    fdsContents->Post();
    edbContents->SetCurrentField(QStringLiteral("AMOUNT"));
    return;
  }
  try {
    AppendScannedLine(fdsContents, CheckID(), code);
  } catch (const EFbError&) {
    // The refresh shows why the line was refused. If the receipt is still open, the error concerns
    // the line itself and goes on to the caller; if it was closed or deleted, the code is tried
    // once more on a new receipt, and a second failure is not caught.
    fdsHeaders->Refresh();
    if (!CheckClosed() && !CheckDeleted()) throw;
    CreateNewCheck();
    if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
    AppendScannedLine(fdsContents, CheckID(), code);
  }
  const TPellixSettings* pellix = RequireHost().MainForm()->Pellix();
  // A weight label brings its own amount, so the scales are asked only for other codes.
  if (pellix && pellix->Enabled() && pellix->ScalesEnabled() && !ParseWeightLabel(code))
    btnRefreshWeightClick();
  ShowGoodsRest(TovarID());
  edbContents->setFocus();
  edbContents->SetCurrentField(QStringLiteral("AMOUNT"));
}

void TfrmCashdesk::ScanOtherCode(const QString& code) {
  TfrmParentChild::ScanOtherCode(code);
  // An empty PrevSerial means this is the first serial of a possible range. Once it is set, the
  // next serial is taken as the other end of that range and not as a line of its own.
  if (PrevSerial.isEmpty()) {
    SettleLines();
    if (!HasCheck() || CheckClosed() || CheckDeleted()) CreateNewCheck();
    if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
    // A serial right after its goods lands on that goods line; a known serial of other goods,
    // or a line that has its serial already, gets a line of its own.
    const int serialGoods =
        Value1(QStringLiteral(
                   "select first 1 tovar_id from c_eansn where ser_numb = :S order by id desc"),
               {{QStringLiteral("S"), code}})
            .toInt();
    const bool editing = fdsContents->State() != TFbDataSetState::Browse;
    if (fdsContents->RecNo() < 0 && !editing)
      fdsContents->Append();
    else if (!editing)
      fdsContents->Edit();
    // Only a line being edited is tested: an appended one has no serial or goods to clash with. An
    // unknown serial gives serialGoods 0 and so is accepted on the current goods. Cancel comes
    // before Append, so the existing line stays as it was.
    if (fdsContents->State() == TFbDataSetState::Edit &&
        (!fdsContents->FieldValue(QStringLiteral("SER_NUMB")).toString().isEmpty() ||
         (serialGoods > 0 &&
          fdsContents->FieldValue(QStringLiteral("TOVAR_ID")).toInt() != serialGoods))) {
      fdsContents->Cancel();
      fdsContents->Append();
    }
    fdsContents->SetFieldValue(QStringLiteral("SER_NUMB"), code);
    fdsContents->Post();
    ShowGoodsRest(TovarID());
    // Set after the post, because AfterLinePost clears it; set earlier, the serial would be
    // forgotten and no range could follow.
    PrevSerial = code;
    return;
  }
  const std::optional<TSerialRange> range = SerialRangeOf(PrevSerial, code);
  if (!range) return;
  const QString question =
      QStringLiteral("Попередній відсканований серійний номер '") + PrevSerial +
      QStringLiteral("'\r\nЩойно відсканований серійний номер '") + code +
      QStringLiteral("'\r\nВи хочете занести в базу всі проміжні серійні номери?");
  if (!AskYesNo(question, this)) return;
  SettleLines();
  // Read before the loop, since each added line becomes the current row.
  const QString goodsCode = fdsContents->FieldValue(QStringLiteral("TOVAR_CODE")).toString();
  const QString previous = PrevSerial;
  // Every serial takes two posts: ScanBarcodeNow makes the goods line, then the serial is written
  // on it. A failure cancels the pending edit and the loop goes on with the next serial, so a
  // range can be added in part.
  for (const QString& serial : range->Serials(previous)) {
    try {
      ScanBarcodeNow(goodsCode);
      fdsContents->Edit();
      fdsContents->SetFieldValue(QStringLiteral("SER_NUMB"), serial);
      fdsContents->Post();
    } catch (const EAbort&) {
      if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    } catch (const std::exception& e) {
      if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
      LogLine(llWarn,
              QStringLiteral("Serial %1 not added: %2").arg(serial, QString::fromUtf8(e.what())));
    }
  }
}

// Brings the screen in step after a line is posted. The header is refreshed first, since both the
// payment-form rule and the totals read it.
void TfrmCashdesk::AfterLinePost() {
  // The id is kept before any re-read, because FullRefresh may leave another row current and the
  // cashier should stay on the posted line.
  const QVariant line = fdsContents->FieldValue(QStringLiteral("ID"));
  if (HasCheck()) fdsHeaders->Refresh();
  ApplyRulePayForm();
  ShowCheckTotals();
  FFiscal->RefreshShiftInfo();
  // A discount of the receipt is spread over its lines: then every line may have changed.
  // Without one only the posted line did, and its post re-read it.
  const bool spread =
      HasCheck() && (!DecimalValue(fdsHeaders->FieldValue(QStringLiteral("RDC_SUMM"))).IsZero() ||
                     fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt() > 0);
  if (spread) {
    fdsContents->FullRefresh();
    if (!line.isNull()) fdsContents->Locate(QStringLiteral("ID"), line);
  }
  // Any posted line ends the pending serial, so a range can only follow directly on a serial scan;
  // ScanOtherCode sets the value again after its own post.
  PrevSerial.clear();
}

void TfrmCashdesk::AfterLineDelete() {
  // The sums shown come from the header row, so it must be refreshed before the totals are drawn.
  if (HasCheck()) fdsHeaders->Refresh();
  ShowCheckTotals();
}

// Gives 0 when no line is current; weighing and code correction rely on this and do nothing for 0
// or less.
int TfrmCashdesk::TovarID() const {
  return fdsContents->Active() && fdsContents->RecNo() >= 0
             ? fdsContents->FieldValue(QStringLiteral("TOVAR_ID")).toInt()
             : 0;
}
QString TfrmCashdesk::TovarName() const {
  return fdsContents->Active() && fdsContents->RecNo() >= 0
             ? fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString()
             : QString();
}
QString TfrmCashdesk::TovarSerial() const {
  return fdsContents->Active() && fdsContents->RecNo() >= 0
             ? fdsContents->FieldValue(QStringLiteral("SER_NUMB")).toString()
             : QString();
}
// Gives 0 without a receipt, so callers need no check of their own.
int TfrmCashdesk::ClientID() const {
  return HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt() : 0;
}
int TfrmCashdesk::CheckIntCagent() const {
  return HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("INT_CONTRAGENT")).toInt() : 0;
}

// A code typed into a cell goes the way of a scanned barcode. With accumulation on, the row being
// typed into is dropped first; otherwise SettleLines could post it and the amount would not simply
// be added to the line that already has the code.
void TfrmCashdesk::TypeGoodsCode(const QString& text) {
  if (text.trimmed().isEmpty()) return;
  if (Behaviour().GetBoolByPath(QStringLiteral("cashdesk.accumulate_amounts"), false) &&
      fdsContents->State() != TFbDataSetState::Browse)
    fdsContents->Cancel();
  ScanBarcode(TypedGoodsCode(text));
}

// Looks up a code for the goods id and scans that. Text that is not a whole number, or an id
// without any code, adds nothing.
void TfrmCashdesk::TypeGoodsID(const QString& text) {
  if (Behaviour().GetBoolByPath(QStringLiteral("cashdesk.accumulate_amounts"), false) &&
      fdsContents->State() != TFbDataSetState::Browse)
    fdsContents->Cancel();
  bool ok = false;
  const int id = text.trimmed().toInt(&ok);
  if (!ok) return;
  // The code the goods moved under first; goods that never moved have none there, so their
  // first registered code stands in.
  QString code =
      Value1(
          QStringLiteral("select first 1 tovar_code from m_tovar where tovar_id = :ID order by id"),
          {{QStringLiteral("ID"), id}})
          .toString();
  if (code.isEmpty())
    code =
        Value1(QStringLiteral(
                   "select first 1 tovar_code from c_aggrtovar where tovar_id = :ID order by id"),
               {{QStringLiteral("ID"), id}})
            .toString();
  if (!code.isEmpty()) ScanBarcode(code);
}

// A null flag counts as indivisible, so goods take fractions only when they are marked for it.
bool TfrmCashdesk::LineDivisible() const {
  return Value1(QStringLiteral("select coalesce(divisible, 0) from r_tovar where id = :ID"),
                {{QStringLiteral("ID"), TovarID()}})
             .toInt() != 0;
}

// "+n" adds to the current value; the rest is the calculator's expression. The current value
// is written without group separators ("1000,5", never "1 000,5"): the calculator reads digits
// and the decimal separator only. A bad expression is the user's error, told in Ukrainian.
static TDecimal Evaluate(const QString& text, const TDecimal& current) {
  QString expression = text.trimmed();
  // With a current value of 2, typing "+1" builds "2+1" and gives 3, while "1" alone replaces the
  // value with 1.
  if (expression.startsWith(QLatin1Char('+')))
    expression = current.ToString(QLatin1Char(',')) + expression;
  try {
    return CreateCalculator(expression)->Evaluate();
  } catch (const ECalc& e) {
    LogLine(llInfo,
            QStringLiteral("Typed expression '%1' refused: %2").arg(expression, e.Message()));
    // This raises EAbort, so the return below is never reached; EnterAmount and EnterPrice catch
    // it to cancel the cell's edit and pass it on.
    ShowMessageAndAbort(
        QStringLiteral("Не вдалося обчислити «%1»: вкажіть число або вираз, наприклад 2*3 чи +1.")
            .arg(text.trimmed()));
  }
  return TDecimal();
}

// Stores a typed amount on the current line. False means nothing was stored, while a bad
// expression leaves by EAbort after its message.
bool TfrmCashdesk::EnterAmount(const QString& text) {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0 || CheckClosed()) return false;
  TDecimal value;
  try {
    value = Evaluate(text, DecimalValue(fdsContents->FieldValue(QStringLiteral("AMOUNT"))));
  } catch (const EAbort&) {
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    throw;
  }
  // Fractions of indivisible goods are refused.
  if (!LineDivisible() && value.Round(3) != value.Round(0)) {
    // The value is compared at three decimals and at none: 1.5 gives 1.500 against 2 and is
    // refused, while 2.0004 gives 2.000 against 2 and passes.
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    return false;
  }
  fdsContents->Edit();
  // Rounded to the three decimals the test above used, so 2.0004 is stored as 2.
  fdsContents->SetFieldValue(QStringLiteral("AMOUNT"), QVariant::fromValue(value.Round(3)));
  fdsContents->Post();
  return true;
}

// Works like EnterAmount, but keeps four decimals and is refused altogether when the settings make
// reductions read-only.
bool TfrmCashdesk::EnterPrice(const QString& text) {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0 || CheckClosed()) return false;
  if (Behaviour().GetBoolByPath(QStringLiteral("cashdesk.readonly_reduce"), false)) {
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    return false;
  }
  TDecimal value;
  try {
    value = Evaluate(text, DecimalValue(fdsContents->FieldValue(QStringLiteral("SLL_PRICE"))));
  } catch (const EAbort&) {
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    throw;
  }
  if (value.IsNegative()) ShowMessageAndAbort(QStringLiteral("Ціна не може бути від'ємною."));
  fdsContents->Edit();
  fdsContents->SetFieldValue(QStringLiteral("SLL_PRICE"), QVariant::fromValue(value.Round(4)));
  fdsContents->Post();
  return true;
}

void TfrmCashdesk::SetClientByCard(const QString& card) {
  // The scanned card number is read as a number, so its leading zeros are gone: a stored code
  // "00000017" is card 17. An exact match wins over one that differs in leading zeros.
  const QVariant id = Value1(QStringLiteral("select first 1 id from r_contragents "
                                            "where trim(leading '0' from code_ean8) = "
                                            "trim(leading '0' from cast(:CODE as varchar(64))) "
                                            "and coalesce(deleted, 0) = 0 "
                                            "order by iif(code_ean8 = :CODE, 0, 1), id"),
                             {{QStringLiteral("CODE"), card}});
  // No row also covers a card whose owner is marked deleted, because the select leaves those out.
  if (id.isNull())
    ShowMessageAndAbort(QStringLiteral("Код картки ") + card +
                        QStringLiteral(" не зареєстровано у базі даних."));
  SetClientID(id.toInt());
}

// Applies a scanned or chosen counterparty by its type: type 8 becomes the receipt's marketing
// agent, type 2 is ignored, others become the client. The greeting is shown even without an open
// receipt; only the part after it changes the receipt.
void TfrmCashdesk::SetClientID(int id) {
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(
      QStringLiteral("select name, ctype, extract(yearday from mem_date), coalesce(disabled, 0) "
                     "from r_contragents "
                     "where id = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    return;
  }
  const QString name = q.Field(0).AsString();
  const int ctype = q.Field(1).Value().toInt();
  const QVariant memDay = q.Field(2).Value();
  const bool disabled = q.Field(3).Value().toInt() == 1;
  // The values are copied out and the query closed first, since messages and posts follow.
  q.Close();
  if (disabled) ShowMessageAndAbort(QStringLiteral("Картка заблокована."));
  if (ctype == 8) {
    // The agent's row is written before the client may change, so it records the client the
    // receipt had until now.
    SetToMarketAgent(id);
    const int clientType = Value1(QStringLiteral("select ctype from r_contragents where id = :ID"),
                                  {{QStringLiteral("ID"), ClientID()}})
                               .toInt();
    // The agent also becomes the client when the present one has type 0 or no type; a client of
    // another type stays.
    if (HasCheck() && !CheckClosed() && clientType == 0) {
      fdsHeaders->Edit();
      fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), id);
      fdsHeaders->Post();
      ShowCheckTotals();
      fdsContents->FullRefresh();
    }
    return;
  }
  if (ctype == 2) return;
  QString info = QStringLiteral("Клієнт ") + name;
  QPalette pal = lblRestNow->palette();
  // Starts from the normal colour, or the red of an earlier message would remain.
  pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  if (!memDay.isNull()) {
    // Firebird counts the days of a year from 0 and Qt from 1. January 10 is read as 9 and becomes
    // 10; on January 7 the text says 3 days are left. A date already past this year adds nothing.
    const int day = memDay.toInt() + 1;
    const int today = QDate::currentDate().dayOfYear();
    if (today < day) {
      info += QStringLiteral(". До пам'ятної дати залишилось %1 днів.").arg(day - today);
    } else if (today == day) {
      pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
      info = QStringLiteral("У клієнта ") + name + QStringLiteral(" сьогодні пам'ятна дата.");
    }
  }
  lblRestNow->setPalette(pal);
  lblRestNow->setText(info);
  if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
  SettleLines();
  // Choosing the same client again would write an equal value. The receipt is first moved to its
  // internal counterparty and posted, so the second post is a real change of client.
  if (ClientID() == id) {
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"),
                              fdsHeaders->FieldValue(QStringLiteral("INT_CONTRAGENT")));
    fdsHeaders->Post();
  }
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), id);
  fdsHeaders->Post();
  // The new client can change the sums and the discount, so the header is re-read before the
  // payment-form rule and the totals use it, and the lines are re-read last.
  fdsHeaders->Refresh();
  fClientName = name;
  ApplyRulePayForm();
  ShowCheckTotals();
  fdsContents->FullRefresh();
}

void TfrmCashdesk::SetCheckIntCagent(int id) {
  if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("INT_CONTRAGENT"), id);
  fdsHeaders->Post();
}

void TfrmCashdesk::SetToMarketAgent(int CID) {
  // A closed receipt is a booked sale: its agent is not changed afterwards.
  if (!HasCheck() || CheckClosed() || CheckDeleted()) return;
  const TFbParamList params{
      {QStringLiteral("MARKETER_ID"), CID},
      {QStringLiteral("CAGENT_ID"), fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT"))},
      {QStringLiteral("DOC_ID"), CheckID()}};
  // Matching on document id and type keeps one agent per receipt: a second agent replaces the
  // first and does not add a row.
  const QString sql = QStringLiteral(
      "update or insert into s_netmarket (marketer_id, cagent_id, doc_id, doc_type) values "
      "(:MARKETER_ID, :CAGENT_ID, "
      ":DOC_ID, 3) matching (doc_id, doc_type)");
  LogLine(llDebug, sql);
  const TFbExecResult r = RequireHost().fdbMain()->Execute(sql, params);
  // Execute reports failure through its result, so it has to be tested here or the agent would be
  // lost without a word.
  if (!r) ShowMessageAndAbort(r.UserMessage());
}

// Reads the header row as it stands, so callers refresh it first. The flag changes only the
// caption of the last sum.
QString TfrmCashdesk::CheckSummText(bool afterDiscountEdit) const {
  return QStringLiteral("Всього по чеку:\t") +
         Money(fdsHeaders->FieldValue(QStringLiteral("OUT_SUMM"))) +
         QStringLiteral("\r\nЗнижка по чеку:\t") +
         Money(fdsHeaders->FieldValue(QStringLiteral("RDC_SUMM"))) +
         (afterDiscountEdit ? QStringLiteral("\r\nСума по чеку:   \t")
                            : QStringLiteral("\r\nСума до оплати:\t")) +
         Money(fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")));
}

// Stores a discount typed as money. The sum is written and the percentage nulled, which leaves the
// sum as the only given value; after the refresh the percentage is read back into its field.
void TfrmCashdesk::edtReduceChange() {
  if (FSettingTotals || !HasCheck() || CheckClosed() || CheckDeleted()) return;
  const QString text = edtReduce->text().trimmed();
  // An emptied field is taken as typing in progress and leaves the stored discount alone; removing
  // the discount takes a typed 0.
  if (text.isEmpty()) return;
  const std::optional<TDecimal> typed = ParseTypedSum(text);
  const TDecimal value = typed ? typed->Round(2) : TDecimal(-1);
  // The limit uses the absolute sum because a return receipt has negative amounts: for -200 a
  // discount up to 200 is accepted and 250 is refused.
  const TDecimal total = DecimalValue(fdsHeaders->FieldValue(QStringLiteral("OUT_SUMM")));
  // A money discount lies within the receipt's sum.
  if (!typed || value.IsNegative() || value > total.Abs()) {
    // The fields go back to the stored values before the message, since ShowMessageAndAbort does
    // not return.
    ShowCheckTotals();
    ShowMessageAndAbort(QStringLiteral("Знижка має бути від 0 до суми чека."));
  }
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("RDC_SUMM"), QVariant::fromValue(value));
  fdsHeaders->SetFieldValue(QStringLiteral("AVGREDUCE"), QVariant());
  fdsHeaders->Post();
  fdsHeaders->Refresh();
  fdsContents->FullRefresh();
  // Setting the percentage fires its change handler, which without this flag would post the whole
  // percentage and null the sum just typed.
  FSettingTotals = true;
  edePercReduce->setValue(fdsHeaders->FieldValue(QStringLiteral("AVGREDUCE")).toInt());
  FSettingTotals = false;
  lblCheckSumm->setText(CheckSummText(true));
}

// The mirror of edtReduceChange: the percentage is given and the sum nulled, then the resulting
// sum is read back under the same flag.
void TfrmCashdesk::edePercReduceChange() {
  if (FSettingTotals || !HasCheck() || CheckClosed() || CheckDeleted()) return;
  fdsHeaders->Edit();
  fdsHeaders->SetFieldValue(QStringLiteral("AVGREDUCE"), edePercReduce->value());
  fdsHeaders->SetFieldValue(QStringLiteral("RDC_SUMM"), QVariant());
  fdsHeaders->Post();
  fdsHeaders->Refresh();
  fdsContents->FullRefresh();
  FSettingTotals = true;
  edtReduce->setText(
      UserMoneyText(DecimalValue(fdsHeaders->FieldValue(QStringLiteral("RDC_SUMM")))));
  FSettingTotals = false;
  lblCheckSumm->setText(CheckSummText(true));
}

// Puts the weight from the scales into the current line's amount. Any refusal on the way, from the
// settings to the reply, leaves the amount as it was.
void TfrmCashdesk::btnRefreshWeightClick() {
  TfrmParentMain* main = RequireHost().MainForm();
  const TPellixSettings* pellix = main->Pellix();
  // No scales on this desk: nothing is asked of the service.
  if (!pellix || !pellix->Enabled() || !pellix->ScalesEnabled() || !FFiscal->PellixClient() ||
      TovarID() <= 0)
    return;
  const int measure = Value1(QStringLiteral("select measure_id from r_tovar where id = :ID"),
                             {{QStringLiteral("ID"), TovarID()}})
                          .toInt();
  const QString name = QStringLiteral("'") + TovarName() + QStringLiteral("'");
  // Goods of other measures are not weighed. ScanBarcodeNow calls this after ordinary scans too,
  // so it is logged and no message interrupts the cashier.
  if (measure != 2 && measure != 5 && measure != 6) {
    LogLine(llInfo, QStringLiteral("Ігноруєтсья спроба зважити товар %1 з типом мірності %2")
                        .arg(name)
                        .arg(measure));
    return;
  }
  LogLine(llDebug, QStringLiteral("Зважуємо товар %1").arg(name));
  const TPellixJson reply = FFiscal->PellixClient()->GetScalesWeight(pellix->ScalesName());
  LogLine(llDebug,
          QStringLiteral("Processing scales response: ") + QString::fromStdString(reply.dump()));
  if (!reply.is_object() || reply.value("status", std::string()) != "ok") return;
  // The service may send the weight as text or as a number; both are brought to text and parsed
  // the same way. A missing or unreadable weight ends as 0.
  std::string weight = "0";
  if (reply.contains("weight"))
    weight =
        reply["weight"].is_string() ? reply["weight"].get<std::string>() : reply["weight"].dump();
  const std::optional<TDecimal> parsed = ParseTypedSum(QString::fromStdString(weight));
  const TDecimal grams = parsed ? *parsed : TDecimal();
  // Zero or a negative reading would spoil the amount, so the line keeps what it had.
  if (grams <= TDecimal()) return;
  fdsContents->Edit();
  // The scales answer in grams and the line holds thousands of them: 1250 becomes 1.250.
  fdsContents->SetFieldValue(QStringLiteral("AMOUNT"),
                             QVariant::fromValue(grams.Divide(TDecimal(1000), 3)));
  fdsContents->Post();
}

void TfrmCashdesk::btnDelPosClick() {
  if (!fdsContents->Active() || fdsContents->RecNo() < 0 || !HasCheck() || CheckClosed() ||
      CheckDeleted())
    return;
  // Settled first, so the delete does not meet a line still in edit or insert.
  SettleLines();
  fdsContents->Delete();
}

// Shows how much of the goods this storage holds. The quantity belongs to tovarId but the name
// comes from the current line, so the caller must have that line current.
void TfrmCashdesk::ShowGoodsRest(int tovarId) {
  // Skips the query only when the label itself is hidden; while the whole window is hidden the
  // text is still kept up to date.
  if (!lblRestNow->isVisible() && !lblRestNow->isVisibleTo(this)) return;
  TfrmParentMain* main = RequireHost().MainForm();
  // Asked after every scan: prepared once.
  if (!FRestQuery || FRestQuery->Database() != main->fdbMain()) {
    FRestQuery = std::make_unique<TFbQuery>(main->fdbMain(), main->ftrRead());
    // Stock is what the storage received less what it sent: 10 in and 3 out give 7. Goods without
    // movements give a null sum, which becomes 0.
    FRestQuery->SetSQL(
        QStringLiteral("select (select coalesce(sum(iif(m.rcv_storage = :S, m.amount, 0)) - "
                       "sum(iif(m.snd_storage = :S, m.amount, 0)), 0) "
                       "from m_tovar m where m.tovar_id = t.id), coalesce(t.min_amount, 0), "
                       "t.ttype from r_tovar t where t.id = :ID"));
  }
  TFbQuery& q = *FRestQuery;
  q.SetParam(QStringLiteral("S"), main->Session().StorageID());
  q.SetParam(QStringLiteral("ID"), tovarId);
  q.ExecQuery();
  if (q.Eof()) {
    q.Close();
    return;
  }
  const TDecimal rest = DecimalValue(q.Field(0).Value());
  const TDecimal minAmount = DecimalValue(q.Field(1).Value());
  const int ttype = q.Field(2).Value().toInt();
  q.Close();
  QPalette pal = lblRestNow->palette();
  if (ttype == 1) {
    // Stock equal to the minimum is already red: a minimum of 5 with 5 left counts as low.
    pal.setColor(QPalette::WindowText,
                 minAmount >= rest ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
    // The fraction is shown only if it survives rounding to two decimals: 2.5 is written in full,
    // while 2.001 appears as 2.
    lblRestNow->setText(rest.Round(2) != rest.Round(0)
                            ? QStringLiteral("Залишилось %1 одиниць товару %2 ")
                                  .arg(UserNumberText(rest, 3), TovarName())
                            : QStringLiteral("Залишилось %1 одиниць товару %2 ")
                                  .arg(rest.ToInt64())
                                  .arg(TovarName()));
  } else if (ttype == 2) {
    pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    // Services are sent and not received, so the balance runs below zero: 12 sales give -12, shown
    // as 12 times.
    lblRestNow->setText(QStringLiteral("Послуга %1 надавалась %2 разів")
                            .arg(TovarName())
                            .arg(rest.Abs().ToInt64()));
  } else {
    // For other types both the old text and its colour stay.
    return;
  }
  lblRestNow->setPalette(pal);
}

void TfrmCashdesk::CorrectLineCode() {
  if (!HasCheck() || CheckClosed() || CheckDeleted() || TovarID() <= 0) return;
  // The dialog belongs to another module and its slot may be empty; calling an empty function
  // would throw.
  if (!CashdeskSlots().CorrectBarcode)
    return TSharedDialogs::NotAvailable(QStringLiteral("Уточнення коду товару"));
  const std::optional<QString> code = CashdeskSlots().CorrectBarcode(Context(), TovarID());
  if (!code || code->isEmpty()) return;
  if (fdsContents->State() == TFbDataSetState::Browse) fdsContents->Edit();
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_CODE"), *code);
  try {
    fdsContents->Post();
  } catch (...) {
    // A refused code is taken back before the error goes on, so the line does not stay in edit
    // with it.
    if (fdsContents->State() != TFbDataSetState::Browse) fdsContents->Cancel();
    throw;
  }
}

namespace {

// Collects the digits and Latin letters typed while no input field has the keys (the grids
// outside a cell editor, the buttons, the screen itself) and scans them on Enter: a
// keyboard-wedge scanner types a code so, and a cashier may type one. The codes the programs
// print (receipts, cards) start with the database's tag, which has letters. A cell of a line
// being typed into is the grid's (its code, amount or price handlers take it).
class TTypedScans : public QObject {
 public:
  // The screen is the parent, so the filter is destroyed with it and its pointer does not outlive
  // the screen.
  explicit TTypedScans(TfrmCashdesk* screen) : QObject(screen), FScreen(screen) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A cell editor gets its keys itself: what arrives here is outside any editor.
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    // Shortcuts belong to the focused widget, and a code interrupted by one is given up.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
      FTyped.clear();
      return false;
    }
    // Enter is taken only when something has been collected; otherwise it keeps its usual meaning
    // for the focused widget.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !FTyped.isEmpty()) {
      const QString code = FTyped;
      // Emptied before the scan, because a message shown while handling the code runs an event
      // loop in which new keys may arrive.
      FTyped.clear();
      FScreen->ScanInput(code);
      return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text[0].unicode() < 128 && text[0].isLetterOrNumber()) {
      // On a line of an open receipt the keys start the grid's own cell edit.
      if (view == FScreen->edbContents->View() && FScreen->fdsContents->Active() &&
          FScreen->fdsContents->RecordCount() > 0 &&
          FScreen->edbContents->View()->currentIndex().isValid() &&
          !FScreen->edbContents->ReadOnly()) {
        // The grid takes over from here, so characters collected earlier must not join a later
        // code.
        FTyped.clear();
        return false;
      }
      FTyped += text;
      // Taking the key keeps it from the focused widget, and from passing up to the screen, whose
      // own filter would collect it a second time.
      return true;
    }
    // Other printable keys and Escape drop the collected text. Keys without text, such as Shift,
    // keep it, since capital letters in a code are sent with Shift.
    if (!text.isEmpty() || key->key() == Qt::Key_Escape) FTyped.clear();
    return false;
  }

 private:
  TfrmCashdesk* FScreen;
  QString FTyped;
};

}  // namespace

// Must run after the grids and buttons are made: findChildren sees only the buttons that exist
// now, and later ones would not collect keys. Input fields get no filter and keep their typing.
void TfrmCashdesk::InstallTypedScans() {
  auto* scans = new TTypedScans(this);
  installEventFilter(scans);
  for (QWidget* w :
       {static_cast<QWidget*>(edbContents->View()), static_cast<QWidget*>(edbHeaders->View())})
    w->installEventFilter(scans);
  for (QPushButton* b : findChildren<QPushButton*>()) b->installEventFilter(scans);
}
