/*
 * Holds the program's one set of dialog slots, created empty on the first call, and the shared
 * reply for an empty slot.
 */
#include "registry/u_shareddialogs.h"

#include "core/u_logger.h"
#include "widgets/u_messages.h"

void TSharedDialogs::NotAvailable(const QString& caption) {
  LogLine(llWarn,
          QStringLiteral("Shared dialog \"%1\" is not available in this program").arg(caption));
  ShowWarning(QStringLiteral("Діалог «%1» у цій програмі недоступний.").arg(caption));
}

TSharedDialogs& SharedDialogs() {
  static TSharedDialogs dialogs;
  return dialogs;
}
