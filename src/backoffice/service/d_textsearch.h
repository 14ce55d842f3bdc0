#pragma once
// TdlgTextSearch and TdlgTextReplace: the search and replace dialogs of the configuration
// editor, and the search state they remember for the program's run (shared by every editor
// window): the options, the texts and their histories (one entry per line, at most 10, the
// latest first).

#include <QStringList>

#include "forms/f_parentdlg.h"

class QCheckBox;
class QLabel;
class QPoint;
class QToolButton;
class QComboBox;
class QRadioButton;

struct TTextSearchState {
  QString SearchText;
  QString SearchTextHistory;
  QString ReplaceText;
  QString ReplaceTextHistory;
  bool SearchBackwards = false;
  bool SearchCaseSensitive = false;
  bool SearchFromCursor = false;
  bool SearchInSelectionOnly = false;
  bool SearchWholeWords = false;
  bool SearchRegularExpression = false;
  bool SearchPromptOnReplace = false;  // replace: ask for each occurrence
};
TTextSearchState& TextSearchState();
// history with text moved (or added) to its top, at most 10 entries.
QString PushHistory(const QString& history, const QString& text);

class TdlgTextSearch : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgTextSearch(const TWindowContext& context, QWidget* parent = nullptr);
  // Fills the controls from the state, and the state from the controls.
  virtual void LoadState(const TTextSearchState& state);
  virtual void StoreState(TTextSearchState& state) const;

  QComboBox* cbSearchText = nullptr;
  QCheckBox* chkCaseSensitive = nullptr;
  QCheckBox* chkWholeWords = nullptr;
  QCheckBox* chkFromCursor = nullptr;
  QCheckBox* chkSelectedOnly = nullptr;
  QCheckBox* chkRegularExpression = nullptr;
  QRadioButton* rbForward = nullptr;
  QRadioButton* rbBackward = nullptr;

 protected:
  QWidget* FBox = nullptr;
};

class TdlgTextReplace : public TdlgTextSearch {
  Q_OBJECT
 public:
  explicit TdlgTextReplace(const TWindowContext& context, QWidget* parent = nullptr);
  void LoadState(const TTextSearchState& state) override;
  void StoreState(TTextSearchState& state) const override;

  QComboBox* cbReplaceText = nullptr;
  QCheckBox* chkPromptOnReplace = nullptr;
};

// TdlgConfirmReplace: the question before one replacement. Results: mrOk (Yes), mrNo, mrCancel
// (ends the replacement), mrYesToAll (this and the rest without asking). The keys Y, N and A
// answer as the buttons; Escape cancels.
class TdlgConfirmReplace : public TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int mrNo = 3;
  static constexpr int mrYesToAll = 4;
  explicit TdlgConfirmReplace(const TWindowContext& context, QWidget* parent = nullptr);
  // The question for text, the dialog placed next to the point (global coordinates).
  void Prepare(const QString& text, const QPoint& nearPoint);

  QLabel* lblConfirmation = nullptr;
  QToolButton* btnNo = nullptr;
  QToolButton* btnYesToAll = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
