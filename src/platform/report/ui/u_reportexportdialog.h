#pragma once
// The options of one export, asked before it runs when a program lets the export filter show
// its own dialog: separator and quoting of CSV and TXT, pictures of RTF, HTML and XLS, the
// resolution of PDF and BMP.

#include <QDialog>

#include "u_reportexport.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TReportExportDialog : public QDialog {
  Q_OBJECT
 public:
  TReportExportDialog(TReportExportType type, const TReportExportOptions& options,
                      QWidget* parent = nullptr);
  TReportExportOptions Options() const;

 private:
  TReportExportType FType;
  TReportExportOptions FOptions;
  QLineEdit* FSeparator = nullptr;
  QCheckBox* FQuoteAll = nullptr;
  QCheckBox* FPictures = nullptr;
  QSpinBox* FResolution = nullptr;
};

// Shows the dialog; true with the chosen options in `options` when confirmed.
bool EditReportExportOptions(TReportExportType type, TReportExportOptions& options,
                             QWidget* parent = nullptr);
