#pragma once
// TdlgSubmitRepair ("Ремонт завершено") and TdlgCancelRepair ("Ремонт відхилено"): the login
// that confirms a repair's outcome, with the SMS choice and, for a refusal, its reason from
// the list Behaviour.CancelCodes (a closed list: a reason is always one of its entries).

#include "dialogs/d_login.h"

class QCheckBox;
class QComboBox;

class TdlgSubmitRepair : public TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgSubmitRepair(const TWindowContext& context, QWidget* parent = nullptr);
  bool SendSMS() const;
  QCheckBox* chbSendSMS = nullptr;
};
