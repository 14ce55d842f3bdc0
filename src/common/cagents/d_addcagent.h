#pragma once
// TdlgAddCAgent: the counterparty card. Creates a counterparty (NewID -1) or edits the main
// fields of one, with a photo, a client card code, a memorable date and an initial debt that is
// booked as a payment. Created once; callers set CType and NewID, show it, and read NewID
// after OK. OK ends the dialog only when everything is stored: the counterparty, its initial
// debt and the debt's booking are one transaction; a refusal of the database is shown and the
// card stays open with NewID unchanged. Main thread only.

#include <QDateTime>

#include "forms/f_parentdlg.h"
#include "widgets/u_picturearea.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimer;

class TdlgAddCAgent : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgAddCAgent(const TWindowContext& context, QWidget* parent = nullptr);

  // The type list's position (the counterparty type).
  int CType() const;
  void SetCType(int type);

  // -1: a new counterparty; else the one to edit. After OK the stored row's id.
  int NewID = -1;

  void ScanDocumentCode(int codeType, qint64 id) override;
  void ScanBarcode(const QString& code) override;

  QLineEdit* edtName = nullptr;
  QLineEdit* edtAlias = nullptr;
  QLineEdit* edtAddress = nullptr;
  QLineEdit* edtPhone = nullptr;
  QLineEdit* edtPhax = nullptr;
  QLineEdit* edtEmail = nullptr;
  QLineEdit* edtIPN = nullptr;
  QLineEdit* edtEDRPOU = nullptr;
  QLineEdit* edtCertificate = nullptr;
  QLineEdit* edtLicense = nullptr;
  QComboBox* cmbType = nullptr;
  QLineEdit* edtDebt = nullptr;
  QLineEdit* edtCodeEAN8 = nullptr;
  QCheckBox* chbEnableDate = nullptr;
  QDateEdit* dtpMemDate = nullptr;
  QLabel* imgCagent = nullptr;
  QLabel* lblInfo = nullptr;
  QTimer* tmrSearchPic = nullptr;

  // Loads a picture file into the picture area (the photo to store); false when it cannot be
  // read, with the reason drawn in the area.
  bool LoadPicture(const QString& fileName);

 public slots:
  void btnOKClick() override;
  void edtNameChange();
  void edtAliasChange();
  void chbEnableDateClick();
  void imgCagentDblClick();
  void tmrSearchPicTimer();

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateOK();
  bool FNewCAgent = true;
  bool FDuplicateAlias = true;
  TPictureFolderWatch* FPictureWatch = nullptr;
  QByteArray FPhoto;  // the loaded picture in its own format; empty: none
  bool FPhotoChanged = false;
};

TdlgAddCAgent* dlgAddCAgent(const TWindowContext& context);
