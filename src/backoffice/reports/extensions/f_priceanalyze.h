#pragma once
// TfrmPriceAnalyze ("Аналіз цін постачальників", document type 49): the prices of up to nine
// suppliers side by side for the goods of the group chosen in the groups tree, next to the
// goods' stock, minimum and optimum; in each row the lowest price is drawn green and the
// highest red, comparing the prices themselves (not their two-decimal text). The suppliers are
// chosen with "Вибрати постачальників прайсів"; each price column is captioned with its
// supplier. A report declaration (u_reportdecl.h). Main thread only.

#include <QList>

#include "u_reportdecl.h"

class TdlgSelProviders;

class TfrmPriceAnalyze : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmPriceAnalyze(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  // The suppliers of the columns PRICE1.. in order (at most nine); re-reads the list.
  void SetProviders(const QList<int>& ids);
  QList<int> Providers() const { return FProviders; }
  void SelectProviders();

  TFbDataSet* fdsPriceAnalyze = nullptr;
  TDBGrid* edbPriceAnalyze = nullptr;
  TdlgSelProviders* dlgSelProviders = nullptr;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;

 private:
  QList<QPair<int, QString>> Suppliers() const;
  QList<int> FProviders;
};
