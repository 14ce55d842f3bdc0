/*
 * Gives the cash desk's shared code indirect ways to open the time window, show two dialogs and
 * print a money order. The window goes into the registry, and the dialogs and printing go into the
 * slot table as callables, so a caller needs only the slots and none of these headers. Each slot
 * must be filled before its first call.
 */
#include "u_timeaccforms.h"

#include "core/u_logger.h"
#include "d_checkshistory.h"
#include "d_correctbarcode.h"
#include "f_cashdesk.h"
#include "f_timeacc.h"
#include "link/u_pellix.h"
#include "main/f_parentmain.h"
#include "registry/u_windowregistry.h"
#include "u_cashdeskslots.h"
#include "u_clock.h"
#include "u_prrodocs.h"
#include "u_salefiscal.h"
#include "widgets/u_messages.h"

namespace {

// The sale screen builds and sends the money order (it owns the hardware-service client).
void PrintPaymentToPellix(const TPaymentParams& payment) {
  // Only the sale screen can print, so without one the order is not sent and the user gets a
  // message.
  if (TfrmCashdesk* sale = frmCashdesk()) return sale->Fiscal()->PrintPaymentToPellix(payment);
  ShowError(QStringLiteral(
      "Не вдалося надрукувати документ через Pellix:\nPellix client is not running"));
}

}  // namespace

void RegisterTimeAccForms(TWindowRegistry& registry) {
  registry.Register(WindowEntry<TfrmTimeAcc>(0, QStringLiteral("tbtTimeAcc"), {},
                                             QStringLiteral("Облік часу"), &TfrmTimeAcc::Decl()));
}

void RegisterCashdeskDialogSlots() {
  CashdeskSlots().ChecksHistory = [](const TWindowContext& context, int clientId) {
    TdlgChecksHistory* d = dlgChecksHistory(context);
    d->SetClientID(clientId);
    d->ShowModal();
  };
  CashdeskSlots().CorrectBarcode = [](const TWindowContext& context,
                                      int tovarId) -> std::optional<QString> {
    TdlgCorrectBarcode* d = dlgCorrectBarcode(context);
    d->SetTovarID(tovarId);
    // A cancelled dialog and an empty code give the same nullopt, so a caller that gets a value
    // has a non-empty code.
    if (d->ShowModal() != mrOk || d->TovarCode().isEmpty()) return std::nullopt;
    return d->TovarCode();
  };
  CashdeskSlots().PrintPaymentToPellix = PrintPaymentToPellix;
}
