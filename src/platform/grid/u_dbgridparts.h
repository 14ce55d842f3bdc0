#pragma once
// Inner parts of TDBGrid: the title row with the filter row under it, the footer of sums and
// the cell delegate (editors, pick lists, cell buttons, errors shown in place).

#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QLineEdit;
class TDBGrid;
class TDBGridColumn;

class TDBGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit TDBGridHeader(TDBGrid* grid);
  void SetFilterVisible(bool visible);
  bool FilterVisible() const { return FFilterVisible; }
  QLineEdit* Editor(int logical) const;
  void SyncEditors();
  int TitleHeight() const;
  QSize sizeHint() const override;
  // Titles of several words break onto two lines, so that narrow columns show them whole.
  void SetWrapTitles(bool wrap);
  bool WrapTitles() const { return FWrapTitles; }
  // The room a section's title needs on one line or, wrapped, on two.
  QSize TitleSize(int logicalIndex, bool wrapped) const;

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int FilterHeight() const;
  void PlaceEditors();
  QSize MeasureTitle(int logicalIndex, const QString& text, bool wrapped) const;
  TDBGrid* FGrid;
  bool FFilterVisible = false;
  bool FWrapTitles = false;
  std::vector<QLineEdit*> FEditors;
  // TitleSize's measured plain titles, for the font they were measured in (a change of style
  // or font forgets them), by title, one table per wrapping and sort indicator.
  mutable QHash<QString, QSize> FTitleSizes[4];
  mutable QFont FTitleFont;
};

class TDBGridFooter : public QWidget {
  Q_OBJECT
 public:
  explicit TDBGridFooter(TDBGrid* grid);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TDBGrid* FGrid;
};

class TDBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TDBGridDelegate(TDBGrid* grid);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The cell button of an ellipsis column, at the right end of the current row's cell.
  static constexpr int kCellButtonWidth = 18;
  static QRect ButtonRect(const QRect& cell);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TDBGridColumn* ColumnOf(const QModelIndex& index) const;
  // Converts the editor's text; on failure marks the editor with the error.
  bool EditorValue(QWidget* editor, const QModelIndex& index, QVariant* value) const;
  void MarkError(QWidget* editor, const QString& field, const QString& message) const;
  TDBGrid* FGrid;
  mutable QPersistentModelIndex FEditIndex;
};
