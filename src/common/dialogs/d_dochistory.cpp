/*
 * Shows the saved header states of one document in an upper grid and the lines saved with the
 * chosen state in a lower one. The type and the id go in as parameters of the header data set; the
 * line data set hangs on it as a detail and follows its current row. SetDocumentType closes an
 * open history, and SetDocumentID opens it again and restores the form settings, so the type has
 * to be set before the id. ShowDocumentHistory runs these steps in that order and then shows the
 * dialog.
 */
#include "dialogs/d_dochistory.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TdlgDocHistory::TdlgDocHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgDocHistory"));
  setWindowTitle(QStringLiteral("Історія змін документу"));
  TFbDatabase* db = Context().Database;
  fdsHeadersHistory = new TFbDataSet(db, this);
  fdsHeadersHistory->setObjectName(QStringLiteral("fdsHeadersHistory"));
  // The subselect keeps one row per change set, the one with the highest ID: if a save wrote
  // header rows 41 and 42, only 42 is listed. A row whose CHANGESET_ID is null equals nothing in
  // SQL and drops out. The left joins keep a state whose storage, contragent or worker is no
  // longer found, with a null name. The operator's name is also null when either of its two parts
  // is null. Sorting by ID as well settles the order of equal timestamps.
  fdsHeadersHistory->SetSelectSQL(QStringLiteral(
      "select h.ID, h.CHANGESET_ID, h.DOC_ID, h.DOC_TYPE, h.DOC_DATE, h.DOC_INTCAGENT, ic.NAME as "
      "INTCAGENT_NAME, "
      "h.DOC_EXTCAGENT, ec.NAME as EXTCAGENT_NAME, h.DOC_NUMBER, h.DOC_AMOUNT, h.DOC_INCPRICE, "
      "h.DOC_OUTPRICE, "
      "h.DOC_SLLPRICE, h.DOC_STORAGE, s.NAME as STORAGE_NAME, h.DOC_OPERATOR, "
      "w.NAME || ' ' || w.SURNAME as OPERATOR_NAME, h.CHANGE_TIMESTAMP "
      "from H_DOCUM h "
      "left join R_STORAGES s on s.ID = h.DOC_STORAGE "
      "left join R_CONTRAGENTS ic on ic.ID = h.DOC_INTCAGENT "
      "left join R_CONTRAGENTS ec on ec.ID = h.DOC_EXTCAGENT "
      "left join R_WORKERS w on w.ID = h.DOC_OPERATOR "
      "where h.DOC_ID = :DOC_ID and h.DOC_TYPE = :DOC_TYPE "
      "and h.ID = (select max(l.ID) from H_DOCUM l where l.CHANGESET_ID = h.CHANGESET_ID "
      "and l.DOC_ID = h.DOC_ID and l.DOC_TYPE = h.DOC_TYPE) "
      "order by h.CHANGE_TIMESTAMP desc, h.ID desc"));
  fdsHeadersHistory->SetKeyField(QStringLiteral("ID"));
  fdsContentsHistory = new TFbDataSet(db, this);
  fdsContentsHistory->setObjectName(QStringLiteral("fdsContentsHistory"));
  // The three parameters are named after columns of the header query, and no code here sets them;
  // they rely on the master link made below. CHANGESET_ID must therefore stay in the header select
  // although the upper grid has no column for it.
  fdsContentsHistory->SetSelectSQL(
      QStringLiteral("select t.ID, t.TOVAR_ID, r.NAME as TOVAR_NAME, t.TOVAR_CODE, t.AMOUNT, "
                     "t.INC_PRICE, t.OUT_PRICE, "
                     "t.SELL_PRICE, t.DOC_ID, t.DOC_TYPE, t.CHANGE_TIMESTAMP "
                     "from H_TOVAR t left join R_TOVAR r on r.ID = t.TOVAR_ID "
                     "where t.DOC_ID = :DOC_ID and t.DOC_TYPE = :DOC_TYPE and t.CHANGESET_ID = "
                     ":CHANGESET_ID order by t.ID"));
  fdsContentsHistory->SetKeyField(QStringLiteral("ID"));
  fdsContentsHistory->SetMaster(fdsHeadersHistory);

  auto* split = new QSplitter(Qt::Vertical, ClientArea());
  split->setObjectName(QStringLiteral("splHistory"));
  edbHeadersHistory = new TDBGrid(split);
  edbHeadersHistory->setObjectName(QStringLiteral("edbHeadersHistory"));
  edbHeadersHistory->SetModel(new TFbDataSetModel(fdsHeadersHistory, this));
  // Each Field has to match a column name or alias of the header query. The joined names are shown
  // to the user, while the ids they were looked up by are declared but hidden.
  const QList<TColumnDecl> headers{
      {.Field = "ID", .Caption = "ІД", .Width = 60, .Visible = false},
      {.Field = "DOC_ID", .Caption = "ІД документу", .Width = 70, .Visible = false},
      {.Field = "DOC_TYPE", .Caption = "Тип документу", .Width = 60, .Visible = false},
      {.Field = "DOC_DATE", .Caption = "Дата", .Width = 80},
      {.Field = "DOC_INTCAGENT", .Caption = "Вн.кагент", .Width = 60, .Visible = false},
      {.Field = "INTCAGENT_NAME", .Caption = "Вн.контрагент", .Width = 150},
      {.Field = "DOC_EXTCAGENT", .Caption = "Зовн.кагент", .Width = 60, .Visible = false},
      {.Field = "EXTCAGENT_NAME", .Caption = "Зовн.контрагент", .Width = 150},
      {.Field = "DOC_NUMBER", .Caption = "Номер документу", .Width = 90},
      {.Field = "DOC_AMOUNT", .Caption = "Кількість", .Width = 80, .Format = "0.000"},
      {.Field = "DOC_INCPRICE", .Caption = "Собівартість", .Width = 90, .Format = "0.00"},
      {.Field = "DOC_OUTPRICE", .Caption = "Рекоменд.сума", .Width = 90, .Format = "0.00"},
      {.Field = "DOC_SLLPRICE", .Caption = "Сума продажу", .Width = 90, .Format = "0.00"},
      {.Field = "DOC_STORAGE", .Caption = "ІД Складу", .Width = 60, .Visible = false},
      {.Field = "STORAGE_NAME", .Caption = "Склад", .Width = 120},
      {.Field = "DOC_OPERATOR", .Caption = "ІД оператора", .Width = 60, .Visible = false},
      {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 140},
      {.Field = "CHANGE_TIMESTAMP",
       .Caption = "Момент зміни",
       .Width = 140,
       .Format = "yyyy.MM.dd hh:mm:ss"},
  };
  edbHeadersHistory->SetColumns(headers);
  edbHeadersHistory->SetReadOnly(true);
  edbContentsHistory = new TDBGrid(split);
  edbContentsHistory->setObjectName(QStringLiteral("edbContentsHistory"));
  edbContentsHistory->SetModel(new TFbDataSetModel(fdsContentsHistory, this));
  // Amounts and prices carry no Format here, unlike in the header grid, so they get no fixed
  // number of decimals from these declarations.
  const QList<TColumnDecl> lines{
      {.Field = "ID", .Caption = "Ідентифікатор", .Width = 60, .Visible = false},
      {.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 60, .Visible = false},
      {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 240},
      {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
      {.Field = "AMOUNT", .Caption = "Кількість", .Width = 80},
      {.Field = "INC_PRICE", .Caption = "Собівартість", .Width = 90},
      {.Field = "OUT_PRICE", .Caption = "Рекоменд.ціна", .Width = 90},
      {.Field = "SELL_PRICE", .Caption = "Ціна продажу", .Width = 90},
      {.Field = "DOC_ID", .Caption = "ІД документу", .Width = 60, .Visible = false},
      {.Field = "DOC_TYPE", .Caption = "Тип документу", .Width = 60, .Visible = false},
      {.Field = "CHANGE_TIMESTAMP",
       .Caption = "Момент зміни",
       .Width = 140,
       .Format = "yyyy.MM.dd hh:mm:ss"},
  };
  edbContentsHistory->SetColumns(lines);
  edbContentsHistory->SetReadOnly(true);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split);

  // 80 % of the monitor the main window is configured for.
  const QList<QScreen*> screens = QGuiApplication::screens();
  TWindowHost* main = Host();
  // Without a host window monitor 0 is taken. A number outside the list, such as one for a monitor
  // since unplugged, falls back to the primary screen.
  const int monitor = main ? main->Session().MonitorNumber() : 0;
  QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens[monitor]
                                                             : QGuiApplication::primaryScreen();
  // Qt has no primary screen to give when no screen is connected, and the size is then left alone.
  // Otherwise both sides are rounded to whole pixels: 1366 x 768 becomes 1093 x 614.
  if (screen) {
    const QRect area = screen->geometry();
    resize(int(std::lround(area.width() * 0.8)), int(std::lround(area.height() * 0.8)));
  }
}

// An open history belongs to the type shown before, so the settings are saved while it is still
// open, and only then is it closed. The close also steers SetDocumentID into its first branch,
// which loads the settings again. On the first call nothing is open and only the parameter is set.
void TdlgDocHistory::SetDocumentType(int type) {
  if (fdsHeadersHistory->Active()) {
    SaveFormSettings();
    fdsHeadersHistory->Close();
  }
  fdsHeadersHistory->SetParam(QStringLiteral("DOC_TYPE"), type);
}

void TdlgDocHistory::SetDocumentID(qint64 id) {
  fdsHeadersHistory->SetParam(QStringLiteral("DOC_ID"), id);
  if (!fdsHeadersHistory->Active()) {
    // The data set is opened before the settings are reloaded. This branch serves the first use
    // and every call that follows SetDocumentType; the other one is for a new id given while the
    // history is open, where closing and opening runs the query with the new parameter.
    fdsHeadersHistory->Open();
    ReloadFormSettings();
  } else {
    // Another document of the same type: its history, in the layout already loaded.
    fdsHeadersHistory->Close();
    fdsHeadersHistory->Open();
  }
  // Brings the grid's current row in line with the record the data set stands on after opening. A
  // document without history has no record to select.
  if (!fdsHeadersHistory->IsEmpty())
    edbHeadersHistory->SetCurrentSourceRow(fdsHeadersHistory->RecNo());
}

// A scanned code is looked for only among the lines of the header state now chosen, not across the
// whole history. While the line data set is closed the scan is ignored, and the result of the
// search is not passed on.
void TdlgDocHistory::ScanBarcode(const QString& code) {
  if (fdsContentsHistory->Active()) fdsContentsHistory->Locate(QStringLiteral("TOVAR_CODE"), code);
}

TdlgDocHistory* dlgDocHistory(const TWindowContext& context) {
  return SingleDialog<TdlgDocHistory>(context);
}

// The dialog is shared between calls, so both values are set anew each time. The history is
// already loaded when ShowModal puts the dialog on screen.
void ShowDocumentHistory(const TWindowContext& context, int documentType, qint64 documentId) {
  TdlgDocHistory* dlg = dlgDocHistory(context);
  dlg->SetDocumentType(documentType);
  dlg->SetDocumentID(documentId);
  dlg->ShowModal();
}
