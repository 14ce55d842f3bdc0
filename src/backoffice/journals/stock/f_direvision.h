#pragma once
// TfrmDIRevision: the stock-taking journal (document type 4). A declaration over the document
// window base plus the counting the journal has of its own:
//   * scans count goods: one line per scan with a typed quantity, or, in the all-by-one mode,
//     one piece per scan added to the goods' counting line (a repeated scan adds, never resets);
//   * a serial number always gets a line of its own (amount 1): an unknown serial goes with
//     the goods in hand and never overwrites another line's serial or count;
//   * the stock figure of the status line is the revision's storage's;
//   * a revision is prepared from the book rests, checked against the books, split into named
//     parts, and codes the catalogue does not know are kept for the user (Ctrl+U).
// Committing books the differences (the database). Main thread only.

#include <QStringList>

#include "u_journaldecl.h"

class QCheckBox;
class QComboBox;
class QToolButton;

class TfrmDIRevision : public TfrmJournal {
  Q_OBJECT

 public:
  explicit TfrmDIRevision(const TWindowContext& context, QWidget* parent = nullptr);
  static const TJournalDecl& Decl();

  void InitializeForm() override;
  void FillHeaderPickLists() override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void UnknownCodeScanned(const QString& code) override;

  // ---- Commands.
  void btnGenerateRevisionClick();
  void btnCheckRevisionClick();
  void btnAddLabelClick();
  void btnAllOneModeClick();
  void btnAddPartClick();
  void chbOnePartClick();
  void ShowUnknownCodes();

  bool AllOneMode() const { return FAllOneMode; }
  const QStringList& UnknownCodes() const { return FUnknownCodes; }
  // The id of the part chosen in the selector; 0 when none.
  int ChosenPart() const;

  QToolButton* btnGenerateRevision = nullptr;
  QToolButton* btnCheckRevision = nullptr;
  QToolButton* btnAddLabel = nullptr;
  QToolButton* btnAllOneMode = nullptr;
  QToolButton* btnAddPart = nullptr;
  QComboBox* cmbParts = nullptr;
  QCheckBox* chbOnePart = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;
  void fdsContentsBeforePost() override;

 private:
  void RefillParts();
  void ShowLinePart();
  void GroupSelected();
  // The status line's book figure of code in the revision's storage.
  void ShowBookAmount(const QString& code);
  // The current line is of goods code, without serial and not counted yet.
  bool FreshLineOf(const QString& code) const;
  // Saves a pending line; drops a new line that has no goods yet.
  void SettlePendingLine();

  bool FAllOneMode = false;
  bool FRefillingParts = false;
  QStringList FUnknownCodes;
};
