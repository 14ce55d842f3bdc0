#pragma once
// The rules of the mass SMS that hold without a window: the number a client's phone text gives,
// the parts a message takes and the memorable-day key of a chosen date.
#include <QDate>
#include <QString>

// The 12 digits of a Ukrainian mobile number ("380..."): every character but the digits 0-9
// dropped, 10 digits get "38" in front and 11 digits "3"; anything else gives an empty text.
QString SmsNumberOf(const QString& phone);
// The parts the count line and the question reckon a message of length characters at:
// length div 70 + 1, so 69 characters are 1 part, 70 are 2 and an empty text 1.
int SmsPartCount(int length);
// The month * 100 + day the selection compares memorable dates by. A span's last day on
// 28 February of a common year takes in 29 February, so that leap-day clients are not lost.
int MemDayKey(const QDate& date, bool spanEnd = false);
