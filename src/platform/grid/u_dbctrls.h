#pragma once
// Data-aware editors: each shows one field of the current row of a TDataLink and writes what
// the user changes into the link's edit buffer (posted by TDataLink::Post, the navigator or
// the window). A value that does not convert marks the editor (property "fieldError", red
// frame, tool tip) and is not written. Main thread only.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "u_datalink.h"

// The binding every data-aware editor holds.
class TFieldBinding : public QObject {
  Q_OBJECT
 public:
  TFieldBinding(QWidget* editor, std::function<void()> reload);
  void Bind(TDataLink* link, const QString& field);
  TDataLink* Link() const { return FLink; }
  const QString& Field() const { return FField; }
  QVariant Value() const;
  // Writes into the link's buffer; false when there is no row.
  bool Write(const QVariant& value);
  bool Writing() const { return FWriting; }
  void MarkError(const QString& message);
  void ClearError();
  // A locked editor stays disabled whatever the row; otherwise it is enabled while there is one.
  void SetLocked(bool locked);
  bool Editable() const;

 private:
  QWidget* FEditor;
  std::function<void()> FReload;
  QPointer<TDataLink> FLink;
  QString FField;
  bool FWriting = false;
  bool FLocked = false;
  QList<QMetaObject::Connection> FConnections;
};

// The binding of a data-aware editor (null for any other widget).
TFieldBinding* FieldBindingOf(const QWidget* editor);

// Text edit, optionally with a button inside at the right.
class TDBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBEdit(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  // A button inside the edit (for instance "Переклади"); clicking it emits ButtonClicked.
  void SetButtonVisible(bool visible, const QString& hint = {});
  QAction* Button() const { return FButton; }

 signals:
  void ButtonClicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Reload();
  TFieldBinding FBinding;
  QAction* FButton = nullptr;
};

// Number edit: Decimals digits after the separator (-1: as typed); "," or "." both type the
// separator. TDBMoneyEdit is the same with two decimals.
class TDBNumberEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDBNumberEdit(QWidget* parent = nullptr, int decimals = -1);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  void SetDecimals(int decimals) {
    FDecimals = decimals;
    Reload();
  }
  int Decimals() const { return FDecimals; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Reload();
  void OnEdited(const QString& text);
  TFieldBinding FBinding;
  int FDecimals;
};

class TDBMoneyEdit : public TDBNumberEdit {
  Q_OBJECT
 public:
  explicit TDBMoneyEdit(QWidget* parent = nullptr) : TDBNumberEdit(parent, 2) {}
};

// Date edit with a calendar; an empty field shows blank (NULL) and Delete clears it.
class TDBDateEdit : public QDateEdit {
  Q_OBJECT
 public:
  explicit TDBDateEdit(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  bool IsNull() const { return date() == minimumDate(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Reload();
  TFieldBinding FBinding;
  bool FLoading = false;
};

class TDBDateTimeEdit : public QDateTimeEdit {
  Q_OBJECT
 public:
  explicit TDBDateTimeEdit(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  bool IsNull() const { return dateTime() == minimumDateTime(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Reload();
  TFieldBinding FBinding;
  bool FLoading = false;
};

// Lookup box: shows ListField of the list model's row whose KeyField equals the field's value;
// choosing an entry writes its key.
class TDBLookupComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  void SetListSource(QAbstractItemModel* model, const QString& keyField, const QString& listField);
  QVariant KeyValue() const;

 private:
  void Fill();
  void Reload();
  TFieldBinding FBinding;
  QPointer<QAbstractItemModel> FList;
  QString FKeyField;
  QString FListField;
  bool FLoading = false;
};

// One of a fixed list: each item's data is the stored value; NULL or a value not listed shows
// no item, and choosing an item writes its value.
class TDBComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDBComboBox(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  void SetItems(const QStringList& texts, const QVariantList& values);

 private:
  void Reload();
  TFieldBinding FBinding;
  bool FLoading = false;
};

class TDBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TDBCheckBox(const QString& text = {}, QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }
  QVariant ValueChecked = 1;
  QVariant ValueUnchecked = 0;

 private:
  void Reload();
  TFieldBinding FBinding;
};

class TDBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TDBMemo(QWidget* parent = nullptr);
  void SetDataField(TDataLink* link, const QString& field) { FBinding.Bind(link, field); }
  QString DataField() const { return FBinding.Field(); }

 private:
  void Reload();
  TFieldBinding FBinding;
  bool FLoading = false;
};
