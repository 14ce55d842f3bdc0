/*
 * Lists the movement history of one excise item in a read-only grid. FormCreate builds the data
 * set, the model and the columns, and SetTovarID then loads the rows, so it must not be called
 * before FormCreate. The same dialog serves one item after another, which is why SetTovarID also
 * handles a set that is still open.
 */
#include "d_tovarhistexcise.h"

#include <QVBoxLayout>

#include "goods/u_goodsui.h"
#include "registry/u_formdecl.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

const TDataSetDecl& TovarHistExciseDataSetDecl() {
  static const TDataSetDecl decl{
      .Name = QStringLiteral("fdsHistory"),
      .SelectSQL = QStringLiteral("select * from GET_TOVARHISTORY_EXCISE(:TOVAR_ID)")};
  return decl;
}

TdlgTovarHistExcise::TdlgTovarHistExcise(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTovarHistExcise"));
  setWindowTitle(QStringLiteral("Історія руху акцизного товару"));
  auto* layout = new QVBoxLayout(ClientArea());
  edbHistory = new TDBGrid(ClientArea());
  edbHistory->setObjectName(QStringLiteral("edbHistory"));
  edbHistory->SetReadOnly(true);
  layout->addWidget(edbHistory, 1);
}

void TdlgTovarHistExcise::FormCreate() {
  TfrmParentDlg::FormCreate();
  GoodsUi::FitToMonitor(this);
  fdsHistory = MakeDataSet(TovarHistExciseDataSetDecl());
  edbHistory->SetModel(new TFbDataSetModel(fdsHistory, this));
  // An empty format leaves the value without a number pattern; quantities get three decimals and
  // prices two.
  auto col = [](const char* field, const char* caption, bool shown, const char* format = "") {
    return TColumnDecl{.Field = QLatin1String(field),
                       .Caption = QString::fromUtf8(caption),
                       .DefaultVisible = shown,
                       .Format = QLatin1String(format),
                       .ReadOnly = true};
  };
  edbHistory->SetColumns(
      {col("DOC_ID", "ІД документу", false), col("DOC_TYPE", "ІД типу", false),
       col("DOC_NAME", "Тип документу", true), col("DOC_DATE", "Дата документу", true),
       col("TOVAR_CODE", "Код товару", true),
       col("TOVAR_AMOUNT", "Кількість товару", true, "#,##0.000"),
       col("PRICE_INC", "Прихід.ціна", true, "#,##0.00"),
       col("PRICE_OUT", "Відпуск.ціна", true, "#,##0.00"),
       col("PRICE_SLL", "Продаж.ціна", true, "#,##0.00"), col("SEND_STORAGE", "Відправник", true),
       col("RECEIVE_STORAGE", "Одержувач", true), col("CAGENT_INT", "Вн. контрагент", false),
       col("CAGENT_EXT", "Зовн. контрагент", false),
       col("CURRENT_AMOUNT", "Залишок", true, "#,##0.000"), col("NOTE", "Примітка", false),
       col("SERIAL_NUMB", "Серійний номер", false), col("OPERATOR_NAME", "Оператор", false)});
}

// The statement takes the item as a parameter, so the set is closed, given the new id and opened
// again for each item.
void TdlgTovarHistExcise::SetTovarID(int id) {
  fTovarID = id;
  if (fdsHistory->Active()) {
    // Saved before the set closes, so that column changes made for the previous item return with
    // LoadGridLayout below.
    SaveGridLayout(edbHistory);
    fdsHistory->Close();
  }
  fdsHistory->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsHistory->Open();
  // All rows are fetched before the move, and the grid opens at the end of the history, in the
  // order the procedure returns it.
  fdsHistory->FetchAll();
  fdsHistory->Last();
  LoadGridLayout(edbHistory);
}

TdlgTovarHistExcise* dlgTovarHistExcise(const TWindowContext& context) {
  return SingleDialog<TdlgTovarHistExcise>(context);
}
