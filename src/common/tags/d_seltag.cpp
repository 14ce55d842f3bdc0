/*
 * Lists the tags in a read-only grid and hands the current row's id to the caller. Each showing
 * reads the list again, since the dialog is reused and tags may have changed in between. Creating
 * a tag runs a second modal dialog, after which the list is reloaded and moved to the new row, so
 * pressing OK then picks it.
 */
#include "tags/d_seltag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "tags/d_addtag.h"
#include "tags/u_tagui.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_commands.h"

TdlgSelTag::TdlgSelTag(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelTag"));
  setWindowTitle(QStringLiteral("Виберіть тег"));
  fdsTags = new TFbDataSet(Context().Database, this);
  fdsTags->setObjectName(QStringLiteral("fdsTags"));
  fdsTags->SetSelectSQL(
      QStringLiteral("select ID, NAME, PREDEFINED, REQUIRED, TTYPE from TAG_NAMES order by NAME"));
  fdsTags->SetKeyField(QStringLiteral("ID"));
  edbTags = new TDBGrid(ClientArea());
  edbTags->setObjectName(QStringLiteral("edbTags"));
  edbTags->SetModel(new TFbDataSetModel(fdsTags, this));
  // Hidden but kept as a column; the id is the dataset's key and what TagID() returns.
  edbTags->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 50)->Visible = false;
  edbTags->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 220);
  edbTags->AddColumn(QStringLiteral("TTYPE"), QStringLiteral("Тип"), 140);
  edbTags->AddColumn(QStringLiteral("REQUIRED"), QStringLiteral("Обов'язковий"), 90)->CheckBox =
      true;
  edbTags->AddColumn(QStringLiteral("PREDEFINED"), QStringLiteral("Вбудований"), 90)->CheckBox =
      true;
  edbTags->SetReadOnly(true);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  static const TCommand<TdlgSelTag> kCommands[] = {
      {.Name = "btnNewTag",
       .Caption = "Новий параметр",
       .Click = &TdlgSelTag::btnNewTagClick,
       .Button = &TdlgSelTag::btnNewTag},
  };
  AddCommandButtons<TdlgSelTag>(this, ClientArea(), top, kCommands);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(edbTags, 1);
  resize(480, 400);
}

void TdlgSelTag::FormShow() {
  // The dataset stays open between showings, so only the first one opens it and later ones refresh
  // it.
  if (fdsTags->Active())
    fdsTags->FullRefresh();
  else
    fdsTags->Open();
  fdsTags->FetchAll();
  TfrmParentDlg::FormShow();
  edbTags->setFocus();
}

void TdlgSelTag::LoadFormSettings() {
  TfrmParentDlg::LoadFormSettings();
  // Stored layouts carry no pick lists: the type names are set at every load.
  if (TDBGridColumn* c = edbTags->Column(QStringLiteral("TTYPE"))) {
    // This runs at more than one load, so both lists are emptied first or the names would pile up.
    // They are filled in step: the key at an index is shown as the name at the same index.
    // ApplyColumns then passes the change to the grid.
    c->KeyList.clear();
    c->PickList.clear();
    for (const TTagTypeName& t : TagTypeNames()) {
      c->KeyList << QString::number(t.Code);
      c->PickList << t.Name;
    }
    edbTags->ApplyColumns();
  }
}

int TdlgSelTag::TagID() const {
  // Three cases give 0: a closed dataset, an empty list and no current row.
  if (!fdsTags->Active() || fdsTags->IsEmpty() || fdsTags->RecNo() < 0) return 0;
  return fdsTags->FieldValue(QStringLiteral("ID")).toInt();
}

void TdlgSelTag::btnNewTagClick() {
  TdlgAddTag* add = dlgAddTag(Context());
  if (add->ShowModal() != mrOk) return;
  // The new row was stored outside this dataset, so the list is read again and fetched in full
  // before the search for its id.
  fdsTags->FullRefresh();
  fdsTags->FetchAll();
  fdsTags->Locate(QStringLiteral("ID"), add->TagID());
}

TdlgSelTag* dlgSelTag(const TWindowContext& context) { return SingleDialog<TdlgSelTag>(context); }

std::optional<int> SelectTagModal(const TWindowContext& context) {
  TdlgSelTag* dlg = dlgSelTag(context);
  // An OK without a current row gives id 0 and counts as nothing chosen.
  if (dlg->ShowModal() != mrOk || dlg->TagID() <= 0) return std::nullopt;
  return dlg->TagID();
}
