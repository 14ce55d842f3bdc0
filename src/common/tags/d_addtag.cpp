/*
 * Builds the new-tag form from a declaration that holds both its fields and its insert statements,
 * then stores the input when OK is pressed. The chosen type steers two things: whether the default
 * value can be typed, and which extra row follows the tag and its group link. Callers set the
 * group before showing the dialog and read the new tag's id after it closes with OK.
 */
#include "tags/d_addtag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/u_logger.h"
#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "tags/u_tagui.h"
#include "u_dbctrls.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// The statement of the dialog's dataset name.
QString TagStatement(const char* dataSet) {
  // The name must match a DataSets entry of the declaration exactly; an unknown one gives an empty
  // statement.
  for (const TDataSetDecl& d : TdlgAddTag::Decl().DataSets)
    if (d.Name == QLatin1String(dataSet)) return d.InsertSQL;
  return {};
}

}  // namespace

const TRowEditDecl& TdlgAddTag::Decl() {
  // Built once, on the first call, and shared by later ones. Keys and Picks are filled in the same
  // pass, so the code and the name of a type stand at the same index.
  static const TRowEditDecl decl = [] {
    QStringList codes, names;
    for (const TTagTypeName& t : TagTypeNames()) {
      codes << QString::number(t.Code);
      names << t.Name;
    }
    return TRowEditDecl{
        .Name = QStringLiteral("dlgAddTag"),
        .Title = QStringLiteral("Новий параметр"),
        .Fields = {{.Field = "NAME",
                    .Caption = "Назва параметра",
                    .Name = "edeTagName",
                    .MaxLength = 256},
                   {.Field = "DEFAULT_VALUE",
                    .Caption = "Типове значення",
                    .Name = "edtDefaultValue",
                    .MaxLength = 256},
                   {.Field = "TTYPE",
                    .Caption = "Тип параметра",
                    .Editor = TFieldEditor::Choice,
                    .Name = "cmbTagType",
                    .Keys = codes,
                    .Picks = names},
                   {.Field = "REQUIRED",
                    .Caption = "Обов'язковий параметр",
                    .Editor = TFieldEditor::Check,
                    .Name = "chbRequired"}},
        .DataSets = {
            {.Name = QStringLiteral("fdsTag"),
             .InsertSQL = QStringLiteral(
                 "insert into tag_names (ttype, name, required) values (:TTYPE, :NAME, "
                 ":REQUIRED) returning id")},
            {.Name = QStringLiteral("fdsGroupTag"),
             .InsertSQL = QStringLiteral("insert into cr_group_tags (group_id, tag_id) "
                                         "values (:GROUP_ID, :TAG_ID)")},
            {.Name = QStringLiteral("fdsTagValue"),
             .InsertSQL = QStringLiteral("insert into tag_values (tag_id, tag_value, is_default) "
                                         "values (:TAG_ID, :TAG_VALUE, 1)")},
            {.Name = QStringLiteral("fdsTagTree"),
             .InsertSQL = QStringLiteral(
                 "insert into r_tag_trees (tag_id, name) values (:TAG_ID, :NAME)")}}};
  }();
  return decl;
}

TdlgAddTag::TdlgAddTag(const TWindowContext& context, QWidget* parent)
    : TdlgRowEdit(Decl(), context, parent) {
  lblTovarGroup = new QLabel(ClientArea());
  lblTovarGroup->setObjectName(QStringLiteral("lblTovarGroup"));
  // Row 0 puts the group's name above the declared fields.
  Form()->insertRow(0, lblTovarGroup);
  // The base constructor has built the editors from the declaration, so they are looked up by
  // field name here. A changed Editor kind there would make the matching cast give null.
  edeTagName = qobject_cast<QLineEdit*>(Editor(QStringLiteral("NAME")));
  edtDefaultValue = qobject_cast<QLineEdit*>(Editor(QStringLiteral("DEFAULT_VALUE")));
  cmbTagType = qobject_cast<QComboBox*>(Editor(QStringLiteral("TTYPE")));
  chbRequired = qobject_cast<QCheckBox*>(Editor(QStringLiteral("REQUIRED")));
  EditValues(
      {{QStringLiteral("TTYPE"), TagTypeNames().first().Code}, {QStringLiteral("REQUIRED"), 0}});
  resize(400, 220);
  // Connected after the starting values are set, so filling them in does not call LockDefault;
  // FormShow sets the first lock state instead.
  connect(cmbTagType, &QComboBox::currentIndexChanged, this, [this] { LockDefault(); });
}

// Type 1 is the one whose default value StoreTag writes, so the field is locked for the others.
void TdlgAddTag::LockDefault() { FieldBindingOf(edtDefaultValue)->SetLocked(ChosenType() != 1); }

void TdlgAddTag::SetGroupID(int id) {
  fGroupID = id;
  TWindowHost* host = Host();
  // Without a host or a cache the name stays empty and only the caption is shown; the id is kept
  // either way.
  const QString name = host && host->RefCache() ? host->RefCache()->GroupName(id) : QString();
  lblTovarGroup->setText(QStringLiteral("Група товарів: ") + name);
}

int TdlgAddTag::ChosenType() const {
  // No selection counts as type 1, which also leaves the default value open for typing.
  return cmbTagType->currentIndex() < 0 ? 1 : cmbTagType->currentData().toInt();
}

void TdlgAddTag::FormShow() {
  TdlgRowEdit::FormShow();
  LockDefault();
  edeTagName->setFocus();
}

int TdlgAddTag::StoreTag(const QString& name, int type) {
  // The tag, its link and its first value or tree are one piece of work: all or nothing.
  TFbTransactionScope scope(*Context().Write);
  TFbQuery q(Context().Database, Context().Write);
  q.SetSQL(TagStatement("fdsTag"));
  q.SetParam(QStringLiteral("TTYPE"), type);
  q.SetParam(QStringLiteral("NAME"), name);
  q.SetParam(QStringLiteral("REQUIRED"), chbRequired->isChecked() ? 1 : 0);
  q.ExecQuery();
  // The insert returns the generated id, which the link and the value or tree rows below refer to.
  // It has to be read before the query is closed and given its next statement.
  const int tagId = q.Value(QStringLiteral("ID")).toInt();
  q.Close();
  q.SetSQL(TagStatement("fdsGroupTag"));
  q.SetParam(QStringLiteral("GROUP_ID"), fGroupID);
  q.SetParam(QStringLiteral("TAG_ID"), tagId);
  q.ExecQuery();
  if (type == 1) {
    const QString value = edtDefaultValue->text().trimmed();
    q.SetSQL(TagStatement("fdsTagValue"));
    q.SetParam(QStringLiteral("TAG_ID"), tagId);
    // A tag of type 1 gets a default value even when the field is blank: the placeholder text is
    // stored then.
    q.SetParam(QStringLiteral("TAG_VALUE"), value.isEmpty() ? QStringLiteral("Не вказано") : value);
    q.ExecQuery();
  } else if (type == 3) {
    q.SetSQL(TagStatement("fdsTagTree"));
    q.SetParam(QStringLiteral("TAG_ID"), tagId);
    q.SetParam(QStringLiteral("NAME"), name);
    q.ExecQuery();
  }
  // An exception in a step above skips this line, so the scope ends without a commit.
  scope.Commit();
  return tagId;
}

void TdlgAddTag::btnOKClick() {
  const QString name = edeTagName->text().trimmed();
  if (name.isEmpty()) {
    ShowWarning(QStringLiteral("Вкажіть назву параметра."), this);
    edeTagName->setFocus();
    return;
  }
  try {
    // Assigned only when StoreTag returns: after a failed try TagID() still gives the id of the
    // previous success.
    FTagID = StoreTag(name, ChosenType());
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("New tag \"%1\" not stored: %2").arg(name, e.Message()));
    ShowError(QStringLiteral("Параметр не збережено: ") + e.ForUser(), this);
    return;  // nothing stored; the dialog stays open with the input
  }
  // The base click comes last, once the tag is committed, so a caller that sees OK can use TagID()
  // at once.
  TdlgRowEdit::btnOKClick();
}

TdlgAddTag* dlgAddTag(const TWindowContext& context) { return SingleDialog<TdlgAddTag>(context); }
