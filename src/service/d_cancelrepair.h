#pragma once
#include "d_submitrepair.h"

class TdlgCancelRepair : public TdlgLogin {
  Q_OBJECT
 public:
  explicit TdlgCancelRepair(const TWindowContext& context, QWidget* parent = nullptr);
  bool SendSMS() const;
  // Writing fills the box once per run from the settings and selects the first reason;
  // reading gives the Index of the selected one.
  void SetCancelReason(int reason);
  int CancelReason() const;
  QString GetCancelReasonStr(int ReasonCode) const;
  QCheckBox* chbSendSMS = nullptr;
  QComboBox* cmbReason = nullptr;

 public slots:
  void btnOKClick() override;
};
