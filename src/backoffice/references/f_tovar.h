#pragma once
// TfrmRTovar: the goods reference (document type 60). The goods of the group chosen in the
// groups tree and of every group below it; the short fields edited in the grid; the goods card
// for new and edited goods; archiving (type 3); the movement history; the bulk rename with its
// undo script; moving goods into another group one by one (F6) or by marked rows.
//
// A move replaces all group links of each goods item by one link; the moves of one command run
// in one transaction, so a failure moves nothing, never leaves goods without a group, and is
// shown. The rename commits row by row and writes each undone line to its script at once.
// Main thread only.

#include <QList>

#include "forms/f_parentchild.h"

class QLabel;
class QTimer;
class QToolButton;
class TDBGrid;
class TFbDataSet;

// What a rename pass did: names renamed (committed), and the script that undoes them.
struct TRenameOutcome {
  int Found = 0;
  int Renamed = 0;
  QString ScriptPath;  // empty when no script was written
  QString Error;       // the failure that stopped the pass (English), empty when none
};

class TfrmRTovar : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRTovar(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void LoadFormSettings() override;
  void ScanBarcode(const QString& code) override;
  // After the card added goods: the list read again, positioned on them.
  void RefreshFormData() override;

  void btnNewTovarClick();
  void btnEditTovarClick();
  void btnDeleteTovarClick();
  void btnFindRenameClick();
  void btnMoreInfoClick();
  void btnSwitchMoveCatClick();
  // The F6 command.
  void MoveTovarKey();

  // Renames every listed name containing FindText (asks first); see the class comment.
  TRenameOutcome ReplaceInNames(const QString& FindText, const QString& ReplaceText,
                                bool IgnoreCase);
  // Moves the goods of these list rows into GroupToMoveID in one transaction; false (the user
  // told) when nothing was moved.
  bool MoveRows(const QList<int>& rows);
  // The list follows the current tree row now (the tree's own changes wait until it settles).
  void SyncWithTree();

  int GroupToMoveID = 0;
  QString GroupToMoveName;

  TFbDataSet* fdsGroupTovar = nullptr;
  TDBGrid* edbGroupTovar = nullptr;
  QLabel* lblCategoryName = nullptr;
  QLabel* lblGroupToMove = nullptr;
  QLabel* lblMoveLog = nullptr;
  QToolButton* btnNewTovar = nullptr;
  QToolButton* btnEditTovar = nullptr;
  QToolButton* btnDeleteTovar = nullptr;
  QToolButton* btnFindRename = nullptr;
  QToolButton* btnMoreInfo = nullptr;
  QToolButton* btnSwitchMoveCat = nullptr;
  QWidget* pnlBottom = nullptr;

  // The folder of the undo scripts (the program folder when writable by default).
  QString UndoFolder;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;

 private:
  bool PickMoveTarget();
  int CurrentTovarID() const;
  QTimer* FTreeSettle = nullptr;
  int FShownGroup = -1;
  int FNewTovarID = 0;
};
