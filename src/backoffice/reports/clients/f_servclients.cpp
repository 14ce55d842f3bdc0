/*
 * Declares a report of client service orders over a period and adds a checkbox that widens the
 * list. The state of the box reaches the query as SHOW_ALL through OwnInput, and toggling it
 * rereads a report that is already open. Each row is painted by its SERVICE_PROCESS, which
 * CellStyle reads and StateColor turns into a colour.
 */
#include "f_servclients.h"

#include <QCheckBox>
#include <QHBoxLayout>

#include "u_fbdataset.h"

// The refresh query filters the same procedure call by SERVICE_ID, so it needs the period and
// SHOW_ALL as well as the key. Keys and Picks run in parallel: a SERVICE_PROCESS of 2 is shown as
// "Є на складі", the third entry of both. A new state needs an entry in each list and a case in
// StateColor.
const TReportDecl& TfrmServClients::Decl() {
  static const QString select =
      QStringLiteral("select * from GETINFO_BY_SERVICES(:START_DATE, :STOP_DATE, :SHOW_ALL)");
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmServClients"),
           .DocumentType = 61,
           .Title = QStringLiteral("Загальний стан виконання замовлень"),
           .DataSets = {{.Name = QStringLiteral("fdsServClients"),
                         .SelectSQL = select,
                         .RefreshSQL = select + QStringLiteral(" where SERVICE_ID = :SERVICE_ID"),
                         .KeyField = QStringLiteral("SERVICE_ID")}},
           .Grids =
               {{.Name = QStringLiteral("edbServClients"),
                 .DataSet = QStringLiteral("fdsServClients"),
                 .Columns = {{.Field = "CLIENT_ID",
                              .Caption = "ІД клієнта",
                              .DefaultVisible = false},
                             {.Field = "CLIENT_NAME", .Caption = "Клієнт", .Width = 180},
                             {.Field = "SERVICE_ID",
                              .Caption = "ІД обслуговування",
                              .DefaultVisible = false},
                             {.Field = "ORDER_ID",
                              .Caption = "ІД замовлення",
                              .DefaultVisible = false},
                             {.Field = "ORDER_DATE", .Caption = "Дата замовлення"},
                             {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                             {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 200},
                             {.Field = "TOVAR_AMOUNT", .Caption = "Кількість", .Format = "0.000"},
                             {.Field = "TOVAR_PRICE", .Caption = "Ціна", .Format = "#,##0.00"},
                             {.Field = "SERVICE_PROCESS",
                              .Caption = "Статус",
                              .Width = 180,
                              .Keys = {"0", "1", "2", "3", "4"},
                              .Picks = {"Ще ніхто не дивився", "Замовлено у постачальника",
                                        "Є на складі", "Виконано", "Виконано з заміною товару"}},
                             {.Field = "SERVICE_NOTE", .Caption = "Примітка", .Width = 200},
                             {.Field = "WORKER_ID",
                              .Caption = "ІД виконавця",
                              .DefaultVisible = false},
                             {.Field = "WORKER_NAME", .Caption = "Виконавець", .Width = 160}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsServClients"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate},
                                {QStringLiteral("SHOW_ALL"), TReportInput::Own}}}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsServClients")}},
      .ActionName = QStringLiteral("mniRepOrders"),
      .Caption = QStringLiteral("Виконання замовлень")};
  return decl;
}

TfrmServClients::TfrmServClients(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsServClients = DeclaredDataSet(QStringLiteral("fdsServClients"));
  edbServClients = DeclaredGrid(QStringLiteral("edbServClients"));
  // OwnInput uses this pointer without a check, so nothing may ask for SHOW_ALL before the box has
  // been made.
  chbShowAll = new QCheckBox(QStringLiteral("Показати всі невиконані замовлення"), pnlBottom);
  chbShowAll->setObjectName(QStringLiteral("chbShowAll"));
  BottomLayout->insertWidget(0, chbShowAll);
  connect(chbShowAll, &QCheckBox::toggled, this, [this] {
    // Before the first opening there is nothing to reread; OwnInput picks the tick up when the
    // data is read.
    if (Opened()) Reread();
  });
}

// Both names can be ignored because SHOW_ALL is the one parameter bound to TReportInput::Own. A
// second such binding would receive this same 0 or 1 unless the names are told apart here.
QVariant TfrmServClients::OwnInput(const QString&, const QString&) const {
  return chbShowAll->isChecked() ? 1 : 0;
}

QColor TfrmServClients::StateColor(const QVariant& state) const {
  // Null has to be caught first: toInt would turn it into 0 and paint the row red, as an order
  // nobody has looked at yet.
  if (state.isNull()) return {};
  switch (state.toInt()) {
    case 0:
      return QColor(0xFF, 0x00, 0x00);
    case 1:
      return QColor(0x00, 0x00, 0xFF);
    case 2:
      return QColor(0x00, 0x80, 0x00);
    // Done, with or without a substitute: the normal text colour, taken from the palette so that
    // it follows the theme.
    case 3:
    case 4:
      return palette().color(QPalette::WindowText);
    default:
      return {};
  }
}

// Grid and field are not looked at, so every cell of a row gets the same colour. The state comes
// from the row being painted, not from the current one; state 1, for instance, gives blue text. An
// invalid colour leaves style.Foreground as it came in.
void TfrmServClients::CellStyle(const QString&, int row, const QString&, TCellStyle& style) {
  const QColor c = StateColor(
      fdsServClients->Value(row, fdsServClients->FieldIndex(QStringLiteral("SERVICE_PROCESS"))));
  if (c.isValid()) style.Foreground = c;
}
