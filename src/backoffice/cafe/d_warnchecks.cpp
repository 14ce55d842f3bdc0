/*
 * Shows how the suspicious orders of one day changed over time, as two linked read-only grids. The
 * upper one lists the recorded states of each such order, the lower one the goods lines recorded
 * with the selected state. The three SQL functions supply the statements, FormCreate builds
 * datasets and grids around them without opening anything, and SetCheckDate supplies the day and
 * runs the queries. FormCreate therefore has to run before SetCheckDate.
 */
#include "d_warnchecks.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

// Picks the day's orders that once had a higher recorded total than they have now. With recorded
// totals of 100, 250 and 180 and a present OUT_SUMM of 180, the 250 makes the order alarming; one
// that only grew from 100 to 180 is not listed. The comparison is strict, and a NULL on either
// side does not match.
const QString& TdlgWarnChecks::AlarmingOrdersSQL() {
  static const QString sql = QStringLiteral(
      "select O.ID from CBR_ORDER_HEAD O where O.SHIFT_DATE = :CHECK_DATE and exists (select 1 "
      "from H_DOCUM D "
      "where D.DOC_ID = O.ID and D.DOC_TYPE = 46 and D.DOC_OUTPRICE > O.OUT_SUMM)");
  return sql;
}

// The order query is embedded as a subquery, so CHECK_DATE becomes a parameter of this statement
// too. All recorded states of a chosen order are returned, not just those above its present total,
// newest first, with ID deciding between equal timestamps.
const QString& TdlgWarnChecks::DocHistorySQL() {
  // The left joins keep a state whose agent, storage or worker is gone. Each name part is
  // coalesced because joining text to NULL gives NULL, and the trim drops the space left by an
  // absent part.
  static const QString sql =
      QStringLiteral(
          "select H.ID, H.DOC_ID, H.DOC_TYPE, H.DOC_DATE, H.DOC_INTCAGENT, CI.NAME as "
          "INTCAGENT_NAME, H.DOC_EXTCAGENT, "
          "CE.NAME as EXTCAGENT_NAME, H.DOC_NUMBER, H.DOC_AMOUNT, H.DOC_INCPRICE, H.DOC_OUTPRICE, "
          "H.DOC_SLLPRICE, "
          "H.DOC_STORAGE, S.NAME as STORAGE_NAME, H.DOC_OPERATOR, "
          "trim(coalesce(W.NAME, '') || ' ' || coalesce(W.SURNAME, '')) as OPERATOR_NAME, "
          "H.CHANGE_TIMESTAMP "
          "from H_DOCUM H left join R_CONTRAGENTS CI on CI.ID = H.DOC_INTCAGENT "
          "left join R_CONTRAGENTS CE on CE.ID = H.DOC_EXTCAGENT left join R_STORAGES S on S.ID = "
          "H.DOC_STORAGE "
          "left join R_WORKERS W on W.ID = H.DOC_OPERATOR "
          "where H.DOC_TYPE = 46 and H.DOC_ID in (") +
      AlarmingOrdersSQL() + QStringLiteral(") order by H.CHANGE_TIMESTAMP desc, H.ID desc");
  return sql;
}

// The MAS_ parameters stand for fields of the selected upper row, linked by SetMaster in
// FormCreate. The interval is half-open: a state of 12:00:05.200 takes lines from that moment up
// to, but not including, 12:00:06.200. The cast gives the parameter a type inside dateadd.
const QString& TdlgWarnChecks::LineHistorySQL() {
  // The lines recorded with the state: within the second that follows it.
  static const QString sql = QStringLiteral(
      "select H.ID, H.TOVAR_ID, H.TOVAR_CODE, T.NAME, H.AMOUNT, H.INC_PRICE, H.OUT_PRICE, "
      "H.SELL_PRICE, H.DOC_ID, "
      "H.DOC_TYPE, H.CHANGE_TIMESTAMP from H_TOVAR H left join R_TOVAR T on T.ID = H.TOVAR_ID "
      "where H.DOC_ID = :MAS_DOC_ID and H.DOC_TYPE = :MAS_DOC_TYPE and H.CHANGE_TIMESTAMP >= "
      ":MAS_CHANGE_TIMESTAMP "
      "and H.CHANGE_TIMESTAMP < dateadd(1 second to cast(:MAS_CHANGE_TIMESTAMP as timestamp)) "
      "order by H.ID");
  return sql;
}

// Only the name and title are set here; the datasets and grids do not exist until FormCreate.
TdlgWarnChecks::TdlgWarnChecks(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgWarnChecks"));
  setWindowTitle(QStringLiteral("Тривожні чеки"));
}

void TdlgWarnChecks::FormCreate() {
  TfrmParentDlg::FormCreate();
  fdsDocHistory = new TFbDataSet(Context().Database, this);
  fdsDocHistory->setObjectName(QStringLiteral("fdsDocHistory"));
  fdsDocHistory->SetReadTransaction(Context().Read);
  fdsDocHistory->SetSelectSQL(DocHistorySQL());
  fdsLineHistory = new TFbDataSet(Context().Database, this);
  fdsLineHistory->setObjectName(QStringLiteral("fdsLineHistory"));
  fdsLineHistory->SetReadTransaction(Context().Read);
  fdsLineHistory->SetSelectSQL(LineHistorySQL());
  fdsLineHistory->SetMaster(fdsDocHistory);
  // The splitter stacks its children in the order they are created, so the document grid has to be
  // made before the line grid to stay on top.
  auto* split = new QSplitter(Qt::Vertical, ClientArea());
  edbDocHistory = new TDBGrid(split);
  edbDocHistory->setObjectName(QStringLiteral("edbDocHistory"));
  edbDocHistory->SetModel(new TFbDataSetModel(fdsDocHistory, this));
  // Each Field must match a column name or alias of DocHistorySQL. Keys and codes are kept as
  // columns but start hidden.
  edbDocHistory->SetColumns(
      {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
       {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
       {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
       {.Field = "DOC_DATE", .Caption = "Дата"},
       {.Field = "DOC_INTCAGENT", .Caption = "Вн.кагент", .DefaultVisible = false},
       {.Field = "INTCAGENT_NAME", .Caption = "Вн.контрагент", .Width = 140},
       {.Field = "DOC_EXTCAGENT", .Caption = "Зовн.кагент", .DefaultVisible = false},
       {.Field = "EXTCAGENT_NAME", .Caption = "Зовн.контрагент", .Width = 140},
       {.Field = "DOC_NUMBER", .Caption = "Номер документу"},
       {.Field = "DOC_AMOUNT", .Caption = "Кількість", .DefaultVisible = false, .Format = "0.###"},
       {.Field = "DOC_INCPRICE",
        .Caption = "Собівартість",
        .DefaultVisible = false,
        .Format = "0.00"},
       {.Field = "DOC_OUTPRICE", .Caption = "Рекоменд.сума", .Format = "0.00"},
       {.Field = "DOC_SLLPRICE", .Caption = "Сума продажу", .Format = "0.00"},
       {.Field = "DOC_STORAGE", .Caption = "ІД Складу", .DefaultVisible = false},
       {.Field = "STORAGE_NAME", .Caption = "Склад", .Width = 120},
       {.Field = "DOC_OPERATOR", .Caption = "ІД оператора", .DefaultVisible = false},
       {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 140},
       {.Field = "CHANGE_TIMESTAMP",
        .Caption = "Момент зміни",
        .Width = 140,
        .Format = "yyyy.mm.dd hh:nn:ss"}});
  edbLineHistory = new TDBGrid(split);
  edbLineHistory->setObjectName(QStringLiteral("edbLineHistory"));
  edbLineHistory->SetModel(new TFbDataSetModel(fdsLineHistory, this));
  edbLineHistory->SetColumns(
      {{.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
       {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
       {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
       {.Field = "NAME", .Caption = "Назва товару", .Width = 220},
       {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.###"},
       {.Field = "INC_PRICE", .Caption = "Собівартість", .DefaultVisible = false, .Format = "0.00"},
       {.Field = "OUT_PRICE", .Caption = "Рекоменд.ціна", .Format = "0.00"},
       {.Field = "SELL_PRICE", .Caption = "Ціна продажу", .Format = "0.00"},
       {.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
       {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
       {.Field = "CHANGE_TIMESTAMP",
        .Caption = "Момент зміни",
        .Width = 140,
        .Format = "yyyy.mm.dd hh:nn:ss"}});
  edbDocHistory->SetReadOnly(true);
  edbLineHistory->SetReadOnly(true);
  // A widget can hold only one layout, so an existing one is reused.
  if (!ClientArea()->layout()) new QVBoxLayout(ClientArea());
  ClientArea()->layout()->addWidget(split);
  // 80 % of the monitor the main window is set to use.
  const QList<QScreen*> screens = QGuiApplication::screens();
  const int monitor = Context().Main ? Context().Main->Session().MonitorNumber() : 0;
  // A number outside the list falls back to the primary screen: 2 with two monitors, for instance,
  // as counting starts at 0. With no screen at all the size is left alone. A 1920 by 1080 monitor
  // gives 1536 by 864.
  if (QScreen* screen = monitor >= 0 && monitor < screens.size() ? screens.at(monitor)
                                                                 : QGuiApplication::primaryScreen())
    resize(qRound(screen->geometry().width() * 0.8), qRound(screen->geometry().height() * 0.8));
}

// Can be called again for another day. On the first call the dataset is still closed, so no
// settings are saved and they are only loaded at the end.
void TdlgWarnChecks::SetCheckDate(const QDate& date) {
  if (fdsDocHistory->Active()) {
    SaveFormSettings();
    fdsDocHistory->Close();
  }
  fdsDocHistory->SetParam(QStringLiteral("CHECK_DATE"), date);
  fdsDocHistory->Open();
  // The upper dataset now stands on a row of the new day, so the lines are brought into step with
  // it before the settings are reloaded.
  fdsLineHistory->SyncWithMaster();
  ReloadFormSettings();
}

// No day is set here; the caller follows with SetCheckDate to load the data.
TdlgWarnChecks* dlgWarnChecks(const TWindowContext& context) {
  return SingleDialog<TdlgWarnChecks>(context);
}
