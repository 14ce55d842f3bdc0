// The stock-taking journal's declaration: its statements, columns and captions.
#include "f_direvision.h"

namespace {
// Shared by the header list and its single-row refresh, so that a document re-read after saving
// has the same columns as the opened list. The two statements read one plain view, which is why
// these names carry no alias. AMOUNT, LACK_SUMM, OVER_SUMM and DIFF_SUMM are read here but named
// in neither the insert nor the update, so a value put in them on the client is not saved by those
// statements.
const QString kRevisionHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, DOC_NUMBER, DOC_DATE, INC_PRICE, PRICE, STORAGE, OPERATOR, GROUP_ID, "
    "NOTE, COMMITED, "
    "DELETED, GIVEN_ONLY, AMOUNT, LACK_SUMM, OVER_SUMM, DIFF_SUMM");
// The items must be bare column names parted by exactly a comma and a space, because
// RevisionPrefixed splits on that pair; each literal piece therefore ends with it. An expression
// such as coalesce(A, 0) would be cut in two and come out as B.coalesce(A, B.0). TOVAR_NAME,
// OFFSET_AMOUNT, OFFS_INC_SUMM, OFFS_OUT_SUMM and GROUP_ID are read with the line, but the insert
// and update below leave them out.
const QString kRevisionLineFields = QStringLiteral(
    "ID, REVISION_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, AMOUNT, OFFSET_AMOUNT, "
    "INC_PRICE, PRICE, "
    "OFFS_INC_SUMM, OFFS_OUT_SUMM, REVISION_PART, NOTE, SERIAL, GROUP_ID, DELETED");

// Qualifies a column list for a statement that uses a table alias: "ID, NOTE" with alias B becomes
// "B.ID, B.NOTE". The lines' select needs this form, while their refresh takes the same list
// unprefixed, so one constant serves both and the two cannot drift apart.
QString RevisionPrefixed(const QString& fields, const QString& alias) {
  QStringList out;
  // The plus signs bind tighter than the stream operator, so alias, dot and name are joined first
  // and appended as one list item. The order of the input is kept.
  for (const QString& f : fields.split(QStringLiteral(", "))) out << alias + QLatin1Char('.') + f;
  // Joining with the separator used for the split gives back a list of the same shape, ready to
  // stand between select and from.
  return out.join(QStringLiteral(", "));
}

}  // namespace

// The header list takes both end dates of the period and hides deleted documents unless SHOWDEL is
// 1; the newest date comes first, and ID decides within a day. The insert writes literal zeros for
// COMMITED, DELETED and GIVEN_ONLY, so a new document starts with all three unset whatever the
// record holds, and a later update is what changes them. Updates and deletes find the row by
// OLD_ID, apart from the ID parameter used by insert and refresh.
const TJournalDecl& TfrmDIRevision::Decl() {
  // For the lines, TREE collects the chosen group and its descendants: group 5 with child 7 and
  // grandchild 9 gives 5, 7 and 9. The test G.ID <> 0 keeps a zero row that is its own parent from
  // recursing endlessly. Goods are matched with exists, not a join, so goods attached to both 7
  // and 9 still give one line. GROUP_ID 0 bypasses the match, which also shows lines whose goods
  // are in no group. The REVISIONPART placeholder carries 1 = 1, true for any row; whatever
  // replaces it must be a complete condition too.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDIRevision"),
           .DocumentType = 4,
           .Title = QStringLiteral("Інвентаризація"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 1, 6, 7)"),
           .Headers = {.SelectSQL = "select " + kRevisionHeaderFields +
                                    " from VW_INT_REVISION "
                                    "where DOC_DATE between :START_DATE and :STOP_DATE and "
                                    "(DELETED = 0 or :SHOWDEL = 1) "
                                    "order by DOC_DATE desc, ID desc",
                       .InsertSQL =
                           QStringLiteral("insert into VW_INT_REVISION (ID, INT_CONTRAGENT, "
                                          "DOC_NUMBER, DOC_DATE, INC_PRICE, PRICE, STORAGE, "
                                          "OPERATOR, GROUP_ID, NOTE, COMMITED, DELETED, "
                                          "GIVEN_ONLY) values (:ID, :INT_CONTRAGENT, :DOC_NUMBER, "
                                          ":DOC_DATE, :INC_PRICE, :PRICE, :STORAGE, :OPERATOR, "
                                          ":GROUP_ID, :NOTE, 0, 0, 0)"),
                       .UpdateSQL = QStringLiteral(
                           "update VW_INT_REVISION set INT_CONTRAGENT = :INT_CONTRAGENT, "
                           "DOC_NUMBER = :DOC_NUMBER, "
                           "DOC_DATE = :DOC_DATE, INC_PRICE = :INC_PRICE, PRICE = :PRICE, STORAGE "
                           "= :STORAGE, "
                           "OPERATOR = :OPERATOR, GROUP_ID = :GROUP_ID, NOTE = :NOTE, COMMITED = "
                           ":COMMITED, "
                           "DELETED = :DELETED, GIVEN_ONLY = :GIVEN_ONLY where ID = :OLD_ID"),
                       .DeleteSQL =
                           QStringLiteral("delete from VW_INT_REVISION where ID = :OLD_ID"),
                       .RefreshSQL = "select " + kRevisionHeaderFields +
                                     " from VW_INT_REVISION where ID = :ID",
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_INT_REVISION_ID")},
           // The lines of the group chosen in the tree and its subgroups (GROUP_ID 0: all lines).
           .Contents =
               {.SelectSQL = "with recursive TREE as (select ID from R_GROUPS where ID = :GROUP_ID "
                             "union all select G.ID from R_GROUPS G join TREE T on G.PARENT = T.ID "
                             "where G.ID <> 0) "
                             "select " +
                             RevisionPrefixed(kRevisionLineFields, QStringLiteral("B")) +
                             " from VW_INT_REVISIONBODY B "
                             "where B.REVISION_ID = :MAS_ID and (B.DELETED = 0 or :SHOWDEL = 1) "
                             "and (:GROUP_ID = 0 or exists (select 1 from C_GROUPTOVAR C join TREE "
                             "T on T.ID = C.GROUP_ID "
                             "where C.TOVAR_ID = B.TOVAR_ID)) and @@REVISIONPART%1 = 1@ order by "
                             "B.PAPER_POS",
                .InsertSQL = QStringLiteral(
                    "insert into VW_INT_REVISIONBODY (ID, REVISION_ID, PAPER_POS, TOVAR_ID, "
                    "TOVAR_CODE, AMOUNT, "
                    "INC_PRICE, PRICE, REVISION_PART, NOTE, SERIAL) values (:ID, :REVISION_ID, "
                    ":PAPER_POS, :TOVAR_ID, "
                    ":TOVAR_CODE, :AMOUNT, :INC_PRICE, :PRICE, :REVISION_PART, :NOTE, :SERIAL)"),
                .UpdateSQL = QStringLiteral("update VW_INT_REVISIONBODY set REVISION_ID = "
                                            ":REVISION_ID, PAPER_POS = :PAPER_POS, "
                                            "TOVAR_ID = :TOVAR_ID, TOVAR_CODE = :TOVAR_CODE, "
                                            "AMOUNT = :AMOUNT, INC_PRICE = :INC_PRICE, "
                                            "PRICE = :PRICE, REVISION_PART = :REVISION_PART, NOTE "
                                            "= :NOTE, SERIAL = :SERIAL, "
                                            "DELETED = :DELETED where ID = :OLD_ID"),
                .DeleteSQL = QStringLiteral("delete from VW_INT_REVISIONBODY where ID = :OLD_ID"),
                .RefreshSQL =
                    "select " + kRevisionLineFields + " from VW_INT_REVISIONBODY where ID = :ID",
                .KeyField = QStringLiteral("ID"),
                .Generator = QStringLiteral("GEN_INT_REVISIONBODY_ID")},
           .HeaderColumns =
               {{.Field = "DOC_NUMBER", .Caption = "Номер документу"},
                {.Field = "DOC_DATE", .Caption = "Дата"},
                {.Field = "INC_PRICE", .Caption = "Закуп.сума", .Format = "0.00", .ReadOnly = true},
                {.Field = "PRICE", .Caption = "Продаж.сума", .Format = "0.00", .ReadOnly = true},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
                {.Field = "GROUP_ID", .Caption = "Група товарів", .Width = 140},
                {.Field = "STORAGE", .Caption = "Склад", .Width = 120},
                {.Field = "ID", .Caption = "ІД", .DefaultVisible = false},
                {.Field = "INT_CONTRAGENT", .Caption = "Вн.к/агент", .DefaultVisible = false},
                {.Field = "AMOUNT",
                 .Caption = "Кількість",
                 .DefaultVisible = false,
                 .Format = "0.000",
                 .ReadOnly = true},
                {.Field = "OPERATOR", .Caption = "Оператор", .DefaultVisible = false},
                {.Field = "COMMITED",
                 .Caption = "Проведено",
                 .DefaultVisible = false,
                 .CheckBox = true},
                {.Field = "LACK_SUMM",
                 .Caption = "Сума нестачі",
                 .DefaultVisible = false,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "OVER_SUMM",
                 .Caption = "Сума надлишку",
                 .DefaultVisible = false,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "DIFF_SUMM",
                 .Caption = "Сума різниці",
                 .DefaultVisible = false,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "GIVEN_ONLY",
                 .Caption = "Лише задані",
                 .DefaultVisible = false,
                 .CheckBox = true}},
           .ContentColumns =
               {{.Field = "PAPER_POS", .Caption = "№ п/п", .Width = 50, .ReadOnly = true},
                {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 120},
                {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
                {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.000"},
                {.Field = "OFFSET_AMOUNT",
                 .Caption = "Розходження",
                 .Format = "0.000",
                 .ReadOnly = true},
                {.Field = "INC_PRICE", .Caption = "Собівартість", .Format = "0.00"},
                {.Field = "PRICE", .Caption = "Вартість", .Format = "0.00"},
                {.Field = "OFFS_INC_SUMM",
                 .Caption = "Собівартість розходження",
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "OFFS_OUT_SUMM",
                 .Caption = "Сума розходження",
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "REVISION_PART", .Caption = "Частина", .Width = 120},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
                {.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
                {.Field = "REVISION_ID", .Caption = "ІД ревізії", .DefaultVisible = false},
                {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                {.Field = "SERIAL", .Caption = "Серійний номер", .DefaultVisible = false},
                {.Field = "GROUP_ID",
                 .Caption = "ІД групи",
                 .DefaultVisible = false,
                 .ReadOnly = true}}},
      .LinkField = QStringLiteral("REVISION_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::BeforePost,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocIntRevision"),
      .Caption = QStringLiteral("Інвентаризація")};
  // The declaration is built on the first call and the same object is returned from then on, so
  // the reference stays valid until the program ends and callers may hold it without copying.
  return decl;
}
