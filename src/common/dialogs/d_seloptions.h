#pragma once
// TdlgSelOptions: one of a few options given by the caller (a titled group of radio buttons).
// The dialog sizes itself to its options. Created once and reused.

#include "forms/f_parentdlg.h"

class QButtonGroup;
class QGroupBox;

class TdlgSelOptions : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelOptions(const TWindowContext& context, QWidget* parent = nullptr);

  void SetOptionsTitle(const QString& title);
  // The options as comma text: items separated by ",", an item holding blanks or commas in
  // double quotes ("a b","c").
  void SetOptionsItems(const QString& commaText);
  void SetOptionsItems(const QStringList& items);
  QStringList OptionsItems() const;
  // The chosen option's index, -1 when none.
  int SelectedOption() const;
  void SetSelectedOption(int index);
  // The option an unattended answer takes (AnswerDefault: it is chosen and OK pressed); -1,
  // as new items set it, answers with Cancel. A user still starts with what SetSelectedOption
  // chose.
  void SetDefaultOption(int index) { FDefaultOption = index; }
  void AnswerDefault() override;

  QGroupBox* rgrOptions = nullptr;

 protected:
  void FormShow() override;

 private:
  QButtonGroup* FButtons = nullptr;
  int FDefaultOption = -1;
};

// Splits comma text into items (quoted items keep their blanks and commas; "" is one quote).
QStringList SplitCommaText(const QString& commaText);

TdlgSelOptions* dlgSelOptions(const TWindowContext& context);

// The option dialog titled `title` with `items` and none of them chosen, so that every answer
// is an explicit choice: the chosen item's position on OK, -1 on Cancel or OK without a choice.
// `defaultItem` is the answer an unattended close gives (SetDefaultOption).
int ChooseOption(const TWindowContext& context, const QString& title, const QStringList& items,
                 int defaultItem = -1);
