/*
 * Asks for the few export settings that matter for one export type and leaves the others as they
 * were. The constructor creates only the input widgets of that type, and Options() takes the
 * existence of a widget as the sign that its setting was offered. EditReportExportOptions wraps
 * this into one modal call.
 */
#include "u_reportexportdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TReportExportDialog::TReportExportDialog(TReportExportType type,
                                         const TReportExportOptions& options, QWidget* parent)
    : QDialog(parent), FType(type), FOptions(options) {
  setObjectName(QStringLiteral("dlgReportExport"));
  setWindowTitle(QStringLiteral("Параметри експорту"));
  auto* form = new QFormLayout;
  switch (type) {
    case TReportExportType::CSV:
    case TReportExportType::TXT: {
      FSeparator = new QLineEdit(this);
      FSeparator->setObjectName(QStringLiteral("edtSeparator"));
      // An empty separator stands for the default of the type: ";" for CSV and a tab for TXT.
      QString sep =
          options.Separator.isEmpty()
              ? (type == TReportExportType::CSV ? QStringLiteral(";") : QStringLiteral("\t"))
              : options.Separator;
      // A tab would be invisible in the field, so it is shown as the two characters \t; Options()
      // turns them back.
      FSeparator->setText(sep == QLatin1String("\t") ? QStringLiteral("\\t") : sep);
      FSeparator->setToolTip(QStringLiteral("\\t означає табуляцію"));
      form->addRow(QStringLiteral("Розділювач"), FSeparator);
      FQuoteAll = new QCheckBox(QStringLiteral("Брати в лапки всі поля"), this);
      FQuoteAll->setObjectName(QStringLiteral("chkQuoteAll"));
      FQuoteAll->setChecked(options.QuoteAll);
      form->addRow(FQuoteAll);
      break;
    }
    case TReportExportType::PDF:
    case TReportExportType::BMP:
      FResolution = new QSpinBox(this);
      FResolution->setObjectName(QStringLiteral("spnResolution"));
      FResolution->setRange(72, 2400);
      FResolution->setSuffix(QStringLiteral(" dpi"));
      // The spin box limits the value to its range, so 50 would appear as 72 and be returned as 72
      // on OK.
      FResolution->setValue(type == TReportExportType::PDF ? options.PdfResolution
                                                           : options.BitmapDpi);
      form->addRow(QStringLiteral("Роздільна здатність"), FResolution);
      break;
    default:
      FPictures = new QCheckBox(QStringLiteral("Малюнки та штрих-коди"), this);
      FPictures->setObjectName(QStringLiteral("chkPictures"));
      FPictures->setChecked(options.Pictures);
      form->addRow(FPictures);
      break;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(form);
  lay->addWidget(buttons);
}

// Starts from a copy of the options given to the constructor, so settings without a widget pass
// through unchanged.
TReportExportOptions TReportExportDialog::Options() const {
  TReportExportOptions o = FOptions;
  if (FSeparator) {
    QString sep = FSeparator->text();
    sep.replace(QLatin1String("\\t"), QLatin1String("\t"));
    o.Separator = sep;
  }
  if (FQuoteAll) o.QuoteAll = FQuoteAll->isChecked();
  if (FPictures) o.Pictures = FPictures->isChecked();
  if (FResolution) {
    if (FType == TReportExportType::PDF)
      o.PdfResolution = FResolution->value();
    else
      o.BitmapDpi = FResolution->value();
  }
  return o;
}

// Writes to options only after OK; on cancel it returns false and the caller's values stay
// untouched.
bool EditReportExportOptions(TReportExportType type, TReportExportOptions& options,
                             QWidget* parent) {
  TReportExportDialog dlg(type, options, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  options = dlg.Options();
  return true;
}
