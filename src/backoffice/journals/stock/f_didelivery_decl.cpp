// The incoming delivery journal's declaration: its statements, columns and captions.
#include "f_didelivery.h"

namespace {

// Shared by the header select and its refresh, so a refreshed row has the same fields as a listed
// one. ALIAS, S_SUMM, OPERATOR_NAME, CLOSECOUNT, DAILY_INC, DAILY_OUT and DELETED are only read:
// neither the insert nor the update list names them. AVGADDON and REDUCE must stay here, because
// the form reacts to changes of these two dataset fields by name. Adjoining string pieces are
// joined as they stand, so each piece but the last has to end with a comma and a space, or two
// names would run together.
const QString kHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, ALIAS, REASON, DOC_NUMBER, DOC_DATE, EXT_DATE, AMOUNT, "
    "PRICE, "
    "CORRECT_PRICE, C_SUMM, EXT_PRICE, S_SUMM, SENDER, RECEIVER, OPERATOR, OPERATOR_NAME, NOTE, "
    "COMMITED, STORAGE, "
    "CURRENCY, COURCE, CLOSECOUNT, AVGADDON, REDUCE, DAILY_INC, DAILY_OUT, IS_EXCISE, DELETED");

// Serves the line select and the line refresh alike. A field added here is only shown; to be saved
// it must also go into kLineWritten. PRICE_CHANGED has to remain even though its column is hidden
// by default, since the form looks it up in the dataset to colour the row, and without it the
// colouring would silently stop. INT_EAN13, EXT_EAN13 and NAME are likewise read by the form after
// a post, for the stock shown in the status line.
const QString kLineFields = QStringLiteral(
    "ID, DELIVERY_ID, PAPER_POS, TOVAR_ID, NAME, SEC_NAME, AMOUNT, PRICE, SELL_PRICE, ADDON, SUMM, "
    "SPRC, C_PRICE, "
    "C_SUMM, EXT_EAN13, INT_EAN13, NOTE, PRINT_LABELS, REST_STORAGE, TOVAR_STATE, TERM_GOOD, "
    "TERM_WARN, SERIALS, "
    "PTYPE, REAPPRISED_STOR, REAPPRISED_GLOB, CONCURRENCE_TYPE, RELEVANTS, PRICE_CHANGED, "
    "TOVAR_EXTARTICLE, "
    "GROUP_ID, GROUP_NAME, EXCISE_MARK, DELETED");

// The line fields the insert writes (all but the view's computed ones and ADDON); the
// update adds ADDON. SERIALS is the count of stored serial numbers, never written.
const QStringList kLineWritten = {"DELIVERY_ID",
                                  "PAPER_POS",
                                  "TOVAR_ID",
                                  "SEC_NAME",
                                  "AMOUNT",
                                  "PRICE",
                                  "SELL_PRICE",
                                  "C_PRICE",
                                  "EXT_EAN13",
                                  "INT_EAN13",
                                  "NOTE",
                                  "PRINT_LABELS",
                                  "TOVAR_STATE",
                                  "TERM_GOOD",
                                  "TERM_WARN",
                                  "PTYPE",
                                  "REAPPRISED_STOR",
                                  "REAPPRISED_GLOB",
                                  "CONCURRENCE_TYPE",
                                  "RELEVANTS",
                                  "TOVAR_EXTARTICLE",
                                  "EXCISE_MARK"};

// Declares a column that is not shown by default. Field names and formats here are plain ASCII, so
// Latin-1 is enough for them, but the captions are Ukrainian and must be read as UTF-8 or they
// would turn into wrong letters.
TColumnDecl Hidden(const char* field, const char* caption, const char* format = "") {
  // Members not named here keep the defaults of TColumnDecl. A column that also needs a width, a
  // check box or the read-only mark is therefore written out in full in the tables below, as
  // SERIALS and COMMITED are, and so is DELETED, which sets Visible to false as well.
  return {.Field = QString::fromLatin1(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = false,
          .Format = QString::fromLatin1(format)};
}

}  // namespace

// Builds the declaration on the first call and returns the same object each time after that. The
// constructor hands it to the journal base, which takes from it the statements, columns and key
// rules. The lists at the top of the file are initialised at program start, so Decl must not be
// called from the initialiser of a global object in another source file: the order between files
// is not fixed, and the strings could still be empty.
const TJournalDecl& TfrmDIDelivery::Decl() {
  // ID has to stay first, because the update list below is made by cutting off the first element.
  // AVGADDON, REDUCE and IS_EXCISE are missing on purpose of the statement: an insert does not
  // send them, and they reach the database only by a later update of the header.
  static const QStringList headerInsert = {
      "ID",       "INT_CONTRAGENT", "EXT_CONTRAGENT", "REASON",   "DOC_NUMBER",
      "DOC_DATE", "EXT_DATE",       "AMOUNT",         "PRICE",    "CORRECT_PRICE",
      "C_SUMM",   "EXT_PRICE",      "SENDER",         "RECEIVER", "OPERATOR",
      "NOTE",     "COMMITED",       "STORAGE",        "CURRENCY", "COURCE"};
  // mid(1) drops ID, so the update does not assign the key; 20 inserted names become 19, and the
  // three added ones make 22. REDUCE must be in this list, since a confirmed discount is saved by
  // an ordinary post of the header. A mark-up chosen by the user takes another way, a separate
  // statement that also carries the choice of lines, but AVGADDON is still written back with any
  // other header save.
  static const QStringList headerUpdate =
      headerInsert.mid(1) + QStringList{"AVGADDON", "REDUCE", "IS_EXCISE"};
  // MAS_ID means two things here. In the header select it is the supplier, and -1 lifts the
  // filter: 57 lists the deliveries of supplier 57 only, -1 those of all suppliers. In the line
  // select it is the delivery whose lines are read. Both selects leave out deleted rows unless
  // SHOWDEL is 1, and the date range includes both its ends. Each selected field has a column
  // entry below, so a field added to a select needs one too. Designated initialisers must follow
  // the order of the members in the structs.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDIDelivery"),
           .DocumentType = 1,
           .Title = QStringLiteral("Прихідні накладні"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 2, 5)"),
           .Headers =
               {.SelectSQL =
                    "select " + kHeaderFields +
                    " from VW_INC_DELIVERY "
                    "where (EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and INT_CONTRAGENT = :INT_CA "
                    "and DOC_DATE between :START_DATE and :STOP_DATE and (DELETED = 0 or :SHOWDEL "
                    "= 1) "
                    "order by DOC_DATE desc, ID desc",
                .InsertSQL = InsertOf(QStringLiteral("VW_INC_DELIVERY"), headerInsert),
                .UpdateSQL = UpdateOf(QStringLiteral("VW_INC_DELIVERY"), headerUpdate),
                .DeleteSQL = QStringLiteral("delete from VW_INC_DELIVERY where ID = :OLD_ID"),
                .RefreshSQL = "select " + kHeaderFields + " from VW_INC_DELIVERY where ID = :ID",
                .KeyField = QStringLiteral("ID"),
                .Generator = QStringLiteral("GEN_INC_DELIVERY_ID")},
           .Contents = {.SelectSQL = "select " + kLineFields +
                                     " from VW_INC_DELIVERYBODY "
                                     "where DELIVERY_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = "
                                     "1) order by PAPER_POS",
                        .InsertSQL = InsertOf(QStringLiteral("VW_INC_DELIVERYBODY"),
                                              QStringList{"ID"} + kLineWritten),
                        .UpdateSQL = UpdateOf(QStringLiteral("VW_INC_DELIVERYBODY"),
                                              kLineWritten + QStringList{"ADDON"}),
                        .DeleteSQL =
                            QStringLiteral("delete from VW_INC_DELIVERYBODY where ID = :OLD_ID"),
                        .RefreshSQL =
                            "select " + kLineFields + " from VW_INC_DELIVERYBODY where ID = :ID",
                        .KeyField = QStringLiteral("ID"),
                        .Generator = QStringLiteral("GEN_INC_DELIVERYBODY_ID")},
           .HeaderColumns = {{.Field = "ALIAS", .Caption = "Постачальник", .Width = 140},
                             {.Field = "DOC_NUMBER", .Caption = "Номер"},
                             {.Field = "DOC_DATE", .Caption = "Дата приходу"},
                             {.Field = "EXT_DATE", .Caption = "Дата виписки"},
                             {.Field = "PRICE", .Caption = "Сума", .Format = "0.00"},
                             {.Field = "S_SUMM", .Caption = "Продажна сума", .Format = "0.00"},
                             {.Field = "OPERATOR_NAME",
                              .Caption = "Імя оператора",
                              .Width = 120,
                              .ReadOnly = true},
                             {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
                             {.Field = "STORAGE", .Caption = "Склад", .Width = 120},
                             {.Field = "CLOSECOUNT", .Caption = "К-ть редагувань"},
                             Hidden("ID", "Ідентифікатор"),
                             Hidden("INT_CONTRAGENT", "Вн.контрагент"),
                             Hidden("EXT_CONTRAGENT", "Зовн.контрагент"),
                             Hidden("REASON", "Причина"),
                             Hidden("AMOUNT", "Кількість", "0.###"),
                             Hidden("CORRECT_PRICE", "Корегуюча сума", "0.00"),
                             Hidden("C_SUMM", "Сума у валюті", "0.00"),
                             Hidden("EXT_PRICE", "Витрати", "0.00"),
                             Hidden("SENDER", "Відправив"),
                             Hidden("RECEIVER", "Одержав"),
                             Hidden("OPERATOR", "ІД оператора"),
                             {.Field = "COMMITED",
                              .Caption = "Завершена",
                              .DefaultVisible = false,
                              .CheckBox = true},
                             Hidden("CURRENCY", "Валюта"),
                             Hidden("COURCE", "Курс", "#.00##"),
                             Hidden("AVGADDON", "Націнка", "0"),
                             Hidden("REDUCE", "Знижка", "0"),
                             Hidden("DAILY_INC", "Денна прихід.сума", "0.00"),
                             Hidden("DAILY_OUT", "Денна продаж.сума", "0.00"),
                             {.Field = "IS_EXCISE",
                              .Caption = "Акциз",
                              .DefaultVisible = false,
                              .CheckBox = true},
                             {.Field = "DELETED",
                              .Caption = "Видалено",
                              .DefaultVisible = false,
                              .Visible = false}},
           .ContentColumns =
               {{.Field = "PAPER_POS", .Caption = "№ п/п", .Width = 50},
                {.Field = "NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
                {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.###"},
                {.Field = "PRICE", .Caption = "Ціна", .Format = "0.00##"},
                {.Field = "SELL_PRICE", .Caption = "Відпускна ціна", .Format = "0.00##"},
                {.Field = "ADDON", .Caption = "Націнка", .Format = "0"},
                {.Field = "SUMM", .Caption = "Сума", .Format = "0.00", .ReadOnly = true},
                {.Field = "SPRC", .Caption = "Відпускна сума", .Format = "0.00", .ReadOnly = true},
                {.Field = "EXT_EAN13", .Caption = "Зовнішній код", .Width = 150},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
                {.Field = "PRINT_LABELS", .Caption = "Друк етикеток"},
                {.Field = "REST_STORAGE",
                 .Caption = "Залишок по відділу",
                 .Format = "0.###",
                 .ReadOnly = true},
                {.Field = "TOVAR_STATE", .Caption = "Стан товару"},
                Hidden("ID", "ІД"),
                Hidden("DELIVERY_ID", "ІД накладної"),
                Hidden("TOVAR_ID", "ІД товару"),
                Hidden("SEC_NAME", "Додаткова назва"),
                Hidden("C_PRICE", "Ціна у валюті", "0.00##"),
                Hidden("C_SUMM", "Сума у валюті", "0.00"),
                Hidden("INT_EAN13", "Внутрішній код"),
                Hidden("TERM_GOOD", "Придатний до"),
                Hidden("TERM_WARN", "Попереджувати з"),
                {.Field = "SERIALS",
                 .Caption = "Серійні номери",
                 .DefaultVisible = false,
                 .ReadOnly = true},
                Hidden("PTYPE", "Тип позиції"),
                Hidden("REAPPRISED_STOR", "Дооцінено по складу", "0.###"),
                Hidden("REAPPRISED_GLOB", "Дооцінено всього", "0.###"),
                Hidden("CONCURRENCE_TYPE", "Тип співпадіння"),
                Hidden("RELEVANTS", "Подібні"),
                Hidden("PRICE_CHANGED", "Ціна змінилась"),
                Hidden("TOVAR_EXTARTICLE", "Артикул постачальника"),
                Hidden("GROUP_ID", "Ідентифікатор групи"),
                Hidden("GROUP_NAME", "Назва групи"),
                Hidden("EXCISE_MARK", "Акцизна марка"),
                {.Field = "DELETED",
                 .Caption = "Видалено",
                 .DefaultVisible = false,
                 .Visible = false}}},
      .ConvertTypes = {2, 8, 10},
      .LinkField = QStringLiteral("DELIVERY_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::BeforePost,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocIncDelivery"),
      .Caption = QStringLiteral("Прихідні накладні")};
  // The object is a function static, so the reference stays valid until the program ends and may
  // be kept by the journals built on it. It is const and shared by all of them, so a change meant
  // for one window belongs in that window's grid, as with the pick lists, and not here.
  return decl;
}
