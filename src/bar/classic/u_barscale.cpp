/*
 * Drives the serial scale, one request at a time. Poll clears old state, starts both timers and
 * sends the request; tmrWeightTimer gathers bytes in FReply until FrameReading finds a whole
 * frame, then ParseReading turns it into a number and the signals go out. A poll ends with a frame
 * or when tmrBreak fires, and tmrWeight being active is what marks it as running. OpenWindowScale
 * is the entry for windows, which get an open scale or null.
 */
#include "u_barscale.h"

#include <QSerialPort>
#include <QTimer>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "widgets/u_messages.h"

namespace {
constexpr char kEnq = 5;
constexpr int kPrefixLength = 3;
constexpr int kReadingLength = 7;
}  // namespace

TBarScale::TBarScale(QObject* parent) : QObject(parent) {
  tmrWeight = new QTimer(this);
  tmrWeight->setObjectName(QStringLiteral("tmrWeight"));
  tmrWeight->setInterval(100);
  tmrBreak = new QTimer(this);
  tmrBreak->setObjectName(QStringLiteral("tmrBreak"));
  tmrBreak->setInterval(500);
  tmrBreak->setSingleShot(true);
  connect(tmrWeight, &QTimer::timeout, this, &TBarScale::tmrWeightTimer);
  connect(tmrBreak, &QTimer::timeout, this, &TBarScale::tmrBreakTimer);
}

TBarScale::~TBarScale() = default;

// A port held before is deleted first, which also frees the device for reopening. On failure FPort
// goes back to null, so IsOpen is false and Poll does nothing.
bool TBarScale::Open(const QString& portName, QString* error) {
  delete FPort;
  FPort = new QSerialPort(this);
  FPort->setPortName(portName);
  // Set before opening: the port applies them all at once when it opens.
  FPort->setBaudRate(QSerialPort::Baud4800);
  FPort->setDataBits(QSerialPort::Data7);
  FPort->setParity(QSerialPort::OddParity);
  FPort->setStopBits(QSerialPort::OneStop);
  FPort->setFlowControl(QSerialPort::NoFlowControl);
  const bool ok = FPort->open(QIODevice::ReadWrite);
  if (!ok) {
    const QString reason = FPort->errorString();
    if (error) *error = reason;
    LogLine(llError, QStringLiteral("Scale port %1 could not be opened: %2").arg(portName, reason));
    delete FPort;
    FPort = nullptr;
    return false;
  }
  return true;
}

bool TBarScale::IsOpen() const { return FPort && FPort->isOpen(); }

bool TBarScale::Listening() const { return tmrWeight->isActive(); }

void TBarScale::Poll() {
  if (!IsOpen()) return;
  tmrWeight->stop();
  tmrBreak->stop();
  // A late reply to an earlier poll must not pass for this one's.
  FPort->clear(QSerialPort::Input);
  FPort->readAll();
  // Half a frame left from an earlier poll would otherwise be joined to the new reply.
  FReply.clear();
  // Poll may be called from a slot while tmrWeightTimer still has the flag set; clearing it lets
  // the new ticks run.
  InProcess = false;
  tmrWeight->start();
  // Each poll listens a full stop period from its own request.
  tmrBreak->start();
  FPort->write(QByteArray(1, kEnq));
  FPort->flush();
}

// The prefix of 3 and the reading of 7 make 10 bytes: "@B", CR and "  1.250" give "  1.250", while
// 9 bytes still count as incomplete. Bytes after the tenth are ignored.
QString TBarScale::FrameReading(const QByteArray& reply, bool* complete) {
  if (complete) *complete = false;
  const QByteArray prefix = reply.left(kPrefixLength);
  if (prefix.size() < kPrefixLength) return {};
  if (prefix != QByteArrayLiteral("@B\r") && prefix != QByteArrayLiteral("BB\r")) return {};
  if (reply.size() < kPrefixLength + kReadingLength) return {};
  if (complete) *complete = true;
  return QString::fromLatin1(reply.mid(kPrefixLength, kReadingLength));
}

// "  1.250" becomes 1.250. On false, weight keeps the value it had.
bool TBarScale::ParseReading(const QString& reading, TDecimal& weight) {
  // Only digits, one point and a sign: the scale writes "." whatever the user's locale.
  const QString text = reading.trimmed();
  if (text.isEmpty() || text.contains(QLatin1Char(','))) return false;
  TDecimal value;
  if (!TDecimal::TryParse(text, value)) return false;
  weight = value.Round(3);
  return true;
}

// A reply can arrive in pieces, so each tick appends to FReply. The timers stop before the signals
// go out, so a slot that runs an event loop gets no further ticks of this poll and may start a new
// one.
void TBarScale::tmrWeightTimer() {
  if (InProcess || !IsOpen()) return;
  InProcess = true;
  FReply += FPort->readAll();
  bool complete = false;
  const QString reading = FrameReading(FReply, &complete);
  if (complete) {
    tmrWeight->stop();
    tmrBreak->stop();
    FReply.clear();
    emit ReadingReceived(reading);
    TDecimal weight;
    if (ParseReading(reading, weight)) {
      emit WeightRead(weight, reading);
    } else {
      LogLine(llError, QStringLiteral("The scale's reading \"%1\" is not a number.").arg(reading));
      ShowError(QStringLiteral("Вага передала значення, яке не є числом: \"%1\".")
                    .arg(reading.trimmed()));
    }
    emit ListeningStopped();
  }
  InProcess = false;
}

void TBarScale::tmrBreakTimer() {
  if (!tmrWeight->isActive()) return;
  // What came until now still counts; what comes later is discarded by the next poll.
  tmrWeightTimer();
  // A frame completed by that last tick has already sent ListeningStopped.
  if (!tmrWeight->isActive()) return;
  tmrWeight->stop();
  FReply.clear();
  emit ListeningStopped();
}

bool ScaleEnabled(const TSettingsNode& behaviour) {
  return behaviour.GetBoolByPath(QStringLiteral("cashdesk.scales.enabled"), false);
}

QString ScalePortName(const TSettingsNode& behaviour) {
  return behaviour.GetStrByPath(QStringLiteral("cashdesk.scales.port"), QString());
}

// owner becomes the parent, so the scale is deleted with it unless the window deletes it earlier.
TBarScale* OpenWindowScale(const TSettingsNode& behaviour, QObject* owner) {
  if (!ScaleEnabled(behaviour)) return nullptr;
  auto* scale = new TBarScale(owner);
  scale->setObjectName(QStringLiteral("Weight"));
  if (!scale->Open(ScalePortName(behaviour))) {
    delete scale;
    ShowError(QStringLiteral("Не вдалось ініціалізувати вагу"));
    return nullptr;
  }
  return scale;
}
