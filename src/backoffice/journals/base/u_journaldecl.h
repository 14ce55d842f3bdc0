#pragma once
// The stock document journals of the back office as declarations. A journal is a TJournalDecl
// (its document window declaration: header and line statements, columns, counterparty
// condition; plus its document name, conversion targets, line link field and key taking) and
// a class derived from TfrmJournal that overrides only the hooks of its own behaviour. The
// registry entry (JournalEntry) hands the declaration to the statement check, so every
// journal's SQL is prepared against a fresh database by the window SQL test.
//
// Main thread only, like every window.

#include <QList>
#include <QString>
#include <QStringList>

#include "forms/f_parentdoc.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"

// How a line is tied to its header just before it is posted.
enum class TLinkPolicy {
  None,       // the journal sets no link (the database or nobody does)
  Always,     // the header's ID overwrites whatever the line holds
  WhenEmpty,  // the header's ID only when the link is empty
};

struct TJournalDecl {
  TDocWindowDecl Doc;
  QString DocumentName;     // the window's DocumentName; empty: the window's title
  QList<int> ConvertTypes;  // the conversion targets, in the order offered
  QString LinkField;        // the line's link to its header (DELIVERY_ID, RETURN_ID...)
  TLinkPolicy Link = TLinkPolicy::Always;
  TFbKeyTaking HeaderKey = TFbKeyTaking::BeforePost;
  TFbKeyTaking LineKey = TFbKeyTaking::BeforePost;
  bool UpdateOnlyModified = false;  // headers and lines write only the changed fields
  // The menu item that opens the journal.
  QString ActionName;
  QString MenuPlace = QStringLiteral("mniDocuments");
  QString Caption;
};

// The menu the journals' items belong to.
inline const QString kJournalsMenu = QStringLiteral("mniDocuments");

class TfrmJournal : public TfrmParentDoc {
  Q_OBJECT

 public:
  TfrmJournal(const TJournalDecl& decl, const TWindowContext& context, QWidget* parent = nullptr);

  void InitializeForm() override;
  const TJournalDecl& JournalDecl() const { return FJournal; }

 protected:
  // The lines' before-post step: the link field per the declaration. Descendants extend it
  // and call the base first.
  virtual void fdsContentsBeforePost();
  // The single-statement call with bound values on the window's connection: commits at once,
  // returns the failure (logged by the connection), raises nothing.
  TFbExecResult ExecSingle(const QString& sql, const TFbParamList& params = {});
  // The current header's ID, or a null value when there is no header.
  QVariant HeaderID() const;
  // Replaces the key and caption lists of a grid column from a select of two columns (key,
  // caption), for FillHeaderPickLists. A failed read is logged and leaves the lists as they
  // were; false then (and for a column the grid lacks).
  bool FillPickList(TDBGrid* grid, const QString& field, const QString& sql,
                    const TFbParamList& params = {});

 private:
  TJournalDecl FJournal;
};

// Statement texts from field lists: "insert into VIEW (A, B) values (:A, :B)",
// "update VIEW set A = :A, B = :B where ID = :OLD_ID" and "select FIELDS from VIEW where ID = :ID".
// Views and fields are the journals' own constants; values are always bound.
QString InsertOf(const QString& view, const QStringList& fields);
QString UpdateOf(const QString& view, const QStringList& fields);
QString RefreshOf(const QString& view, const QString& fields);

// A journal's dataset over its view: "select FIELDS from VIEW where WHERE [order by ORDER]", the
// insert of the written fields, the update of all of them but the first (the key), and delete
// and refresh by ID through the view (whose trigger marks a deleted row).
TDataSetDecl ViewDataSetOf(const QString& view, const QString& fields, const QString& where,
                           const QString& order, const QStringList& written,
                           const QString& generator);

// Tells the outcome of a print-queue command: the rows queued, that nothing was (0), or why
// it failed (queued < 0, failure the reason).
void ReportPrintQueued(qint64 queued, const QString& failure, QWidget* parent);

// The lines of one document as the print queue reads them: the lines table, its document
// column and the code and price columns to print.
struct TPrintedLines {
  const char* Table;
  const char* Document;
  const char* Code;
  const char* Price;
};
// Queues every live line of document docId in paper order, in one transaction: print id 1 a
// label per whole piece (a line of less than one piece, weighed goods among them, gets none),
// 2 one price tag. Returns the rows queued; throws EFbError.
qint64 QueueAllLines(const TWindowContext& ctx, const TPrintedLines& lines, const QVariant& docId,
                     int printId);

// The list window declaration of a journal, made once per declaration and kept for the
// registry (the statement check reads it through the entry).
const TListWindowDecl& JournalListDecl(const TJournalDecl& decl);

// The registry entry of journal T declared by decl (a static constant next to the journal).
template <class T>
TWindowEntry JournalEntry(const TJournalDecl& decl) {
  return DocWindowEntry<T>(decl.Doc.DocumentType, decl.ActionName, decl.MenuPlace, decl.Caption,
                           &JournalListDecl(decl));
}
