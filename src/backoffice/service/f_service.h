#pragma once
// TfrmService: the database service commands (document type 64): stored SQL commands that a
// developer edits and runs. Running user-typed SQL is the window's purpose, so it is for
// developers only: the rights are checked when it opens and again for every run. A command
// runs on a transaction of its own; the values typed for its parameters are bound, never
// pasted into the text.

#include <QStringList>

#include "forms/f_parentchild.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCodeEditor;

// The parameter names of an "execute block" command: the first word of each declaration in
// the parentheses of its header (a type may hold parentheses: varchar(32)). None when the text
// is no execute block or its header declares nothing.
QStringList ServiceCommandParams(const QString& sql);
// The command with its i-th "?" of the header replaced by ":name" of the i-th parameter.
QString NameServiceCommandParams(const QString& sql, const QStringList& names);

class TfrmService : public TfrmParentChild {
  Q_OBJECT

 public:
  static constexpr int kDocumentType = 64;
  static constexpr int kDeveloperRights = 4;
  explicit TfrmService(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void FormCreate() override;
  void InitializeForm() override;
  // The row under the list's cursor: description, command and parameter fields.
  void ShowCurrentCommand();
  void btnDoCommandClick();
  // The parameter fields of the shown command, in order.
  const QList<QLineEdit*>& ParamEdits() const { return FParamEdits; }

  TFbDataSet* fdsDBService = nullptr;
  TDBGrid* egrDBService = nullptr;
  QWidget* pnlItemParams = nullptr;
  QPushButton* btnDoCommand = nullptr;
  QPlainTextEdit* mmoItemDesc = nullptr;
  TCodeEditor* edtConfig = nullptr;

 private:
  bool IsDeveloper() const;
  QStringList FParamNames;
  QList<QLabel*> FParamLabels;
  QList<QLineEdit*> FParamEdits;
};
