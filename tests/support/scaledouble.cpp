/*
 * Plays a serial scale on the master side of a pty pair for a program that opens the slave side. A
 * notifier calls ReadMaster when bytes arrive; each poll byte checks the line settings, uses up
 * one queued reply, which is written or held back, and then emits Polled.
 */
#include "scaledouble.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace KorvenaTest {

TScaleDouble::TScaleDouble() {
  char name[256] = {};
  if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0) return;
  FSlaveName = QString::fromLocal8Bit(name);
  // Non-blocking, so that a read with nothing waiting returns at once and does not stall the event
  // loop.
  fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  FNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, &TScaleDouble::ReadMaster);
}

TScaleDouble::~TScaleDouble() {
  // The notifier goes first, as it must not watch a descriptor that is already closed.
  delete FNotifier;
  if (FMaster >= 0) close(FMaster);
  if (FSlave >= 0) close(FSlave);
}

void TScaleDouble::QueueReply(const QByteArray& bytes, bool held) {
  FReplies.push_back({bytes, held});
}

void TScaleDouble::SendHeld() {
  if (FHeld.isEmpty()) return;
  const QByteArray bytes = FHeld;
  FHeld.clear();
  (void)!write(FMaster, bytes.constData(), size_t(bytes.size()));
}

void TScaleDouble::ReadMaster() {
  char buffer[64];
  const ssize_t n = read(FMaster, buffer, sizeof buffer);
  if (n <= 0) return;
  for (ssize_t i = 0; i < n; ++i) {
    if (buffer[i] != 5) continue;
    ++FPolls;
    // The master shares the slave's line settings.
    termios t{};
    if (tcgetattr(FMaster, &t) == 0) {
      // A pty keeps 8 data bits and no parity whatever is asked (the kernel resets them), so
      // the character size and parity are the program's request only (see QSerialPort).
      const bool ok = cfgetospeed(&t) == B4800 && cfgetispeed(&t) == B4800 &&
                      !(t.c_cflag & CSTOPB) && !(t.c_cflag & CRTSCTS) &&
                      !(t.c_iflag & (IXON | IXOFF));
      if (!ok) {
        // One bad poll is enough: nothing sets this back to true, and the text describes the
        // latest bad poll.
        FLineOk = false;
        FLineText = QStringLiteral("cflag %1 iflag %2").arg(t.c_cflag, 0, 8).arg(t.c_iflag, 0, 8);
      }
    }
    if (!FReplies.isEmpty()) {
      const TReply reply = FReplies.takeFirst();
      // A poll with an empty queue gets no answer. There is one slot for a held reply, so a second
      // held reply replaces the first.
      if (reply.Held)
        FHeld = reply.Bytes;
      else
        (void)!write(FMaster, reply.Bytes.constData(), size_t(reply.Bytes.size()));
    }
    emit Polled();
  }
}

}  // namespace KorvenaTest
