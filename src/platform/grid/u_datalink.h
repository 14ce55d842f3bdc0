#pragma once
// The link between data-aware controls and a model: the model, its current row and an edit
// buffer, addressed by field name, so editors and the navigator work over the dataset model
// and over TMemTable alike.
//
// Editors write into the buffer (state Edit); Post writes the buffered fields into the model
// with setData(Qt::EditRole) and returns false, keeping the buffer, when the model refuses a
// value; Cancel drops the buffer and removes a row inserted and never posted. Moving to
// another row posts first and stays when posting fails.
//
// A writing link (SetWriter) keeps no buffer: each change goes straight to the writer, which
// stores it where the row lives (a dataset in its own edit state), and the row is the one the
// owner names with FollowRow; posting and cancelling are then the owner's. Main thread only.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class TDataLink : public QObject {
  Q_OBJECT
 public:
  enum class TState { Inactive, Browse, Edit, Insert };

  explicit TDataLink(QObject* parent = nullptr);

  void SetModel(QAbstractItemModel* model);
  QAbstractItemModel* Model() const { return FModel; }
  TState State() const { return FState; }
  bool Active() const { return FModel != nullptr; }

  // Source row of the model; -1 when the model is empty.
  int Row() const { return FRow; }
  // Posts pending edits and moves; false when posting failed.
  bool SetRow(int row);
  int RowCount() const;
  bool IsEmpty() const { return RowCount() == 0; }

  int FieldColumn(const QString& field) const;
  // The buffered value while edited, else the model's typed value; NULL without a row.
  QVariant FieldValue(const QString& field) const;
  QString FieldText(const QString& field) const;
  // Starts editing and buffers the value; false without a current row or field.
  bool SetFieldValue(const QString& field, const QVariant& value);
  bool Modified() const { return !FBuffer.isEmpty(); }

  bool First();
  bool Prior();
  bool Next();
  bool Last();    // fetches the rest of a lazy model first
  bool Insert();  // a new row after the current one, made current
  bool Delete();  // asks OnConfirmDelete when set
  bool Post();
  void Cancel();
  void Refresh();

  QString LastError() const { return FLastError; }

  // Changes go to writer(field, value) instead of the buffer; false: refused, the editors show
  // the stored value again. An empty writer restores buffering.
  using TWriter = std::function<bool(const QString& field, const QVariant& value)>;
  void SetWriter(TWriter writer) { FWriter = std::move(writer); }
  bool Writing() const { return static_cast<bool>(FWriter); }
  // Makes row current without posting (-1: none) and has the editors show it.
  void FollowRow(int row);

  std::function<bool()> OnConfirmDelete;
  // Reloads the data; without it Refresh re-reads the current row's values.
  std::function<void()> OnRefresh;

 signals:
  void RowChanged(int row);
  // A field of the current row changed (in the model or the buffer); empty name: all.
  void FieldChanged(const QString& field);
  void StateChanged(TDataLink::TState state);
  void Error(const QString& message);

 private:
  void SetState(TState state);
  void ClampRow();
  QPointer<QAbstractItemModel> FModel;
  QList<QMetaObject::Connection> FConnections;
  int FRow = -1;
  TState FState = TState::Inactive;
  QVariantMap FBuffer;  // upper-cased field name -> value
  bool FInsertedRow = false;
  bool FPosting = false;
  QString FLastError;
  TWriter FWriter;
};
