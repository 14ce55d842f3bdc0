// The small stock journals' declarations: statements, columns, counterparty conditions, link
// fields, key taking and conversions.
#include "u_smalljournals.h"

#include "main/f_parentmain.h"
#include "registry/u_windowregistry.h"
#include "u_clock.h"
#include "u_outdocs.h"

namespace {

using OutDocs::Hidden;
using OutDocs::Shown;

// The parentheses around the or are needed because this text is appended to other conditions with
// and. Without them SHOWDEL = 1 alone would satisfy the whole filter and bring in documents of
// other dates and counterparties. Both end dates are included. The constant must stay above
// kCagentPeriod, which is built from it: namespace-scope objects of one file are initialised in
// the order they are written.
const QString kPeriod =
    QStringLiteral("DOC_DATE between :START_DATE and :STOP_DATE and (DELETED = 0 or :SHOWDEL = 1)");
// The documents of the selected counterparty and the window's internal counterparty.
const QString kCagentPeriod =
    QStringLiteral("EXT_CONTRAGENT = :MAS_ID and INT_CONTRAGENT = :INT_CA and ") + kPeriod;

// A dataset over a journal view (the framework's), its generator named by the journal.
TDataSetDecl OverView(const QString& view, const QString& fields, const QString& where,
                      const QString& order, const QStringList& written, const char* generator) {
  // The read list and the written list are separate on purpose of use: figures the view supplies,
  // such as a header's AMOUNT, stand in the first and not in the second, so they are shown but not
  // sent back. A column added to a journal's grid has to be in the read list as well, and in the
  // written list too if the user's edits to it are to be saved.
  return ViewDataSetOf(view, fields, where, order, written, QString::fromLatin1(generator));
}

// The headers of a journal over its table (returns of goods): deleting marks the row, since
// the table keeps every document.
TDataSetDecl OverTable(const QString& table, const QString& fields, const QStringList& written,
                       const char* generator) {
  // ID must be the first entry of the written list: the insert gets the whole list, while mid(1)
  // drops the first entry so that the update does not set the key. With another column in front,
  // that column would silently never be updated. The delete statement is an update that sets
  // DELETED to 1, so the row leaves the list when it is next read, unless SHOWDEL is 1. Documents
  // of one day are ordered by ID, so 9 stands above 7.
  return {.SelectSQL = "select " + fields + " from " + table + " where " + kCagentPeriod +
                       " order by DOC_DATE desc, ID desc",
          .InsertSQL = InsertOf(table, written),
          .UpdateSQL = UpdateOf(table, written.mid(1)),
          .DeleteSQL = "update " + table + " set DELETED = 1 where ID = :OLD_ID",
          .RefreshSQL = RefreshOf(table, fields),
          .KeyField = QStringLiteral("ID"),
          .Generator = QString::fromLatin1(generator)};
}

// The lines of a returns-of-goods journal, with the goods' name; no position and no order.
TDataSetDecl GoodsReturnLines(const QString& table, const char* generator) {
  // Being static, this list is built once and shared by the calls for both tables, so it must not
  // depend on the arguments and both tables must have all these columns. DELETED is left out: an
  // ordinary save does not touch the mark, which is set by the delete statement.
  static const QStringList written = {"ID",     "RETURN_ID", "TOVAR_ID", "TOVAR_CODE",
                                      "AMOUNT", "PRICE",     "NOTE",     "SERIAL"};
  // The names are qualified because both joined tables have an ID, and a bare one would be
  // ambiguous. The goods' name has no alias of its own and arrives as NAME, so the grids over
  // these lines must ask for NAME, not for TOVAR_NAME as the journals over views do.
  const QString fields = QStringLiteral(
      "B.ID, B.RETURN_ID, B.TOVAR_ID, B.TOVAR_CODE, T.NAME, B.AMOUNT, B.PRICE, B.NOTE, B.SERIAL, "
      "B.DELETED");
  // The left join keeps a line whose TOVAR_ID is empty or not found in R_TOVAR; it is listed with
  // an empty name, where an inner join would hide it. The spaces at both ends matter, since the
  // field list and the where clause are attached directly.
  const QString from = " from " + table + " B left join R_TOVAR T on T.ID = B.TOVAR_ID ";
  // The select and the refresh are made of the same fields and join, so a re-read line fills the
  // same columns, the name included. The refresh does not test DELETED, so a line can still be
  // re-read by its ID after it is marked. As above, mid(1) removes ID and leaves the update the
  // other seven columns, from RETURN_ID to SERIAL.
  return {.SelectSQL = "select " + fields + from +
                       "where B.RETURN_ID = :MAS_ID and (B.DELETED = 0 or :SHOWDEL = 1)",
          .InsertSQL = InsertOf(table, written),
          .UpdateSQL = UpdateOf(table, written.mid(1)),
          .DeleteSQL = "update " + table + " set DELETED = 1 where ID = :OLD_ID",
          .RefreshSQL = "select " + fields + from + "where B.ID = :ID",
          .KeyField = QStringLiteral("ID"),
          .Generator = QString::fromLatin1(generator)};
}

}  // namespace

// ---- Returns from buyers ----------------------------------------------------------------------

const TJournalDecl& TfrmDIReturn::Decl() {
  static const QString view = QStringLiteral("VW_INC_RETURN"),
                       lineView = QStringLiteral("VW_INC_RETURNBODY");
  // AMOUNT, INC_SUMM and OUT_SUMM of the header are read from the view and are not in its written
  // list; the editable figures are those of the lines. DELETED is read in both datasets but has no
  // grid column. PAPER_POS is written with each line and also orders them, so changing it moves
  // the line at the next reading. LinkField has to name the line column that the contents'
  // condition compares with MAS_ID, here RETURN_ID; the two must be changed together.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDIReturn"),
              .DocumentType = 11,
              .Title = QStringLiteral("Повернення від покупців"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8)"),
              .Headers = OverView(
                  view,
                  "ID, DOC_NUMBER, DOC_DATE, AMOUNT, INC_SUMM, OUT_SUMM, NOTE, INT_CONTRAGENT, "
                  "EXT_CONTRAGENT, OPERATOR, COMMITED, STORAGE, DELETED",
                  kCagentPeriod, "DOC_DATE desc, ID desc",
                  {"ID", "DOC_NUMBER", "DOC_DATE", "NOTE", "INT_CONTRAGENT", "EXT_CONTRAGENT",
                   "OPERATOR", "COMMITED", "STORAGE"},
                  "GEN_INC_RETURN_ID"),
              .Contents = OverView(
                  lineView,
                  "ID, RETURN_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, AMOUNT, INC_PRICE, "
                  "OUT_PRICE, NOTE, SERIAL, DELETED",
                  "RETURN_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)", "PAPER_POS",
                  {"ID", "RETURN_ID", "PAPER_POS", "TOVAR_ID", "TOVAR_CODE", "AMOUNT", "INC_PRICE",
                   "OUT_PRICE", "NOTE", "SERIAL"},
                  "GEN_INC_RETURNBODY_ID"),
              .HeaderColumns = {Shown("DOC_NUMBER", "Номер документу"), Shown("DOC_DATE", "Дата"),
                                Shown("AMOUNT", "Кількість", "0.###"),
                                Shown("INC_SUMM", "Прихідна сума", "0.00"),
                                Shown("OUT_SUMM", "Відпускна сума", "0.00"),
                                Shown("NOTE", "Примітка", "", 160), Hidden("ID", "ID"),
                                Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                                Hidden("EXT_CONTRAGENT", "EXT_CONTRAGENT"),
                                Hidden("OPERATOR", "OPERATOR"), Hidden("COMMITED", "Проведено"),
                                Hidden("STORAGE", "Склад")},
              .ContentColumns =
                  {Shown("PAPER_POS", "№ п/п", "", 50), Shown("TOVAR_CODE", "Код товару", "", 120),
                   Shown("TOVAR_NAME", "Назва товару", "", 220),
                   Shown("AMOUNT", "Кількість", "0.###"),
                   Shown("INC_PRICE", "Прихідна ціна", "0.00"),
                   Shown("OUT_PRICE", "Продажна ціна", "0.00"), Shown("NOTE", "Примітка", "", 160),
                   Hidden("ID", "ID"), Hidden("RETURN_ID", "ІД повернення"),
                   Hidden("TOVAR_ID", "TOVAR_ID"), Hidden("SERIAL", "Серійний номер")}},
      .LinkField = QStringLiteral("RETURN_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocIncReturn"),
      .Caption = QStringLiteral("Повернення клієнтом")};
  // Later calls skip the building and return this same object, so there is one declaration for the
  // registry and for every window of the class.
  return decl;
}

// Decl() is static, so it can be called here before any part of the window exists. It refers to an
// object that outlives the windows, so nothing in the base can be left with a dangling reference
// to it.
TfrmDIReturn::TfrmDIReturn(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  // The same text as Doc.Name in the declaration above. The two are separate literals, so a rename
  // has to be made in both places.
  setObjectName(QStringLiteral("frmDIReturn"));
}

// ---- Returns to suppliers ---------------------------------------------------------------------

const TJournalDecl& TfrmDOReturn::Decl() {
  static const QString view = QStringLiteral("VW_OUT_RETURN"),
                       lineView = QStringLiteral("VW_OUT_RETURNBODY");
  // The counterparty condition takes types 0, 2 and 5, while returns from buyers take 0 and 3 to
  // 8, so types 0 and 5 pass in both journals. The header's PRICE is read from the view and not
  // written; the line's PRICE is written. PAPER_POS is hidden in this grid yet still orders the
  // lines, so it cannot be dropped from the field list. UpdateOnlyModified is set in this
  // declaration alone; the others in this file leave the default, so do not copy this block for a
  // new journal without deciding on it.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDOReturn"),
           .DocumentType = 12,
           .Title = QStringLiteral("Повернення постачальникам"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 2, 5)"),
           .Headers = OverView(
               view,
               "ID, DOC_NUMBER, DOC_DATE, AMOUNT, PRICE, INT_CONTRAGENT, EXT_CONTRAGENT, OPERATOR, "
               "COMMITED, STORAGE, DELETED",
               kCagentPeriod, "DOC_DATE desc, ID desc",
               {"ID", "DOC_NUMBER", "DOC_DATE", "INT_CONTRAGENT", "EXT_CONTRAGENT", "OPERATOR",
                "COMMITED", "STORAGE"},
               "GEN_OUT_RETURN_ID"),
           .Contents = OverView(
               lineView,
               "ID, RETURN_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, AMOUNT, PRICE, NOTE, "
               "SERIAL, DELETED",
               "RETURN_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)", "PAPER_POS",
               {"ID", "RETURN_ID", "PAPER_POS", "TOVAR_ID", "TOVAR_CODE", "AMOUNT", "PRICE", "NOTE",
                "SERIAL"},
               "GEN_OUT_RETURNBODY_ID"),
           .HeaderColumns =
               {Shown("DOC_NUMBER", "Номер документу"), Shown("DOC_DATE", "Дата документу"),
                Shown("AMOUNT", "Кількість", "0.###"), Shown("PRICE", "Сума", "0.00"),
                Hidden("ID", "Ідентифікатор"), Hidden("INT_CONTRAGENT", "Вн.контрагент"),
                Hidden("EXT_CONTRAGENT", "Зовн.контрагент"), Hidden("OPERATOR", "Оператор"),
                Hidden("COMMITED", "Проведено"), Hidden("STORAGE", "Склад")},
           .ContentColumns = {Shown("TOVAR_CODE", "Код товару", "", 120),
                              Shown("TOVAR_NAME", "Назва товару", "", 220),
                              Shown("AMOUNT", "Кількість", "0.###"), Shown("PRICE", "Ціна", "0.00"),
                              Shown("NOTE", "Примітка", "", 160),
                              Shown("SERIAL", "Серійний номер", "", 120), Hidden("ID", "ID"),
                              Hidden("TOVAR_ID", "ІД товару"), Hidden("PAPER_POS", "№ п/п"),
                              Hidden("RETURN_ID", "ІД повернення")}},
      .LinkField = QStringLiteral("RETURN_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::BeforePost,
      .LineKey = TFbKeyTaking::BeforePost,
      .UpdateOnlyModified = true,
      .ActionName = QStringLiteral("mniDocOutReturn"),
      .Caption = QStringLiteral("Повернення постачальнику")};
  return decl;
}

// The base gets the whole difference between this journal and its neighbours through Decl(); the
// class adds no set-up of its own beyond the object name.
TfrmDOReturn::TfrmDOReturn(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOReturn"));
}

// ---- Write-offs -------------------------------------------------------------------------------

const TJournalDecl& TfrmDIOff::Decl() {
  // These names are static so that the lambda below can use them without capturing them; as plain
  // local variables they would not compile there.
  static const QString view = QStringLiteral("VW_INT_OFF"),
                       lineView = QStringLiteral("VW_INT_OFFBODY");
  // The refresh statement written by hand below must return these same thirteen names. A column
  // added here and not there would be present in the opened list but missing when a single
  // document is re-read.
  static const QString headerFields = QStringLiteral(
      "ID, DOC_NUMBER, DOC_DATE, AMOUNT, STORAGE, INC_SUMM, OUT_SUMM, NOTE, CLOSECOUNT, "
      "INT_CONTRAGENT, OPERATOR, "
      "COMMITED, DELETED");
  // The lambda is called at once, which lets the declaration be changed after the first step of
  // its building and still end up const. The common builder fills in a refresh statement, then
  // that one field is replaced.
  static const TJournalDecl decl = [] {
    // Write-offs have no outer counterparty: the condition tests INT_CONTRAGENT and the period but
    // not MAS_ID, so the list does not depend on a selected counterparty. CLOSECOUNT and the sums
    // are read and not written, for the header as for the lines' INC_SUMM and OUT_SUMM. REASON is
    // a column of the line, so one act can hold goods written off for different reasons. This is
    // the one declaration in the file that sets ConvertTypes.
    TJournalDecl d{
        .Doc = {.Name = QStringLiteral("frmDIOff"),
                .DocumentType = 16,
                .Title = QStringLiteral("Акти списання"),
                .CagentCondition = QStringLiteral("CTYPE in (0, 1, 6, 7)"),
                .Headers = OverView(view, headerFields, "INT_CONTRAGENT = :INT_CA and " + kPeriod,
                                    "DOC_DATE desc, ID desc",
                                    {"ID", "DOC_NUMBER", "DOC_DATE", "STORAGE", "NOTE",
                                     "INT_CONTRAGENT", "OPERATOR", "COMMITED"},
                                    "GEN_INT_OFF_ID"),
                .Contents =
                    OverView(lineView,
                             "ID, OFF_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, REASON, "
                             "AMOUNT, INC_PRICE, "
                             "OUT_PRICE, NOTE, INC_SUMM, OUT_SUMM, DELETED",
                             "OFF_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)", "PAPER_POS",
                             {"ID", "OFF_ID", "PAPER_POS", "TOVAR_ID", "TOVAR_CODE", "REASON",
                              "AMOUNT", "INC_PRICE", "OUT_PRICE", "NOTE"},
                             "GEN_INT_OFFBODY_ID"),
                .HeaderColumns = {Shown("DOC_NUMBER", "Номер документу"), Shown("DOC_DATE", "Дата"),
                                  Shown("AMOUNT", "Кількість", "0.###"), Shown("STORAGE", "Склад"),
                                  Shown("INC_SUMM", "Прихід.сума", "0.00"),
                                  Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                  Shown("NOTE", "Примітка", "", 160),
                                  Shown("CLOSECOUNT", "К-ть редагувань"), Hidden("ID", "ID"),
                                  Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                                  Hidden("OPERATOR", "OPERATOR"), Hidden("COMMITED", "COMMITED")},
                .ContentColumns = {Shown("PAPER_POS", "№ п/п", "", 50),
                                   Shown("TOVAR_CODE", "Код товару", "", 120),
                                   Shown("TOVAR_NAME", "Назва товару", "", 220),
                                   Shown("REASON", "Причина списання", "", 160),
                                   Shown("AMOUNT", "Кількість", "0.###"),
                                   Shown("INC_PRICE", "Прихід.ціна", "0.00"),
                                   Shown("OUT_PRICE", "Відпуск.ціна", "0.00"),
                                   Shown("NOTE", "Примітка", "", 160),
                                   Shown("INC_SUMM", "Прихід.сума", "0.00"),
                                   Shown("OUT_SUMM", "Відпуск.сума", "0.00"), Hidden("ID", "ID"),
                                   Hidden("OFF_ID", "ІД акту списання"),
                                   Hidden("TOVAR_ID", "TOVAR_ID")}},
        .ConvertTypes = {2},
        .LinkField = QStringLiteral("OFF_ID"),
        .Link = TLinkPolicy::Always,
        .HeaderKey = TFbKeyTaking::OnNewRecord,
        .LineKey = TFbKeyTaking::BeforePost,
        .ActionName = QStringLiteral("mniDocIntOff"),
        .Caption = QStringLiteral("Акти списання")};
    // A re-read header shows the totals of its live lines as they are now.
    d.Doc.Headers.RefreshSQL = QStringLiteral(
        "select H.ID, H.DOC_NUMBER, H.DOC_DATE, "
        "cast((select coalesce(sum(B.AMOUNT), 0) from INT_OFFBODY B where B.OFF_ID = H.ID and "
        "B.DELETED = 0) "
        "as numeric(15, 3)) as AMOUNT, H.STORAGE, "
        "cast((select coalesce(sum(B.AMOUNT * B.INC_PRICE), 0) from INT_OFFBODY B where B.OFF_ID = "
        "H.ID and B.DELETED = 0) "
        "as D_MONEY) as INC_SUMM, "
        "cast((select coalesce(sum(B.AMOUNT * B.OUT_PRICE), 0) from INT_OFFBODY B where B.OFF_ID = "
        "H.ID and B.DELETED = 0) "
        "as D_MONEY) as OUT_SUMM, "
        "H.NOTE, H.CLOSECOUNT, H.INT_CONTRAGENT, H.OPERATOR, H.COMMITED, H.DELETED from VW_INT_OFF "
        "H where H.ID = :ID");
    // By now the refresh counts the totals from the lines that are not deleted. Lines of 2 at
    // INC_PRICE 10.00 and 3 at 4.00, plus a deleted line of 5, give AMOUNT 5.000 and INC_SUMM
    // 32.00. With no live lines the sum is null, and coalesce turns it into 0. The casts fix the
    // result types, AMOUNT with three decimals. Each subquery is tied to the header by OFF_ID and
    // repeats the DELETED test; leaving it out of one would make the totals disagree.
    return d;
  }();
  return decl;
}

// The first window or the registration, whichever comes first, runs the lambda above; after that
// the finished declaration is reused.
TfrmDIOff::TfrmDIOff(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIOff"));
}

// ---- Returns of goods from suppliers and to buyers --------------------------------------------

namespace {
// ID stands first because OverTable drops the first entry for its update, which leaves seven
// columns to set. AMOUNT, PRICE and DELETED are absent, so saving a header of either goods-return
// journal does not overwrite its totals or its deletion mark.
const QStringList kGoodsReturnWritten = {"ID",       "DOC_NUMBER",     "DOC_DATE",
                                         "STORAGE",  "INT_CONTRAGENT", "EXT_CONTRAGENT",
                                         "OPERATOR", "COMMITED"};
// Read by both goods-return journals, so INC_RETURNG and OUT_RETURNG must both have all these
// columns. The names need no alias, since the header select reads one table without a join.
const QString kGoodsReturnFields = QStringLiteral(
    "ID, DOC_NUMBER, DOC_DATE, STORAGE, INT_CONTRAGENT, EXT_CONTRAGENT, AMOUNT, PRICE, OPERATOR, "
    "COMMITED, DELETED");
}  // namespace

const TJournalDecl& TfrmDIReturnG::Decl() {
  // The counterparty condition is that of returns to suppliers, as the goods come back from the
  // same side. Headers and lines go straight to the tables, so deleting either marks the row and
  // keeps it. The name column is NAME, as GoodsReturnLines returns it. NOTE and SERIAL are hidden
  // by default but are still read and written with the line. The lines have no PAPER_POS, neither
  // as a column nor as an order, unlike those of the journals over views.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDIReturnG"),
              .DocumentType = 20,
              .Title = QStringLiteral("Повернення від постачальників"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 2, 5)"),
              .Headers = OverTable(QStringLiteral("INC_RETURNG"), kGoodsReturnFields,
                                   kGoodsReturnWritten, "GEN_INC_RETURNG_ID"),
              .Contents =
                  GoodsReturnLines(QStringLiteral("INC_RETURNGBODY"), "GEN_INC_RETURNGBODY_ID"),
              .HeaderColumns = {Shown("DOC_NUMBER", "Номер документу"),
                                Shown("DOC_DATE", "Дата документу"), Shown("STORAGE", "Склад"),
                                Hidden("ID", "ІД"), Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                                Hidden("EXT_CONTRAGENT", "EXT_CONTRAGENT"),
                                Hidden("AMOUNT", "Кількість", "0.###"),
                                Hidden("PRICE", "Ціна", "0.00"), Hidden("OPERATOR", "Оператор"),
                                Hidden("COMMITED", "Проведено")},
              .ContentColumns = {Shown("TOVAR_CODE", "Код товару", "", 120),
                                 Shown("NAME", "Назва товару", "", 220),
                                 Shown("AMOUNT", "Кількість", "0.###"),
                                 Shown("PRICE", "Ціна", "0.00"), Hidden("ID", "ІД"),
                                 Hidden("RETURN_ID", "ІД повернення"),
                                 Hidden("TOVAR_ID", "ІД товару"), Hidden("NOTE", "Примітка"),
                                 Hidden("SERIAL", "Серійний номер")}},
      .DocumentName = QStringLiteral("Повернення товару від постачальників"),
      .LinkField = QStringLiteral("RETURN_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocIncReturnG"),
      .Caption = QStringLiteral("Повернення від постачальника")};
  // The two shared lists above are namespace-scope objects, so this function must not be called
  // from another file's static initialisers, where they might not be constructed yet.
  return decl;
}

// Like its siblings, this window is an ordinary TfrmJournal whose behaviour comes from the
// declaration; a change for this journal alone belongs there.
TfrmDIReturnG::TfrmDIReturnG(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIReturnG"));
}

const TJournalDecl& TfrmDOReturnG::Decl() {
  // The mirror of the previous journal: the same builders and lists over the OUT tables, with the
  // counterparty types of returns from buyers. The grids differ in what they show: here the
  // header's PRICE and the line's NOTE and SERIAL are visible, while the line's PRICE is hidden. A
  // change to GoodsReturnLines or to the shared lists reaches both journals, so a column for one
  // of them alone cannot simply be added there.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDOReturnG"),
              .DocumentType = 21,
              .Title = QStringLiteral("Повернення покупцям"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8)"),
              .Headers = OverTable(QStringLiteral("OUT_RETURNG"), kGoodsReturnFields,
                                   kGoodsReturnWritten, "GEN_OUT_RETURNG_ID"),
              .Contents =
                  GoodsReturnLines(QStringLiteral("OUT_RETURNGBODY"), "GEN_OUT_RETURNGBODY_ID"),
              .HeaderColumns = {Shown("DOC_NUMBER", "Номер документу"),
                                Shown("DOC_DATE", "Дата документу"), Shown("PRICE", "Сума", "0.00"),
                                Shown("STORAGE", "Склад"), Hidden("ID", "ІД"),
                                Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                                Hidden("EXT_CONTRAGENT", "Зовн. контрагент"),
                                Hidden("AMOUNT", "AMOUNT", "0.###"), Hidden("OPERATOR", "OPERATOR"),
                                Hidden("COMMITED", "COMMITED")},
              .ContentColumns = {Shown("TOVAR_CODE", "Код товару", "", 120),
                                 Shown("NAME", "Назва товару", "", 220),
                                 Shown("AMOUNT", "Кількість", "0.###"),
                                 Shown("NOTE", "Примітка", "", 160),
                                 Shown("SERIAL", "Серійний номер", "", 120), Hidden("ID", "ІД"),
                                 Hidden("TOVAR_ID", "TOVAR_ID"), Hidden("PRICE", "Ціна", "0.00"),
                                 Hidden("RETURN_ID", "ІД повернення")}},
      .DocumentName = QStringLiteral("Повернення товару клієнтам"),
      .LinkField = QStringLiteral("RETURN_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOutReturnG"),
      .Caption = QStringLiteral("Повернення клієнтові")};
  return decl;
}

// The object name below repeats Doc.Name, and the trailing G is all that tells it from the journal
// of returns to suppliers.
TfrmDOReturnG::TfrmDOReturnG(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOReturnG"));
}

// ---- Repairs ----------------------------------------------------------------------------------

const TJournalDecl& TfrmDIRepair::Decl() {
  // The view supplies names and prices beside the stored repair; what goes back to it is limited
  // by the written lists below.
  static const QString view = QStringLiteral("VW_INT_REPAIR"),
                       lineView = QStringLiteral("VW_INT_REPAIRBODY");
  // INC_REPAIR_TIME carries a time of day, so the condition casts it to a date: a repair taken at
  // 15:40 on the last day of the period is listed, while a plain comparison with that date would
  // stop at its midnight. The condition names no counterparty, so repairs of all of them are
  // listed together. OUT_REPAIR_TIME, the header's prices, TOVAR_NAME, the operators' names and
  // LASTSMS_TS are read but not written. Link is WhenEmpty here, unlike Always in the other
  // declarations of this file, and the key settings are the reverse of those for returns from
  // buyers.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDIRepair"),
           .DocumentType = 32,
           .Title = QStringLiteral("Ремонтні роботи"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 1)"),
           .Headers = OverView(
               view,
               "ID, INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, CLIENT_NAME, "
               "TOVAR_SERIAL, OUT_PRICE, SLL_PRICE, SUCCESS, FINISHED, TOVAR_NAME, INT_CONTRAGENT, "
               "EXT_CONTRAGENT, INC_OPERATOR_ID, OUT_OPERATOR_ID, REPEAT, REPAIR_BEFORE, "
               "REPAIR_NOTE, "
               "CLIENT_ADDRESS, TOVAR_ID, TOVAR_STATE, TOVAR_SERIAL_NEW, TOVAR_CODE, "
               "COMPLECTATION, "
               "INC_PRICE, COMMITED, CANCEL_REASON, CACHEDESK, STORAGE, INC_OPERATOR, "
               "EXT_OPERATOR, "
               "REPAIR_NOTE2, LASTSMS_TS, DELETED",
               "cast(INC_REPAIR_TIME as date) between :START_DATE and :STOP_DATE "
               "and (DELETED = 0 or :SHOWDEL = 1)",
               "INC_REPAIR_TIME desc, ID desc", {"ID",
                                                 "INT_CONTRAGENT",
                                                 "EXT_CONTRAGENT",
                                                 "INC_OPERATOR_ID",
                                                 "OUT_OPERATOR_ID",
                                                 "REPEAT",
                                                 "INC_REPAIR_TIME",
                                                 "REPAIR_NUMBER",
                                                 "REPAIR_DEFECT",
                                                 "REPAIR_BEFORE",
                                                 "REPAIR_NOTE",
                                                 "REPAIR_NOTE2",
                                                 "CLIENT_NAME",
                                                 "CLIENT_ADDRESS",
                                                 "TOVAR_ID",
                                                 "TOVAR_STATE",
                                                 "TOVAR_SERIAL",
                                                 "TOVAR_SERIAL_NEW",
                                                 "TOVAR_CODE",
                                                 "COMPLECTATION",
                                                 "FINISHED",
                                                 "SUCCESS",
                                                 "CANCEL_REASON",
                                                 "STORAGE",
                                                 "CACHEDESK",
                                                 "COMMITED"},
               "GEN_INT_REPAIR_ID"),
           .Contents = OverView(
               lineView,
               "ID, REPAIR_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, "
               "TOVAR_INC, "
               "TOVAR_OUT, TOVAR_SLL, TOVAR_SERIAL, OPERATOR_NAME, OPERATOR_ID, NOTE, DELETED",
               "REPAIR_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)", "PAPER_POS",
               {"ID", "REPAIR_ID", "PAPER_POS", "TOVAR_ID", "TOVAR_CODE", "TOVAR_AMOUNT",
                "TOVAR_INC", "TOVAR_OUT", "TOVAR_SLL", "TOVAR_SERIAL", "OPERATOR_ID", "NOTE"},
               "GEN_INT_REPAIRBODY_ID"),
           .HeaderColumns = {Shown("INC_REPAIR_TIME", "Час прийому", "dd.MM.yy hh:mm", 110),
                             Shown("OUT_REPAIR_TIME", "Час видачі", "dd.MM.yy hh:mm", 110),
                             Shown("REPAIR_NUMBER", "Номер"),
                             Shown("REPAIR_DEFECT", "Заявлений дефект", "", 160),
                             Shown("CLIENT_NAME", "Клієнт", "", 140),
                             Shown("TOVAR_SERIAL", "Серійний номер", "", 120),
                             Shown("OUT_PRICE", "Ціна ремонту", "0.00"),
                             Shown("SLL_PRICE", "Оплачено", "0.00"),
                             Shown("SUCCESS", "Успішно"),
                             Shown("FINISHED", "Завершено"),
                             Shown("TOVAR_NAME", "Назва виробу", "", 160),
                             Hidden("ID", "ІД"),
                             Hidden("INT_CONTRAGENT", "INT_CONTRAGENT"),
                             Hidden("EXT_CONTRAGENT", "EXT_CONTRAGENT"),
                             Hidden("INC_OPERATOR_ID", "ІД прийомщика"),
                             Hidden("OUT_OPERATOR_ID", "ІД видавальщика"),
                             Hidden("REPEAT", "Повторно"),
                             Hidden("REPAIR_BEFORE", "Зробити до", "dd.MM.yy hh:mm"),
                             Hidden("REPAIR_NOTE", "Примітка"),
                             Hidden("CLIENT_ADDRESS", "Адреса клієнта"),
                             Hidden("TOVAR_ID", "ІД виробу"),
                             Hidden("TOVAR_STATE", "Стан виробу"),
                             Hidden("TOVAR_SERIAL_NEW", "Новий серійний номер"),
                             Hidden("TOVAR_CODE", "Код виробу"),
                             Hidden("COMPLECTATION", "Комплектація"),
                             Hidden("INC_PRICE", "Вх.ціна", "0.00"),
                             Hidden("COMMITED", "Видано"),
                             Hidden("CANCEL_REASON", "Код відмови"),
                             Hidden("CACHEDESK", "Місце прийомки"),
                             Hidden("STORAGE", "Сервіс"),
                             Hidden("INC_OPERATOR", "Прийняв в ремонт"),
                             Hidden("EXT_OPERATOR", "Видав з ремонту"),
                             Hidden("REPAIR_NOTE2", "Нотатка"),
                             Hidden("LASTSMS_TS", "Час відправки СМС")},
           .ContentColumns =
               {Shown("TOVAR_CODE", "Код товару", "", 120),
                Shown("TOVAR_NAME", "Назва товару", "", 220),
                Shown("TOVAR_AMOUNT", "Кількість", "0.###"), Shown("TOVAR_INC", "Вх.ціна", "0.00"),
                Shown("TOVAR_OUT", "Ціна", "0.00"), Shown("TOVAR_SLL", "Оплачено", "0.00"),
                Shown("TOVAR_SERIAL", "Серійний номер", "", 120),
                Shown("OPERATOR_NAME", "Майстер", "", 140), Shown("NOTE", "Примітка", "", 160),
                Hidden("ID", "ІД"), Hidden("REPAIR_ID", "ІД ремонту"), Hidden("PAPER_POS", "№ п/п"),
                Hidden("TOVAR_ID", "TOVAR_ID"), Hidden("OPERATOR_ID", "ІД майстра")}},
      // A part line posted here belongs to the current repair (the schema refuses orphans).
      .LinkField = QStringLiteral("REPAIR_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::BeforePost,
      .LineKey = TFbKeyTaking::OnNewRecord,
      .ActionName = QStringLiteral("mniDocIntRepair"),
      .Caption = QStringLiteral("Ремонтні роботи")};
  return decl;
}

// Besides its declaration this window has code of its own, the defaults for a new repair that
// follow.
TfrmDIRepair::TfrmDIRepair(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIRepair"));
}

// Fills in what a new repair needs beyond the base's defaults: the time of acceptance and, when a
// user is known, the accepting operator. The values go into the record being edited and are not
// saved here.
void TfrmDIRepair::fdsHeadersNewRecord() {
  // The base goes first so that the values set below are the last to be written and stand if it
  // fills the same fields.
  TfrmJournal::fdsHeadersNewRecord();
  // The list filters on this field, and a null date satisfies no between, so a repair saved
  // without it would be missing from every period. The full time is kept, since the grid shows
  // hours and minutes and the order within a day relies on it.
  fdsHeaders->SetFieldValue(QStringLiteral("INC_REPAIR_TIME"), Clock().Now());
  // The operator is set only when there is a main window and its session has a positive user id.
  // User 17 is written as 17; with an id of 0, or without a main window, the field stays as the
  // base left it instead of getting an id that belongs to nobody. The null test must come first,
  // as the session is reached through that pointer.
  if (TfrmParentMain* main = Context().Main; main && main->Session().UserID() > 0)
    fdsHeaders->SetFieldValue(QStringLiteral("INC_OPERATOR_ID"), main->Session().UserID());
}

// Adds one registry entry for each journal. The window class and the declaration are passed
// separately, so both must name the same class on a line: a mismatch could compile and tie one
// journal's window to another's declaration. Calling Decl() here also builds the declarations at
// registration, before a window of these classes is opened through the registry.
void RegisterSmallJournalWindows(TWindowRegistry& registry) {
  registry.Register(JournalEntry<TfrmDIReturn>(TfrmDIReturn::Decl()));
  registry.Register(JournalEntry<TfrmDOReturn>(TfrmDOReturn::Decl()));
  registry.Register(JournalEntry<TfrmDIOff>(TfrmDIOff::Decl()));
  registry.Register(JournalEntry<TfrmDIMove>(TfrmDIMove::Decl()));
  registry.Register(JournalEntry<TfrmDIReturnG>(TfrmDIReturnG::Decl()));
  registry.Register(JournalEntry<TfrmDOReturnG>(TfrmDOReturnG::Decl()));
  // A new small journal needs its own line in this list; defining the class and its Decl() does
  // not register it.
  registry.Register(JournalEntry<TfrmDIRepair>(TfrmDIRepair::Decl()));
}
