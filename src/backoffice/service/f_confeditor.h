#pragma once
// TfrmConfEditor: the configuration editor (document type 52). The tree on the left lists the
// profiles, the other YAML blocks of S_BLOCKYAML and the named SQL blocks of S_BLOCKEXECS;
// the editor on the right shows the selected block. YAML is validated while typed and stored
// in the emitter's form. A stored block that does not parse is shown as its raw text,
// read-only, and cannot be saved: the editor never holds another block's text under a
// selection. Saving one of this program's own layers re-assembles the running program's
// settings, and only when the block was stored. Main thread only.

#include <QString>
#include <QTreeWidgetItem>

#include "forms/f_parentbase.h"

class QLabel;
class QToolButton;
class QTimer;
class QTreeWidget;
class TCodeEditor;
struct TSearchOptions;

struct TConfigItem {
  QString ItemType;
  QString ItemName;
  QString ItemParam;
  int ItemSyntax = 0;  // 0 a YAML block of S_BLOCKYAML, 1 an SQL block of S_BLOCKEXECS
  int ItemID = 0;
};

// A tree node that owns its item; root nodes have none.
class TConfigTreeNode : public QTreeWidgetItem {
 public:
  TConfigTreeNode(QTreeWidgetItem* parent, const QString& text, const TConfigItem& item);
  TConfigItem Item;
};

class TfrmConfEditor : public TfrmParentBase {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 52;
  explicit TfrmConfEditor(const TWindowContext& context, QWidget* parent = nullptr);

  void FormCreate() override;

  // The tree anew from the database; the first profile is selected.
  void BuildTree();
  // The selected item, or null (a root node or nothing).
  const TConfigItem* SelectedItem() const;
  // Selects the item node of the block (syntax, id); false when it is not in the tree.
  bool SelectBlock(int syntax, int id);
  void SelectNode(QTreeWidgetItem* node);
  // The validation of the editor's text now (the timer's action).
  void ValidateText();

  void btnSaveToDBClick();
  void btnCancelClick();
  void btnDeleteClick();
  void btnNewHostClick();
  void btnCloneProfileClick();
  void btnConvertClick();
  void btnActivatePellixClick();
  void btnLoadFromFileClick();
  void btnSaveToFileClick();
  // Ctrl+F and Ctrl+R: the dialog, then the search (or replacement) it asks for; F3: the
  // remembered search again, forward.
  void ShowSearchDialog(bool replace);
  void SearchAgain();
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName);

  QTreeWidget* trvConfig = nullptr;
  TCodeEditor* edtConfig = nullptr;
  QWidget* pnlBottom = nullptr;
  QToolButton* btnNewHost = nullptr;
  QToolButton* btnLoadFromFile = nullptr;
  QToolButton* btnSaveToFile = nullptr;
  QToolButton* btnSaveToDB = nullptr;
  QToolButton* btnCancel = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnActivatePellix = nullptr;
  QToolButton* btnCloneProfile = nullptr;
  QLabel* lblInfo = nullptr;
  QLabel* lblValidation = nullptr;
  QWidget* pnlDeprecated = nullptr;
  QToolButton* btnConvert = nullptr;
  QTimer* tmrValidate = nullptr;
  QTreeWidgetItem* FProfilesRoot = nullptr;
  QTreeWidgetItem* FParamsRoot = nullptr;
  QTreeWidgetItem* FBlocksRoot = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  void RunSearch(bool replace, bool backwards);
  // Each occurrence in the scope, asked for one by one (TdlgConfirmReplace); how many replaced.
  int ReplaceAsking(const QString& text, const QString& replacement, const TSearchOptions& options);
  bool fSearchFromCaret = false;
  // Reads the selected block into the editor.
  void LoadSelected();
  // A new profile row; throws with the user's text when the name is taken.
  void CreateProfile(const QString& name, const QString& content);
  bool ProfileExists(const QString& name);
  // True when the block is one of the layers this program assembles its settings from.
  bool IsOwnLayer(const TConfigItem& item) const;
  void ShowSaveError(const char* className, const QString& message);
  bool FLoadedParses = false;  // the shown YAML block parsed when it was read
};
