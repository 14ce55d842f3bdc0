/*
 * Offers the deliveries of one counterparty as a grid to pick from. The caller sets the filter
 * with SetShowUncommited, then SetExtCagentID, which runs the query, and after the modal run reads
 * DocumentID together with DocumentType, since the id alone does not tell which delivery table it
 * belongs to. A click on the box changes the filter and reads the list again.
 */
#include "d_docslist.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

// OPENED widens the filter: 1 turns the condition into COMMITED = 1 twice over, 0 adds the open
// rows. Id 15 in both tables gives the keys 2-15 and 1-15. DOC_DATE is carried through the union
// just for the outer sort.
QString TdlgDocsList::ListSQL() {
  // One row per document: the document type and id make the key, ids of two types may meet.
  return QStringLiteral(
      "select ROW_KEY, ID, DOC_TYPE, DOC_NUMBER, SLL_SUMM, COMMITED from ("
      "select cast('2-' || ID as varchar(24)) as ROW_KEY, ID, 2 as DOC_TYPE, DOC_NUMBER, "
      "cast(SLL_SUMM as D_MONEY) as SLL_SUMM, COMMITED, DOC_DATE from OUT_DELIVERY where DELETED = "
      "0 and "
      "EXT_CONTRAGENT = :EXTCID and (COMMITED = 1 or COMMITED = :OPENED) "
      "union all "
      "select cast('1-' || ID as varchar(24)), ID, 1, DOC_NUMBER, cast(PRICE as D_MONEY), "
      "COMMITED, DOC_DATE "
      "from INC_DELIVERY where DELETED = 0 and EXT_CONTRAGENT = :EXTCID and (COMMITED = 1 or "
      "COMMITED = :OPENED)) "
      "order by DOC_DATE desc, DOC_TYPE desc, ID desc");
}

TdlgDocsList::TdlgDocsList(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgDocsList"));
  setWindowTitle(QStringLiteral("Список документів"));
  fdsDocs = new TFbDataSet(Context().Database, this);
  fdsDocs->setObjectName(QStringLiteral("fdsDocs"));
  fdsDocs->SetSelectSQL(ListSQL());
  fdsDocs->SetKeyField(QStringLiteral("ROW_KEY"));
  edbDocs = new TDBGrid(ClientArea());
  edbDocs->setObjectName(QStringLiteral("edbDocs"));
  edbDocs->SetModel(new TFbDataSetModel(fdsDocs, this));
  edbDocs->AddColumn(QStringLiteral("DOC_NUMBER"), QStringLiteral("Номер документу"), 160);
  edbDocs->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 60)->Visible = false;
  edbDocs->AddColumn(QStringLiteral("DOC_TYPE"), QStringLiteral("Тип документу"), 60)->Visible =
      false;
  TDBGridColumn* sum = edbDocs->AddColumn(QStringLiteral("SLL_SUMM"), QStringLiteral("Сума"), 90);
  sum->Visible = false;
  sum->DisplayFormat = QStringLiteral("0.00");
  TDBGridColumn* committed =
      edbDocs->AddColumn(QStringLiteral("COMMITED"), QStringLiteral("Проведений"), 60);
  committed->Visible = false;
  committed->CheckBox = true;
  edbDocs->ApplyColumns();
  chbShowUncommited = new QCheckBox(QStringLiteral("Показати незакриті документи"), ClientArea());
  chbShowUncommited->setObjectName(QStringLiteral("chbShowUncommited"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbDocs, 1);
  layout->addWidget(chbShowUncommited);
  resize(360, 320);
  connect(chbShowUncommited, &QCheckBox::clicked, this, [this](bool ticked) {
    // The value is the reverse of the tick: a ticked box passes 0, so rows with COMMITED 0 join
    // those with 1.
    SetShowUncommited(ticked ? 0 : 1);
    Reopen();
  });
}

void TdlgDocsList::SetExtCagentID(int id) {
  FExtCagent = id;
  Reopen();
}

// Stores the filter without reading anything; it reaches the query at the next Reopen.
void TdlgDocsList::SetShowUncommited(int value) {
  FShowUncommited = value;
  const QSignalBlocker block(chbShowUncommited);
  chbShowUncommited->setChecked(value == 0);
}

// Layout is saved before the close and restored after the open, so a re-read keeps the user's
// columns. The first call finds the dataset closed and has nothing to save.
void TdlgDocsList::Reopen() {
  if (fdsDocs->Active()) {
    SaveFormSettings();
    fdsDocs->Close();
  }
  fdsDocs->SetParam(QStringLiteral("EXTCID"), FExtCagent);
  fdsDocs->SetParam(QStringLiteral("OPENED"), FShowUncommited);
  fdsDocs->Open();
  ReloadFormSettings();
}

int TdlgDocsList::DocumentID() const {
  // A negative RecNo means there is no current row, which callers see as -1.
  if (!fdsDocs->Active() || fdsDocs->RecNo() < 0) return -1;
  return fdsDocs->FieldValue(QStringLiteral("ID")).toInt();
}

int TdlgDocsList::DocumentType() const {
  if (!fdsDocs->Active() || fdsDocs->RecNo() < 0) return -1;
  return fdsDocs->FieldValue(QStringLiteral("DOC_TYPE")).toInt();
}

TdlgDocsList* dlgDocsList(const TWindowContext& context) {
  return SingleDialog<TdlgDocsList>(context);
}
