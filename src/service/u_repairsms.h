#pragma once
// The repair desk's SMS to the client: the template of the outcome with the amount to pay, and
// the queueing through the main window's SMS entry point, which tells the user when nothing
// could be queued (no template, no usable number).

#include <QString>

#include "core/u_settings.h"
#include "u_decimal.h"

class TfrmParentMain;

// repare.smssuccess with every "%SUMM%" replaced by the amount ("150,00"), or
// repare.smsfailure; empty when the template is missing.
QString RepairSmsText(const TSettingsNode& behaviour, bool success, const TDecimal& sllPrice);
// Queues text for the repair (type 2) and returns the rows queued; warns and returns 0 for an
// empty text or a number that gives no row.
int QueueRepairSms(TfrmParentMain* main, int repairId, const QString& phone, const QString& text);
// The confirmation after a resend: with the stored balance ("12.346": point or comma) when it
// is a number above 0.01.
QString SmsQueuedText(const QString& balance);
