/*
 * Edits one goods group and shows the tags that apply to it. SetGroupID loads the group and its
 * tags, or puts fdsGroup into insertion for a new one, and that dataset state later decides
 * whether btnOKClick stores anything. The parent is kept apart from the editors as an id and a
 * name, which the caller sets and the parent button changes. FGroupID ties the rest together: the
 * branch test, the tag list and the adding of tags all depend on it.
 */
#include "groups/d_addgroup.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "groups/d_selonegroup.h"
#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

const QString kCycleRefused =
    QStringLiteral("Групу не можна перемістити в саму себе або в її підгрупу.");

// An empty text is stored as NULL, not as an empty string. btnOKClick trims first, so a note of
// blanks alone becomes NULL too.
QVariant TextOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

// The tag type reads as its name: set with the column, and again after a stored layout, which
// replaces the columns.
static void ShowTagTypeNames(TDBGrid* grid) {
  // The two lists are matched by position: key "5" is the fourth key and shows the fourth name.
  // There is no key "4", so a new type must be added at the same place in both lists.
  if (TDBGridColumn* c = grid->Column(QStringLiteral("TTYPE"))) {
    c->KeyList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                  QStringLiteral("5"), QStringLiteral("6")};
    c->PickList = {QStringLiteral("Перелік значень"), QStringLiteral("Цілочисельне значення"),
                   QStringLiteral("Дерево значень"), QStringLiteral("Рядок"),
                   QStringLiteral("Десяткове число")};
    grid->ApplyColumns();
  }
}

// The tag statement climbs from :GID through PARENT: for group 7 under 3 under 0 it collects 7, 3
// and 0 with STEPS 0, 1 and 2, and stops at 0. The limit of 1000 steps ends the climb even if the
// parents form a loop. "distinct" shows a tag once when both the group and an ancestor link it.
// Keep fdsGroupTagLink last in DataSets, because btnAddTagClick takes its insert statement with
// last().
const TRowEditDecl& TdlgAddGroup::Decl() {
  static const TRowEditDecl decl{
      .Name = QStringLiteral("dlgAddGroup"),
      .Title = QStringLiteral("Інформація про групу"),
      .Fields =
          {{.Field = "NAME", .Caption = "Назва групи", .Name = "edeGroupName", .MaxLength = 256},
           {.Field = "NOTE", .Caption = "Примітка", .Name = "edeGroupNote", .MaxLength = 256}},
      .DataSets = {
          {.Name = QStringLiteral("fdsGroup"),
           .SelectSQL = QStringLiteral(
               "select ID, PARENT, NAME, ADD_PERCENT, EXT_CHILD, LAST_CHANGE, LAST_CREATE, "
               "NOTE, DELETED, ROOTPATH from R_GROUPS where ID = :ID"),
           .InsertSQL = QStringLiteral(
               "insert into R_GROUPS (PARENT, NAME, ADD_PERCENT, EXT_CHILD, LAST_CHANGE, "
               "LAST_CREATE, NOTE, DELETED, ROOTPATH) "
               "values (:PARENT, :NAME, :ADD_PERCENT, :EXT_CHILD, :LAST_CHANGE, "
               ":LAST_CREATE, :NOTE, :DELETED, :ROOTPATH)")},
          {.Name = QStringLiteral("fdsGroupTags"),
           .SelectSQL = QStringLiteral(
               "with recursive up_groups (ID, PARENT, STEPS) as ("
               " select ID, PARENT, 0 from R_GROUPS where ID = :GID"
               " union all"
               " select g.ID, g.PARENT, u.STEPS + 1 from R_GROUPS g join up_groups u on g.ID = "
               "u.PARENT"
               " where u.ID <> 0 and u.STEPS < 1000) "
               "select distinct t.ID, t.NAME, t.TTYPE from TAG_NAMES t join CR_GROUP_TAGS l on "
               "l.TAG_ID = t.ID "
               "where l.GROUP_ID = 0 or l.GROUP_ID in (select ID from up_groups) order by t.ID")},
          {.Name = QStringLiteral("fdsGroupTagLink"),
           .InsertSQL = QStringLiteral(
               "insert into cr_group_tags (group_id, tag_id) values (:GROUP_ID, :TAG_ID)")}}};
  return decl;
}

TdlgAddGroup::TdlgAddGroup(const TWindowContext& context, QWidget* parent)
    : TdlgRowEdit(Decl(), context, parent) {
  // These members point to objects the base class built from Decl(), so the names here must match
  // the declaration; an editor that is not a QLineEdit would give a null pointer.
  fdsGroup = DeclaredDataSet(QStringLiteral("fdsGroup"));
  fdsGroupTags = DeclaredDataSet(QStringLiteral("fdsGroupTags"));
  edeGroupName = qobject_cast<QLineEdit*>(Editor(QStringLiteral("NAME")));
  edeGroupNote = qobject_cast<QLineEdit*>(Editor(QStringLiteral("NOTE")));
  QFormLayout* form = Form();
  btnParentGroup = new QPushButton(ClientArea());
  btnParentGroup->setObjectName(QStringLiteral("btnParentGroup"));
  btnParentGroup->setFlat(true);
  // An auto-default button in a dialog can take the Enter key, which would open the group picker
  // instead of confirming.
  btnParentGroup->setAutoDefault(false);
  btnParentGroup->setText(QStringLiteral("Усі групи"));  // no parent chosen yet: the root
  form->insertRow(0, QStringLiteral("Батьківська група"), btnParentGroup);
  // The tags go below the fields and the refusal line.
  auto* tagsRow = new QHBoxLayout;
  tagsRow->addWidget(new QLabel(QStringLiteral("Додаткові теги групи"), ClientArea()), 1);
  static const TCommand<TdlgAddGroup> kTagCommands[] = {
      {.Name = "btnAddTag",
       .Caption = "+",
       .Hint = "Додати тег",
       .Click = &TdlgAddGroup::btnAddTagClick,
       .Button = &TdlgAddGroup::btnAddTag},
  };
  AddCommandButtons<TdlgAddGroup>(this, ClientArea(), tagsRow, kTagCommands);
  form->addRow(tagsRow);
  edbGroupTags = new TDBGrid(ClientArea());
  edbGroupTags->setObjectName(QStringLiteral("edbGroupTags"));
  SetFormFlag(
      edbGroupTags,
      TFormFlag::KeepsDeclaredLayout);  // a list, not a choice: a double click does not confirm
  edbGroupTags->SetModel(new TFbDataSetModel(fdsGroupTags, this));
  edbGroupTags->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД тега"), 60)->Visible = false;
  edbGroupTags->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва тега"), 200);
  edbGroupTags->AddColumn(QStringLiteral("TTYPE"), QStringLiteral("Тип"), 140);
  ShowTagTypeNames(edbGroupTags);
  edbGroupTags->SetReadOnly(true);
  form->addRow(edbGroupTags);
  EditValues();
  resize(420, 360);
  connect(btnParentGroup, &QPushButton::clicked, this, [this] { btnParentGroupClick(); });
}

void TdlgAddGroup::FormCreate() {
  TdlgRowEdit::FormCreate();
  AddTranslationButton(edeGroupName, 2, fdsGroup, QStringLiteral("NAME"));
  AddTranslationButton(edeGroupNote, 2, fdsGroup, QStringLiteral("NOTE"));
}

// The dialog is reused, so an insertion or edit left from the last showing is cancelled before the
// dataset is closed and opened for the new id. The parent is not touched here: the caller sets
// ParentID and ParentName as well, or those of the previous showing remain.
void TdlgAddGroup::SetGroupID(int id) {
  FGroupID = id;
  if (fdsGroup->State() == TFbDataSetState::Insert || fdsGroup->State() == TFbDataSetState::Edit)
    fdsGroup->Cancel();
  if (fdsGroup->Active()) fdsGroup->Close();
  fdsGroup->SetParam(QStringLiteral("ID"), id > 0 ? id : 0);
  fdsGroup->Open();
  if (id <= 0) {
    // Enters the insertion state that btnOKClick looks for; without it OK would store nothing for
    // a new group.
    fdsGroup->Append();
    EditValues();
  } else if (!fdsGroup->IsEmpty()) {
    EditValues({{QStringLiteral("NAME"), fdsGroup->FieldValue(QStringLiteral("NAME"))},
                {QStringLiteral("NOTE"), fdsGroup->FieldValue(QStringLiteral("NOTE"))}});
  }
  if (fdsGroupTags->Active()) fdsGroupTags->Close();
  // For a new group no ancestors are known yet, so just the tags linked to group 0 are listed.
  fdsGroupTags->SetParam(QStringLiteral("GID"), FGroupID);
  fdsGroupTags->Open();
  ReloadFormSettings();
  // A tag link needs the id of a stored group and a picker to choose the tag with, so the button
  // is off when either is absent.
  btnAddTag->setEnabled(id > 0 && static_cast<bool>(SelectTag));
}

QString TdlgAddGroup::ParentName() const { return FParentName; }
void TdlgAddGroup::SetParentName(const QString& name) {
  FParentName = name;
  // The button names the catalogue's root rather than stand blank when no group is chosen.
  btnParentGroup->setText(name.isEmpty() ? QStringLiteral("Усі групи") : name);
}
QString TdlgAddGroup::GroupName() const { return EditorText(QStringLiteral("NAME")); }
void TdlgAddGroup::SetGroupName(const QString& name) { SetValue(QStringLiteral("NAME"), name); }
QString TdlgAddGroup::GroupNote() const { return EditorText(QStringLiteral("NOTE")); }
void TdlgAddGroup::SetGroupNote(const QString& note) { SetValue(QStringLiteral("NOTE"), note); }

void TdlgAddGroup::LoadFormSettings() {
  TdlgRowEdit::LoadFormSettings();
  ShowTagTypeNames(edbGroupTags);
}

void TdlgAddGroup::FormShow() {
  TdlgRowEdit::FormShow();
  edeGroupName->setFocus();
}

// Tests whether the parent lies in the branch of the edited group: with group 5 holding subgroup
// 8, both 5 and 8 are refused as its parent. A new group has no branch yet, so any parent passes,
// and without a reference cache the test is skipped.
bool TdlgAddGroup::ParentAllowed(int parentId) {
  const TRefCache* cache = RequireHost().RefCache();
  if (FGroupID <= 0 || !cache || !GroupInBranch(*cache, parentId, FGroupID)) return true;
  ShowWarning(kCycleRefused, this);
  return false;
}

void TdlgAddGroup::btnParentGroupClick() {
  TdlgSelOneGroup* picker = dlgSelOneGroup(Context());
  picker->SetGroupID(FParentID);
  if (picker->ShowModal() != mrOk) return;
  // The picker gives -1 when no node is current, while 0 is the root and a valid choice. The id
  // and the caption change together after the test, so a refused pick leaves both as they were.
  const int picked = picker->GroupID();
  if (picked < 0 || !ParentAllowed(picked)) return;
  FParentID = picked;
  SetParentName(picker->GroupName());
}

void TdlgAddGroup::btnAddTagClick() {
  if (FGroupID <= 0 || !SelectTag) return;
  const std::optional<int> tag = SelectTag(Context());
  if (!tag) return;
  // A tag linked twice: the database's refusal reaches the application handler, rolled back.
  TFbTransactionScope scope(*Context().Write);
  TFbQuery q(Context().Database, Context().Write);
  q.SetSQL(Decl().DataSets.last().InsertSQL);
  q.SetParam(QStringLiteral("GROUP_ID"), FGroupID);
  q.SetParam(QStringLiteral("TAG_ID"), *tag);
  // An exception here leaves the method before the commit and the refresh. The list is read again
  // after the commit so that it can include the new link.
  q.ExecQuery();
  scope.Commit();
  fdsGroupTags->FullRefresh();
}

void TdlgAddGroup::btnOKClick() {
  // Tested again here because SetParentID accepts an id without any test.
  if (!ParentAllowed(FParentID)) return;  // the dialog stays open
  // For an existing group the dataset is not in insertion, so nothing is written and the caller
  // takes the new values from GroupName, GroupNote and ParentID.
  if (fdsGroup->State() == TFbDataSetState::Insert) {
    fdsGroup->SetFieldValue(QStringLiteral("PARENT"), FParentID);
    fdsGroup->SetFieldValue(QStringLiteral("NAME"), TextOrNull(GroupName().trimmed()));
    fdsGroup->SetFieldValue(QStringLiteral("NOTE"), TextOrNull(GroupNote().trimmed()));
    fdsGroup->SetFieldValue(QStringLiteral("DELETED"), 0);
    try {
      fdsGroup->Post();  // committed by the dataset; the database announces the new group
    } catch (const EFbError& e) {
      ShowError(e.ForUser(), this);
      return;  // the row stays in insertion, the dialog open
    }
  }
  // Reached after a successful Post or for an existing group; a failed Post returns earlier, so
  // the user can correct the text and press OK again.
  TdlgRowEdit::btnOKClick();
}

TdlgAddGroup* dlgAddGroup(const TWindowContext& context) {
  return SingleDialog<TdlgAddGroup>(context);
}
