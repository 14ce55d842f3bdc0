#pragma once
// The bar's serial scale, as a pty pair: the program opens SlaveName() like a serial port and
// the double answers on the master side, on the thread that made it. Each poll (byte 5) takes
// the next queued reply; a reply marked held is kept until SendHeld(), so a test can deliver it
// after the program has stopped listening. Every poll also records whether the port was set to
// the scale's line: 4800 baud, 1 stop bit, no flow control (a pty cannot hold 7 data bits and
// odd parity: the kernel resets them, so a test checks the port's request for those).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace KorvenaTest {

class TScaleDouble : public QObject {
  Q_OBJECT

 public:
  TScaleDouble();
  ~TScaleDouble() override;

  // The port name the program opens; empty when no pty could be made.
  QString SlaveName() const { return FSlaveName; }
  // The reply to the next poll without a reply of its own: "@B" CR and the 7-character reading.
  static QByteArray Frame(const QByteArray& reading) { return QByteArrayLiteral("@B\r") + reading; }
  void QueueReply(const QByteArray& bytes, bool held = false);
  // Writes the held reply now.
  void SendHeld();
  bool HasHeld() const { return !FHeld.isEmpty(); }
  int Polls() const { return FPolls; }
  // True while every poll came on a port set to the scale's line.
  bool LineSettingsOk() const { return FLineOk; }
  QString LineSettingsText() const { return FLineText; }

 signals:
  void Polled();

 private:
  void ReadMaster();
  int FMaster = -1;
  int FSlave = -1;
  QString FSlaveName;
  QSocketNotifier* FNotifier = nullptr;
  struct TReply {
    QByteArray Bytes;
    bool Held = false;
  };
  QList<TReply> FReplies;
  QByteArray FHeld;
  int FPolls = 0;
  bool FLineOk = true;
  QString FLineText;
};

}  // namespace KorvenaTest
