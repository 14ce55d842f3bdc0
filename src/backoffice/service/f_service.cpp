/*
 * Lists the SQL commands kept in S_DBSERVICE and runs the one in the editor. A row change in the
 * list leads to ShowCurrentCommand(), which loads the text and makes an input field for each
 * parameter that ServiceCommandParams() finds. The run button reads the text afresh, has
 * NameServiceCommandParams() turn the header's question marks into named parameters and binds the
 * typed values to them by position. Both parsers work on the header cut out by BlockHeader(), so
 * they agree on where parameters may stand.
 */
#include "f_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_codeeditor.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

const QString kRefused = QStringLiteral("Обслуговування бази даних доступне лише розробникам.");

// The header of an execute block: from after "execute block" to the "as" word that starts its
// body; nullopt when the text is no execute block.
std::optional<QString> BlockHeader(const QString& sql, qsizetype* headerStart = nullptr) {
  // The word boundaries keep "as" from matching inside a longer word such as "cascade". Both
  // patterns are static, so they are built once.
  static const QRegularExpression start(QStringLiteral(R"(\bexecute\s+block\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression as(QStringLiteral(R"(\bas\b)"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch s = start.match(sql);
  if (!s.hasMatch()) return std::nullopt;
  // The search for "as" starts behind "block". In "execute block (A int = ?) as begin" the header
  // starts at 13 and "as" stands at 26, which gives the 13 characters between them, blanks
  // included.
  const QRegularExpressionMatch a = as.match(sql, s.capturedEnd());
  if (!a.hasMatch()) return std::nullopt;
  if (headerStart) *headerStart = s.capturedEnd();
  return sql.mid(s.capturedEnd(), a.capturedStart() - s.capturedEnd());
}

}  // namespace

// Walks the header once, counting parentheses, and takes the first word of each declaration. "(A
// numeric(10,2) = ?, B int = ?)" gives A and B: the comma in 10,2 is at depth two and doesn't
// split.
QStringList ServiceCommandParams(const QString& sql) {
  const std::optional<QString> header = BlockHeader(sql);
  if (!header) return {};
  // Input parameters stand first, in parentheses; a header of outputs only ("returns (...)")
  // declares none.
  const qsizetype open = header->indexOf(QLatin1Char('('));
  if (open < 0 || !header->left(open).trimmed().isEmpty()) return {};
  // The declarations inside the outer parentheses, split at the commas of depth one.
  QStringList names;
  QString current;
  int depth = 0;
  for (qsizetype i = open; i < header->size(); ++i) {
    const QChar c = header->at(i);
    if (c == QLatin1Char('(')) {
      // The outermost parenthesis is dropped; an inner one belongs to the type and is kept in the
      // declaration.
      if (depth++ == 0) continue;
    } else if (c == QLatin1Char(')')) {
      // The last declaration has no comma after it, so the closing parenthesis adds it. What
      // follows, such as a "returns" list, is not read. Trimming first matters: a leading blank
      // would make the first section empty.
      if (--depth == 0) {
        names << current.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
        break;
      }
    } else if (c == QLatin1Char(',') && depth == 1) {
      names << current.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
      current.clear();
      continue;
    }
    current += c;
  }
  // Empty parentheses or a stray comma leave an empty name, which can't be bound.
  names.removeAll(QString());
  return names;
}

// Pairs question marks and names purely by order: "(A int = ?)" becomes "(A int = :A)". Marks
// beyond the last name stay as they are, and so does a "?" in the body. Without a block header or
// names the text comes back unchanged.
QString NameServiceCommandParams(const QString& sql, const QStringList& names) {
  qsizetype start = 0;
  const std::optional<QString> header = BlockHeader(sql, &start);
  if (!header || names.isEmpty()) return sql;
  QString named = *header;
  int index = 0;
  for (qsizetype i = 0; i < named.size() && index < names.size(); ++i) {
    if (named.at(i) != QLatin1Char('?')) continue;
    const QString name = QLatin1Char(':') + names.at(index++);
    named.replace(i, 1, name);
    // Steps over the inserted name, so the scan never looks inside it: with ":A" put at 5, i
    // becomes 6 and the loop goes on at 7.
    i += name.size() - 1;
  }
  // The tail is found with the length of the original header, as named has usually grown.
  return sql.left(start) + named + sql.mid(start + header->size());
}

TfrmService::TfrmService(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsDBService = DeclaredDataSet(QStringLiteral("fdsDBService"));
  egrDBService = DeclaredGrid(QStringLiteral("egrDBService"));

  auto* right = new QWidget(ContentArea());
  auto* layout = new QVBoxLayout(right);
  pnlItemParams = new QWidget(right);
  pnlItemParams->setObjectName(QStringLiteral("pnlItemParams"));
  // The panel has no layout; ShowCurrentCommand() places the fields by hand. They reach down to 24
  // + 24 = 48, which fits into 56.
  pnlItemParams->setMinimumHeight(56);
  btnDoCommand = new QPushButton(QStringLiteral("Виконати команду"), right);
  btnDoCommand->setObjectName(QStringLiteral("btnDoCommand"));
  mmoItemDesc = new QPlainTextEdit(right);
  mmoItemDesc->setObjectName(QStringLiteral("mmoItemDesc"));
  mmoItemDesc->setReadOnly(true);
  edtConfig = new TCodeEditor(right);
  edtConfig->setObjectName(QStringLiteral("edtConfig"));
  edtConfig->SetSyntax(TCodeSyntax::Sql);
  layout->addWidget(pnlItemParams);
  layout->addWidget(btnDoCommand);
  layout->addWidget(mmoItemDesc);
  layout->addWidget(edtConfig, 1);
  ContentArea()->layout()->addWidget(right);
  connect(btnDoCommand, &QPushButton::clicked, this, &TfrmService::btnDoCommandClick);
  // Keeps the right side in step with the list: a newly settled row replaces the editor's text and
  // the fields.
  connect(fdsDBService, &TFbDataSet::MasterRowSettled, this, &TfrmService::ShowCurrentCommand);
}

const TListWindowDecl& TfrmService::Decl() {
  // One column list serves the select, insert and refresh statements, so a change in its order
  // must be repeated in the insert's values. It is defined first because decl's initializer uses
  // it.
  static const QString fields =
      QStringLiteral("ID, ITEM_NAME, ITEM_CODE, ITEM_DESC, ITEM_SQLBLOCK");
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmService"),
      .DocumentType = kDocumentType,
      .Title = QStringLiteral("Обслуговування бази даних"),
      .DataSets = {{.Name = QStringLiteral("fdsDBService"),
                    .SelectSQL = "select " + fields + " from S_DBSERVICE order by ID",
                    .InsertSQL =
                        "insert into S_DBSERVICE (" + fields +
                        ") values (:ID, :ITEM_NAME, :ITEM_CODE, :ITEM_DESC, :ITEM_SQLBLOCK)",
                    .UpdateSQL =
                        "update S_DBSERVICE set ITEM_NAME = :ITEM_NAME, ITEM_CODE = :ITEM_CODE, "
                        "ITEM_DESC = :ITEM_DESC, ITEM_SQLBLOCK = :ITEM_SQLBLOCK where ID = :OLD_ID",
                    .DeleteSQL = QStringLiteral("delete from S_DBSERVICE where ID = :OLD_ID"),
                    .RefreshSQL = "select " + fields + " from S_DBSERVICE where ID = :ID",
                    .KeyField = QStringLiteral("ID"),
                    .Generator = QStringLiteral("GEN_S_DBSERVICE_ID")}},
      .Grids = {{.Name = QStringLiteral("egrDBService"),
                 .DataSet = QStringLiteral("fdsDBService"),
                 .Columns = {{.Field = "ITEM_NAME", .Caption = "Назва операції", .Width = 260},
                             {.Field = "ITEM_CODE",
                              .Caption = "Код операції",
                              .Width = 100,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "ITEM_DESC",
                              .Caption = "Опис",
                              .Width = 200,
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "ITEM_SQLBLOCK",
                              .Caption = "Блок SQL",
                              .Width = 200,
                              .DefaultVisible = false,
                              .Visible = false}},
                 .ReadOnly = false}}};
  return decl;
}

bool TfrmService::IsDeveloper() const {
  return Context().Main && Context().Main->Session().UserRights() == kDeveloperRights;
}

void TfrmService::FormCreate() {
  // Refused before anything is read: the stored commands are developers' business.
  if (!IsDeveloper()) {
    LogLine(llWarn, QStringLiteral("Database service refused for rights %1")
                        .arg(Context().Main ? Context().Main->Session().UserRights() : -1));
    ShowError(kRefused);
    // Thrown before the base FormCreate() runs; a plain return would let the opening go on as if
    // it had succeeded.
    throw EAbort();
  }
  TfrmParentChild::FormCreate();
}

void TfrmService::InitializeForm() {
  FDocumentType = kDocumentType;
  TfrmParentChild::InitializeForm();
  ShowCurrentCommand();
}

// Rebuilds the right side from the current row, or empties it when the list is closed or has no
// rows. Text edited but not saved in the row is lost here, along with the values typed in the
// fields.
void TfrmService::ShowCurrentCommand() {
  const bool row = fdsDBService->Active() && !fdsDBService->IsEmpty();
  mmoItemDesc->setPlainText(row ? fdsDBService->FieldValue(QStringLiteral("ITEM_DESC")).toString()
                                : QString());
  edtConfig->setPlainText(row ? fdsDBService->FieldValue(QStringLiteral("ITEM_SQLBLOCK")).toString()
                              : QString());
  // The lists hold the sole pointers to the old fields, so the widgets go first and then the lists
  // are cleared, leaving no dangling entries for btnDoCommandClick().
  qDeleteAll(FParamLabels);
  qDeleteAll(FParamEdits);
  FParamLabels.clear();
  FParamEdits.clear();
  FParamNames = ServiceCommandParams(edtConfig->toPlainText());
  for (int i = 0; i < FParamNames.size(); ++i) {
    auto* label = new QLabel(FParamNames[i], pnlItemParams);
    // A step of 75 with fields 70 wide leaves a gap of 5: the first starts at 5, the second at 80.
    label->move(75 * i + 5, 4);
    // A child added to a parent that is already visible stays hidden until it is shown.
    label->show();
    auto* edit = new QLineEdit(pnlItemParams);
    edit->setObjectName(QStringLiteral("edtParam%1").arg(i));
    edit->setGeometry(75 * i + 5, 24, 70, 24);
    edit->show();
    FParamLabels << label;
    FParamEdits << edit;
  }
}

void TfrmService::btnDoCommandClick() {
  if (!IsDeveloper()) {
    ShowError(kRefused, this);
    return;
  }
  const QString text = edtConfig->toPlainText();
  // The parameter names come from the text as edited now, not from the row.
  const QStringList names = ServiceCommandParams(text);
  // Declared in this order so that the query is destroyed first, then the scope, then the
  // transaction they both use.
  TFbTransaction own(Context().Database, TFbTransactionKind::Write);
  TFbTransactionScope scope(own);
  TFbQuery q(Context().Database, &own);
  q.setObjectName(QStringLiteral("fbqService"));
  q.SetSQL(NameServiceCommandParams(text, names));
  for (int i = 0; i < names.size(); ++i) {
    // Values go by position, and the text may have gained parameters since the fields were made:
    // with three names and two fields the third is bound as NULL. An empty field also means NULL,
    // so an empty string can't be passed.
    const QString value = i < FParamEdits.size() ? FParamEdits[i]->text() : QString();
    q.SetParam(names[i], value.isEmpty() ? QVariant() : QVariant(value));
  }
  q.ExecQuery();
  q.Close();
  // Reached when the command has run without a throw; otherwise both the commit and the log line
  // are skipped.
  scope.Commit();
  LogLine(llInfo, QStringLiteral("Database service command \"%1\" done")
                      .arg(fdsDBService->Active()
                               ? fdsDBService->FieldValue(QStringLiteral("ITEM_NAME")).toString()
                               : QString()));
}
