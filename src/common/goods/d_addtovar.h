#pragma once
// TdlgAddTovar: the goods card. Names, type, unit, stock limits, shelf life, divisibility, the
// one goods group, the long description and the pictures of one R_TOVAR row.
//
// OK stores the row, the description and the group link in one transaction: a failure leaves
// the goods item as it was (never without a group) and is shown to the user. Pictures and tag
// values are written at once and need a saved card: a new card shows none of the previous
// card's, and writes none. Created once and reused. Main thread only.

#include <QDateTime>
#include <QImage>
#include <QList>

#include <memory>

#include "forms/f_parentdlg.h"
#include "widgets/u_picturearea.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolButton;
class TCheckListBox;
class TTagPanelBuilder;
class TDBGrid;
class TMemTable;

class TdlgAddTovar : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgAddTovar(const TWindowContext& context, QWidget* parent = nullptr);
  ~TdlgAddTovar() override;

  int TovarID() const { return FTovarID; }
  // 0 starts a new card (its id drawn now from GEN_R_TOVAR_ID, stored on OK); another id
  // opens that goods item.
  void SetTovarID(int id);
  QString TovarName() const;
  void SetTovarName(const QString& name);
  void SetNewName(const QString& name) { SetTovarName(name); }
  QList<int> Groups() const { return FGroups; }
  void SetGroups(const QList<int>& groups);
  bool IsNew() const { return FIsNew; }

  void btnOKClick() override;
  void edcTTypeChange();
  void clbGroupClickCheck(int line, bool checked);
  // Pictures: false with the user told when nothing was stored.
  bool LoadPictureFile(const QString& fileName);
  bool StorePicture(const QByteArray& jpeg);
  void btnLoadPictClick();
  void btnDelPictClick();
  void btnMainPictClick();
  void LoadPictures();
  // The clipboard's picture stored as JPEG; anything else on the clipboard is refused in the
  // picture area and nothing is stored.
  bool btnPasteClick();
  void btnPasteCommand() { btnPasteClick(); }
  // The desktop's browser on a web image search for the goods name.
  void btnSearchGoogleClick();
  // The folder watch: while the picture tab of the shown card is active, each tick takes the
  // newest .jpg/.jpeg written into PicturesFolder after the tab was entered, when the goods
  // item has no picture yet; a file that is no picture is reported in the picture area and
  // not stored. True when a picture was stored.
  void tshPictureEnter();
  void tshPictureExit();
  bool tmrSearchPicTimer();
  // The program folder's "Pictures" unless set.
  QString PicturesFolder() const { return FPictureWatch->Folder(); }
  void SetPicturesFolder(const QString& folder) { FPictureWatch->SetFolder(folder); }
  // The picture ids in their order (the first is the main picture).
  QList<int> PictureIDs() const { return FPictureIDs; }
  void SelectPicture(int index);

  // The tag tab: the tag editor for the first group (the root group when the goods item has
  // none), its tags, their ancestors' and group 0's. A new card shows no tags until it is saved.
  void BuildTagEditor();
  // Stores one edited value at once: false (the user told, nothing stored) for a value the
  // tag's kind cannot hold or a card not saved yet; an empty value clears the stored one.
  bool TagEdited(int tagId, int tagType, int valueId, const QString& text);
  bool TagTreeToggled(int nodeId, bool checked);
  // The tag tab's commands: a list tag's values ("*"), removing a tag ("-"), a tree ("Наразі
  // недоступно.") and a new tag ("Новий параметр"); the editor is rebuilt after a change.
  void AddTagValues(int tagId, class QComboBox* combo);
  void RemoveTag(int tagId);
  void AddNewTag();
  TTagPanelBuilder* TagEditor() const { return FTagEditor.get(); }
  QWidget* pnlTags = nullptr;

  // The storefront tab: every live storefront, whether it sells the goods item and at what
  // price. Empty on a new card. Toggling and pricing write at once and need a saved card.
  void LoadStorefronts();
  bool ToggleStorefront(int row);
  bool SetStorefrontPrice(int row, const QVariant& price);
  TMemTable* mteStorefronts = nullptr;
  TDBGrid* grdStorefronts = nullptr;

  // A picture file's image turned by its EXIF orientation (3: 180°, 6: 90° clockwise, 8: 270°
  // clockwise; other values: as stored). A null image and the reason when it cannot be read.
  static QImage ReadOrientedPicture(const QString& fileName, QString* error);

  QTabWidget* pgcMain = nullptr;
  QLineEdit* edeName = nullptr;
  QLineEdit* edeSecName = nullptr;
  QLineEdit* edeShortDesc = nullptr;
  QComboBox* edcTType = nullptr;
  QComboBox* elcMeasure = nullptr;
  QLineEdit* edeMinAmount = nullptr;
  QLineEdit* edeOptAmount = nullptr;
  QLineEdit* edtTermGood = nullptr;
  QLineEdit* edtTermWarn = nullptr;
  QCheckBox* chbDivisible = nullptr;
  QCheckBox* chbAutoCode = nullptr;
  TCheckListBox* clbGroup = nullptr;
  QPlainTextEdit* memDescription = nullptr;
  QListWidget* lbxImages = nullptr;
  QLabel* dbiPhoto = nullptr;
  QToolButton* btnLoadPict = nullptr;
  QToolButton* btnDelPict = nullptr;
  QToolButton* btnMainPict = nullptr;
  QToolButton* btnPaste = nullptr;
  QToolButton* btnSearchGoogle = nullptr;
  QWidget* tshPicture = nullptr;
  QTimer* tmrSearchPic = nullptr;

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildPicturesTab();
  void BuildTagsTab();
  void BuildStorefrontsTab();
  bool SavedOrSay();
  void RebuildGroups();
  void LoadMeasures();
  bool CardIsSaved();
  void ShowSelectedPicture();
  bool TakeWatchedPicture(const QFileInfo& file);
  bool SaveCard();

  int FTovarID = 0;
  bool FIsNew = false;
  bool FDescriptionChanged = false;
  QList<int> FGroups;
  QList<int> FPictureIDs;
  std::unique_ptr<TTagPanelBuilder> FTagEditor;
  bool FStorefrontsBusy = false;
  TPictureFolderWatch* FPictureWatch = nullptr;
};

TdlgAddTovar* dlgAddTovar(const TWindowContext& context);
// The shared EditGoods slot: the card on a goods item, true on OK.
bool EditTovarCard(const TWindowContext& context, int tovarId);
