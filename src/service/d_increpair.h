#pragma once
// TdlgIncRepair ("Прийом нового виробу на ремонт"): the intake data of a repair. The repair
// list sets the properties before showing it and reads them after OK. OK needs a device and a
// phone of ten digits (an empty phone is accepted after a warning). Typing more than five
// characters of the owner or the serial shows earlier repairs to take data over from.

#include <QDateTime>

#include <optional>

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTimer;
class TDBGrid;
class TFbDataSet;

class TdlgIncRepair : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgIncRepair(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  void FormCreate() override;

  int TovarID() const;
  void SetTovarID(int id);
  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  QString TovarState() const;
  void SetTovarState(const QString& v);
  QString TovarSerial() const;
  void SetTovarSerial(const QString& v);
  bool TovarRepeat() const;
  void SetTovarRepeat(bool v);
  QString TovarOwner() const;
  void SetTovarOwner(const QString& v);
  QString TovarOwnerCoords() const;
  void SetTovarOwnerCoords(const QString& v);
  QString TovarOwnerPassword() const;
  void SetTovarOwnerPassword(const QString& v);
  QString TovarOwnerCloudID() const;
  void SetTovarOwnerCloudID(const QString& v);
  // "+38" and the ten digits typed; empty when none was typed.
  QString TovarOwnerPhone() const;
  void SetTovarOwnerPhone(const QString& v);
  QString TovarNote() const;
  void SetTovarNote(const QString& v);
  QString TovarNoteNote() const;
  void SetTovarNoteNote(const QString& v);
  QString Complect() const;
  void SetComplect(const QString& v);
  QString Defect() const;
  void SetDefect(const QString& v);
  QDateTime RepairBefore() const;
  void SetRepairBefore(const QDateTime& v);
  int Priority() const;
  void SetPriority(int v);
  int Preorder() const;
  void SetPreorder(int v);

  void BookmarksRestore();
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void chbRepeatClick();
  void btnSelGroupsClick();
  // The goods card for a new device (proposed: the current device's name and group) or for
  // the current one; the list follows what the card stored.
  void btnAddTovarClick();
  void btnEditTovarClick();
  void btnDeleteClick();
  void btnAddBookmarkClick();
  void BookmarkClick(QPushButton* button);
  void BookmarkDelete(QPushButton* button);
  // The forecast for the owner or serial field (run after typing has paused).
  void RunForecast(QLineEdit* caller);
  void egrPredictionsDblClick();
  static QString BookmarkCaption(const QString& name);

  QLineEdit* edtState = nullptr;
  QLineEdit* edtSerial = nullptr;
  QLineEdit* edtDefect = nullptr;
  QCheckBox* chbRepeat = nullptr;
  QGroupBox* grpComplect = nullptr;
  QDateEdit* dtpDate = nullptr;
  QTimeEdit* dtpTime = nullptr;
  QComboBox* cmbPriority = nullptr;
  QLineEdit* edtOwner = nullptr;
  QLineEdit* mdtPhone = nullptr;
  QLineEdit* edtNote = nullptr;
  QLineEdit* edtNoteNote = nullptr;
  QLineEdit* edtAddress = nullptr;
  QLineEdit* edtCloudID = nullptr;
  QLineEdit* edtPassword = nullptr;
  QComboBox* cmbPreorder = nullptr;
  QLabel* lblTovarName = nullptr;
  QPushButton* btnSelGroups = nullptr;
  QPushButton* btnAddTovar = nullptr;
  QPushButton* btnEditTovar = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnAddBookmark = nullptr;
  QWidget* pnlBookmarks = nullptr;
  QWidget* PredictPanel = nullptr;
  TDBGrid* edbTovarList = nullptr;
  TDBGrid* egrPredictions = nullptr;
  TFbDataSet* fdsTovarList = nullptr;
  TFbDataSet* fdsPredictions = nullptr;
  QTimer* tmrForecast = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  bool EditKeyUp(QObject* sender, QKeyEvent* event) override;

 private:
  void AddBookmarkButton(int tovarId, const QString& name);
  // The current device's goods group for a card, one accepted for repair first; with no
  // current device the first accepted group (so that a new card shows in this list).
  std::optional<int> DeviceGroup(int tovarId);
  QList<QPushButton*> FBookmarks;
  QLineEdit* FForecastCaller = nullptr;
  QLineEdit* FForecastPending = nullptr;
  bool FSettingRepeat = false;
};
