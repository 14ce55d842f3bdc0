#pragma once
// TfrmRTaxes: the taxes reference (document type 78): taxes and their categories, rates dated
// by validity periods, the taxes a base includes, the goods groups a tax is assigned to (the
// shared TGroupAssignTree; the root, all goods, is refused), per-goods overrides and the
// effective set of one goods item on a date as the database computes it. The current tax is
// edited in the editor panel (and in its grid); the kind follows the category. Main thread
// only.

#include <QDate>

#include "forms/f_parentchild.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
class TGroupAssignTree;
class TRowEditPanel;

class TfrmRTaxes : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRTaxes(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  // The editor panel of the current tax.
  static const TRowEditDecl& EditorDecl();

  void InitializeForm() override;
  void ScanBarcode(const QString& code) override;
  void ProcessEvent(const QString& eventName, int eventCount) override;
  QAbstractItemModel* HeaderDS() const override;

  int CurrentTaxID() const;
  void OpenTaxDetails();
  void UpdateBaseDepsPanel();
  // The preview of the goods id and date in the fields.
  void btnCheckClick();
  // The goods picker for the preview's goods id.
  void btnPickTovarClick();
  // "Додати перевизначення для товару" and "Видалити перевизначення товару".
  void btnAddOverrideClick();
  void btnDeleteOverrideClick();

  TFbDataSet* fdsTaxes = nullptr;
  TFbDataSet* fdsCategories = nullptr;
  TFbDataSet* fdsRates = nullptr;
  TFbDataSet* fdsBaseDeps = nullptr;
  TFbDataSet* fdsTovarTaxes = nullptr;
  TFbDataSet* fdsPreview = nullptr;
  TDBGrid* edbTaxes = nullptr;
  TDBGrid* edbCategories = nullptr;
  TDBGrid* edbRates = nullptr;
  TDBGrid* edbBaseDeps = nullptr;
  TDBGrid* edbTovarTaxes = nullptr;
  TDBGrid* edbPreview = nullptr;
  TDBNavigator* navTaxes = nullptr;
  TDBNavigator* navCategories = nullptr;
  TDBNavigator* navTovarTaxes = nullptr;
  TDBNavigator* navRates = nullptr;
  TDBNavigator* navBaseDeps = nullptr;
  QTabWidget* pgcLeft = nullptr;
  QWidget* pnlBaseDeps = nullptr;
  TGroupAssignTree* trGroupTaxes = nullptr;
  QWidget* pnlEditor = nullptr;
  QLineEdit* edtName = nullptr;
  QComboBox* cmbCategory = nullptr;
  QComboBox* cmbBase = nullptr;
  QComboBox* cmbKind = nullptr;
  QLineEdit* edtCountry = nullptr;
  QLineEdit* edtReportCode = nullptr;
  QLineEdit* edtFiscalLetter = nullptr;
  QCheckBox* chbRequiresMark = nullptr;
  QToolButton* btnAddOverride = nullptr;
  QToolButton* btnDeleteOverride = nullptr;
  QToolButton* btnPickTovar = nullptr;
  QLineEdit* edtTovarID = nullptr;
  QLabel* lblTovarName = nullptr;
  QDateEdit* edtOnDate = nullptr;
  QToolButton* btnCheck = nullptr;

 private:
  void BuildLayout();
  void BindHooks();
  QWidget* BuildEditor(QWidget* parent);
  // The category choice from the category list, the current tax shown again.
  void FillCategories();
  void Refuse(const QString& text);
  TRowEditPanel* FEditor = nullptr;
};
