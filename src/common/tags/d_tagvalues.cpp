/*
 * Edits the allowed values of one tag directly in a grid. SetTagID has to come first: it binds the
 * query to the tag, opens it and remembers the id that new rows receive. Edits are posted row by
 * row through the dataset's own statements, and after each post the list is read again to restore
 * its order. The caller then takes the id or text of the current row.
 */
#include "tags/d_tagvalues.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "registry/u_windowhost.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"

TdlgTagValues::TdlgTagValues(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTagValues"));
  setWindowTitle(QStringLiteral("Можливі значення тега"));
  fdsTagValues = new TFbDataSet(Context().Database, this);
  fdsTagValues->setObjectName(QStringLiteral("fdsTagValues"));
  // The insert and update statements write all of these columns, so hidden ones such as SORT_ORDER
  // and NUM must be selected too for their values to survive an edit.
  fdsTagValues->SetSelectSQL(QStringLiteral(
      "select ID, TAG_ID, TAG_VALUE, IS_DEFAULT, SORT_ORDER, NUM, CODE from TAG_VALUES "
      "where TAG_ID = :TAGID order by tag_value"));
  fdsTagValues->SetInsertSQL(QStringLiteral(
      "insert into TAG_VALUES (ID, TAG_ID, TAG_VALUE, IS_DEFAULT, SORT_ORDER, NUM, CODE) "
      "values (:ID, :TAG_ID, :TAG_VALUE, :IS_DEFAULT, :SORT_ORDER, :NUM, :CODE)"));
  // OLD_ID is the key the row was read with, so the statement finds the stored row.
  fdsTagValues->SetUpdateSQL(QStringLiteral(
      "update TAG_VALUES set TAG_ID = :TAG_ID, TAG_VALUE = :TAG_VALUE, IS_DEFAULT = :IS_DEFAULT, "
      "SORT_ORDER = :SORT_ORDER, NUM = :NUM, CODE = :CODE where ID = :OLD_ID"));
  fdsTagValues->SetDeleteSQL(QStringLiteral("delete from TAG_VALUES where ID = :OLD_ID"));
  fdsTagValues->SetKeyField(QStringLiteral("ID"));
  fdsTagValues->SetGenerator(QStringLiteral("GEN_TAG_VALUES_ID"), TFbKeyTaking::BeforePost);
  // A row added in the grid has no tag, as that column is hidden, so it gets the dialog's current
  // one here. An untouched check box would leave IS_DEFAULT null; it is stored as 0. Values
  // already present are not replaced.
  fdsTagValues->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("TAG_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("TAG_ID"), fTagID);
    if (ds.FieldValue(QStringLiteral("IS_DEFAULT")).isNull())
      ds.SetFieldValue(QStringLiteral("IS_DEFAULT"), 0);
  });
  // The list is kept in value order, the new row included.
  fdsTagValues->AfterPost.Add([](TFbDataSet& ds) {
    // The refresh is queued so that it runs after the post has finished, not inside its handler.
    // By then the user may have begun another edit or the dataset may be closed, hence the check
    // when it runs. With the dataset as context object, Qt drops the call if the dataset is
    // destroyed first.
    QMetaObject::invokeMethod(
        &ds,
        [&ds] {
          if (ds.Active() && ds.State() == TFbDataSetState::Browse) ds.FullRefresh();
        },
        Qt::QueuedConnection);
  });
  lblTagName = new QLabel(ClientArea());
  lblTagName->setObjectName(QStringLiteral("lblTagName"));
  edbTagValues = new TDBGrid(ClientArea());
  edbTagValues->setObjectName(QStringLiteral("edbTagValues"));
  SetFormFlag(edbTagValues, TFormFlag::KeepsDeclaredLayout);  // an editor: a double click edits
  edbTagValues->SetModel(new TFbDataSetModel(fdsTagValues, this));
  edbTagValues->AddColumn(QStringLiteral("ID"), QStringLiteral("Ідентифікатор"), 80)->Visible =
      false;
  edbTagValues->AddColumn(QStringLiteral("TAG_ID"), QStringLiteral("ІД тега"), 60)->Visible = false;
  edbTagValues->AddColumn(QStringLiteral("TAG_VALUE"), QStringLiteral("Значення"), 220);
  TDBGridColumn* isDefault =
      edbTagValues->AddColumn(QStringLiteral("IS_DEFAULT"), QStringLiteral("Типово"), 60);
  isDefault->CheckBox = true;
  edbTagValues->AddColumn(QStringLiteral("SORT_ORDER"), QStringLiteral("SORT_ORDER"), 60)->Visible =
      false;
  edbTagValues->AddColumn(QStringLiteral("NUM"), QStringLiteral("NUM"), 60)->Visible = false;
  edbTagValues->AddColumn(QStringLiteral("CODE"), QStringLiteral("CODE"), 80);
  edbTagValues->SetReadOnly(false);
  auto* top = new QHBoxLayout;
  top->addWidget(lblTagName, 1);
  static const TCommand<TdlgTagValues> kCommands[] = {
      {.Name = "btnAddValue",
       .Caption = "+",
       .Hint = "Додати значення",
       .Click = &TdlgTagValues::btnAddValueClick,
       .Button = &TdlgTagValues::btnAddValue},
      {.Name = "btnDelValue",
       .Caption = "-",
       .Hint = "Видалити значення",
       .Click = &TdlgTagValues::btnDelValueClick,
       .Button = &TdlgTagValues::btnDelValue},
  };
  AddCommandButtons<TdlgTagValues>(this, ClientArea(), top, kCommands);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(edbTagValues, 1);
  resize(420, 360);
}

void TdlgTagValues::btnAddValueClick() {
  // A row is added only from the browse state. A second click while a new row is still being typed
  // just returns the focus to the grid.
  if (fdsTagValues->Active() && fdsTagValues->State() == TFbDataSetState::Browse)
    fdsTagValues->Append();
  edbTagValues->setFocus();
}

void TdlgTagValues::btnDelValueClick() {
  if (!fdsTagValues->Active() || fdsTagValues->IsEmpty()) return;
  // A row still being inserted is not in the database yet, so it is dropped by cancelling; a
  // stored row is deleted.
  if (fdsTagValues->State() == TFbDataSetState::Insert)
    fdsTagValues->Cancel();
  else
    fdsTagValues->Delete();
}

void TdlgTagValues::SetTagID(int id) {
  // When the dialog is reused, the layout is saved before the dataset closes. An unfinished edit
  // belongs to the previous tag and is discarded, not posted, so it cannot end up under the new
  // one.
  if (fdsTagValues->Active()) {
    SaveGridLayout(edbTagValues);
    if (fdsTagValues->State() != TFbDataSetState::Browse) fdsTagValues->Cancel();
    fdsTagValues->Close();
  }
  // The parameter is set while the dataset is closed, and the Open that follows reads the rows of
  // this tag.
  fdsTagValues->SetParam(QStringLiteral("TAGID"), id);
  fdsTagValues->Open();
  fdsTagValues->FetchAll();
  // BeforePost reads this id for new rows, so it must change together with the query's parameter.
  fTagID = id;
  ReloadFormSettings();
  TWindowHost* main = &RequireHost();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select NAME from TAG_NAMES where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  // A tag id that is not found gives an empty label; the value list is opened regardless.
  lblTagName->setText(q.Eof() ? QString() : q.Value(QStringLiteral("NAME")).toString());
  q.Close();
}

int TdlgTagValues::ValueID() const {
  // 0 stands for no value: the dataset is closed or the tag has none.
  if (!fdsTagValues->Active() || fdsTagValues->IsEmpty()) return 0;
  return fdsTagValues->FieldValue(QStringLiteral("ID")).toInt();
}

QString TdlgTagValues::ValueStr() const {
  if (!fdsTagValues->Active() || fdsTagValues->IsEmpty()) return {};
  return fdsTagValues->FieldValue(QStringLiteral("TAG_VALUE")).toString();
}

void TdlgTagValues::btnOKClick() {
  const TFbDataSetState state = fdsTagValues->State();
  // A row still being typed is posted before the dialog closes, so its value is not lost. If the
  // post throws, the base click is not reached.
  if (state == TFbDataSetState::Edit || state == TFbDataSetState::Insert) fdsTagValues->Post();
  TfrmParentDlg::btnOKClick();
}

TdlgTagValues* dlgTagValues(const TWindowContext& context) {
  return SingleDialog<TdlgTagValues>(context);
}
