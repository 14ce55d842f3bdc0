/*
 * Builds the journal window of production sheets from one static declaration and adds product
 * picking, a guard on committed sheets and a jump to the recipe. Both ways of picking run
 * PickProduct and then SetProduct, which fills the sheet and writes its quantity last. That write
 * fires OnFieldChange, which posts; fdsHeadersBeforePost may refuse the post with EAbort, and
 * AfterPost reads the lines again. FEditOfCommitted ties these events together: it is set when an
 * edit begins and read when the edit is posted.
 */
#include "f_intproduce.h"

#include <QToolButton>

#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_outdocs.h"
#include "widgets/u_messages.h"

namespace {

// Columns read for a sheet, by both the list query and the one-row refresh. MASTER_NAME,
// OPERATOR_NAME, DOC_INC_SUMM, DOC_OUT_SUMM and DELETED are read but never written, so they are
// missing from headerWritten in Decl().
const QString kSheetFields = QStringLiteral(
    "ID, PROD_DATE, PROD_MASTER, MASTER_NAME, PROD_TOVAR, TOVAR_NAME, PROD_CODE, PROD_AMOUNT, "
    "PROD_INC_PRICE, "
    "PROD_OUT_PRICE, PROD_TERM, DOC_DATE, DOC_INC_SUMM, DOC_OUT_SUMM, DOC_NOTE, PLC_PRODUCTION, "
    "PLC_DESTINATION, "
    "OPERATOR, OPERATOR_NAME, COMMITED, DELETED");
// INC_SUMM, OUT_SUMM and DELETED are only read. A changed quantity or price shows its new sums
// once the row has been read back from the view.
const QString kSheetLineFields = QStringLiteral(
    "ID, HEAD_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, OUT_PRICE, "
    "INC_SUMM, "
    "OUT_SUMM, NOTE, DELETED");
// Undeleted recipes of a goods item: a deleted one is no recipe to make it from.
const QString kReceiptCount = QStringLiteral(
    "select count(*) from CBR_RECEIPT_HEAD where TOVAR_ID = :TOVAR_ID and DELETED = 0");
// Feeds the pick lists of both place columns and is also registered under fqStorages in
// RegistryDecl(), so the two uses share one text.
const QString kStorages = QStringLiteral("select ID, ALIAS from R_STORAGES");
const QString kCommitted =
    QStringLiteral("Проведений виробничий лист змінювати не можна: спочатку відкотіть його.");

}  // namespace

// The declaration is built on the first call and lives until the program ends, so the base
// constructor, RegistryDecl() and other callers can hold the reference.
const TJournalDecl& TfrmDIProduce::Decl() {
  // ID must stay first: the insert takes the whole list, while the update takes mid(1), which
  // drops the first name. With another name in front, that column would no longer be saved and the
  // update would set ID.
  static const QStringList headerWritten = {
      "ID",        "PROD_DATE",   "PROD_MASTER",    "PROD_TOVAR",      "TOVAR_NAME",
      "PROD_CODE", "PROD_AMOUNT", "PROD_INC_PRICE", "PROD_OUT_PRICE",  "PROD_TERM",
      "DOC_DATE",  "DOC_NOTE",    "PLC_PRODUCTION", "PLC_DESTINATION", "OPERATOR",
      "COMMITED"};
  // The same rule as for headerWritten: ID comes first because the update drops the first entry.
  static const QStringList lineWritten = {"ID",         "HEAD_ID",    "PAPER_POS",    "TOVAR_ID",
                                          "TOVAR_NAME", "TOVAR_CODE", "TOVAR_AMOUNT", "INC_PRICE",
                                          "OUT_PRICE",  "NOTE"};
  static const QString headerView = QStringLiteral("VW_CBR_PRODUCTION_HEAD"),
                       lineView = QStringLiteral("VW_CBR_PRODUCTION_BODY");
  using OutDocs::Hidden;
  using OutDocs::Shown;
  // Rows marked DELETED come into the lists only when SHOWDEL is 1. The test on MAS_ID is true for
  // any value; it keeps the parameter in the statement, and the cast gives it a type. The refresh
  // of a line also asks for its HEAD_ID and DELETED = 0, so a line that the database has removed
  // while rebuilding the sheet returns no row.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDIProduce"),
           .DocumentType = 24,
           .Title = QStringLiteral("Виробничий лист"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 1, 6, 7)"),
           // The sheets do not depend on the chosen counterparty.
           .Headers = {.SelectSQL = "select " + kSheetFields + " from " + headerView +
                                    " where DOC_DATE between :START_DATE and :STOP_DATE and "
                                    "(DELETED = 0 or :SHOWDEL = 1) "
                                    "and (cast(:MAS_ID as integer) is null or 1 = 1) order by "
                                    "PROD_DATE desc, ID desc",
                       .InsertSQL = InsertOf(headerView, headerWritten),
                       .UpdateSQL = UpdateOf(headerView, headerWritten.mid(1)),
                       .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                       .RefreshSQL = RefreshOf(headerView, kSheetFields),
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_CBR_PRODUCTION_HEAD_ID")},
           .Contents =
               {.SelectSQL =
                    "select " + kSheetLineFields + " from " + lineView +
                    " where HEAD_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by PAPER_POS",
                .InsertSQL = InsertOf(lineView, lineWritten),
                .UpdateSQL = UpdateOf(lineView, lineWritten.mid(1)),
                .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                .RefreshSQL = "select " + kSheetLineFields + " from " + lineView +
                              " where ID = :ID and HEAD_ID = :MAS_ID and DELETED = 0",
                .KeyField = QStringLiteral("ID"),
                .Generator = QStringLiteral("GEN_CBR_PRODUCTION_BODY_ID")},
           .HeaderColumns = {Shown("PROD_DATE", "Дата виготовлення", "", 130),
                             Shown("PROD_CODE", "Код виробу", "", 110),
                             Shown("PROD_AMOUNT", "Кількість", "0.###"),
                             Shown("DOC_DATE", "Дата документу"),
                             Shown("DOC_INC_SUMM", "Собівартість компонентів", "0.00"),
                             Shown("DOC_OUT_SUMM", "Сума компонентів", "0.00"),
                             Shown("DOC_NOTE", "Примітка", "", 160),
                             Shown("MASTER_NAME", "Майстер", "", 140),
                             Shown("TOVAR_NAME", "Назва товару", "", 200),
                             Shown("OPERATOR_NAME", "Оператор", "", 140),
                             Shown("PLC_PRODUCTION", "Місце виготовлення", "", 120),
                             Shown("PLC_DESTINATION", "Призначення", "", 120),
                             Hidden("ID", "ІД"),
                             Hidden("PROD_MASTER", "ІД майстра"),
                             Hidden("PROD_TOVAR", "ІД виробу"),
                             Hidden("PROD_INC_PRICE", "Собівартість", "0.00"),
                             Hidden("PROD_OUT_PRICE", "Ціна", "0.00"),
                             Hidden("PROD_TERM", "Термін придатності"),
                             Hidden("OPERATOR", "ІД оператора"),
                             Hidden("COMMITED", "Завершено")},
           .ContentColumns = {Hidden("ID", "ІД"), Hidden("HEAD_ID", "ІД рецепту"),
                              Shown("PAPER_POS", "№ п/п", "", 40),
                              Hidden("TOVAR_ID", "ІД компонента"),
                              Shown("TOVAR_CODE", "Код компонента", "", 110),
                              Shown("TOVAR_NAME", "Назва компонента", "", 220),
                              Shown("TOVAR_AMOUNT", "Кількість", "0.###"),
                              Shown("INC_PRICE", "Вартість", "0.00######"),
                              Shown("OUT_PRICE", "Ціна", "0.00######"),
                              Shown("INC_SUMM", "Сума вартості", "0.00"),
                              Shown("OUT_SUMM", "Сума продажу", "0.00"),
                              Shown("NOTE", "Примітка", "", 160)}},
      .ConvertTypes = {2, 3},
      .LinkField = QStringLiteral("HEAD_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .UpdateOnlyModified = true,
      .ActionName = QStringLiteral("mniDocIntProduce"),
      .Caption = QStringLiteral("Виробничий лист")};
  return decl;
}

// Wraps the list form of Decl() and adds the two statements this window runs outside its datasets.
// They are the same constants that PickProduct and FillHeaderPickLists use.
const TListWindowDecl& TfrmDIProduce::RegistryDecl() {
  static const TListWindowDecl decl = Cafe::WithCommands(
      JournalListDecl(Decl()), {{"fqReceiptCount", kReceiptCount}, {"fqStorages", kStorages}});
  return decl;
}

// The base constructor must run first: it receives the declaration, and the datasets and buttons
// used below belong to it. The rest hooks the dataset events that carry the rules for committed
// sheets.
TfrmDIProduce::TfrmDIProduce(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDIProduce"));
  // Each entry ties a button name and hint to a click method and to the member that holds the
  // button, both given as member pointers.
  static const TCommand<TfrmDIProduce> kCommands[] = {
      {.Name = "btnAddProduce",
       .Hint = "Вибрати товар зі списку",
       .Click = &TfrmDIProduce::btnAddProduceClick,
       .Button = &TfrmDIProduce::btnAddProduce},
      {.Name = "btnMakeList",
       .Hint = "Переглянути рецепт",
       .Click = &TfrmDIProduce::btnMakeListClick,
       .Button = &TfrmDIProduce::btnMakeList},
  };
  AddDocCommands<TfrmDIProduce>(this, kCommands);
  // The lines are built by the database from the product's recipe; the framework's goods
  // button, with the same hint as btnAddProduce, would add a stray line.
  btnSelectTovar->hide();
  // The old state is taken before the edit, because by the time of the post COMMITED may already
  // hold a new value. Only then can a roll back (1 to 0) be told from a change to a sheet that
  // stays at 1.
  fdsHeaders->BeforeEdit.Add([this](TFbDataSet&) { FEditOfCommitted = HeaderCommitted(); });
  // A new sheet has no committed past, so a flag left by an earlier edit must not block its first
  // post.
  fdsHeaders->BeforeInsert.Add([this](TFbDataSet&) { FEditOfCommitted = false; });
  // The quantity posts at once; the database has rebuilt the lines by then.
  fdsHeaders->OnFieldChange.Add([](TFbDataSet& ds, int field) {
    // Other fields wait for the normal post of the row; only the quantity makes the database
    // rebuild the lines.
    if (ds.FieldName(field) != u"PROD_AMOUNT") return;
    try {
      // Only EAbort is swallowed here. A database error leaves the handler and reaches the code
      // that changed the field.
      ds.Post();
    } catch (const EAbort&) {
      // Refused before the post (a committed sheet): the edit stays for the user to undo.
    }
  });
  // The lines on screen are those from before the post, so they are read again from the database.
  // The flag is cleared because the edit it described is over.
  fdsHeaders->AfterPost.Add([this](TFbDataSet&) {
    FEditOfCommitted = false;
    fdsContents->SyncWithMaster();
  });
  fdsHeaders->AfterCancel.Add([this](TFbDataSet&) { FEditOfCommitted = false; });
  fdsContents->OnFieldChange.Add([](TFbDataSet& ds, int field) {
    if (ds.FieldName(field) == u"TOVAR_AMOUNT") ds.Post();
  });
}

// The grid columns are looked up after the base has set the form up. If the grid has no TOVAR_NAME
// column, the picker button is left out and btnAddProduce still works.
void TfrmDIProduce::InitializeForm() {
  TfrmJournal::InitializeForm();
  if (TDBGridColumn* name = edbHeaders->Column(QStringLiteral("TOVAR_NAME"))) {
    name->ButtonStyle = TColumnButton::Ellipsis;
    name->OnEditButtonClick = [this](TDBGridColumn&, int) { TovarNameButtonClick(); };
  }
}

void TfrmDIProduce::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  FillPickList(edbHeaders, QStringLiteral("PLC_PRODUCTION"), kStorages);
  FillPickList(edbHeaders, QStringLiteral("PLC_DESTINATION"), kStorages);
}

// Refuses the post when the sheet was committed at the start of the edit and COMMITED is still 1.
// A note changed on a committed sheet is refused; 1 to 0 passes, and so does 0 to 1, because the
// flag was false when that edit began. EAbort stops the post without a second message.
void TfrmDIProduce::fdsHeadersBeforePost() {
  TfrmJournal::fdsHeadersBeforePost();
  // Only the roll back (COMMITED to 0) passes a committed sheet.
  if (FEditOfCommitted && fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 1) {
    ShowWarning(kCommitted, this);
    throw EAbort();
  }
}

// Gives nothing in three cases: no goods picker is installed, the user cancels, or the item does
// not have exactly one undeleted recipe. Counts of 0 and 2 end in the same message, since the
// lines need one definite recipe.
std::optional<TGoodsPick> TfrmDIProduce::PickProduct() {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return std::nullopt;
  }
  std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {});
  if (!pick) return std::nullopt;
  const int receipts = TFbQuery::SelectValue(Context().Database, Context().Read, kReceiptCount,
                                             {{QStringLiteral("TOVAR_ID"), pick->TovarID}})
                           .toInt();
  if (receipts != 1) {
    ShowWarning(QStringLiteral("Товар '") + pick->TovarName + QStringLiteral("' не є рецептом."),
                this);
    return std::nullopt;
  }
  return pick;
}

// Reuses the current sheet only if it is uncommitted and its product is null or 0; otherwise it
// appends. A sheet with PROD_TOVAR 15 therefore leads to a new sheet, even when 15 is picked
// again.
void TfrmDIProduce::SetProduct(const TGoodsPick& product) {
  // Finishes an open edit first, so the tests below read a saved row. A failure here leaves before
  // PostDefaults is touched.
  PostPending(fdsHeaders);
  const bool empty = fdsHeaders->RecNo() < 0;
  const QVariant current =
      empty ? QVariant() : fdsHeaders->FieldValue(QStringLiteral("PROD_TOVAR"));
  // PostDefaults is switched off only while the sheet is being filled. Both exits, normal and by
  // exception, put the earlier value back.
  const bool saved = PostDefaults;
  PostDefaults = false;
  try {
    if (empty || HeaderCommitted() || (!current.isNull() && current.toInt() != 0))
      fdsHeaders->Append();
    else
      fdsHeaders->Edit();
    // Product and code go in before the quantity, because the change of PROD_AMOUNT posts the
    // sheet at once. Set later, they would miss that post.
    fdsHeaders->SetFieldValue(QStringLiteral("PROD_TOVAR"), product.TovarID);
    fdsHeaders->SetFieldValue(QStringLiteral("PROD_CODE"), product.TovarCode.isEmpty()
                                                               ? QVariant()
                                                               : QVariant(product.TovarCode));
    fdsHeaders->SetFieldValue(QStringLiteral("PROD_AMOUNT"), 1);  // posts the sheet
    // Covers a sheet that is still open after the quantity was set, as when its handler swallowed
    // an EAbort.
    PostPending(fdsHeaders);
  } catch (...) {
    PostDefaults = saved;
    // A half-filled sheet is dropped, so the dataset is back in browse state before the error goes
    // on to the caller.
    if (fdsHeaders->State() != TFbDataSetState::Browse) fdsHeaders->Cancel();
    throw;
  }
  PostDefaults = saved;
}

void TfrmDIProduce::btnAddProduceClick() {
  const std::optional<TGoodsPick> pick = PickProduct();
  if (pick) SetProduct(*pick);
}

// Takes the same road as btnAddProduceClick, then leaves the user in the quantity cell of the
// sheet just posted.
void TfrmDIProduce::TovarNameButtonClick() {
  const std::optional<TGoodsPick> pick = PickProduct();
  if (!pick) return;
  SetProduct(*pick);
  fdsContents->SyncWithMaster();
  // A quantity can be typed at once.
  edbHeaders->SetCurrentSourceRow(fdsHeaders->RecNo());
  edbHeaders->SetCurrentField(QStringLiteral("PROD_AMOUNT"));
  edbHeaders->setFocus();
  // Comes last, when the grid already stands on the right row. It fires BeforeEdit, so the
  // committed state is taken afresh for the quantity to be typed.
  fdsHeaders->Edit();
}

// Document type 23 is TfrmRefReceipts, which finds its row by TOVAR_ID. That is why the product's
// id is passed and not the id of a recipe.
void TfrmDIProduce::btnMakeListClick() {
  if (fdsHeaders->RecNo() < 0 || !Context().Main) return;
  Context().Main->ShowDocument(fdsHeaders->FieldValue(QStringLiteral("PROD_TOVAR")).toLongLong(),
                               23, QDate(), QDate(), -1);
}
