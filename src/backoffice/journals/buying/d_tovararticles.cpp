/*
 * Builds a modal dialog in which the CR_TOVAR_ARTICLES rows of one goods item are edited in a
 * grid. The constructor gives one dataset its select, insert, update, delete and refresh
 * statements and puts the grid on it, but reads no rows; SetTovarID does that. FTovarID is both
 * the parameter of the list and the value given to new rows, so what is listed and what is added
 * belong to the same item. ShowTovarArticles keeps the order needed: the item is bound before the
 * dialog is shown.
 */
#include "d_tovararticles.h"

#include <QLabel>
#include <QVBoxLayout>

#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace {
// Common to the list and the single-row refresh, each of which adds its own where clause. The left
// joins keep an article row whose supplier or goods item is not found; its ALIAS or NAME is then
// null.
const QString kArticleSelect = QStringLiteral(
    "select A.ID, A.ARTICLE, A.CAGENT_ID, C.ALIAS, A.TOVAR_ID, T.NAME, T.SEC_NAME, "
    "A.TOVAR_EXTNAME, A.TOVAR_EXTEAN13 "
    "from CR_TOVAR_ARTICLES A left join R_CONTRAGENTS C on C.ID = A.CAGENT_ID left join R_TOVAR T "
    "on T.ID = A.TOVAR_ID");
}  // namespace

TdlgTovarArticles::TdlgTovarArticles(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTovarArticles"));
  setWindowTitle(QStringLiteral("Артикули і назви товару у постачальників"));
  fdsArticles = new TFbDataSet(Context().Database, this);
  fdsArticles->setObjectName(QStringLiteral("fdsArticles"));
  fdsArticles->SetSelectSQL(kArticleSelect +
                            QStringLiteral(" where A.TOVAR_ID = :TOVAR_ID order by A.ID"));
  // The new row's ID comes from the table's own generator (the one its trigger uses), so that
  // the row can be re-read after it is stored.
  fdsArticles->SetInsertSQL(QStringLiteral(
      "insert into CR_TOVAR_ARTICLES (ID, ARTICLE, CAGENT_ID, TOVAR_ID, TOVAR_EXTNAME, "
      "TOVAR_EXTEAN13) "
      "values (:ID, :ARTICLE, :CAGENT_ID, :TOVAR_ID, :TOVAR_EXTNAME, :TOVAR_EXTEAN13)"));
  // ALIAS, NAME and SEC_NAME are missing here and in the insert because they come from the joined
  // tables, not from CR_TOVAR_ARTICLES.
  fdsArticles->SetUpdateSQL(QStringLiteral(
      "update CR_TOVAR_ARTICLES set ARTICLE = :ARTICLE, CAGENT_ID = :CAGENT_ID, TOVAR_ID = "
      ":TOVAR_ID, "
      "TOVAR_EXTNAME = :TOVAR_EXTNAME, TOVAR_EXTEAN13 = :TOVAR_EXTEAN13 where ID = :OLD_ID"));
  fdsArticles->SetDeleteSQL(QStringLiteral("delete from CR_TOVAR_ARTICLES where ID = :OLD_ID"));
  fdsArticles->SetRefreshSQL(kArticleSelect + QStringLiteral(" where A.ID = :ID"));
  fdsArticles->SetKeyField(QStringLiteral("ID"));
  fdsArticles->SetGenerator(QStringLiteral("GEN_CR_TOVAR_ARTICLES_ID"), TFbKeyTaking::BeforePost);
  // FTovarID is read when a row is created, not when the handler is added, so new rows follow the
  // latest SetTovarID.
  fdsArticles->OnNewRecord.Add(
      [this](TFbDataSet& ds) { ds.SetFieldValue(QStringLiteral("TOVAR_ID"), FTovarID); });
  pnlTovarName = new QLabel(ClientArea());
  pnlTovarName->setObjectName(QStringLiteral("pnlTovarName"));
  edbArticles = new TDBGrid(ClientArea());
  edbArticles->setObjectName(QStringLiteral("edbArticles"));
  SetFormFlag(edbArticles, TFormFlag::KeepsDeclaredLayout);
  edbArticles->SetModel(new TFbDataSetModel(fdsArticles, this));
  edbArticles->AddColumn(QStringLiteral("ID"), QStringLiteral("Ідентифікатор"), 80)->Visible =
      false;
  edbArticles->AddColumn(QStringLiteral("ARTICLE"), QStringLiteral("Артикул"), 120);
  edbArticles->AddColumn(QStringLiteral("CAGENT_ID"), QStringLiteral("ІД постачальника"), 80)
      ->Visible = false;
  // Read only because ALIAS belongs to R_CONTRAGENTS and no statement of this dataset writes it.
  edbArticles->AddColumn(QStringLiteral("ALIAS"), QStringLiteral("Постачальник"), 160)->ReadOnly =
      true;
  edbArticles->AddColumn(QStringLiteral("TOVAR_ID"), QStringLiteral("ІД товару"), 80)->Visible =
      false;
  edbArticles->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва товару"), 160)->Visible =
      false;
  edbArticles->AddColumn(QStringLiteral("SEC_NAME"), QStringLiteral("Додаткова назва"), 160)
      ->Visible = false;
  edbArticles->AddColumn(QStringLiteral("TOVAR_EXTNAME"), QStringLiteral("Назва у постачальника"),
                         200);
  edbArticles->AddColumn(QStringLiteral("TOVAR_EXTEAN13"), QStringLiteral("Код у постачальника"),
                         120);
  edbArticles->SetReadOnly(false);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlTovarName);
  layout->addWidget(edbArticles, 1);
  resize(700, 360);
}

void TdlgTovarArticles::SetTovarID(int id) {
  FTovarID = id;
  // Closed first, so that Open runs the select anew with the new parameter instead of keeping the
  // previous item's rows.
  fdsArticles->Close();
  fdsArticles->SetParam(QStringLiteral("TOVAR_ID"), id);
  fdsArticles->Open();
}

void TdlgTovarArticles::SetTovarName(const QString& name) {
  pnlTovarName->setText(QStringLiteral("    ") + name);
}

void TdlgTovarArticles::btnOKClick() {
  // A row still being edited is stored before the base handles OK. If Post throws, the base
  // handler is not reached.
  if (fdsArticles->State() == TFbDataSetState::Edit ||
      fdsArticles->State() == TFbDataSetState::Insert)
    fdsArticles->Post();
  TfrmParentDlg::btnOKClick();
}

void ShowTovarArticles(const TWindowContext& context, QWidget* parent, int tovarId,
                       const QString& tovarName) {
  auto* dlg = CreateForm<TdlgTovarArticles>(context, parent);
  dlg->SetTovarID(tovarId);
  dlg->SetTovarName(tovarName);
  dlg->ShowModal();
  // Deletion waits for the event loop, so events still under way for the dialog do not meet a
  // destroyed object.
  dlg->deleteLater();
}
