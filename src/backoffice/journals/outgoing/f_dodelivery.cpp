/*
 * Declares the outgoing deliveries journal and adds pricing, stock and totals behaviour around
 * saving. Changing the header mark-up posts the header at once, after which the lines are re-read
 * because the database reprices them. Changing a line's selling price only sets a flag; when the
 * line is posted, LineSaved() may store that price for the buyer, reports the stock, re-reads the
 * lines and renews the totals. That order matters, since the re-read replaces the row the earlier
 * steps read from.
 */
#include "f_dodelivery.h"

#include <QLabel>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_outdocs.h"

namespace {

// ALIAS, CLOSECOUNT, OPERATOR_NAME, the EMAIL columns and DELETED are loaded for display or
// filtering and appear in neither write list.
const QString kOutDeliveryHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, ALIAS, DOC_NUMBER, DOC_DATE, OUT_SUMM, SLL_SUMM, "
    "AVGADDON, AVGREDUCE, "
    "SENDER, RECEIVER, STORAGE, CLOSECOUNT, REASON, PDV_NUMBER, AMOUNT, INC_SUMM, COMMITED, NOTE, "
    "OPERATOR, "
    "OPERATOR_NAME, PAY_ID, OFFER, ORD_NUMBER, ORD_DATE, ORD_PERSON, CURRENCY, COURSE, EDRPN_INCL, "
    "EDRPN_SENT, "
    "EMAIL_SENT, EMAIL_TS, EMAIL_USER, DELETED");
// CURRENT_REST, the three sums, INC_CURRENCY, OUT_CURRENCY and DELETED are read only. A new column
// needs adding here first, or the select and the refresh will not deliver it.
const QString kOutDeliveryLineFields = QStringLiteral(
    "ID, DELIVERY_ID, PAPER_POS, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, TOVAR_SECNAME, AMOUNT, "
    "INC_PRICE, OUT_PRICE, "
    "SLL_PRICE, REDUCE, NOTE, INC_SUMM, OUT_SUMM, SLL_SUMM, CURRENT_REST, SER_NUMB, PTYPE, "
    "INC_CURRENCY, "
    "OUT_CURRENCY, SLL_CURRENCY, EXCISE_MARK, DELETED");

}  // namespace

// Returns one static declaration, built on first use. The lists and view names must precede decl
// because its SQL is assembled from them.
const TJournalDecl& TfrmDODelivery::Decl() {
  static const QStringList headerInsert = {
      "ID",         "INT_CONTRAGENT", "EXT_CONTRAGENT", "DOC_NUMBER", "DOC_DATE", "OUT_SUMM",
      "SLL_SUMM",   "SENDER",         "RECEIVER",       "STORAGE",    "REASON",   "PDV_NUMBER",
      "AMOUNT",     "INC_SUMM",       "COMMITED",       "NOTE",       "OPERATOR", "PAY_ID",
      "OFFER",      "ORD_NUMBER",     "ORD_DATE",       "ORD_PERSON", "CURRENCY", "COURSE",
      "EDRPN_INCL", "EDRPN_SENT"};
  // The discount and the mark-up are written on update but not on insert, so a new header is first
  // stored without them. The 26 inserted names less ID plus these two make 27.
  static const QStringList headerUpdate =
      headerInsert.mid(1) + QStringList{"AVGREDUCE", "AVGADDON"};
  // ID leads, as mid(1) below expects. Unlike the bill and receipt lines, a delivery line also
  // writes TOVAR_NAME and TOVAR_SECNAME, so it keeps its own text for the goods.
  static const QStringList lineInsert = {"ID",         "DELIVERY_ID", "TOVAR_ID",      "PAPER_POS",
                                         "TOVAR_CODE", "TOVAR_NAME",  "TOVAR_SECNAME", "AMOUNT",
                                         "INC_PRICE",  "OUT_PRICE",   "SLL_PRICE",     "NOTE",
                                         "SER_NUMB",   "EXCISE_MARK", "PTYPE"};
  // REDUCE and SLL_CURRENCY can be changed on an existing line but are not sent with a new one: 15
  // inserted columns, 16 updated.
  static const QStringList lineUpdate = lineInsert.mid(1) + QStringList{"REDUCE", "SLL_CURRENCY"};
  static const QString headerView = QStringLiteral("VW_OUT_DELIVERY"),
                       lineView = QStringLiteral("VW_OUT_DELIVERYBODY");
  // MAS_ID -1 selects deliveries of all counterparties; another value selects one. Because -1 is a
  // filter and not a buyer, fdsHeadersBeforePost() has to replace it before a header is stored.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDODelivery"),
              .DocumentType = 2,
              .Title = QStringLiteral("Видаткові накладні"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8)"),
              .Headers = {.SelectSQL = "select " + kOutDeliveryHeaderFields + " from " +
                                       headerView +
                                       " where (EXT_CONTRAGENT = :MAS_ID or :MAS_ID = -1) and "
                                       "INT_CONTRAGENT = :INT_CA "
                                       "and DOC_DATE between :START_DATE and :STOP_DATE and "
                                       "(DELETED = 0 or :SHOWDEL = 1) "
                                       "order by DOC_DATE desc, ID desc",
                          .InsertSQL = OutDocs::InsertOf(headerView, headerInsert),
                          .UpdateSQL = OutDocs::UpdateOf(headerView, headerUpdate),
                          .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                          .RefreshSQL = OutDocs::RefreshOf(headerView, kOutDeliveryHeaderFields),
                          .KeyField = QStringLiteral("ID"),
                          .Generator = QStringLiteral("GEN_OUT_DELIVERY_ID")},
              .Contents = {.SelectSQL = "select " + kOutDeliveryLineFields + " from " + lineView +
                                        " where DELIVERY_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL "
                                        "= 1) order by PAPER_POS",
                           .InsertSQL = OutDocs::InsertOf(lineView, lineInsert),
                           .UpdateSQL = OutDocs::UpdateOf(lineView, lineUpdate),
                           .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                           .RefreshSQL = OutDocs::RefreshOf(lineView, kOutDeliveryLineFields),
                           .KeyField = QStringLiteral("ID"),
                           .Generator = QStringLiteral("GEN_OUT_DELIVERYBODY_ID")},
              .HeaderColumns = {OutDocs::Shown("ALIAS", "Одержувач", "", 140),
                                OutDocs::Shown("DOC_NUMBER", "Номер"),
                                OutDocs::Shown("DOC_DATE", "Дата"),
                                OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                OutDocs::Shown("SLL_SUMM", "Продаж.сума", "0.00"),
                                OutDocs::Shown("AVGADDON", "Націнка", "0.00"),
                                OutDocs::Shown("SENDER", "Відправив", "", 120),
                                OutDocs::Shown("RECEIVER", "Отримав", "", 120),
                                OutDocs::Shown("STORAGE", "Склад"),
                                OutDocs::Shown("CLOSECOUNT", "К-ть редагувань"),
                                OutDocs::Hidden("ID", "Ідентифікатор"),
                                OutDocs::Hidden("INT_CONTRAGENT", "Вн.контрагент"),
                                OutDocs::Hidden("EXT_CONTRAGENT", "Зовн.контрагент"),
                                OutDocs::Hidden("REASON", "Причина"),
                                OutDocs::Hidden("PDV_NUMBER", "Номер ПН"),
                                OutDocs::Hidden("AMOUNT", "Кількість", "0.###"),
                                OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00"),
                                OutDocs::Hidden("AVGREDUCE", "Знижка", "0.00"),
                                OutDocs::Hidden("COMMITED", "Проведено"),
                                OutDocs::Hidden("NOTE", "Примітка"),
                                OutDocs::Hidden("OPERATOR", "ІД оператора"),
                                OutDocs::Hidden("OPERATOR_NAME", "Оператор"),
                                OutDocs::Hidden("PAY_ID", "ІД рахунку"),
                                OutDocs::Hidden("OFFER", "Податкова"),
                                OutDocs::Hidden("ORD_NUMBER", "№ доручення"),
                                OutDocs::Hidden("ORD_DATE", "Дата доручення"),
                                OutDocs::Hidden("ORD_PERSON", "Через кого"),
                                OutDocs::Hidden("CURRENCY", "Валюта"),
                                OutDocs::Hidden("COURSE", "Курс", "0.00##"),
                                OutDocs::Hidden("EDRPN_INCL", "Включено в ЄР"),
                                OutDocs::Hidden("EDRPN_SENT", "Відправлено в ЄР"),
                                OutDocs::Hidden("EMAIL_SENT", "К-ть листів"),
                                OutDocs::Hidden("EMAIL_TS", "Час відправки"),
                                OutDocs::Hidden("EMAIL_USER", "Одержувач листа")},
              .ContentColumns = {OutDocs::Shown("PAPER_POS", "№ п/п", "", 50),
                                 OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 220),
                                 OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                                 OutDocs::Shown("AMOUNT", "Кількість", "0.###"),
                                 OutDocs::Shown("OUT_PRICE", "Відпуск.ціна", "0.00##"),
                                 OutDocs::Shown("SLL_PRICE", "Продаж.ціна", "0.00##"),
                                 OutDocs::Shown("REDUCE", "Знижка", "0.00"),
                                 OutDocs::Shown("NOTE", "Примітка", "", 160),
                                 OutDocs::Shown("OUT_SUMM", "Відпуск.сума", "0.00"),
                                 OutDocs::Shown("SLL_SUMM", "Продаж.сума", "0.00"),
                                 OutDocs::Shown("CURRENT_REST", "Залишок", "0.###"),
                                 OutDocs::Hidden("ID", "ID"),
                                 OutDocs::Hidden("DELIVERY_ID", "ІД накладної"),
                                 OutDocs::Hidden("TOVAR_ID", "ІД товару"),
                                 OutDocs::Hidden("TOVAR_SECNAME", "Додаткова назва"),
                                 OutDocs::Hidden("INC_PRICE", "Прихід.ціна", "0.00##"),
                                 OutDocs::Hidden("INC_SUMM", "Прихід.сума", "0.00"),
                                 OutDocs::Hidden("SER_NUMB", "Серійний номер"),
                                 OutDocs::Hidden("PTYPE", "Тип позиції"),
                                 OutDocs::Hidden("INC_CURRENCY", "Прихід, грн.", "0.00"),
                                 OutDocs::Hidden("OUT_CURRENCY", "Розхід, грн.", "0.00"),
                                 OutDocs::Hidden("SLL_CURRENCY", "Продаж, грн.", "0.00"),
                                 OutDocs::Hidden("EXCISE_MARK", "Акцизна марка")}},
      .ConvertTypes = {1, 8, 9, 19},
      .LinkField = QStringLiteral("DELIVERY_ID"),
      .Link = TLinkPolicy::Always,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOutDelivery"),
      .Caption = QStringLiteral("Видаткові накладні")};
  return decl;
}

// Attaches the save and refresh chain after the base has created the datasets. The handlers
// capture this and reach the other members through it.
TfrmDODelivery::TfrmDODelivery(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDODelivery"));
  OutDocs::ContentsInfoLabel(this);
  fdsHeaders->OnFieldChange.Add([this](TFbDataSet&, int field) { HeaderFieldChanged(field); });
  // A saved header: its lines follow (the database may have repriced them).
  fdsHeaders->AfterPost.Add([this](TFbDataSet&) {
    // Closed lines are skipped; the totals are still renewed, since they depend on the header
    // being open and not on the lines.
    if (fdsContents->Active()) fdsContents->SyncWithMaster();
    UpdateTotals();
  });
  fdsHeaders->AfterRefresh.Add([this](TFbDataSet&) { UpdateTotals(); });
  // Moving to another delivery changes the document the totals belong to, so the settled row
  // triggers them as well.
  connect(fdsHeaders, &TFbDataSet::MasterRowSettled, this, [this] { UpdateTotals(); });
  fdsContents->AfterPost.Add([this](TFbDataSet&) { LineSaved(); });
  // A cancelled edit must drop its mark. Otherwise the next line saved would be treated as having
  // a hand-entered price, and that price could be stored for the buyer.
  fdsContents->AfterCancel.Add([this](TFbDataSet&) { FSellPriceEdited = false; });
}

// Reads the price-remembering switch once per initialisation, so a change of the setting takes
// effect at the next call and not in a form already running.
void TfrmDODelivery::InitializeForm() {
  TfrmJournal::InitializeForm();
  // An unreadable switch is off: no rule is written that the owner did not ask for.
  FRememberClientPrice = false;
  try {
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(QStringLiteral(
        "select key_value from s_settings where key_name = 'REMEMBER_CLIENT_PRICE'"));
    q.ExecQuery();
    // A missing row leaves the switch off, as set above.
    if (!q.Eof()) {
      const QString value = q.Value(QStringLiteral("KEY_VALUE")).toString().trimmed();
      // Whatever is not empty, "0" or "false" turns the switch on. After trimming, " 0 " and
      // "False" are off, while "1", "true" and also "no" are on.
      FRememberClientPrice = !value.isEmpty() && value != QLatin1String("0") &&
                             value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    q.Close();
  } catch (const EFbError& e) {
    // A database error is logged and the form goes on opening; other exception types are not
    // caught here.
    LogLine(llWarn, QStringLiteral("REMEMBER_CLIENT_PRICE not readable: ") + e.Message());
  }
  UpdateTotals();
}

// Setting the flag after the base call would come too late: the base may post the line,
// LineSaved() would then run without the mark, and the mark would stay set for the next line.
void TfrmDODelivery::ContentsFieldChange(TFbDataSet& dataSet, int field) {
  // Marked before the base's step, which may save the line at once.
  if (&dataSet == fdsContents && dataSet.FieldName(field) == QLatin1String("SLL_PRICE"))
    FSellPriceEdited = true;
  TfrmJournal::ContentsFieldChange(dataSet, field);
}

// Turns a mark-up edit into an immediate save of the header; the AfterPost handler then re-reads
// the lines with their new prices. Changes to other header fields are ignored here.
void TfrmDODelivery::HeaderFieldChanged(int field) {
  // Posting can itself change fields and call this handler again. FInMarkup stops that nested call
  // from starting a second post.
  if (FInMarkup || fdsHeaders->FieldName(field) != QLatin1String("AVGADDON")) return;
  // The database applies the mark-up to the lines when the header is saved.
  FInMarkup = true;
  try {
    PostPending(fdsHeaders);
  } catch (...) {
    // The flag is released before the error goes on. Left set, it would make later mark-up edits
    // do nothing.
    FInMarkup = false;
    throw;
  }
  FInMarkup = false;
}

// Runs ahead of the write, so the replaced counterparty is what gets stored. The base's own
// preparation comes first.
void TfrmDODelivery::fdsHeadersBeforePost() {
  TfrmJournal::fdsHeadersBeforePost();
  // "All counterparties" is no buyer: the document goes to the system counterparty.
  ReplaceAllCagent(QStringLiteral("EXT_CONTRAGENT"));
}

// Runs after each successful post of a line. The price, code, name and ID are all taken from the
// saved row before SyncWithMaster() reloads the set.
void TfrmDODelivery::LineSaved() {
  if (FSellPriceEdited) RememberPrice();
  // Cleared before the stock reads, so the early return below cannot carry the mark over to
  // another line.
  FSellPriceEdited = false;
  // Copied now because the message needs the goods of this line, not of the row that is current
  // after the re-read.
  const QString code = fdsContents->FieldValue(QStringLiteral("TOVAR_CODE")).toString();
  const QString name = fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString();
  try {
    OutDocs::StatusMessage(this, StockMessage(code, name));
  } catch (const EFbError& e) {
    // The reads failed: their error is the message, and the lines stay as they are.
    OutDocs::StatusMessage(this, e.Message());
    return;
  }
  // Keeps the place in the grid: the key is noted, the lines are reloaded, then the same line is
  // looked up again. A null key leaves the position to the reload.
  const QVariant line = fdsContents->FieldValue(QStringLiteral("ID"));
  fdsContents->SyncWithMaster();
  if (!line.isNull()) fdsContents->Locate(QStringLiteral("ID"), line);
  UpdateTotals();
}

// Stores the selling price of the current line as a rule for this buyer and these goods. It relies
// on the header still being the line's own delivery, and gives up quietly when one of its
// conditions is not met.
void TfrmDODelivery::RememberPrice() {
  if (!FRememberClientPrice) return;
  const QVariant buyer = fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT"));
  const QVariant goods = fdsContents->FieldValue(QStringLiteral("TOVAR_ID"));
  // Zero and negative ids are no real buyers, the "all counterparties" value -1 among them, and a
  // line without goods has nothing to attach a price to.
  if (buyer.isNull() || buyer.toInt() <= 0 || goods.isNull()) return;
  // The system counterparty stands for any buyer: a personal price is never its rule.
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select ctype from r_contragents where id = :ID"));
  q.SetParam(QStringLiteral("ID"), buyer);
  q.ExecQuery();
  // A counterparty that is not found is handled like the system one, CTYPE 0: no rule is written
  // for it.
  const bool system = q.Eof() || q.Value(QStringLiteral("CTYPE")).toInt() == 0;
  q.Close();
  if (system) return;
  // MATCHING makes the goods and buyer pair the key, so saving again overwrites instead of adding.
  // Goods 40 for buyer 12 at 99.50 inserts a row; a later 95.00 updates that row and sets its
  // priority to 1 again.
  const TFbExecResult r = ExecSingle(
      QStringLiteral(
          "update or insert into s_reducesystem (priority, price_value, tovar_id, contragent_id) "
          "values (1, :PRICE, :TOVAR, :CAGENT) matching (tovar_id, contragent_id)"),
      {{QStringLiteral("PRICE"), fdsContents->FieldValue(QStringLiteral("SLL_PRICE"))},
       {QStringLiteral("TOVAR"), goods},
       {QStringLiteral("CAGENT"), buyer}});
  (void)r;  // the connection logs a failure; the rule is a convenience, the line is saved
}

// Builds the status text from two reads, the stock balance and the latest price. Database errors
// are left to the caller, which shows them in place of this text.
QString TfrmDODelivery::StockMessage(const QString& goodsCode, const QString& goodsName) {
  TFbQuery q(Context().Database, Context().Read);
  // Stock is the sum of movements over all storages: a sending storage subtracts the amount and a
  // receiving one adds it. Receiving 10, moving 4 between storages and sending out 3 gives 10 + 0
  // - 3 = 7, as a transfer has both sides and cancels out.
  q.SetSQL(
      QStringLiteral("select coalesce(sum(iif(snd_storage is not null, -amount, 0) + "
                     "iif(rcv_storage is not null, amount, 0)), 0) as rest from m_tovar where "
                     "tovar_code = :CODE"));
  q.SetParam(QStringLiteral("CODE"), goodsCode);
  q.ExecQuery();
  // No Eof() test is needed: an aggregate without GROUP BY returns exactly one row, and coalesce
  // turns the null sum of goods without movements into 0.
  const TDecimal rest = q.FieldByName(QStringLiteral("REST")).AsDecimal();
  q.Close();
  // The query object is reused after Close(). The newest date_change decides the price, whatever
  // the delivery's own date is.
  q.SetSQL(
      QStringLiteral("select first 1 sell_price from r_prices where tovar_code = :CODE order by "
                     "date_change desc"));
  q.SetParam(QStringLiteral("CODE"), goodsCode);
  q.ExecQuery();
  // Remembered before Close() because a missing price row and a stored price of zero lead to
  // different messages.
  const bool priced = !q.Eof();
  const TDecimal price =
      priced ? q.FieldByName(QStringLiteral("SELL_PRICE")).AsDecimal() : TDecimal();
  q.Close();
  // Checked before the price, so goods with a zero balance get this message even when a price
  // exists.
  if (rest.IsZero()) return QStringLiteral("На залишку немає товару ") + goodsName;
  // Stock without a price row is still stock: the message says so instead of "none".
  if (!priced)
    return QStringLiteral("На залишку %1 шт '%2', ціну не встановлено")
        .arg(OutDocs::GeneralNumberText(rest), goodsName);
  // One arg() call with three strings fills the places in a single pass, so a goods name that
  // itself contains "%3" is not taken for a placeholder. Chained calls would lose that.
  return QStringLiteral("На залишку %1 шт '%2' по ціні %3")
      .arg(OutDocs::GeneralNumberText(rest), goodsName, OutDocs::MoneyText(price));
}

// Takes the document from the header, not from the current line as the bills journal does, so a
// delivery without lines still gets its totals read.
void TfrmDODelivery::UpdateTotals() {
  QLabel* label = OutDocs::ContentsInfoLabel(this);
  const qint64 doc = DocumentID();
  // The position type is what splits the totals: without its column there is no label.
  if (!fdsHeaders->Active() || doc < 0 || !edbContents->Column(QStringLiteral("PTYPE"))) {
    // Clearing matters when the user moves to a state without a document: the label would
    // otherwise go on showing the previous delivery's totals.
    label->clear();
    return;
  }
  // Read from the database by document id, so the figures reflect stored lines and not an edit
  // still open in the grid.
  label->setText(
      OutDocs::ReadPositionTotals(Context().Database, "out_deliverybody", "delivery_id", doc)
          .LabelText());
}
