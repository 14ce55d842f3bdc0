#pragma once
// The bar's serial scale: 4800 baud, 7 data bits, odd parity, 1 stop bit, no flow control.
// A poll sends ENQ (byte 5); the scale answers "@B" CR or "BB" CR followed by a 7-character
// reading with "." as the decimal point. Everything runs on the main thread: tmrWeight (100 ms)
// collects the reply, tmrBreak (500 ms) ends the listening, so a poll listens for at most
// half a second.
//
// Unlike a raw port read, a poll first discards whatever waits in the port (a reply that came
// after the previous poll's stop tick would otherwise be booked as this poll's weight), and a
// reply is taken only once its frame is complete. The reading is parsed the same way in every
// locale; a reading that is not a number is shown as an error and changes nothing.

#include <QByteArray>
#include <QObject>
#include <QString>

#include "u_decimal.h"

class QSerialPort;
class QTimer;
class TSettingsNode;

class TBarScale : public QObject {
  Q_OBJECT

 public:
  explicit TBarScale(QObject* parent = nullptr);
  ~TBarScale() override;

  // Opens and configures the port; false (with the reason in error) when it cannot.
  bool Open(const QString& portName, QString* error = nullptr);
  bool IsOpen() const;
  // Starts a poll: stops a running one, discards waiting bytes, listens and sends ENQ.
  void Poll();
  bool Listening() const;

  // The 7-character reading of a complete reply frame, or an empty text when reply is not one
  // (yet). A reply whose first three characters are not a frame prefix is never one.
  static QString FrameReading(const QByteArray& reply, bool* complete = nullptr);
  // The reading as an amount (3 decimals); false when it is not a number.
  static bool ParseReading(const QString& reading, TDecimal& weight);

  QTimer* tmrWeight = nullptr;
  QTimer* tmrBreak = nullptr;
  QSerialPort* Port() const { return FPort; }

 signals:
  // A complete frame came; reading is its 7 characters as sent.
  void ReadingReceived(const QString& reading);
  // The reading of that frame as a number (only when it is one).
  void WeightRead(const TDecimal& weight, const QString& reading);
  // The stop tick ended a poll's listening (with or without a reading).
  void ListeningStopped();

 private:
  void tmrWeightTimer();
  void tmrBreakTimer();
  QSerialPort* FPort = nullptr;
  QByteArray FReply;
  bool InProcess = false;
};

// The settings switch of the scale (Behaviour: cashdesk.scales.enabled, false when absent) and
// its port (cashdesk.scales.port, empty when absent).
bool ScaleEnabled(const TSettingsNode& behaviour);
QString ScalePortName(const TSettingsNode& behaviour);
// Makes and opens the scale of a window when the settings switch it on: null when it is off;
// when it cannot be opened shows "Не вдалось ініціалізувати вагу" and returns null.
TBarScale* OpenWindowScale(const TSettingsNode& behaviour, QObject* owner);
