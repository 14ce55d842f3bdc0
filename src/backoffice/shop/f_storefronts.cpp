/*
 * Edits three linked lists: platforms, the storefronts of the current platform and the goods of
 * the current storefront. Decl describes the data sets and grids, and the constructor fetches them
 * by name, lays them out and attaches the checks that run before a post or a delete. Grid edits go
 * through the data sets, while tokens, added goods and bulk prices are written by direct SQL.
 * Those three actions first call CurrentStorefront, so the storefront row is posted before
 * anything refers to it. Refuse ends an action by exception after telling the user why.
 */
#include "f_storefronts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

namespace {

// Shared by the list query and the single-row refresh, so a refreshed row has the same columns as
// the list.
const QString kPlatformFields = QStringLiteral("ID, NAME, URL, DELETED");
const QString kStorefrontFields =
    QStringLiteral("ID, PLATFORM_ID, NAME, URL_MAIN, URL_ADMIN, DEFAULT_LANG, IS_ACTIVE, DELETED");
// The inner join supplies the goods name and also drops an item whose TOVAR_ID has no row in
// R_TOVAR. Each user of this text appends its own where clause.
const QString kItemSelect = QStringLiteral(
    "select I.ID, I.STOREFRONT_ID, I.TOVAR_ID, T.NAME as TOVAR_NAME, I.BASE_PRICE, "
    "I.REMOTE_TOVAR_CODE, I.URL "
    "from CR_TOVAR_STOREFRONTS I join R_TOVAR T on T.ID = I.TOVAR_ID");
// Part of the token's lookup key; a different text here would no longer find tokens already
// stored.
const QString kTokenService = QStringLiteral("storefront");

// For message text. A null value gives just the two quote marks.
QString Quoted(const QVariant& v) { return QLatin1Char('"') + v.toString() + QLatin1Char('"'); }

}  // namespace

// The lists are chained by .Master: :MAS_ID in a child's select takes its value from the master
// list, platform to storefront to item.
const TListWindowDecl& TfrmRStorefronts::Decl() {
  // The inserts don't set DELETED although the platform and storefront lists ask for DELETED = 0,
  // so the database has to supply the 0 for a new row to be listed again. fdsItems has neither an
  // insert statement nor a generator, because goods are added by btnAddTovarClick. TOVAR_NAME is
  // read-only in the grid since it comes from the join and the update doesn't write it.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRStorefronts"),
      .DocumentType = 80,
      .Title = QStringLiteral("Інтернет-магазини"),
      .DataSets =
          {{.Name = QStringLiteral("fdsPlatforms"),
            .SelectSQL = "select " + kPlatformFields +
                         " from VW_R_INET_PLATFORMS where DELETED = 0 order by NAME",
            .InsertSQL = QStringLiteral(
                "insert into VW_R_INET_PLATFORMS (ID, NAME, URL) values (:ID, :NAME, :URL)"),
            .UpdateSQL = QStringLiteral(
                "update VW_R_INET_PLATFORMS set NAME = :NAME, URL = :URL where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_R_INET_PLATFORMS where ID = :OLD_ID"),
            .RefreshSQL = "select " + kPlatformFields + " from VW_R_INET_PLATFORMS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_INET_PLATFORMS_ID")},
           {.Name = QStringLiteral("fdsStorefronts"),
            .SelectSQL = "select " + kStorefrontFields +
                         " from VW_R_INET_STOREFRONTS where PLATFORM_ID = :MAS_ID and DELETED = 0 "
                         "order by NAME",
            .InsertSQL = QStringLiteral("insert into VW_R_INET_STOREFRONTS (ID, PLATFORM_ID, NAME, "
                                        "URL_MAIN, URL_ADMIN, DEFAULT_LANG, IS_ACTIVE) "
                                        "values (:ID, :PLATFORM_ID, :NAME, :URL_MAIN, :URL_ADMIN, "
                                        ":DEFAULT_LANG, :IS_ACTIVE)"),
            .UpdateSQL = QStringLiteral("update VW_R_INET_STOREFRONTS set PLATFORM_ID = "
                                        ":PLATFORM_ID, NAME = :NAME, URL_MAIN = :URL_MAIN, "
                                        "URL_ADMIN = :URL_ADMIN, DEFAULT_LANG = :DEFAULT_LANG, "
                                        "IS_ACTIVE = :IS_ACTIVE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_R_INET_STOREFRONTS where ID = :OLD_ID"),
            .RefreshSQL =
                "select " + kStorefrontFields + " from VW_R_INET_STOREFRONTS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_INET_STOREFRONTS_ID"),
            .Master = QStringLiteral("fdsPlatforms")},
           {.Name = QStringLiteral("fdsItems"),
            .SelectSQL =
                kItemSelect + QStringLiteral(" where I.STOREFRONT_ID = :MAS_ID order by T.NAME"),
            .UpdateSQL = QStringLiteral(
                "update CR_TOVAR_STOREFRONTS set BASE_PRICE = :BASE_PRICE, "
                "REMOTE_TOVAR_CODE = :REMOTE_TOVAR_CODE, URL = :URL where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from CR_TOVAR_STOREFRONTS where ID = :OLD_ID"),
            .RefreshSQL = kItemSelect + QStringLiteral(" where I.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsStorefronts")}},
      .Grids = {
          {.Name = QStringLiteral("edbPlatforms"),
           .DataSet = QStringLiteral("fdsPlatforms"),
           .Columns = {{.Field = "NAME", .Caption = "Назва", .Width = 160},
                       {.Field = "URL", .Caption = "Адреса", .Width = 180}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbStorefronts"),
           .DataSet = QStringLiteral("fdsStorefronts"),
           .Columns =
               {{.Field = "NAME", .Caption = "Назва", .Width = 160},
                {.Field = "URL_MAIN", .Caption = "Адреса магазину", .Width = 160},
                {.Field = "URL_ADMIN", .Caption = "Адреса адміністрування", .Width = 160},
                {.Field = "DEFAULT_LANG", .Caption = "Мова", .Width = 40},
                {.Field = "IS_ACTIVE", .Caption = "Активний", .Width = 60, .CheckBox = true}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbItems"),
           .DataSet = QStringLiteral("fdsItems"),
           .Columns =
               {{.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
                {.Field = "BASE_PRICE", .Caption = "Ціна", .Width = 80, .Format = "0.00"},
                {.Field = "REMOTE_TOVAR_CODE", .Caption = "Код у магазині", .Width = 100},
                {.Field = "URL", .Caption = "Сторінка товару", .Width = 200}},
           .ReadOnly = false}}};
  return decl;
}

TfrmRStorefronts::TfrmRStorefronts(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Has to come first: the lookups below find data sets and grids by the names declared here.
  Declare(Decl());
  fdsPlatforms = DeclaredDataSet(QStringLiteral("fdsPlatforms"));
  fdsStorefronts = DeclaredDataSet(QStringLiteral("fdsStorefronts"));
  fdsItems = DeclaredDataSet(QStringLiteral("fdsItems"));
  edbPlatforms = DeclaredGrid(QStringLiteral("edbPlatforms"));
  edbStorefronts = DeclaredGrid(QStringLiteral("edbStorefronts"));
  edbItems = DeclaredGrid(QStringLiteral("edbItems"));
  // Platforms and storefronts take their ID when the row is created, not when it is posted.
  // btnNewStorefrontClick relies on the platform's ID being there to copy.
  fdsPlatforms->SetGenerator(QStringLiteral("GEN_R_INET_PLATFORMS_ID"), TFbKeyTaking::OnNewRecord);
  fdsStorefronts->SetGenerator(QStringLiteral("GEN_R_INET_STOREFRONTS_ID"),
                               TFbKeyTaking::OnNewRecord);

  // Builds one titled block: label, button row, grid. The buttons and the grid already exist with
  // other parents and are moved into the box, which then owns them.
  auto panel = [this](QWidget* parent, const QString& title, TDBGrid* grid,
                      std::initializer_list<QPushButton*> buttons) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(title, box));
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons) {
      b->setParent(box);
      row->addWidget(b);
    }
    // Takes up the spare width, keeping the buttons at the left.
    row->addStretch();
    v->addLayout(row);
    grid->setParent(box);
    // Stretch 1 gives the grid the height left over by the title and buttons.
    v->addWidget(grid, 1);
    return box;
  };
  btnNewPlatform = ShopButton(this, "btnNewPlatform", QStringLiteral("Новий майданчик"),
                              [this] { btnNewPlatformClick(); });
  btnDelPlatform = ShopButton(this, "btnDelPlatform", QStringLiteral("Видалити майданчик"),
                              [this] { btnDelPlatformClick(); });
  btnNewStorefront = ShopButton(this, "btnNewStorefront", QStringLiteral("Нова вітрина"),
                                [this] { btnNewStorefrontClick(); });
  btnDelStorefront = ShopButton(this, "btnDelStorefront", QStringLiteral("Видалити вітрину"),
                                [this] { btnDelStorefrontClick(); });
  btnToken = ShopButton(this, "btnToken", QStringLiteral("Токен доступу до API"),
                        [this] { btnTokenClick(); });
  btnAddTovar = ShopButton(this, "btnAddTovar", QStringLiteral("Додати товар"),
                           [this] { btnAddTovarClick(); });
  btnDelTovar = ShopButton(this, "btnDelTovar", QStringLiteral("Прибрати товар з вітрини"),
                           [this] { btnDelTovarClick(); });
  btnBulkPrice = ShopButton(this, "btnBulkPrice", QStringLiteral("Масова зміна цін"),
                            [this] { btnBulkPriceClick(); });

  // Platforms sit above storefronts in the left half, with the goods on the right; the nested
  // splitter lets each boundary be dragged separately.
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splStorefronts"));
  auto* left = new QSplitter(Qt::Vertical, split);
  left->addWidget(
      panel(left, QStringLiteral("Майданчики"), edbPlatforms, {btnNewPlatform, btnDelPlatform}));
  left->addWidget(panel(left, QStringLiteral("Магазини"), edbStorefronts,
                        {btnNewStorefront, btnDelStorefront, btnToken}));
  split->addWidget(left);
  split->addWidget(panel(split, QStringLiteral("Товари у магазині"), edbItems,
                         {btnAddTovar, btnDelTovar, btnBulkPrice}));
  ContentArea()->layout()->addWidget(split);

  // Runs before a post, whether a button or the grid started it. Refuse throws, so the post
  // doesn't go through; a name of three spaces trims to nothing and is refused too.
  fdsPlatforms->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("NAME")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть назву майданчика."));
  });
  // Fills in what a row begun in the grid may lack; btnNewStorefrontClick sets the same two fields
  // itself.
  fdsStorefronts->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PLATFORM_ID")).isNull() && HasRow(fdsPlatforms))
      ds.SetFieldValue(QStringLiteral("PLATFORM_ID"),
                       fdsPlatforms->FieldValue(QStringLiteral("ID")));
    if (ds.FieldValue(QStringLiteral("NAME")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть назву інтернет-магазину."));
    // Tests for null, not for zero, so a storefront the user has switched off stays off.
    if (ds.FieldValue(QStringLiteral("IS_ACTIVE")).isNull())
      ds.SetFieldValue(QStringLiteral("IS_ACTIVE"), 1);
  });
  // Deleting from the grids asks the same questions as the buttons.
  edbPlatforms->OnConfirmDelete = [this](int) {
    // The row argument is ignored and the name is read from the current record, so the row to be
    // deleted must be the current one. The delete button meets this by passing RecNo().
    return AskYesNo(QStringLiteral("Видалити інформацію про майданчик ") +
                        Quoted(fdsPlatforms->FieldValue(QStringLiteral("NAME"))) +
                        QStringLiteral(" разом з ") +
                        QStringLiteral("усіма його інтернет-магазинами?"),
                    this, true);
  };
  edbStorefronts->OnConfirmDelete = [this](int) {
    return AskYesNo(QStringLiteral("Видалити інформацію про інтернет-магазин ") +
                        Quoted(fdsStorefronts->FieldValue(QStringLiteral("NAME"))) +
                        QStringLiteral("?"),
                    this, true);
  };
  edbItems->OnConfirmDelete = [this](int) {
    return AskYesNo(QStringLiteral("Прибрати товар ") +
                        Quoted(fdsItems->FieldValue(QStringLiteral("TOVAR_NAME"))) +
                        QStringLiteral(" з інтернет-магазину?"),
                    this);
  };
}

// Doesn't return, so callers go on without a check of their own. The message is shown before the
// throw, and EAbort then unwinds the handler that called it.
void TfrmRStorefronts::Refuse(const QString& text) {
  ShowInformation(text, this);
  throw EAbort();
}

// Active() is tested first, so the position and emptiness are asked of an open data set only. A
// negative RecNo counts as no current row.
bool TfrmRStorefronts::HasRow(TFbDataSet* ds) {
  return ds->Active() && ds->RecNo() >= 0 && !ds->IsEmpty();
}

// Trimming keeps stray spaces from producing a different key. For example, admin "  ", main " m "
// and name "n" give "m". If all three are blank the key is empty.
QString TfrmRStorefronts::TokenKeyOf(const QString& urlAdmin, const QString& urlMain,
                                     const QString& name) {
  if (!urlAdmin.trimmed().isEmpty()) return urlAdmin.trimmed();
  if (!urlMain.trimmed().isEmpty()) return urlMain.trimmed();
  return name.trimmed();
}

// Turns the typed text into a mode and an exact decimal. "* 1,10" gives Multiply with 1.10, and
// "25,5" gives a fixed price of 25.5. A lone "*" leaves no digits and fails with the multiplier's
// message. error is written on failure only and must not be null.
std::optional<TfrmRStorefronts::TBulkPrice> TfrmRStorefronts::ParseBulkPrice(const QString& entry,
                                                                             QString* error) {
  QString text = entry.trimmed();
  // A comma is a decimal separator here, never a thousands mark: "1,000" becomes "1.000", which is
  // one.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  const bool multiply = text.startsWith(QLatin1Char('*'));
  // Trimmed again because a space may follow the star.
  if (multiply) text = text.mid(1).trimmed();
  TDecimal value;
  const bool number = !text.isEmpty() && TDecimal::TryParse(text, value);
  if (!number) {
    *error = multiply ? QStringLiteral("Множник має бути числом (роздільник — крапка).")
                      : QStringLiteral("Ціна має бути числом (роздільник — крапка).");
    return std::nullopt;
  }
  // A zero or negative price, or a multiplier that would make one, is a typing error.
  if (value.Sign() <= 0) {
    *error = multiply ? QStringLiteral("Множник має бути більшим за нуль.")
                      : QStringLiteral("Ціна має бути більшою за нуль.");
    return std::nullopt;
  }
  // The value goes on as decimal text, so the statement gets the number without binary rounding.
  return TBulkPrice{multiply, value.ToString()};
}

// Opens a new row and puts the cursor on NAME, the field BeforePost insists on. Nothing is posted
// yet.
void TfrmRStorefronts::btnNewPlatformClick() {
  fdsPlatforms->Append();
  edbPlatforms->SetCurrentField(QStringLiteral("NAME"));
  edbPlatforms->setFocus();
}

// Calls the grid's confirmation handler directly, so the constructor must have set it. Without a
// current row it does nothing, as there would be no name to ask about.
void TfrmRStorefronts::btnDelPlatformClick() {
  if (!HasRow(fdsPlatforms)) return;
  if (edbPlatforms->OnConfirmDelete(fdsPlatforms->RecNo())) fdsPlatforms->Delete();
}

void TfrmRStorefronts::btnNewStorefrontClick() {
  if (!HasRow(fdsPlatforms)) Refuse(QStringLiteral("Спершу виберіть або створіть майданчик."));
  // A storefront must refer to a platform that is already in the database, so a pending platform
  // row is posted first. If its name is blank, BeforePost throws here and no storefront row is
  // started.
  if (fdsPlatforms->State() == TFbDataSetState::Edit ||
      fdsPlatforms->State() == TFbDataSetState::Insert)
    fdsPlatforms->Post();
  fdsStorefronts->Append();
  // Copied after the post, from the platform that is still current.
  fdsStorefronts->SetFieldValue(QStringLiteral("PLATFORM_ID"),
                                fdsPlatforms->FieldValue(QStringLiteral("ID")));
  fdsStorefronts->SetFieldValue(QStringLiteral("IS_ACTIVE"), 1);
  edbStorefronts->SetCurrentField(QStringLiteral("NAME"));
  edbStorefronts->setFocus();
}

void TfrmRStorefronts::btnDelStorefrontClick() {
  if (!HasRow(fdsStorefronts)) return;
  if (edbStorefronts->OnConfirmDelete(fdsStorefronts->RecNo())) fdsStorefronts->Delete();
}

// Used before statements that go straight to the database: a new storefront has an ID while still
// unposted, but no row there to refer to. The post can throw from the BeforePost check, which
// stops the calling action as well.
int TfrmRStorefronts::CurrentStorefront() {
  if (!HasRow(fdsStorefronts)) Refuse(QStringLiteral("Спершу виберіть інтернет-магазин."));
  if (fdsStorefronts->State() == TFbDataSetState::Edit ||
      fdsStorefronts->State() == TFbDataSetState::Insert)
    fdsStorefronts->Post();
  return fdsStorefronts->FieldValue(QStringLiteral("ID")).toInt();
}

// Reads the stored token, offers it for editing and writes back the difference. The read, the
// delete and the upsert share keyParams, so they address the same row.
void TfrmRStorefronts::btnTokenClick() {
  // The result isn't needed; the call refuses without a storefront and posts pending edits, so the
  // name and addresses read below are the posted ones.
  CurrentStorefront();
  const QString name = fdsStorefronts->FieldValue(QStringLiteral("NAME")).toString();
  // Kept under the key shown, which is where the shop's connector looks for it; a shop whose
  // address changes has its token asked for anew under the new key.
  const QString key =
      TokenKeyOf(fdsStorefronts->FieldValue(QStringLiteral("URL_ADMIN")).toString(),
                 fdsStorefronts->FieldValue(QStringLiteral("URL_MAIN")).toString(), name);
  const QString& shown = key;
  const TFbParamList keyParams{{QStringLiteral("SERVICE"), kTokenService},
                               {QStringLiteral("KEY"), key}};
  // A missing row or a null token comes out as empty text, and the user is then asked with an
  // empty field.
  const QString stored =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select TOKEN from S_TOKENS where USER_ID = -1 and "
                                           "SERVICE_NAME = :SERVICE and SERVICE_URL = :KEY"),
                            keyParams)
          .toString()
          .trimmed();
  const std::optional<QString> entry =
      InputSecret(QStringLiteral("Токен доступу до API"),
                  QStringLiteral("Токен для інтернет-магазину ") + Quoted(name) +
                      QStringLiteral("\n(") + shown + QStringLiteral("):"),
                  stored, this);
  // No value means the dialog was cancelled. An empty value is different: it removes the token
  // below.
  if (!entry) return;
  const QString token = entry->trimmed();
  // Both sides are trimmed, so added spaces alone don't cause a write.
  if (token == stored) return;
  TFbParamList params = keyParams;
  // Clearing the field deletes the row; any other text inserts or replaces it. TOKEN is appended
  // to params only in the second branch, so the delete gets just the two parameters it names.
  TFbExecResult result =
      token.isEmpty()
          ? Context().Database->Execute(
                QStringLiteral(
                    "delete from S_TOKENS where USER_ID = -1 and SERVICE_NAME = :SERVICE "
                    "and SERVICE_URL = :KEY"),
                params)
          : Context().Database->Execute(
                QStringLiteral(
                    "update or insert into S_TOKENS (USER_ID, SERVICE_NAME, SERVICE_URL, TOKEN) "
                    "values (-1, :SERVICE, :KEY, :TOKEN) "
                    "matching (USER_ID, SERVICE_NAME, SERVICE_URL)"),
                params << qMakePair(QStringLiteral("TOKEN"), QVariant(token)));
  if (!result)
    ShowError(QStringLiteral("Не вдалося зберегти токен: ") + result.UserMessage(), this);
}

// Links a picked goods item to the current storefront, then leads the user to its price, which the
// statement doesn't set.
void TfrmRStorefronts::btnAddTovarClick() {
  const int storefront = CurrentStorefront();
  // The goods dialog is a slot that may be unset; calling it unchecked would fail.
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {});
  // Covers a cancelled dialog and a pick without a usable goods ID.
  if (!pick || pick->TovarID <= 0) return;
  // Once per shop: a goods item already there keeps its row and price.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("update or insert into CR_TOVAR_STOREFRONTS (TOVAR_ID, STOREFRONT_ID) values "
                     "(:TID, :SID) "
                     "matching (TOVAR_ID, STOREFRONT_ID)"),
      {{QStringLiteral("TID"), pick->TovarID}, {QStringLiteral("SID"), storefront}});
  if (!result) {
    ShowError(
        QStringLiteral("Не вдалося додати товар до інтернет-магазину: ") + result.UserMessage(),
        this);
    return;
  }
  // The row was written past fdsItems, so the list has to be read again. Fetching the rest before
  // Locate matters because the list is sorted by name and the item may be far down.
  fdsItems->FullRefresh();
  fdsItems->FetchAll();
  fdsItems->Locate(QStringLiteral("TOVAR_ID"), pick->TovarID);
  edbItems->SetCurrentField(QStringLiteral("BASE_PRICE"));
  edbItems->setFocus();
}

// Deletes the link row in CR_TOVAR_STOREFRONTS; the goods item itself in R_TOVAR is not touched.
void TfrmRStorefronts::btnDelTovarClick() {
  if (!HasRow(fdsItems)) return;
  if (edbItems->OnConfirmDelete(fdsItems->RecNo())) fdsItems->Delete();
}

// Reprices the whole storefront with a single statement, so the grid's current row and sort order
// play no part.
void TfrmRStorefronts::btnBulkPriceClick() {
  const int storefront = CurrentStorefront();
  fdsItems->FetchAll();
  if (!fdsItems->Active() || fdsItems->IsEmpty())
    Refuse(QStringLiteral("В інтернет-магазині не зареєстровано товарів."));
  const std::optional<QString> entry =
      InputText(QStringLiteral("Масова зміна цін"),
                QStringLiteral("Введіть нову ціну для всіх товарів інтернет-магазину,\r\n"
                               "або множник до поточної ціни у форматі *X (напр. *1.10):"),
                {}, this);
  // Cancel and blank input end quietly; anything else is parsed and, if wrong, explained.
  if (!entry || entry->trimmed().isEmpty()) return;
  QString error;
  const std::optional<TBulkPrice> price = ParseBulkPrice(*entry, &error);
  // Refuse doesn't return, which is why price can be dereferenced below.
  if (!price) Refuse(error);
  // Both forms round to two decimals. With *1.10 a price of 19.99 becomes 21.989 and is stored as
  // 21.99; a fixed entry of 12.345 is stored as 12.35. The multiplier skips goods without a price,
  // while a fixed price is given to them too.
  const TFbExecResult result =
      price->Multiply
          ? Context().Database->Execute(
                QStringLiteral(
                    "update CR_TOVAR_STOREFRONTS set BASE_PRICE = cast(round(BASE_PRICE * "
                    "cast(:X as numeric(18, 6)), 2) as numeric(15, 2)) "
                    "where STOREFRONT_ID = :SID and BASE_PRICE is not null"),
                {{QStringLiteral("X"), price->Value}, {QStringLiteral("SID"), storefront}})
          : Context().Database->Execute(
                QStringLiteral("update CR_TOVAR_STOREFRONTS set BASE_PRICE = cast(round(cast(:P as "
                               "numeric(18, 6)), 2) "
                               "as numeric(15, 2)) where STOREFRONT_ID = :SID"),
                {{QStringLiteral("P"), price->Value}, {QStringLiteral("SID"), storefront}});
  if (!result) ShowError(QStringLiteral("Не вдалося змінити ціни: ") + result.UserMessage(), this);
  // Runs after a failure as well, so the grid shows what the database holds.
  fdsItems->FullRefresh();
}
