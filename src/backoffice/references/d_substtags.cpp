/*
 * Fills two combo boxes with the same tag list so the user can pair one tag with another. Each
 * showing rebuilds both lists from the database and preselects the first two tags, and a change in
 * either box re-evaluates the OK button.
 */
#include "d_substtags.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "u_fbquery.h"
#include "u_fbtransaction.h"

TdlgSubstTags::TdlgSubstTags(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSubstTags"));
  setWindowTitle(QStringLiteral("Співставлення параметрів товару"));
  auto* row = new QHBoxLayout(ClientArea());
  row->addWidget(new QLabel(QStringLiteral("Параметр"), ClientArea()));
  cmbTag1 = new QComboBox(ClientArea());
  cmbTag1->setObjectName(QStringLiteral("cmbTag1"));
  row->addWidget(cmbTag1, 1);
  row->addWidget(new QLabel(QStringLiteral("відповідає параметру"), ClientArea()));
  cmbTag2 = new QComboBox(ClientArea());
  cmbTag2->setObjectName(QStringLiteral("cmbTag2"));
  row->addWidget(cmbTag2, 1);
  for (QComboBox* c : {cmbTag1, cmbTag2})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdateOK(); });
}

int TdlgSubstTags::Tag1() const {
  return cmbTag1->currentIndex() < 0 ? 0 : cmbTag1->currentData().toInt();
}
int TdlgSubstTags::Tag2() const {
  return cmbTag2->currentIndex() < 0 ? 0 : cmbTag2->currentData().toInt();
}

// Tag1 and Tag2 turn an empty selection into 0, so ids of 0 or less count as no choice.
void TdlgSubstTags::UpdateOK() { btnOK->setEnabled(Tag1() > 0 && Tag2() > 0); }

void TdlgSubstTags::FormShow() {
  TfrmParentDlg::FormShow();
  cmbTag1->clear();
  cmbTag2->clear();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select ID, NAME from TAG_NAMES order by NAME"));
  q.ExecQuery();
  for (; !q.Eof(); q.Next())
    for (QComboBox* c : {cmbTag1, cmbTag2})
      c->addItem(q.Value(QStringLiteral("NAME")).toString(), q.Value(QStringLiteral("ID")));
  q.Close();
  cmbTag1->setCurrentIndex(cmbTag1->count() > 0 ? 0 : -1);
  // With one tag this gives index 0, the same tag as the first box; with none it gives -1.
  cmbTag2->setCurrentIndex(cmbTag2->count() > 1 ? 1 : cmbTag2->count() - 1);
  // When both lists stay empty no index changes and no signal fires, so the button has to be set
  // here.
  UpdateOK();
}
