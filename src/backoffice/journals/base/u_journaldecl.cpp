/*
 * Turns a journal declaration into a working document window and builds the SQL texts such
 * declarations are made of. The constructor gives the header and line datasets their key
 * generators and hooks the lines' before-post event, so that posting a line ties it to the current
 * header as the declaration's link policy says. Printing is separate: one function copies a
 * document's lines into the print queue in its own transaction, another tells the user the
 * outcome.
 */
#include "u_journaldecl.h"

#include <QHash>

#include <memory>

#include "core/u_logger.h"
#include "forms/u_picklists.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

const TListWindowDecl& JournalListDecl(const TJournalDecl& decl) {
  // Declarations are static constants, so their address names them for the program's life.
  static QHash<const TJournalDecl*, std::shared_ptr<TListWindowDecl>> made;
  // The map holds shared pointers, so adding another journal may move the pointers but not the
  // declarations, and references returned earlier stay valid.
  auto& slot = made[&decl];
  if (!slot) slot = std::make_shared<TListWindowDecl>(decl.Doc.ListDecl());
  return *slot;
}

TfrmJournal::TfrmJournal(const TJournalDecl& decl, const TWindowContext& context, QWidget* parent)
    : TfrmParentDoc(decl.Doc, context, parent), FJournal(decl) {
  const std::pair<TFbDataSet*, std::pair<const TDataSetDecl*, TFbKeyTaking>> keys[] = {
      {fdsHeaders, {&decl.Doc.Headers, decl.HeaderKey}},
      {fdsContents, {&decl.Doc.Contents, decl.LineKey}}};
  for (const auto& [ds, how] : keys) {
    // Without a generator name the declared key taking is not applied either.
    if (!how.first->Generator.isEmpty()) ds->SetGenerator(how.first->Generator, how.second);
    ds->SetUpdateOnlyModified(decl.UpdateOnlyModified);
  }
  // The call goes through the virtual method, so a descendant's override runs for each posted
  // line.
  fdsContents->BeforePost.Add([this](TFbDataSet&) { fdsContentsBeforePost(); });
}

void TfrmJournal::InitializeForm() {
  // Set before the base step so that code run there already sees the declared name, and again
  // after it so that a name assigned there does not win. An empty name leaves the base's choice.
  if (!FJournal.DocumentName.isEmpty()) FDocumentName = FJournal.DocumentName;
  TfrmParentDoc::InitializeForm();
  if (!FJournal.DocumentName.isEmpty()) FDocumentName = FJournal.DocumentName;
  // Types already in the list keep their place, and running this twice adds no duplicates.
  for (int type : FJournal.ConvertTypes)
    if (!fConvertDocs.contains(type)) fConvertDocs.append(type);
}

void TfrmJournal::fdsContentsBeforePost() {
  if (FJournal.Link == TLinkPolicy::None || FJournal.LinkField.isEmpty()) return;
  if (!fdsContents->HasField(FJournal.LinkField)) return;
  const QVariant header = HeaderID();
  // With no current header the line keeps the link it has, even under Always.
  if (header.isNull()) return;
  // A line holding 7 under a header with ID 9 becomes 9 with Always and stays 7 with WhenEmpty; a
  // null link becomes 9 with both.
  if (FJournal.Link == TLinkPolicy::Always || fdsContents->FieldValue(FJournal.LinkField).isNull())
    fdsContents->SetFieldValue(FJournal.LinkField, header);
}

TFbExecResult TfrmJournal::ExecSingle(const QString& sql, const TFbParamList& params) {
  return Context().Database->Execute(sql, params);
}

QVariant TfrmJournal::HeaderID() const {
  // A negative number means no header. It becomes a null value here so that callers can test
  // isNull; 0 still counts as an ID.
  const qint64 id = DocumentID();
  return id < 0 ? QVariant() : QVariant(id);
}

bool TfrmJournal::FillPickList(TDBGrid* grid, const QString& field, const QString& sql,
                               const TFbParamList& params) {
  return ::FillPickList(Context().Database, Context().Read, grid, field, sql, params);
}

QString InsertOf(const QString& view, const QStringList& fields) {
  QStringList params;
  for (const QString& f : fields) params << QLatin1Char(':') + f;
  return QStringLiteral("insert into %1 (%2) values (%3)")
      .arg(view, fields.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
}

QString UpdateOf(const QString& view, const QStringList& fields) {
  QStringList sets;
  for (const QString& f : fields) sets << f + QStringLiteral(" = :") + f;
  return QStringLiteral("update %1 set %2 where ID = :OLD_ID")
      .arg(view, sets.join(QStringLiteral(", ")));
}

QString RefreshOf(const QString& view, const QString& fields) {
  return QStringLiteral("select %1 from %2 where ID = :ID").arg(fields, view);
}

TDataSetDecl ViewDataSetOf(const QString& view, const QString& fields, const QString& where,
                           const QString& order, const QStringList& written,
                           const QString& generator) {
  // The key must come first in written, with at least one field after it: {ID, A, B} inserts all
  // three but updates only A and B, while an ID alone would leave the update's set list empty.
  return {.SelectSQL = "select " + fields + " from " + view + " where " + where +
                       (order.isEmpty() ? QString() : " order by " + order),
          .InsertSQL = InsertOf(view, written),
          .UpdateSQL = UpdateOf(view, written.mid(1)),
          .DeleteSQL = "delete from " + view + " where ID = :OLD_ID",
          .RefreshSQL = RefreshOf(view, fields),
          .KeyField = QStringLiteral("ID"),
          .Generator = generator};
}

qint64 QueueAllLines(const TWindowContext& ctx, const TPrintedLines& lines, const QVariant& docId,
                     int printId) {
  // Any print id other than 1 takes the price tag branch and is stored as 2.
  const bool label = printId == 1;
  // Table and column names cannot be bound, so they are put into the text; only the document's ID
  // is a parameter. For labels an amount of 2.7 queues 2 and 0.4 is filtered out; for price tags
  // both lines queue 1.
  const QString sql =
      QStringLiteral(
          "insert into s_printing (tovar_code, print_id, amount, price) select %1, %2, %3, %4 "
          "from %5 where %6 = :ID and deleted = 0%7 order by paper_pos, id")
          .arg(QLatin1String(lines.Code), label ? QStringLiteral("1") : QStringLiteral("2"),
               label ? QStringLiteral("trunc(amount)") : QStringLiteral("1"),
               QLatin1String(lines.Price), QLatin1String(lines.Table),
               QLatin1String(lines.Document),
               label ? QStringLiteral(" and trunc(amount) >= 1") : QString());
  // An error thrown before Commit leaves through this scope and reaches the caller as an
  // exception, not as a count.
  TFbTransactionScope scope(*ctx.Write);
  TFbQuery q(ctx.Database, ctx.Write);
  q.SetSQL(sql);
  q.SetParam(QStringLiteral("ID"), docId);
  q.ExecQuery();
  const qint64 queued = q.RowsAffected();
  scope.Commit();
  return queued;
}

void ReportPrintQueued(qint64 queued, const QString& failure, QWidget* parent) {
  // QueueAllLines reports failure by throwing, so its caller has to turn the caught error into a
  // negative count and a reason.
  if (queued < 0)
    ShowError(QStringLiteral("Не вдалось додати в чергу друку: ") + failure, parent);
  else if (queued == 0)
    ShowInformation(QStringLiteral("Нічого не додано в чергу друку."), parent);
  else
    ShowInformation(QStringLiteral("В чергу друку додано записів: ") + QString::number(queued) +
                        QStringLiteral("."),
                    parent);
}
