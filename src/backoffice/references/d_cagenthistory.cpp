/*
 * Shows the stored states of one counterparty in a read-only grid, oldest first. The constructor
 * prepares the query, the model and the columns without opening anything; SetContragentID binds
 * the ID and loads the rows, and hiding the window closes them again. A caller therefore has to
 * call SetContragentID before every showing, even for the same counterparty, or the grid has no
 * open data set behind it.
 */
#include "d_cagenthistory.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TdlgCagentHistory::TdlgCagentHistory(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCagentHistory"));
  setWindowTitle(QStringLiteral("Історія змін інформації про контрагента"));
  fdsHistory = new TFbDataSet(Context().Database, this);
  fdsHistory->setObjectName(QStringLiteral("fdsHistory"));
  // The left join keeps states whose operator is not found in R_WORKERS. The coalesce calls stop
  // one missing name part from making the whole OPERATOR_NAME null, and trim removes the space
  // left over beside it. HIST_ID settles the order of states with the same ACTION_CHANGE. NAME has
  // to stay the first column, because SetContragentID reads it by position.
  fdsHistory->SetSelectSQL(QStringLiteral(
      "select H.NAME, H.ALIAS, H.ADRESS, H.PHONE, H.PHAX, H.EMAIL, H.IPN, H.EDRPOU, H.STATEREG, "
      "H.STATEREG_PASSED, "
      "H.CERTIFICATE, H.CERTIF_PASSED, H.LICENSE, H.LICENSE_PASSED, H.CTYPE, H.MEM_DATE, "
      "H.CODE_EAN8, H.DELETED, "
      "H.DOC_PREFIX, H.DOC_SUFFIX, H.READONLY, H.ACTION_CHANGE, H.OPERATOR_ID, "
      "trim(coalesce(W.NAME, '') || ' ' || coalesce(W.SURNAME, '')) as OPERATOR_NAME "
      "from H_CONTRAGENTS H left join R_WORKERS W on W.ID = H.OPERATOR_ID where H.ID = :ID "
      "order by H.ACTION_CHANGE, H.HIST_ID"));
  lblCagentName = new QLabel(ClientArea());
  lblCagentName->setObjectName(QStringLiteral("lblCagentName"));
  edbHistory = new TDBGrid(ClientArea());
  edbHistory->setObjectName(QStringLiteral("edbHistory"));
  edbHistory->SetModel(new TFbDataSetModel(fdsHistory, this));
  edbHistory->SetReadOnly(true);
  // Each Field has to be a column name or alias of the select above. The array's order is the
  // order in which the columns are handed to the grid.
  static const struct {
    const char* Field;
    const char* Caption;
  } columns[] = {{"NAME", "Назва контрагента"},
                 {"ALIAS", "Скорочено"},
                 {"ADRESS", "Адреса"},
                 {"PHONE", "Телефон"},
                 {"PHAX", "Факс"},
                 {"EMAIL", "Ел.пошта"},
                 {"IPN", "ІПН"},
                 {"EDRPOU", "ЄДРПОУ"},
                 {"STATEREG", "№ держреєстрації"},
                 {"STATEREG_PASSED", "Ким і коли зареєстровано"},
                 {"CERTIFICATE", "№ свідоцтва"},
                 {"CERTIF_PASSED", "Ким і коли видано"},
                 {"LICENSE", "№ ліцензії"},
                 {"LICENSE_PASSED", "Ким і коли видано"},
                 {"CTYPE", "Тип"},
                 {"MEM_DATE", "Пам'ятна дата"},
                 {"CODE_EAN8", "Код"},
                 {"DELETED", "Видалено"},
                 {"DOC_PREFIX", "Префікс документів"},
                 {"DOC_SUFFIX", "Суфікс документів"},
                 {"READONLY", "Лише читання"},
                 {"ACTION_CHANGE", "Момент зміни"},
                 {"OPERATOR_ID", "ІД оператора"},
                 {"OPERATOR_NAME", "Оператор"}};
  QList<TColumnDecl> decl;
  // The captions hold Cyrillic text and need fromUtf8, while the field names are plain ASCII, for
  // which QLatin1String is enough. Only MEM_DATE gets a format of its own, a date without a time.
  for (const auto& c : columns)
    decl.append({.Field = QLatin1String(c.Field),
                 .Caption = QString::fromUtf8(c.Caption),
                 .Width = 120,
                 .Format = QLatin1String(c.Field) == QLatin1String("MEM_DATE")
                               ? QStringLiteral("dd.MM.yyyy")
                               : QString()});
  edbHistory->SetColumns(decl);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblCagentName);
  // The stretch of 1 gives the grid all the spare height and leaves the label at its natural size.
  layout->addWidget(edbHistory, 1);
}

void TdlgCagentHistory::SetContragentID(int id) {
  FContragentID = id;
  // The rows of the previous counterparty are closed first, so that Open runs the query with the
  // new ID.
  if (fdsHistory->Active()) fdsHistory->Close();
  fdsHistory->SetParam(QStringLiteral("ID"), id);
  fdsHistory->Open();
  // Row 0 is the oldest state, so the label shows the earliest stored name, and nothing when there
  // is no history.
  lblCagentName->setText(fdsHistory->IsEmpty() ? QString() : fdsHistory->Value(0, 0).toString());
  ReloadFormSettings();
}

void TdlgCagentHistory::FormShow() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // geometry() is the whole primary screen, including the space of a taskbar. A 1366 x 768
    // screen gives 1092.8 x 614.4, rounded to 1093 x 614. Without a screen the size stays as it
    // was.
    const QRect area = screen->geometry();
    resize(int(std::lround(area.width() * 0.8)), int(std::lround(area.height() * 0.8)));
  }
  TfrmParentDlg::FormShow();
}

void TdlgCagentHistory::hideEvent(QHideEvent* event) {
  // The test matters because the window can be hidden without SetContragentID ever having opened
  // the rows.
  if (fdsHistory->Active()) fdsHistory->Close();
  TfrmParentDlg::hideEvent(event);
}

TdlgCagentHistory* dlgCagentHistory(const TWindowContext& context) {
  return SingleDialog<TdlgCagentHistory>(context);
}
