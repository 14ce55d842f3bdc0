#pragma once
// TfrmRpCashdesk ("Касовий звіт", document type 17): the cash report of one day (the period's
// start): the summary of amounts by kind and the sold goods in detail, for all departments, a
// storage or a cash desk. Both lists are always asked for the place the list shows, also when
// the window opens. A report declaration (u_reportdecl.h) with its place list. Main thread only.

#include "u_reportdecl.h"

class TfrmRpCashdesk : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpCashdesk(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  // The inputs of the chosen place: detail (STORAGE_ID, CACHEDESK_ID) and summary (STORAGE,
  // CASHDESK; null for all).
  struct TPlaceInputs {
    int DetailStorage = 0;
    int DetailCashdesk = 0;
    QVariant Storage;
    QVariant Cashdesk;
  };
  TPlaceInputs PlaceInputs() const;
  // Both lists follow the new day.
  void PeriodChanged() override;
  // A caller's storage (the day opened from the cash report of a period) is chosen in the place
  // list and both lists are read for it; an unknown storage leaves the choice as it was.
  void SetStorage(int id) override;

  TFbDataSet* fdsTotal = nullptr;
  TFbDataSet* fdsDetailed = nullptr;
  // The place list; its component name is cmbStorages as in the other reports, but an entry
  // is a storage or a cash desk, so it is not the base's storage list.
  QComboBox* cmbPlaces = nullptr;

 protected:
  void OpenDeclared() override;
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;

 private:
  void FillPlaces();
};
