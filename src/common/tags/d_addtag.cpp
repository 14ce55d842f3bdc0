#include "d_addtag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "f_parentmain.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_logger.h"
#include "u_messages.h"
#include "u_refcache.h"
#include "u_tagui.h"

TdlgAddTag::TdlgAddTag(QWidget* parent) : TfrmParentDlg(parent) {
  setObjectName(QStringLiteral("dlgAddTag"));
  setWindowTitle(QStringLiteral("Новий параметр"));
  lblTovarGroup = new QLabel(ClientArea());
  lblTovarGroup->setObjectName(QStringLiteral("lblTovarGroup"));
  edeTagName = new QLineEdit(ClientArea());
  edeTagName->setObjectName(QStringLiteral("edeTagName"));
  edeTagName->setMaxLength(256);
  edtDefaultValue = new QLineEdit(ClientArea());
  edtDefaultValue->setObjectName(QStringLiteral("edtDefaultValue"));
  edtDefaultValue->setMaxLength(256);
  cmbTagType = new QComboBox(ClientArea());
  cmbTagType->setObjectName(QStringLiteral("cmbTagType"));
  for (const TTagTypeName& t : TagTypeNames()) cmbTagType->addItem(t.Name, t.Code);
  cmbTagType->setCurrentIndex(0);
  chbRequired = new QCheckBox(QStringLiteral("Обов'язковий параметр"), ClientArea());
  chbRequired->setObjectName(QStringLiteral("chbRequired"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Назва параметра"), edeTagName);
  form->addRow(QStringLiteral("Типове значення"), edtDefaultValue);
  form->addRow(QStringLiteral("Тип параметра"), cmbTagType);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblTovarGroup);
  layout->addLayout(form);
  layout->addWidget(chbRequired);
  layout->addStretch(1);
  resize(400, 220);
  connect(cmbTagType, &QComboBox::currentIndexChanged, this,
          [this] { edtDefaultValue->setEnabled(ChosenType() == 1); });
}

void TdlgAddTag::SetGroupID(int id) {
  fGroupID = id;
  TfrmParentMain* main = MainFormOrNull();
  const QString name = main && main->RefCache() ? main->RefCache()->GroupName(id) : QString();
  lblTovarGroup->setText(QStringLiteral("Група товарів: ") + name);
}

int TdlgAddTag::ChosenType() const {
  return cmbTagType->currentIndex() < 0 ? 1 : cmbTagType->currentData().toInt();
}

void TdlgAddTag::FormShow() {
  TfrmParentDlg::FormShow();
  edtDefaultValue->setEnabled(ChosenType() == 1);
  edeTagName->setFocus();
}

int TdlgAddTag::StoreTag(const QString& name, int type) {
  TfrmParentMain* main = GetMainForm();
  // The tag, its link and its first value or tree are one piece of work: all or nothing.
  TFbTransactionScope scope(*main->ftrWrite());
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(
      QStringLiteral("insert into tag_names (ttype, name, required) values (:TTYPE, :NAME, "
                     ":REQUIRED) returning id"));
  q.SetParam(QStringLiteral("TTYPE"), type);
  q.SetParam(QStringLiteral("NAME"), name);
  q.SetParam(QStringLiteral("REQUIRED"), chbRequired->isChecked() ? 1 : 0);
  q.ExecQuery();
  const int tagId = q.Value(QStringLiteral("ID")).toInt();
  q.Close();
  q.SetSQL(
      QStringLiteral("insert into cr_group_tags (group_id, tag_id) values (:GROUP_ID, :TAG_ID)"));
  q.SetParam(QStringLiteral("GROUP_ID"), fGroupID);
  q.SetParam(QStringLiteral("TAG_ID"), tagId);
  q.ExecQuery();
  if (type == 1) {
    const QString value = edtDefaultValue->text().trimmed();
    q.SetSQL(QStringLiteral(
        "insert into tag_values (tag_id, tag_value, is_default) values (:TAG_ID, :TAG_VALUE, 1)"));
    q.SetParam(QStringLiteral("TAG_ID"), tagId);
    q.SetParam(QStringLiteral("TAG_VALUE"), value.isEmpty() ? QStringLiteral("Не вказано") : value);
    q.ExecQuery();
  } else if (type == 3) {
    q.SetSQL(QStringLiteral("insert into r_tag_trees (tag_id, name) values (:TAG_ID, :NAME)"));
    q.SetParam(QStringLiteral("TAG_ID"), tagId);
    q.SetParam(QStringLiteral("NAME"), name);
    q.ExecQuery();
  }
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
    FTagID = StoreTag(name, ChosenType());
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("New tag \"%1\" not stored: %2").arg(name, e.Message()));
    ShowError(QStringLiteral("Параметр не збережено: ") + e.ForUser(), this);
    return;  // nothing stored; the dialog stays open with the input
  }
  TfrmParentDlg::btnOKClick();
}

TdlgAddTag* dlgAddTag() { return SingleDialog<TdlgAddTag>(); }
