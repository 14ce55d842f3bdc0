#pragma once
// Greeting SMS: the number a phone field gives the SMS queue, and how many messages a text
// takes. Pure functions.

#include <QString>

// The digits of phone as a 12-digit international number without "+": 10 digits get "38"
// in front, 11 digits "3"; anything that does not come to exactly 12 digits gives "".
QString NormaliseSmsNumber(const QString& phone);

// The memo's text as sent: its lines joined by CR LF, no line break after the last line.
QString SmsTextOfLines(const QString& plainText);

// Messages one recipient receives for text: 70 characters a message, 0 for no text.
int SmsPartsOf(const QString& text);
