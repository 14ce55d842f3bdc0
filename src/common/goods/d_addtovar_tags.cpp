// The goods card's tag tab: the tag editor of the goods item's first group and the values it
// writes at once.
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "d_addtovar.h"
#include "u_fbquery.h"
#include "u_logger.h"
#include "u_messages.h"
#include "u_tagui.h"

namespace {

const char* const kSaveFirst = "Спершу збережіть товар.";

}  // namespace

void TdlgAddTovar::BuildTagsTab() {
  auto* scroll = new QScrollArea(pgcMain);
  scroll->setObjectName(QStringLiteral("tshTags"));
  scroll->setWidgetResizable(true);
  pnlTags = new QWidget(scroll);
  pnlTags->setObjectName(QStringLiteral("pnlTags"));
  pnlTags->setMinimumSize(420, 400);
  scroll->setWidget(pnlTags);
  pgcMain->addTab(scroll, QStringLiteral("Користувацькі параметри"));
}

void TdlgAddTovar::BuildTagEditor() {
  // The previous card's controls go first, whatever comes next.
  FTagEditor.reset();
  qDeleteAll(pnlTags->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  if (FIsNew || FTovarID <= 0) {
    auto* hint = new QLabel(QString::fromUtf8(kSaveFirst), pnlTags);
    hint->setObjectName(QStringLiteral("lblTagsSaveFirst"));
    hint->move(10, 10);
    hint->show();
    return;
  }
  // Goods without a group take the root group's tags.
  const int group = FGroups.isEmpty() ? 0 : FGroups.first();
  FTagEditor = std::make_unique<TTagPanelBuilder>(pnlTags, tpmEdit);
  FTagEditor->OnTagEdited = [this](QObject*, int tagId, int tagType, int valueId, const QString& text) {
    TagEdited(tagId, tagType, valueId, text);
  };
  FTagEditor->OnTreeToggled = [this](QObject*, int, int nodeId, bool checked) { TagTreeToggled(nodeId, checked); };
  TFbQuery tags(Context().Database, Context().Read), values(Context().Database, Context().Read),
      tree(Context().Database, Context().Read), nodes(Context().Database, Context().Read);
  tags.SetSQL(TagPanelSql::GroupTags());
  values.SetSQL(TagPanelSql::TovarTags());
  tree.SetSQL(TagPanelSql::TreeNodes());
  nodes.SetSQL(TagPanelSql::TovarNodes());
  FTagEditor->BuildEditControls(tags, values, tree, nodes, group, FTovarID);
  FTagEditor->SetOnChangeHandlers();
}

bool TdlgAddTovar::TagEdited(int tagId, int tagType, int valueId, const QString& text) {
  if (FIsNew || FTovarID <= 0) {
    ShowInformation(QString::fromUtf8(kSaveFirst), this);
    return false;
  }
  const bool empty = tagType == 1 ? valueId <= 0 && text.trimmed().isEmpty() : text.trimmed().isEmpty();
  QVariant value;
  if (!empty) {
    QString normalized;
    if (tagType == 1) {
      if (valueId <= 0) {
        ShowWarning(QStringLiteral("Значення «%1» немає в переліку параметра: не збережено.").arg(text), this);
        return false;
      }
      value = valueId;
    } else if (!TagValueValid(tagType, text, &normalized)) {
      LogLine(llWarn, QStringLiteral("Tag %1 of goods %2: '%3' is no value of kind %4").arg(tagId).arg(FTovarID).arg(text).arg(tagType));
      ShowWarning(QStringLiteral("Значення «%1» не є %2: не збережено.")
                      .arg(text, tagType == 2 ? QStringLiteral("цілим числом") : QStringLiteral("числом")),
                  this);
      return false;
    } else {
      value = tagType == 2 ? QVariant(normalized.toInt()) : QVariant(tagType == 6 ? normalized : text);
    }
  }
  const TFbParamList params{{QStringLiteral("TID"), FTovarID}, {QStringLiteral("TAGID"), tagId}};
  if (empty) {
    // An empty value is no value: the stored one goes.
    TFbQuery::ExecScoped(Context().Database, Context().Write,
                         QStringLiteral("delete from cr_tovar_tags where tovar_id = :TID and tag_id = :TAGID"), params);
    return true;
  }
  TFbParamList withValue = params;
  withValue << qMakePair(QStringLiteral("TVAL"), value);
  TFbQuery::ExecScoped(Context().Database, Context().Write,
                       QStringLiteral("update or insert into cr_tovar_tags(tovar_id, tag_id, %1) values(:TID, :TAGID, :TVAL) "
                                      "matching (tovar_id, tag_id)")
                           .arg(TagValueColumn(tagType)),
                       withValue);
  return true;
}

bool TdlgAddTovar::TagTreeToggled(int nodeId, bool checked) {
  if (FIsNew || FTovarID <= 0) {
    ShowInformation(QString::fromUtf8(kSaveFirst), this);
    return false;
  }
  TFbQuery::ExecScoped(
      Context().Database, Context().Write,
      checked ? QStringLiteral("update or insert into cr_tovar_nodes(tovar_id, node_id) values(:TID, :NID) matching (tovar_id, node_id)")
              : QStringLiteral("delete from cr_tovar_nodes where tovar_id = :TID and node_id = :NID"),
      {{QStringLiteral("TID"), FTovarID}, {QStringLiteral("NID"), nodeId}});
  return true;
}
