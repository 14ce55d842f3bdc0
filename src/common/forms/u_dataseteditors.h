#pragma once
// An editor panel over the current row of a database dataset: plain Qt editors bound to fields.
// The editors show the current row (again after every move, post, cancel and refresh); a
// user's change puts the dataset into its edit state and sets the field there, so posting and
// cancelling are the dataset's own (its hooks and its write transaction). Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;
class TFbDataSet;

class TDataSetEditors : public QObject {
  Q_OBJECT

 public:
  explicit TDataSetEditors(TFbDataSet* dataSet, QObject* parent = nullptr);

  // Text; an empty text is stored as NULL.
  void AddText(QLineEdit* editor, const QString& field);
  // One of a fixed list: each item's data is the stored value; no item chosen is NULL.
  void AddChoice(QComboBox* editor, const QString& field);
  // A Boolean stored as 1 (ticked) or 0.
  void AddCheck(QCheckBox* editor, const QString& field);
  // A date; the editor's minimum date stands for NULL.
  void AddDate(QDateEdit* editor, const QString& field);
  // The editors from the current row (an empty or closed dataset clears them).
  void Load();
  QWidget* Editor(const QString& field) const;

 private:
  struct TBinding {
    QPointer<QWidget> Editor;
    QString Field;
    std::function<void(const QVariant&)> Show;
  };
  void Write(const QString& field, const QVariant& value);
  TFbDataSet* FDataSet;
  QList<TBinding> FBindings;
  bool FLoading = false;
};
