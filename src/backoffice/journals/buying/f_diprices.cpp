/*
 * Describes the price-list journal as data and adds line ticks, a clean-up of deleted lists, two
 * goods-item dialogs and the generation of an optimal list. Decl supplies the SQL, columns and key
 * rules from which the TfrmJournal base is constructed. A change of MULTICHECK goes through
 * TickChanged into GlobalCheckList, which is emptied when the header row settles on another price
 * list. The clean-up and the generation each call a stored procedure and report completion only
 * after the call has succeeded; the generation then reloads the form.
 */
#include "f_diprices.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include "core/u_logger.h"
#include "d_genprice.h"
#include "d_pospriceinfo.h"
#include "d_tovararticles.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_outdocs.h"
#include "widgets/u_messages.h"

namespace {
// One list of columns for both the select and the refresh, so that a re-read header has the same
// fields as a listed one.
const QString kPriceHeaderFields = QStringLiteral(
    "ID, EXT_CONTRAGENT, DOC_NUMBER, DOC_DATE, CURRENCY, COURCE, NOTE, OPERATOR, COMMITED, "
    "DELETED");
// The columns the line select and the line refresh share. MULTICHECK is added by each separately:
// the select takes it from the view, the refresh from its own parameter. A row ticked with 1 is
// therefore re-read as 1, and a null tick becomes 0 through COALESCE.
const QString kPriceLineBase = QStringLiteral(
    "ID, PRICE_ID, TOVAR_ID, TOVAR_CODE, TOVAR_EXTARTICLE, TOVAR_NAME, TOVAR_EXTNAME, "
    "TOVAR_AMOUNT, PRICE_INC, "
    "PRICE_OUT, PRICE_1, PRICE_2, PRICE_3, NOTE, TOVAR_SECNAME, TOVAR_SHORTDESC, DELETED");
}  // namespace

// The declaration is a function-local static, built on the first call and kept until the program
// ends, so the reference handed to the base constructor stays valid for every form.
const TJournalDecl& TfrmDIPrices::Decl() {
  // ID has to stay first: the update statement takes mid(1), which drops the first name and so
  // leaves the key out of the written columns. COMMITED is appended for the update only; an insert
  // does not name it.
  static const QStringList headerWritten = {"ID",     "EXT_CONTRAGENT", "DOC_DATE", "CURRENCY",
                                            "COURCE", "NOTE",           "OPERATOR"};
  // ID is first here for the same mid(1). TOVAR_SHORTDESC, DELETED and MULTICHECK are read with
  // the line but not listed, so neither the insert nor the update writes them.
  static const QStringList lineWritten = {
      "ID",         "PRICE_ID",      "TOVAR_ID",     "TOVAR_CODE", "TOVAR_EXTARTICLE",
      "TOVAR_NAME", "TOVAR_EXTNAME", "TOVAR_AMOUNT", "PRICE_INC",  "PRICE_OUT",
      "PRICE_1",    "PRICE_2",       "PRICE_3",      "NOTE",       "TOVAR_SECNAME"};
  // Reads and writes both go through these two views. In the selects, SHOWDEL = 1 makes the
  // deletion condition true for every row, while with 0 only rows having DELETED = 0 remain. The
  // date range includes both its first and its last day.
  static const QString headerView = QStringLiteral("VW_INC_PRICE"),
                       lineView = QStringLiteral("VW_INC_PRICEBODY");
  // The tick is the line's own, never the database's: the list delivers 0, a re-read row
  // keeps what was ticked.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmDIPrices"),
              .DocumentType = 18,
              .Title = QStringLiteral("Прайси"),
              .CagentCondition = QStringLiteral("CTYPE in (0, 1, 2, 5)"),
              .Headers = {.SelectSQL =
                              "select " + kPriceHeaderFields + " from " + headerView +
                              " where EXT_CONTRAGENT = :MAS_ID and DOC_DATE between :START_DATE "
                              "and :STOP_DATE "
                              "and (DELETED = 0 or :SHOWDEL = 1) order by DOC_DATE desc, ID desc",
                          .InsertSQL = OutDocs::InsertOf(headerView, headerWritten),
                          .UpdateSQL = OutDocs::UpdateOf(
                              headerView, headerWritten.mid(1) + QStringList{"COMMITED"}),
                          .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                          .RefreshSQL = OutDocs::RefreshOf(headerView, kPriceHeaderFields),
                          .KeyField = QStringLiteral("ID"),
                          .Generator = QStringLiteral("GEN_INC_PRICE_ID")},
              .Contents =
                  {.SelectSQL =
                       "select " + kPriceLineBase + ", MULTICHECK from " + lineView +
                       " where PRICE_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by ID",
                   .InsertSQL = OutDocs::InsertOf(lineView, lineWritten),
                   .UpdateSQL = OutDocs::UpdateOf(lineView, lineWritten.mid(1)),
                   .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                   .RefreshSQL = "select " + kPriceLineBase +
                                 ", CAST(COALESCE(:MULTICHECK, 0) AS SMALLINT) "
                                 "as MULTICHECK from " +
                                 lineView + " where ID = :ID",
                   .KeyField = QStringLiteral("ID"),
                   .Generator = QStringLiteral("GEN_INC_PRICEBODY_ID")},
              .HeaderColumns = {OutDocs::Shown("DOC_DATE", "Дата"),
                                OutDocs::Shown("CURRENCY", "Валюта"),
                                OutDocs::Shown("COURCE", "Курс", "0.00"),
                                OutDocs::Hidden("ID", "Ідентифікатор"),
                                OutDocs::Hidden("EXT_CONTRAGENT", "ІД зовн.контрагента"),
                                OutDocs::Hidden("NOTE", "Примітка"),
                                OutDocs::Hidden("OPERATOR", "ІД оператора")},
              .ContentColumns = {OutDocs::Shown("TOVAR_CODE", "Код товару", "", 120),
                                 OutDocs::Shown("TOVAR_EXTARTICLE", "Артикул", "", 100),
                                 OutDocs::Shown("TOVAR_NAME", "Назва товару", "", 200),
                                 OutDocs::Shown("TOVAR_EXTNAME", "Назва у прайсі", "", 200),
                                 OutDocs::Shown("TOVAR_AMOUNT", "Кількість", "0.###"),
                                 OutDocs::Shown("PRICE_INC", "Поточна закупка", "0.00"),
                                 OutDocs::Shown("PRICE_OUT", "Ціна продажу", "0.00"),
                                 OutDocs::Shown("PRICE_1", "Ціна 1", "0.00"),
                                 OutDocs::Shown("PRICE_2", "Ціна 2", "0.00"),
                                 OutDocs::Shown("PRICE_3", "Ціна 3", "0.00"),
                                 OutDocs::Shown("NOTE", "Примітка", "", 160),
                                 OutDocs::Shown("MULTICHECK", "Вибрано", "", 60),
                                 OutDocs::Hidden("ID", "Ідентифікатор"),
                                 OutDocs::Hidden("PRICE_ID", "ІД прайсу"),
                                 OutDocs::Hidden("TOVAR_ID", "ІД товару"),
                                 OutDocs::Hidden("TOVAR_SECNAME", "Другорядна назва"),
                                 OutDocs::Hidden("TOVAR_SHORTDESC", "Короткий опис")}},
      .ConvertTypes = {},
      .LinkField = QStringLiteral("PRICE_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocIncPrice"),
      .Caption = QStringLiteral("Прайси")};
  return decl;
}

TfrmDIPrices::TfrmDIPrices(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIPrices"));
  OutDocs::ContentsInfoLabel(this);
  // Each entry ties a button's name and hint to a click method and to the member for the button.
  // Both are pointers to members, so one static table serves every instance of the form.
  static const TCommand<TfrmDIPrices> kCommands[] = {
      {.Name = "btnCleanPrices",
       .Hint = "Очистити базу від видалених прайсів",
       .Click = &TfrmDIPrices::btnCleanPricesClick,
       .Button = &TfrmDIPrices::btnCleanPrices},
      {.Name = "btnPosInfo",
       .Hint = "Показати додаткову інформацію",
       .Click = &TfrmDIPrices::btnPosInfoClick,
       .Button = &TfrmDIPrices::btnPosInfo},
      {.Name = "btnArticles",
       .Hint = "Показати артикули і назви товару у постачальників",
       .Click = &TfrmDIPrices::btnArticlesClick,
       .Button = &TfrmDIPrices::btnArticles},
      {.Name = "btnGenPrice",
       .Hint = "Формування оптимального прайсу",
       .Click = &TfrmDIPrices::btnGenPriceClick,
       .Button = &TfrmDIPrices::btnGenPrice},
  };
  AddDocCommands<TfrmDIPrices>(this, kCommands);
  // The handler is told a column index, which depends on the order of the select, so the column is
  // recognised by name. Changes of other fields leave the check list alone.
  fdsContents->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    if (ds.FieldName(field) == QLatin1String("MULTICHECK")) TickChanged();
  });
  // Another price list chosen: its own ticks start empty (a re-read of the same one keeps them).
  connect(fdsHeaders, &TFbDataSet::MasterRowSettled, this, [this] {
    // FChosenPriceList remembers the last settled header. Going from list 12 to list 15 clears the
    // ticks and stores 15; a further signal for 15 finds no difference and only rewrites the
    // label.
    const qint64 chosen = DocumentID();
    if (chosen != FChosenPriceList) GlobalCheckList.clear();
    FChosenPriceList = chosen;
    UpdateLinesLabel();
  });
  // The number of lines can change with each opening, so the label is written again afterwards.
  fdsContents->AfterOpen.Add([this](TFbDataSet&) { UpdateLinesLabel(); });
}

void TfrmDIPrices::InitializeForm() {
  TfrmJournal::InitializeForm();
  // The base initializes first; then ticks from an earlier use of the form are dropped and the
  // label is written from the state the base has left.
  GlobalCheckList.clear();
  UpdateLinesLabel();
}

void TfrmDIPrices::LoadFormSettings() {
  TfrmJournal::LoadFormSettings();
  // Set again after each load of the settings by the base. Column may yield no column, hence the
  // test. The values 1 and 0 fit TickChanged, which takes anything other than 0 as ticked.
  if (TDBGridColumn* tick = edbContents->Column(QStringLiteral("MULTICHECK"))) {
    tick->CheckBox = true;
    tick->CheckedValue = 1;
    tick->UncheckedValue = 0;
  }
}

void TfrmDIPrices::TickChanged() {
  const QString id = fdsContents->FieldValue(QStringLiteral("ID")).toString();
  if (id.isEmpty()) return;
  if (fdsContents->FieldValue(QStringLiteral("MULTICHECK")).toInt() != 0) {
    if (!GlobalCheckList.contains(id)) GlobalCheckList.append(id);
  } else {
    GlobalCheckList.removeAll(id);
  }
}

void TfrmDIPrices::UpdateLinesLabel() {
  // A closed dataset counts as 0 lines and is not asked for its record count.
  const int lines = fdsContents->Active() ? fdsContents->RecordCount() : 0;
  OutDocs::ContentsInfoLabel(this)->setText(QStringLiteral("Група ") + SelectedGroupName() +
                                            QStringLiteral(". ") + QString::number(lines) +
                                            QStringLiteral(" позицій."));
}

void TfrmDIPrices::btnCleanPricesClick() {
  // Without a current row the supplier stays a null QVariant, which the next test refuses together
  // with IDs of 0 or below.
  const QVariant supplier =
      fdsContragents->RecNo() >= 0 ? fdsContragents->FieldValue(QStringLiteral("ID")) : QVariant();
  // "All counterparties" would clean every supplier's lists: the clean-up is for one supplier.
  if (supplier.isNull() || supplier.toInt() <= 0) {
    ShowWarning(QStringLiteral("Оберіть постачальника, прайси якого потрібно очистити."), this);
    return;
  }
  if (!AskYesNo(
          QStringLiteral(
              "Ви справді хочете видалити з бази даних всі незадіяні товари з видалених прайсів "
              "обраного постачальника?"),
          this, true))
    return;
  try {
    // Commit is reached only if ExecQuery has not thrown. On an EFbError the query and the scope
    // are destroyed by unwinding before the handler runs, so the messages below appear with the
    // scope already left.
    TFbTransactionScope scope(*Context().Write, TFbJoin::Savepoint);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(QStringLiteral("execute procedure clean_prices(:CID)"));
    q.SetParam(QStringLiteral("CID"), supplier);
    q.ExecQuery();
    scope.Commit();
  } catch (const EFbError& e) {
    // The log gets the database's own message, the user the wording made by TFbExecResult. The
    // return keeps the completion message from following a failure.
    LogLine(llError, QStringLiteral("Cleaning deleted price lists failed: ") + e.Message());
    ShowError(QStringLiteral("Прайси не очищено: ") + TFbExecResult(e).UserMessage(), this);
    return;
  }
  OutDocs::StatusMessage(this, QStringLiteral("Видалені прайси постачальника очищено."));
}

void TfrmDIPrices::btnPosInfoClick() {
  // Without open lines and a current row there is no goods item to show. The name is taken from
  // the line itself, and a null TOVAR_ID would be passed on as 0.
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  ShowPosPriceInfo(Context(), this, fdsContents->FieldValue(QStringLiteral("TOVAR_ID")).toInt(),
                   fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString());
}

void TfrmDIPrices::btnArticlesClick() {
  // The same condition as in btnPosInfoClick: the dialog needs the goods item of a current line,
  // both to list its articles and to give to new ones.
  if (!fdsContents->Active() || fdsContents->RecNo() < 0) return;
  ShowTovarArticles(Context(), this, fdsContents->FieldValue(QStringLiteral("TOVAR_ID")).toInt(),
                    fdsContents->FieldValue(QStringLiteral("TOVAR_NAME")).toString());
}

bool TfrmDIPrices::GenerateOptimalPrice() {
  TdlgGenPrice* dlg = dlgGenPrice(Context());
  // Both are needed to go on: the dialog closed with OK and a method chosen. OK with kNoMethod
  // counts as a cancel, and nothing has been run or changed by then.
  if (dlg->ShowModal() != mrOk || dlg->PriceMethod() == TdlgGenPrice::kNoMethod) return false;
  // May be null; USER_ID is then sent as null instead of a user's number.
  TfrmParentMain* main = Context().Main;
  OutDocs::StatusMessage(this, QStringLiteral("Формується оптимальний прайс-лист."));
  // Qt keeps override cursors on a stack, so this call needs exactly one restoreOverrideCursor.
  // That comes before the result is tested, so the error box is not shown under a wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const TFbExecResult r = ExecSingle(
      QStringLiteral("execute procedure GENERATE_PRICE (:METHOD, :USER_ID)"),
      {{QStringLiteral("METHOD"), dlg->PriceMethod()},
       {QStringLiteral("USER_ID"), main ? QVariant(main->Session().UserID()) : QVariant()}});
  QApplication::restoreOverrideCursor();
  // A failure is told as one, never as the completion.
  if (!r) {
    const QString text = QStringLiteral("Оптимальний прайс-лист не сформовано: ") + r.UserMessage();
    OutDocs::StatusMessage(this, text);
    ShowError(text, this);
    return false;
  }
  OutDocs::StatusMessage(this, QStringLiteral("Формування оптимального прайс-листа завершено."));
  // The procedure works in the database, past the open datasets, so its result shows only after
  // the form is read again. A failed call has returned earlier and leaves the form as it was.
  RefreshFormData();
  ReloadForm();
  return true;
}
