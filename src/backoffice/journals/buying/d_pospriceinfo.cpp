/*
 * Shows the price history of one goods item in a modal window: suppliers, dates, three prices and
 * a note, read from a stored procedure. ShowPosPriceInfo runs the whole cycle: it creates the
 * dialog, loads the rows for the item, sets the name above the grid, waits until the window is
 * closed and then disposes of it.
 */
#include "d_pospriceinfo.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TdlgPosPriceInfo::TdlgPosPriceInfo(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPosPriceInfo"));
  setWindowTitle(QStringLiteral("Інформація про рух позиції"));
  fdsPriceInfo = new TFbDataSet(Context().Database, this);
  fdsPriceInfo->setObjectName(QStringLiteral("fdsPriceInfo"));
  // The procedure takes the item's ID as its argument, so the dataset can be opened only after
  // SetTovarID has set the parameter.
  fdsPriceInfo->SetSelectSQL(QStringLiteral(
      "select CAGENT_ID, CAGENT_NAME, POS_DATE, POS_PRICE1, POS_PRICE2, POS_PRICE3, POS_NOTE "
      "from GET_POSPRICEINFO (:TOVAR_ID)"));
  pnlTovarName = new QLabel(ClientArea());
  pnlTovarName->setObjectName(QStringLiteral("pnlTovarName"));
  edbPriceInfo = new TDBGrid(ClientArea());
  edbPriceInfo->setObjectName(QStringLiteral("edbPriceInfo"));
  edbPriceInfo->SetModel(new TFbDataSetModel(fdsPriceInfo, this));
  edbPriceInfo->AddColumn(QStringLiteral("CAGENT_ID"), QStringLiteral("ІД постачальника"), 80)
      ->Visible = false;
  edbPriceInfo->AddColumn(QStringLiteral("CAGENT_NAME"), QStringLiteral("Постачальник"), 200);
  edbPriceInfo->AddColumn(QStringLiteral("POS_DATE"), QStringLiteral("Дата прайсу"), 90);
  edbPriceInfo->AddColumn(QStringLiteral("POS_PRICE1"), QStringLiteral("Ціна 1"), 80);
  edbPriceInfo->AddColumn(QStringLiteral("POS_PRICE2"), QStringLiteral("Ціна 2"), 80);
  edbPriceInfo->AddColumn(QStringLiteral("POS_PRICE3"), QStringLiteral("Ціна 3"), 80);
  edbPriceInfo->AddColumn(QStringLiteral("POS_NOTE"), QStringLiteral("Примітка"), 200);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlTovarName);
  layout->addWidget(edbPriceInfo, 1);
}

void TdlgPosPriceInfo::SetTovarID(int id) {
  FTovarID = id;
  // Closed first so that a second call reads the rows of the new item.
  fdsPriceInfo->Close();
  fdsPriceInfo->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsPriceInfo->Open();
  // Two decimals at least and four at most: 12.5 shows as 12.50, while 12.3456 keeps all its
  // digits.
  for (const char* f : {"POS_PRICE1", "POS_PRICE2", "POS_PRICE3"})
    fdsPriceInfo->SetDisplayFormat(QLatin1String(f), QStringLiteral("0.00##"));
  ReloadFormSettings();
}

void TdlgPosPriceInfo::SetTovarName(const QString& name) {
  pnlTovarName->setText(QStringLiteral("     ") + name);
}

void TdlgPosPriceInfo::FormShow() {
  TfrmParentDlg::FormShow();
  FitToScreen();
}

int TdlgPosPriceInfo::ShowModal() {
  const int result = TfrmParentDlg::ShowModal();
  // Reached however the window was closed. The rows are gone after it, so showing the same dialog
  // again needs SetTovarID first.
  fdsPriceInfo->Close();
  return result;
}

void TdlgPosPriceInfo::btnOKClick() { TfrmParentDlg::btnOKClick(); }

void ShowPosPriceInfo(const TWindowContext& context, QWidget* parent, int tovarId,
                      const QString& tovarName) {
  auto* dlg = CreateForm<TdlgPosPriceInfo>(context, parent);
  dlg->SetTovarID(tovarId);
  dlg->SetTovarName(tovarName);
  dlg->ShowModal();
  // ShowModal has returned by now, but deletion waits for the event loop, so events still pending
  // for the dialog do not meet a destroyed object.
  dlg->deleteLater();
}
