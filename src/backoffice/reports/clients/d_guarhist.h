#pragma once
// TdlgGuarantiesHistory ("Історія гарантійних обслуговувань"): every service recorded against
// one serial number. Made once; SerialNumber opens the list for that serial, OK and Cancel
// close it. Main thread only.

#include "forms/f_parentdlg.h"

class TDBGrid;
class TFbDataSet;
struct TDataSetDecl;

class TdlgGuarantiesHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgGuarantiesHistory(const TWindowContext& context, QWidget* parent = nullptr);
  void FormCreate() override;
  void SetSerialNumber(const QString& serial);

  TDBGrid* edbGHistory = nullptr;
  TFbDataSet* fdsGHistory = nullptr;

  void CancelDialog() override;

 public slots:
  void btnOKClick() override;
};

const TDataSetDecl& GuarantiesHistoryDataSetDecl();
