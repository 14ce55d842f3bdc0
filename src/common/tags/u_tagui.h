#pragma once
// TTagPanelBuilder: builds the tag rows of a goods item on a panel, for editing the item's
// values (tpmEdit) or for filtering goods lists by them (tpmFilter), and reads the active
// filters back as conditions on a goods id. A plain object, not a widget: the panel owns the
// controls, the builder only the tag-type dictionary; rebuilding replaces every control the
// panel owns. Controls left on the panel after the builder is gone raise nothing.
//
// The caller supplies the queries (statements and transaction): the tags of a group (first
// parameter: the group), the goods item's values (TID), the nodes of a tree (P1) and the goods
// item's nodes (TID); see the Build functions. Each input control carries its tag id in the
// dynamic property "Tag", each button the input it belongs to in "LinkedControl". A row's buttons
// are declared commands of its kind (RowCommands), made by one builder.
//
// Values typed or pasted into number edits are checked as values, not only as keys: an edit
// mode value that is not a number is refused with a message (nothing raised), a filter that is
// not a number yields no condition. Main thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

class QComboBox;
class QLineEdit;
class QToolButton;
class QWidget;
class TCheckListBox;
class TFbQuery;

enum TTagPanelMode { tpmEdit = 0, tpmFilter = 1 };

// The row a tag panel's command acts on: its tag and its input (none for the panel's own
// command).
struct TTagRow {
  int TagId = 0;
  QPointer<QWidget> Input;
};

template <class W, class Row>
struct TRowCommand;

// The tag types with names, as every type list offers them (code order).
struct TTagTypeName {
  int Code;
  QString Name;
};
const QList<TTagTypeName>& TagTypeNames();

// Whether text is a complete value of a number tag type (2 integer, 6 decimal; "," or "." as
// the separator); other types take any text. The normalized text ("." separator) in normalized.
bool TagValueValid(int tagType, const QString& text, QString* normalized = nullptr);

// The CR_TOVAR_TAGS column that holds a value of the tag type (1 list, 2 integer, 5 text,
// 6 decimal).
QString TagValueColumn(int tagType);

// The statements of the builder's queries as the goods windows use them: the tags of a group,
// its ancestors and group 0 with one row per allowed value (GID); a goods item's values and
// nodes (TID); a tree tag's live nodes in path order (P1).
namespace TagPanelSql {
QString GroupTags();
QString TovarTags();
QString TreeNodes();
QString TovarNodes();
}  // namespace TagPanelSql

class TTagPanelBuilder {
 public:
  using TFilterChanged = std::function<void(QObject* sender, int tagId, int tagValueId,
                                            const QString& tagText, bool isWildcard)>;
  using TTagEdited = std::function<void(QObject* sender, int tagId, int tagType, int tagValueId,
                                        const QString& tagText)>;
  using TTreeToggled = std::function<void(QObject* sender, int tagId, int nodeId, bool checked)>;
  using TAddValues = std::function<void(QObject* sender, int tagId, QComboBox* linkedCombo)>;
  using TTagAction = std::function<void(QObject* sender, int tagId)>;
  using TAddNew = std::function<void(QObject* sender)>;

  TTagPanelBuilder(QWidget* AParent, TTagPanelMode AMode);
  ~TTagPanelBuilder();
  TTagPanelBuilder(const TTagPanelBuilder&) = delete;
  TTagPanelBuilder& operator=(const TTagPanelBuilder&) = delete;

  // Tags query columns: ID, NAME, TTYPE, VALUE_ID, TAG_VALUE, IS_DEFAULT, ordered by tag id.
  void BuildFilterControls(TFbQuery& AQuery, int AGroupID);
  // Goods tags query (TID): TAG_ID, VAL_REF, VAL_INT, VAL_STR, VAL_NUM; tree query (P1): ID,
  // NAME, DEPTH; goods nodes query (TID): NODE_ID.
  void BuildEditControls(TFbQuery& ATagsQuery, TFbQuery& ATovarTagsQuery, TFbQuery& ATreeQuery,
                         TFbQuery& ATovarNodesQuery, int AGroupID, int ATovarID);
  // Hooks the built inputs to the events (call after building).
  void SetOnChangeHandlers();
  // One condition per enabled input that filters: "tovar_id in (select ...)" with the
  // placeholders :TAG_ID<n> and, when a value is given, :TAG_VALUE<n> (n = the condition's
  // index); ATagIDs and ATagValues hold, in condition order, what to bind (BindActiveFilters).
  void GetActiveFilters(QStringList& AConditions, QStringList& ATagIDs,
                        QStringList& ATagValues) const;
  // Binds them to a query or a dataset (anything with SetParam).
  template <class TStatement>
  static void BindActiveFilters(TStatement& statement, const QStringList& ATagIDs,
                                const QStringList& ATagValues) {
    for (int n = 0; n < ATagIDs.size(); ++n) {
      statement.SetParam(QStringLiteral("TAG_ID%1").arg(n), ATagIDs[n].toInt());
      if (n < ATagValues.size() && !ATagValues[n].isEmpty())
        statement.SetParam(QStringLiteral("TAG_VALUE%1").arg(n), ATagValues[n]);
    }
  }

  int ControlCount() const { return FControlCount; }
  TTagPanelMode Mode() const { return FMode; }
  // The type code of a tag built on the panel; 1 for one not built.
  int TagType(int tagId) const { return FTagTypes.value(tagId, 1); }

  TFilterChanged OnFilterChanged;
  TTagEdited OnTagEdited;
  TTreeToggled OnTreeToggled;
  TAddValues OnAddValues;
  TTagAction OnRemoveTag;
  TTagAction OnEditTree;
  TAddNew OnAddNew;

 private:
  void Clear();
  int RowTop() const;
  void AddLabel(const QString& text, int top);
  QComboBox* AddCombo(int tagId, int top);
  QLineEdit* AddEdit(int tagId, int tagType, int top);
  // The commands of a row of the kind (tpmFilter's toggle, or the tag type's edit commands).
  std::span<const TRowCommand<TTagPanelBuilder, TTagRow>> RowCommands(int tagType) const;
  // A tag row's buttons, right of its input at top; each knows the input as "LinkedControl".
  void AddRowButtons(const TTagRow& row, int tagType, int top);
  void ToggleFilter(QToolButton* sender, const TTagRow& row);
  void EditValues(QToolButton* sender, const TTagRow& row);
  void EditTree(QToolButton* sender, const TTagRow& row);
  void RemoveTag(QToolButton* sender, const TTagRow& row);
  void AddNew(QToolButton* sender, const TTagRow& row);
  void AddListValue(QComboBox* combo, TFbQuery& query);
  void ChooseDefaults();
  void FillTree(TCheckListBox* list, TFbQuery& treeQuery, int tagId);
  void ComboChanged(QComboBox* combo);
  void EditChanged(QLineEdit* edit);
  void EditExited(QLineEdit* edit);

  QPointer<QWidget> FParent;
  TTagPanelMode FMode;
  // The context of every connection to the built controls: controls that outlive the builder
  // stay on the panel and no longer reach it.
  std::unique_ptr<QObject> FGuard;
  int FItemLeft, FItemWidth, FItemHeight, FBaseTop;
  int FControlCount = 0;
  QHash<int, int> FTagTypes;
};
