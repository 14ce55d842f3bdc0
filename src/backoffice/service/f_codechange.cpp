/*
 * Replaces the code of one goods item in its stock records and shows the items with several codes
 * beside the history of replacements. The item and new code come from the current row of the
 * duplicates list, the goods picker, a scanned barcode or typing; all of them only fill the input
 * fields. Nothing is stored until btnChangeCodeClick checks the fields and runs the replace_code
 * procedure in its own write transaction. After the commit both lists are read again.
 */
#include "f_codechange.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// Shows the wait cursor for the life of the object. The destructor takes it back on an exception
// too, so the override cursors stay balanced.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

const TListWindowDecl& TfrmCodeChange::Decl() {
  // Built once, on the first call. The duplicates query groups M_TOVAR by item and keeps those
  // with more than one distinct code: the codes 111, 222, 222 give CNT_CODE 2 and MAXCODE 222,
  // while an item with 111 twice is left out. The left joins keep rows whose goods or worker
  // record is absent, with an empty name.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmCodeChange"),
      .DocumentType = kDocumentType,
      .Title = QStringLiteral("Заміна коду"),
      .DataSets =
          {{.Name = QStringLiteral("fdsDoubleCodes"),
            .SelectSQL = QStringLiteral(
                "select d.TOVAR_ID as ID, t.NAME, d.CNT_CODE, d.MAXCODE from "
                "(select TOVAR_ID, count(distinct TOVAR_CODE) as CNT_CODE, max(TOVAR_CODE) as "
                "MAXCODE "
                " from M_TOVAR group by TOVAR_ID having count(distinct TOVAR_CODE) > 1) d "
                "left join R_TOVAR t on t.ID = d.TOVAR_ID order by t.NAME"),
            .KeyField = QStringLiteral("ID")},
           {.Name = QStringLiteral("fdsHistory"),
            .SelectSQL = QStringLiteral(
                "select h.ID, h.CHANGE_TIMESTAMP, h.TOVAR_ID, t.NAME as TOVAR_NAME, h.TOVAR_CODE, "
                "h.CHANGED_ROWS, "
                "trim(coalesce(w.NAME, '') || ' ' || coalesce(w.SURNAME, '')) as OPERATOR_NAME "
                "from H_REPLACE_CODE h left join R_WORKERS w on w.ID = h.USER_ID "
                "left join R_TOVAR t on t.ID = h.TOVAR_ID order by h.CHANGE_TIMESTAMP desc, h.ID "
                "desc"),
            .KeyField = QStringLiteral("ID")}},
      .Grids = {
          {.Name = QStringLiteral("egrDoubleCodes"),
           .DataSet = QStringLiteral("fdsDoubleCodes"),
           .Columns = {{.Field = "ID", .Caption = "ІД", .Width = 60},
                       {.Field = "NAME", .Caption = "Товар", .Width = 260},
                       {.Field = "CNT_CODE", .Caption = "Дублів", .Width = 70},
                       {.Field = "MAXCODE", .Caption = "Найбільший код", .Width = 130}}},
          {.Name = QStringLiteral("egrHistory"),
           .DataSet = QStringLiteral("fdsHistory"),
           .Columns = {{.Field = "CHANGE_TIMESTAMP", .Caption = "Час", .Width = 140},
                       {.Field = "OPERATOR_NAME", .Caption = "Оператор", .Width = 160},
                       {.Field = "TOVAR_ID", .Caption = "ІД товару", .Width = 70},
                       {.Field = "TOVAR_NAME", .Caption = "Товар", .Width = 220},
                       {.Field = "TOVAR_CODE", .Caption = "Новий код", .Width = 130},
                       {.Field = "CHANGED_ROWS", .Caption = "Змінено рядків", .Width = 90}}}}};
  return decl;
}

TfrmCodeChange::TfrmCodeChange(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Comes before the lookups below, which find the data sets and grids by the names used in
  // Decl(); a name changed there must be changed here as well.
  Declare(Decl());
  fdsDoubleCodes = DeclaredDataSet(QStringLiteral("fdsDoubleCodes"));
  fdsHistory = DeclaredDataSet(QStringLiteral("fdsHistory"));
  egrDoubleCodes = DeclaredGrid(QStringLiteral("egrDoubleCodes"));
  egrHistory = DeclaredGrid(QStringLiteral("egrHistory"));

  auto* panel = new QWidget(ContentArea());
  auto* row = new QHBoxLayout(panel);
  row->addWidget(new QLabel(QStringLiteral("ІД товару"), panel));
  eneTovar = new QLineEdit(panel);
  eneTovar->setObjectName(QStringLiteral("eneTovar"));
  QAction* pick = eneTovar->addAction(QIcon(), QLineEdit::TrailingPosition);
  pick->setObjectName(QStringLiteral("actPickTovar"));
  pick->setText(QStringLiteral("..."));
  row->addWidget(eneTovar);
  lblTovarName = new QLabel(panel);
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  row->addWidget(lblTovarName, 1);
  row->addWidget(new QLabel(QStringLiteral("Новий код"), panel));
  eneNewCode = new QLineEdit(panel);
  eneNewCode->setObjectName(QStringLiteral("eneNewCode"));
  row->addWidget(eneNewCode);
  btnChangeCode = new QPushButton(QStringLiteral("Замінити код для товару"), panel);
  btnChangeCode->setObjectName(QStringLiteral("btnChangeCode"));
  row->addWidget(btnChangeCode);
  lblResults = new QLabel(panel);
  lblResults->setObjectName(QStringLiteral("lblResults"));
  row->addWidget(lblResults);
  // Index 1 puts the input panel after the first item of the content area, whose layout must be a
  // QVBoxLayout for the cast to work.
  qobject_cast<QVBoxLayout*>(ContentArea()->layout())->insertWidget(1, panel);

  connect(pick, &QAction::triggered, this, &TfrmCodeChange::eneTovarButtonClick);
  connect(btnChangeCode, &QPushButton::clicked, this, &TfrmCodeChange::btnChangeCodeClick);
  // Whenever this signal comes, the current duplicate row replaces what was typed, picked or
  // scanned before.
  connect(fdsDoubleCodes, &TFbDataSet::MasterRowSettled, this, &TfrmCodeChange::TakeDuplicateRow);
  if (TDBGridColumn* count = egrDoubleCodes->Column(QStringLiteral("CNT_CODE"))) {
    count->ButtonStyle = TColumnButton::Ellipsis;
    count->OnEditButtonClick = [this](TDBGridColumn&, int) {
      // Checked at the click, not at construction, so the dialog may be registered after this
      // window is created.
      if (!SharedDialogs().GoodsHistory) {
        TSharedDialogs::NotAvailable(QStringLiteral("Історія товару"));
        return;
      }
      SharedDialogs().GoodsHistory(
          Context(), fdsDoubleCodes->FieldValue(QStringLiteral("ID")).toInt(),
          fdsDoubleCodes->FieldValue(QStringLiteral("NAME")).toString(), QString());
    };
  }
}

void TfrmCodeChange::InitializeForm() {
  FDocumentType = kDocumentType;
  TfrmParentChild::InitializeForm();
  // Fills the fields for the first time, after the base class has done its part; does nothing if
  // the list is not open or is empty.
  TakeDuplicateRow();
}

void TfrmCodeChange::TakeDuplicateRow() {
  // With no duplicate row the fields keep their contents, so an item can still be entered by hand.
  if (!fdsDoubleCodes->Active() || fdsDoubleCodes->IsEmpty()) return;
  eneTovar->setText(fdsDoubleCodes->FieldValue(QStringLiteral("ID")).toString());
  lblTovarName->setText(fdsDoubleCodes->FieldValue(QStringLiteral("NAME")).toString());
  // The largest of the item's codes is offered as the new one; the user may overwrite it.
  eneNewCode->setText(fdsDoubleCodes->FieldValue(QStringLiteral("MAXCODE")).toString());
}

// A scan sets only the new code; the chosen item stays and nothing is stored yet.
void TfrmCodeChange::ScanBarcode(const QString& code) { eneNewCode->setText(code.trimmed()); }

void TfrmCodeChange::eneTovarButtonClick() {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return;
  }
  TGoodsPickRequest request;
  // Text that is empty or not a number gives 0 here.
  request.TovarID = eneTovar->text().toInt();
  const std::optional<TGoodsPick> picked = SharedDialogs().PickGoods(Context(), request);
  // A cancelled pick leaves all three fields as they were.
  if (!picked) return;
  eneTovar->setText(QString::number(picked->TovarID));
  lblTovarName->setText(picked->TovarName);
  eneNewCode->setText(picked->TovarCode);
}

void TfrmCodeChange::btnChangeCodeClick() {
  bool idOk = false;
  const int tovarId = eneTovar->text().trimmed().toInt(&idOk);
  const QString code = eneNewCode->text().trimmed();
  // "12a" fails the conversion, "0" and negative numbers fail the range check, and a code of
  // spaces is empty after trimming.
  if (!idOk || tovarId <= 0 || code.isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть товар і новий код."), this);
    return;
  }
  QString name = lblTovarName->text();
  name.replace(QLatin1Char('\''), QStringLiteral("''"));
  {
    TWaitCursor wait;
    lblResults->setText(
        QStringLiteral("Зачекайте; для товару '%1' міняється штрих-код.").arg(name));
    btnChangeCode->setEnabled(false);
    // Drawn at once, because the event loop does not run while the procedure executes and the
    // message would otherwise appear only afterwards.
    lblResults->repaint();
    try {
      TFbTransaction own(Context().Database, TFbTransactionKind::Write);
      TFbTransactionScope scope(own);
      // Declared after the transaction and its scope, so the query is destroyed before them on
      // every way out.
      TFbQuery q(Context().Database, &own);
      q.setObjectName(QStringLiteral("fbqReplaceCode"));
      q.SetSQL(QStringLiteral("execute procedure replace_code(:userid, :tovarid, :tovarcode)"));
      // Without a main window there is no session to ask, and the user ID passed is 0.
      q.SetParam(QStringLiteral("USERID"), Context().Main ? Context().Main->Session().UserID() : 0);
      q.SetParam(QStringLiteral("TOVARID"), tovarId);
      q.SetParam(QStringLiteral("TOVARCODE"), code);
      q.ExecQuery();
      q.Close();
      // Reached only when the procedure ran without an exception; success is reported after this
      // point.
      scope.Commit();
    } catch (...) {
      // Makes the button usable again and shows the failure, then passes the exception on, so the
      // log line and the refreshes below are skipped.
      btnChangeCode->setEnabled(true);
      lblResults->setText(QStringLiteral("Код замінити не вдалось."));
      throw;
    }
    btnChangeCode->setEnabled(true);
    lblResults->setText(QStringLiteral("Код успішно змінено."));
  }
  LogLine(llInfo,
          QStringLiteral("Goods %1 got the code %2 in its stock records").arg(tovarId).arg(code));
  fdsHistory->FullRefresh();
  // Read after the commit, so an item left with a single distinct code drops out of the
  // duplicates.
  fdsDoubleCodes->FullRefresh();
}
