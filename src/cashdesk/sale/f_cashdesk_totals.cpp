// The sale screen's feedback: the bottom panel, the totals block, the fiscal shift line with
// the queue badge, the fiscal receipt data for reports, the reminder line and the clock; and
// the set-up of the fiscal module the shift line reports on.
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSpinBox>

#include "core/u_logger.h"
#include "f_cashdesk.h"
#include "f_vimomain.h"
#include "link/u_fiscalfields.h"
#include "link/u_pellix.h"
#include "link/u_pellix_client.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_prrodrain.h"
#include "u_saledata.h"
#include "widgets/u_messages.h"

namespace {

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(27);
  l->setFont(f);
  return l;
}

QPushButton* SmallButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setFixedSize(32, 32);
  return b;
}

}  // namespace

void TfrmCashdesk::BuildBottomPanel() {
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setMinimumHeight(177);
  auto* grid = new QGridLayout(pnlBottom);
  auto* buttons = new QHBoxLayout();
  btnDelPos = SmallButton(pnlBottom, "btnDelPos", QStringLiteral("Видалити позицію з чека"));
  btnRefreshWeight =
      SmallButton(pnlBottom, "btnRefreshWeight", QStringLiteral("Отримати дані з ваги"));
  btnPayWithBonus =
      SmallButton(pnlBottom, "btnPayWithBonus", QStringLiteral("Вказати спосіб оплати"));
  btnPrintFiscalCheck = SmallButton(pnlBottom, "btnPrintFiscalCheck",
                                    QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"));
  btnFiscalQueue = SmallButton(pnlBottom, "btnFiscalQueue",
                               QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"));
  for (QPushButton* b :
       {btnDelPos, btnRefreshWeight, btnPayWithBonus, btnPrintFiscalCheck, btnFiscalQueue})
    buttons->addWidget(b);
  ConnectFiscalButtons();
  lblRestNow = new QLabel(QStringLiteral("Залишок"), pnlBottom);
  lblRestNow->setObjectName(QStringLiteral("lblRestNow"));
  QFont restFont = lblRestNow->font();
  restFont.setPixelSize(21);
  lblRestNow->setFont(restFont);
  buttons->addWidget(lblRestNow, 1);
  grid->addLayout(buttons, 0, 0, 1, 7);
  grid->addWidget(Label(pnlBottom, "lblReduce", QStringLiteral("Знижка, грн")), 1, 0);
  edtReduce = new QLineEdit(pnlBottom);
  edtReduce->setObjectName(QStringLiteral("edtReduce"));
  grid->addWidget(edtReduce, 1, 1);
  grid->addWidget(Label(pnlBottom, "lblPercReduce", QStringLiteral("Знижка, %")), 1, 2);
  edePercReduce = new QSpinBox(pnlBottom);
  edePercReduce->setObjectName(QStringLiteral("edePercReduce"));
  edePercReduce->setRange(0, 100);
  grid->addWidget(edePercReduce, 1, 3);
  grid->addWidget(Label(pnlBottom, "lblPayed", QStringLiteral("Оплачено:")), 1, 4);
  edtPayed = new QLineEdit(QStringLiteral("0,00"), pnlBottom);
  edtPayed->setObjectName(QStringLiteral("edtPayed"));
  grid->addWidget(edtPayed, 1, 5);
  lblCheckSumm = Label(pnlBottom, "lblCheckSumm", QStringLiteral("Сума по чеку:"));
  grid->addWidget(lblCheckSumm, 2, 0, 1, 4);
  lblRest = Label(pnlBottom, "lblRest", QStringLiteral("Решта:"));
  grid->addWidget(lblRest, 2, 4, 1, 2);
  lblShiftInfo = Label(pnlBottom, "lblShiftInfo", QString());
  grid->addWidget(lblShiftInfo, 3, 0, 1, 5);
  txtClock = Label(pnlBottom, "txtClock", QString());
  grid->addWidget(txtClock, 3, 5, 1, 2, Qt::AlignRight);
  // The keys the cashier has, shown where they are used.
  lblKeys = new QLabel(
      QStringLiteral(
          "Код товару: цифри та Enter (або сканер).  F7 — вибір товару,  F8 — оплачено,  "
          "F9 — новий чек,  F3 — готівка,  F6 — картка"),
      pnlBottom);
  lblKeys->setObjectName(QStringLiteral("lblKeys"));
  grid->addWidget(lblKeys, 4, 0, 1, 7);
  connect(btnDelPos, &QPushButton::clicked, this, [this] { btnDelPosClick(); });
  connect(btnRefreshWeight, &QPushButton::clicked, this, [this] { btnRefreshWeightClick(); });
  // Typed discounts take effect when the field is left or Enter is pressed.
  connect(edtReduce, &QLineEdit::editingFinished, this, [this] {
    if (edtReduce->isModified()) edtReduceChange();
    edtReduce->setModified(false);
  });
  connect(edePercReduce, &QSpinBox::valueChanged, this, [this] { edePercReduceChange(); });
  SetupPayment();
}

void TfrmCashdesk::ShowCheckTotals() {
  if (!lblCheckSumm) return;
  const bool have = HasCheck();
  const QVariant out = have ? fdsHeaders->FieldValue(QStringLiteral("OUT_SUMM")) : QVariant();
  const QVariant rdc = have ? fdsHeaders->FieldValue(QStringLiteral("RDC_SUMM")) : QVariant();
  const QVariant sll = have ? fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")) : QVariant();
  const QVariant paid = have ? fdsHeaders->FieldValue(QStringLiteral("PAY_SUMM")) : QVariant();
  const TDecimal outSum = DecimalValue(out), sllSum = DecimalValue(sll);
  FSettingTotals = true;
  edtReduce->setText(UserMoneyText(std::min(DecimalValue(rdc), outSum.Abs())));
  edePercReduce->setValue(have ? fdsHeaders->FieldValue(QStringLiteral("AVGREDUCE")).toInt() : 0);
  // Typing in progress on this receipt is kept (a refresh passes other receipts on its way
  // back); any other receipt shows its own stored sum.
  if (have && FPaidTypedFor == CheckID())
    edtPayed->setText(FPaidTyped);
  else
    edtPayed->setText(paid.isNull() ? QString() : UserMoneyText(DecimalValue(paid)));
  FSettingTotals = false;
  const int payForm = have ? fdsHeaders->FieldValue(QStringLiteral("PAY_FORM")).toInt() : 0;
  if (outSum.Round(2) != sllSum.Round(2)) {
    lblCheckSumm->setText(CheckSummText(false));
  } else if (payForm == 5) {
    lblCheckSumm->setText(
        QStringLiteral("Всього по чеку:    \t") + Money(out) +
        QStringLiteral("\r\nДо оплати готівкою:\t") +
        Money(QVariant::fromValue(MixedCashPart(RequireHost().MainForm(), CheckID()))));
  } else {
    lblCheckSumm->setText(QStringLiteral("Всього по чеку:\t") + Money(out));
  }
}

void TfrmCashdesk::RefreshShiftInfo() {
  if (!lblShiftInfo) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const TPRROStatus& status = main->RequireFiscalFields().Register;
  int pending = 0;
  QPalette pal = lblShiftInfo->palette();
  pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  if (status.IsActiveShift()) {
    QString text = QStringLiteral("Зміну відкрито о %1; касир %2")
                       .arg(status.ActiveShiftStarted().toString(QStringLiteral("HH:mm")),
                            status.ActiveShiftCachier());
    if (FPRRO) {
      pending = FPRRO->PendingCount(status.ActiveShiftID());
      if (pending > 0) {
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        const TPRROPendingInfo next = FPRRO->NextPendingInfo(status.ActiveShiftID());
        QString reason = QStringLiteral("невідомо");
        if (next.Found && next.LastErrorKind == 1) reason = QStringLiteral("мережа");
        if (next.Found && next.LastErrorKind == 2)
          reason = QStringLiteral("ВІДХИЛЕНО СЕРВЕРОМ ДПС");
        if (next.Found && next.LastErrorKind == 3) reason = QStringLiteral("внутрішня помилка");
        text += QStringLiteral(" (документів у черзі: %1, %2)").arg(pending).arg(reason);
        btnFiscalQueue->setToolTip(
            QStringLiteral("Черга фіскалізації: %1 документ(ів); причина блокування - %2")
                .arg(pending)
                .arg(reason));
      }
    }
    lblShiftInfo->setText(text);
  } else {
    lblShiftInfo->clear();
  }
  lblShiftInfo->setPalette(pal);
  btnFiscalQueue->setVisible(pending > 0);
  DrawFiscalQueueBadge(pending);
}

void TfrmCashdesk::DrawFiscalQueueBadge(int Count) {
  if (Count <= 0) {
    btnFiscalQueue->setIcon(FFiscalQueueGlyph);
    btnFiscalQueue->setProperty("BadgeText", QString());
    return;
  }
  const QString text = Count < 10 ? QString::number(Count) : QStringLiteral("9+");
  QPixmap glyph = FFiscalQueueGlyph.isNull() ? QPixmap(24, 24) : FFiscalQueueGlyph.pixmap(24, 24);
  if (FFiscalQueueGlyph.isNull()) glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  QFont f(QStringLiteral("Tahoma"), 7, QFont::Bold);
  p.setFont(f);
  const QFontMetrics fm(f);
  const int tw = fm.horizontalAdvance(text), th = fm.height();
  const QRect box(glyph.width() - 1 - tw - 3, glyph.height() - 1 - th - 1, tw + 3, th + 1);
  p.setPen(Qt::red);
  p.setBrush(Qt::red);
  p.drawRoundedRect(box, 5, 5);
  p.setPen(Qt::white);
  p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
  p.end();
  btnFiscalQueue->setIcon(QIcon(glyph));
  btnFiscalQueue->setProperty("BadgeText", text);
}

void TfrmCashdesk::UpdateFiscalReceiptParams() {
  TfrmParentMain* main = RequireHost().MainForm();
  TFiscalReceiptParams& params = main->RequireFiscalFields().Receipt;
  const QString taxNum =
      HasCheck() ? fdsHeaders->FieldValue(QStringLiteral("ORDERTAXNUM")).toString() : QString();
  const QString qrTemplate = main->Pellix() ? main->Pellix()->RROQRCodeURL() : QString();
  if (!taxNum.isEmpty()) {
    params.Available = true;
    params.FiscalNumber = taxNum;
    params.FiscalDate = fdsHeaders->FieldValue(QStringLiteral("DOC_DATE")).toDate();
    params.FiscalTime = fdsHeaders->FieldValue(QStringLiteral("DOC_TIME")).toTime();
    params.Summ = TDecimal::Parse(fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")).toString());
  } else {
    params = TFiscalReceiptParams();
  }
  FormatRROQRCodeURL(qrTemplate, params.FiscalNumber,
                     main->RequireFiscalFields().Register.FiscalNum(), params.CheckURL, params.Summ,
                     params.FiscalTime, params.FiscalDate);
}

void TfrmCashdesk::ShowBirthdayReminder(int count) {
  if (count <= 0) return;
  QPalette pal = lblRestNow->palette();
  pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
  lblRestNow->setPalette(pal);
  lblRestNow->setText(QStringLiteral("Не забудьте привітати завтрашніх іменинників."));
}

void TfrmCashdesk::tmrCashdeskClockTimer() {
  txtClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

void TfrmCashdesk::SetupFiscal() {
  TfrmParentMain* main = RequireHost().MainForm();
  const TPellixSettings* pellix = main->Pellix();
  if (!pellix || !pellix->Enabled()) return;
  FPellixClient = std::make_unique<TPellixClient>(pellix);
  FPellixClient->SetStatus(main->PellixStatus());
  // The tokens come from the main connection and the main window's cache: a request of the
  // drain thread has them looked up on the main thread and waits (empty once the queue ends).
  FMainCalls = std::make_unique<TPRROMainCalls>();
  auto onMain = [calls = FMainCalls.get(), main](int userId, const QString& url) {
    QString token;
    calls->Call([&] {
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
  if (rroId >= 1 && !deskRro.isNull() && deskRro.toInt() != rroId) {
    LogLine(llError, QStringLiteral("PRRO: cash desk %1 is linked to register %2, the host "
                                    "settings name %3: fiscalisation off")
                         .arg(main->Session().CachedeskID())
                         .arg(deskRro.toInt())
                         .arg(rroId));
    ShowWarning(QStringLiteral("Каса прив'язана до іншого фіскального реєстратора, ніж вказано в "
                               "налаштуваннях комп'ютера. "
                               "Касу відкрито без фіскалізації."),
                this);
    return;
  }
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
    FPRRO = std::make_unique<TPRROService>(FPellixClient.get(), main->fdbMain(), rroId,
                                           FRRORegisterNumber, pellix->RROTestmode(),
                                           [] { return GetUkrNow(); });
    FPRRO->SetMainCalls(FMainCalls.get());
    const TfrmParentMain::TThreadConnection conn = main->ThreadConnection();
    FDrainThread = std::make_unique<TPRRODrainThread>(
        TPRRODrainConnection{main->fdbMain(), conn.UserName, conn.Password}, FPellixClient.get(),
        rroId, FRRORegisterNumber, pellix->RROTestmode(), [] { return GetUkrNow(); },
        [this] { return DrainShiftID(); }, [this] { RefreshShiftInfo(); }, FMainCalls.get());
    FPRRO->SetOnKick([this] {
      if (FDrainThread) FDrainThread->Kick();
    });
    FDrainThread->Kick();
  } catch (const std::exception& e) {
    FDrainThread.reset();
    FPRRO.reset();
    LogLine(llError, QStringLiteral("PRRO: ініціалізацію фіскального модуля пропущено: %1")
                         .arg(QString::fromUtf8(e.what())));
    main->DrawStatusMessage(QStringLiteral(
        "ПРРО: фіскальний модуль наразі недоступний — касу відкрито без фіскалізації"));
  }
}

int TfrmCashdesk::DrainShiftID() {
  const TPRROStatus& status = RequireHost().MainForm()->RequireFiscalFields().Register;
  return FPRRO ? FPRRO->ShiftToDrain(status.IsActiveShift() ? status.ActiveShiftID() : 0,
                                     status.ActiveShiftStatus())
               : 0;
}

quint64 TfrmCashdesk::DrainRROQueue() { return FDrainThread ? FDrainThread->Kick() : 0; }

quint64 TfrmCashdesk::DrainProcessedUpTo() const {
  return FDrainThread ? FDrainThread->ProcessedUpTo() : 0;
}
