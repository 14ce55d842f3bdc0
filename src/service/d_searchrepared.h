#pragma once
// TdlgSearchRepared ("Пошук"): repairs of any date found by a free text (the database
// matches it), the chosen one's description and part lines, and the way back to the main
// window for a repeat intake (result 12).

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TFbDataSet;

class TdlgSearchRepared : public TfrmParentDlg {
  Q_OBJECT
 public:
  static constexpr int mrCloneRepair = 12;
  explicit TdlgSearchRepared(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  // The text into the search field, the search, and the dialog shown.
  int DoSearch(const QString& SearchText);
  int ResultID() const;
  void btnGoClick();
  // The chosen repair's texts (empty result: the labels' own captions).
  void ShowResultInfo();
  // "Ремонт завершено успішно. Пристрій видано клієнту." and the like.
  static QString StateText(int finished, int success, int commited);

  QLineEdit* edtSearch = nullptr;
  QPushButton* btnGo = nullptr;
  QPushButton* btnCloneRep = nullptr;
  QLabel* lblSelectedTovar = nullptr;
  QLabel* lblAddInfo = nullptr;
  TDBGrid* edbSearchResult = nullptr;
  TDBGrid* edbContents = nullptr;
  TFbDataSet* fdsSearchResult = nullptr;
  TFbDataSet* fdsContents = nullptr;

 protected:
  void FormShow() override;
};

// TdlgReport ("Касовий звіт за день"): the repairs handed back today at this desk with what
// was paid, and the day's summary.
class TdlgReport : public TfrmParentDlg {
  Q_OBJECT
 public:
  explicit TdlgReport(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Declaration();
  static QString ResultsText(int paid, int free, int refused, int givenOut, const QString& summ);
  QLabel* lblResults = nullptr;
  TDBGrid* edbReport = nullptr;
  TFbDataSet* fdsReport = nullptr;

 protected:
  void FormShow() override;
};
