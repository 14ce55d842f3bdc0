#pragma once
// TdlgSelTovar: the goods picker of every program. The groups tree on the left, the catalogue
// on the right with rests and prices, a search line that filters as one types.
//
// The catalogue is never read whole: the list is one server query ordered by name, read a page
// at a time as the grid scrolls, with the search text (a name fragment in any case, or an exact
// barcode) and the chosen group's subtree as bound conditions. Showing the first rows therefore
// costs the same on ten thousand goods as on a million. A goods item asked for by id that is not
// among the rows read reopens the list at that item's name. Main thread only.

#include <QList>

#include "u_dbgridproxy.h"

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QLineEdit;
class QToolButton;
class TDBGrid;
class TDBTreeGrid;
class TFbDataSet;
class TFbDataSetModel;
class TMemTable;

class TdlgSelTovar : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelTovar(const TWindowContext& context, QWidget* parent = nullptr);

  int TovarID() const;
  void SetTovarID(int id);
  QString TovarName() const;
  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  TDecimal TovarPrice() const;
  TDecimal TovarIncPrice() const;
  QString TovarSerial() const { return FTovarSerial; }
  void SetTovarSerial(const QString& serial) { FTovarSerial = serial; }
  QString QueryCode() const { return FQueryCode; }
  void SetQueryCode(const QString& code) { FQueryCode = code; }
  int GroupID() const { return FGroupID; }
  void SetGroupID(int id);
  bool AllowEdits() const { return FAllowEdits; }
  void SetAllowEdits(bool allow);
  // The search line's text; reopens the list.
  void SetSearchText(const QString& text);

  // The web search address of a code: the code percent-encoded as one query value.
  static QUrl GoogleSearchUrl(const QString& code);

  void LoadFormSettings() override;
  void SaveFormSettings() override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;

  // Reads the list again (the refresh command): the first page, the current row kept when it is
  // still there. A failure is shown to the user and leaves the refresh command usable.
  void RefreshList();
  // The new-goods command: a copy of the current row (or an empty item in the current group),
  // the card on it; true when the card ended with OK (the picker then ends with OK too).
  bool NewTovar();
  void DeleteTovar();
  void EditTovar();
  void ShowRestSerial();
  void GoogleSearch();
  void AppendToDocument();
  // Toggles the tree between only the root open and every node open, judged by the last saved
  // list, and saves the new state.
  void btnCollapseClick();
  void btnFirstClick();
  void btnLastClick();
  void btnNewTovarClick() { NewTovar(); }
  // The colours of a goods row by its state (new price, zero rest, warning and best-before
  // dates); invalid colours leave the grid's own.
  void edbSelectTovarAdvDrawDataCell(int row, TCellStyle& style) const;

  QLineEdit* edtSearch = nullptr;
  TDBGrid* edbSelectTovar = nullptr;
  TDBTreeGrid* edbGroupTree = nullptr;
  TFbDataSet* fdsSelectTovar = nullptr;
  TMemTable* mteGroupTree = nullptr;
  QToolButton* btnCollapse = nullptr;
  QToolButton* btnRefresh = nullptr;
  QToolButton* btnFirst = nullptr;
  QToolButton* btnLast = nullptr;
  QToolButton* btnDeleteTovar = nullptr;
  QToolButton* btnNewTovar = nullptr;
  QToolButton* btnEditTovar = nullptr;
  QToolButton* btnShowRestSerial = nullptr;
  QToolButton* btnGoogleSearch = nullptr;
  QToolButton* btnAppend = nullptr;

  // The card the new-goods and edit commands open (the shared EditGoods slot by default);
  // tests put a scripted card here.
  std::function<bool(const TWindowContext&, int tovarId)> EditCard;

 protected:
  void FormShow() override;
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  void BuildGroupsTree();
  void mteGroupTreeAfterScroll();
  // The expanded nodes under the form node's GroupsTree mapping (made when missing, so that
  // closing the dialog never fails); nothing without a form node.
  void SaveExpandedGroups();
  void RestoreExpandedGroups();
  QString SavedExpandedIDs(const QString& def) const;
  // Opens the list for the current conditions; false (and the user told) when it failed.
  bool OpenList();
  bool LocateLoaded(int id);
  int StorageParam() const;
  QList<int> GroupSubtree(int root) const;

  TFbDataSetModel* FModel = nullptr;
  QString FSearch;
  QString FAnchorName;
  QString FTovarSerial;
  QString FQueryCode;
  int FGroupID = 0;
  bool FAllowEdits = false;
  bool FListFailed = false;
  bool FFormatsSet = false;
  bool FHighlightParentGroups = true;
  int FHighlightNewPrice = -1;  // days; -1: off
  bool FHighlightZeroAmount = true;
};

TdlgSelTovar* dlgSelTovar(const TWindowContext& context);
