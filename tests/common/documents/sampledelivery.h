/*
 * Describes one journal as data and binds it to a window class. A single static declaration
 * carries the SQL, keys, generators and columns, and the constructor hands it to the base, so this
 * header holds no behaviour of its own. Header rows are filtered by named parameters for the
 * counterparty, the date range and the deleted flag. Line rows are tied to a header through
 * MAS_ID, so a header has to be current before its lines can be read.
 */
#pragma once
// The sample journal: a small incoming delivery (document type 1) declared over the document
// window base, in the shape every real journal copies: its header and line statements, keys,
// generators, columns and captions, its counterparty condition, and nothing of the mechanics.

#include "forms/f_parentdoc.h"
#include "testmainwindow.h"

// Builds the declaration on the first call and returns the same object afterwards, so the
// reference stays valid while windows exist. Because the function is inline, every test source
// that includes this header shares that one object.
inline const TDocWindowDecl& SampleDeliveryDecl() {
  // Both the list query and the single-row refresh are concatenated from this string, so a
  // refreshed row has the same fields in the same order as the list. The insert and update
  // statements name their columns themselves, so a new writable field must be added there as well.
  static const QString headerFields = QStringLiteral(
      "ID, INT_CONTRAGENT, EXT_CONTRAGENT, ALIAS, DOC_NUMBER, DOC_DATE, AMOUNT, PRICE, S_SUMM, "
      "OPERATOR, NOTE, "
      "COMMITED, STORAGE, CURRENCY, COURCE, CLOSECOUNT, DELETED");
  // Shared by the line list and its refresh. NAME and SUMM are read here but written by neither
  // the insert nor the update, which is why their columns are read-only. PAPER_POS and DELETED are
  // absent from the insert and can be changed through the update.
  static const QString lineFields = QStringLiteral(
      "ID, DELIVERY_ID, PAPER_POS, TOVAR_ID, NAME, INT_EAN13, EXT_EAN13, AMOUNT, PRICE, "
      "SELL_PRICE, SUMM, NOTE, "
      "TOVAR_EXTARTICLE, DELETED");
  // Has to follow the two field lists, because static locals are initialised in the order control
  // reaches them. Designated initialisers must also keep the member order of the struct. In the
  // header query a MAS_ID of 902 lists that supplier's documents, while -1 lifts the supplier
  // condition; the INT_CA, date and deleted conditions apply in both cases. Updates and deletes
  // find their row by OLD_ID.
  static const TDocWindowDecl decl{
      .Name = QStringLiteral("frmSampleDelivery"),
      .DocumentType = 1,
      .Title = QStringLiteral("Прихідні накладні"),
      .CagentCondition = QStringLiteral("CTYPE in (0, 2, 5)"),
      .Headers =
          {.SelectSQL =
               "select " + headerFields +
               " from VW_INC_DELIVERY "
               "where (EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and INT_CONTRAGENT = :INT_CA "
               "and DOC_DATE between :START_DATE and :STOP_DATE and (DELETED = 0 or :SHOWDEL = 1) "
               "order by DOC_DATE desc, ID desc",
           .InsertSQL = QStringLiteral(
               "insert into VW_INC_DELIVERY (ID, INT_CONTRAGENT, EXT_CONTRAGENT, DOC_NUMBER, "
               "DOC_DATE, "
               "OPERATOR, NOTE, COMMITED, STORAGE, CURRENCY, COURCE) values (:ID, :INT_CONTRAGENT, "
               ":EXT_CONTRAGENT, :DOC_NUMBER, :DOC_DATE, :OPERATOR, :NOTE, :COMMITED, :STORAGE, "
               ":CURRENCY, :COURCE)"),
           .UpdateSQL = QStringLiteral(
               "update VW_INC_DELIVERY set INT_CONTRAGENT = :INT_CONTRAGENT, EXT_CONTRAGENT = "
               ":EXT_CONTRAGENT, "
               "DOC_NUMBER = :DOC_NUMBER, DOC_DATE = :DOC_DATE, OPERATOR = :OPERATOR, NOTE = "
               ":NOTE, "
               "COMMITED = :COMMITED, STORAGE = :STORAGE, CURRENCY = :CURRENCY, COURCE = :COURCE, "
               "DELETED = :DELETED where ID = :OLD_ID"),
           .DeleteSQL = QStringLiteral("delete from VW_INC_DELIVERY where ID = :OLD_ID"),
           .RefreshSQL = "select " + headerFields + " from VW_INC_DELIVERY where ID = :ID",
           .KeyField = QStringLiteral("ID"),
           .Generator = QStringLiteral("GEN_INC_DELIVERY_ID")},
      .Contents =
          {.SelectSQL =
               "select " + lineFields +
               " from VW_INC_DELIVERYBODY "
               "where DELIVERY_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by PAPER_POS",
           .InsertSQL = QStringLiteral(
               "insert into VW_INC_DELIVERYBODY (ID, DELIVERY_ID, TOVAR_ID, INT_EAN13, EXT_EAN13, "
               "AMOUNT, "
               "PRICE, SELL_PRICE, NOTE, TOVAR_EXTARTICLE) values (:ID, :MAS_ID, :TOVAR_ID, "
               ":INT_EAN13, "
               ":EXT_EAN13, :AMOUNT, :PRICE, :SELL_PRICE, :NOTE, :TOVAR_EXTARTICLE)"),
           .UpdateSQL = QStringLiteral(
               "update VW_INC_DELIVERYBODY set TOVAR_ID = :TOVAR_ID, INT_EAN13 = :INT_EAN13, "
               "EXT_EAN13 = :EXT_EAN13, AMOUNT = :AMOUNT, PRICE = :PRICE, SELL_PRICE = "
               ":SELL_PRICE, "
               "NOTE = :NOTE, TOVAR_EXTARTICLE = :TOVAR_EXTARTICLE, PAPER_POS = :PAPER_POS, "
               "DELETED = :DELETED where ID = :OLD_ID"),
           .DeleteSQL = QStringLiteral("delete from VW_INC_DELIVERYBODY where ID = :OLD_ID"),
           .RefreshSQL = "select " + lineFields + " from VW_INC_DELIVERYBODY where ID = :ID",
           .KeyField = QStringLiteral("ID"),
           .Generator = QStringLiteral("GEN_INC_DELIVERYBODY_ID")},
      .HeaderColumns =
          {{.Field = "ALIAS", .Caption = "Постачальник", .Width = 140},
           {.Field = "DOC_NUMBER", .Caption = "Номер"},
           {.Field = "DOC_DATE", .Caption = "Дата приходу"},
           {.Field = "PRICE", .Caption = "Сума", .Format = "0.00"},
           {.Field = "S_SUMM", .Caption = "Продажна сума", .Format = "0.00"},
           {.Field = "NOTE", .Caption = "Примітка", .Width = 160},
           {.Field = "STORAGE", .Caption = "Склад", .Width = 120},
           {.Field = "CLOSECOUNT", .Caption = "К-ть редагувань"},
           {.Field = "COMMITED", .Caption = "Завершена", .DefaultVisible = false, .CheckBox = true},
           {.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false}},
      .ContentColumns = {
          {.Field = "PAPER_POS", .Caption = "№ п/п", .Width = 50, .ReadOnly = true},
          {.Field = "NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
          {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.###"},
          {.Field = "PRICE", .Caption = "Ціна", .Format = "0.00##"},
          {.Field = "SELL_PRICE", .Caption = "Відпускна ціна", .Format = "0.00##"},
          {.Field = "SUMM", .Caption = "Сума", .Format = "0.00", .ReadOnly = true},
          {.Field = "EXT_EAN13", .Caption = "Зовнішній код", .Width = 120},
          {.Field = "INT_EAN13", .Caption = "Внутрішній код", .Width = 120},
          {.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
          {.Field = "TOVAR_EXTARTICLE",
           .Caption = "Артикул постачальника",
           .DefaultVisible = false},
          {.Field = "NOTE", .Caption = "Примітка", .Width = 160}}};
  return decl;
}

// Adds no state to the base. The using declaration makes PostDefaults public here, so a test can
// call it directly.
class TfrmSampleDelivery : public TfrmParentDoc {
  Q_OBJECT
 public:
  // The default context is evaluated anew at each call that omits the argument, not once for the
  // class.
  explicit TfrmSampleDelivery(const TWindowContext& context = KorvenaTest::LivingContext())
      : TfrmParentDoc(SampleDeliveryDecl(), context) {}
  using TfrmParentDoc::PostDefaults;
};
