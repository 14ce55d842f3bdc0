// The internet shops reference against the real server, opened from Dorva's own menu: the bulk
// price entry (exact decimals, refused zero and negative values), the API token kept under the
// shop's key (admin address, else main address, else name) in a masked prompt, and goods added
// once per shop with a refusal told.
#include <QPushButton>

#include "f_storefronts.h"
#include "shop_fixture.h"

namespace {

using namespace ShopTest;

// Every test starts from one platform with one shop and three goods at known prices. The helpers
// open the window and read prices and tokens back from the database.
class Storefronts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shop has neither address, so its token key starts as its name. The prices cover three
    // cases for the bulk change: 10.00 multiplies evenly, 12.35 leaves half a cent to round, and
    // the empty one has nothing to multiply.
    Sql(QStringLiteral(
        "DELETE FROM S_TOKENS WHERE SERVICE_NAME = 'storefront'; DELETE FROM CR_TOVAR_STOREFRONTS; "
        "DELETE FROM R_INET_STOREFRONTS WHERE ID >= 900; DELETE FROM R_INET_PLATFORMS; "
        "INSERT INTO R_INET_PLATFORMS (ID, NAME, URL, DELETED) VALUES (900, 'Платформа', "
        "'https://p.example', 0); "
        "INSERT INTO R_INET_STOREFRONTS (ID, PLATFORM_ID, NAME, URL_MAIN, URL_ADMIN, IS_ACTIVE, "
        "DELETED) "
        "VALUES (901, 900, 'Крамниця', NULL, NULL, 1, 0); "
        "INSERT INTO CR_TOVAR_STOREFRONTS (TOVAR_ID, STOREFRONT_ID, BASE_PRICE) VALUES (701, 901, "
        "10.00); "
        "INSERT INTO CR_TOVAR_STOREFRONTS (TOVAR_ID, STOREFRONT_ID, BASE_PRICE) VALUES (702, 901, "
        "12.35); "
        "INSERT INTO CR_TOVAR_STOREFRONTS (TOVAR_ID, STOREFRONT_ID, BASE_PRICE) VALUES (703, 901, "
        "NULL);"));
    Messages()->Clear();
  }
  void TearDown() override { CloseAll(); }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. The window may
  // therefore come back null, and every caller asserts it again.
  static TfrmRStorefronts* Open() {
    auto* w = OpenByCommand<TfrmRStorefronts>("mniRefStorefronts");
    EXPECT_NE(w, nullptr) << "the menu item opens the storefronts";
    if (w) w->fdsItems->FetchAll();
    return w;
  }
  // Gives the shop's prices as one string in goods order, such as "701:11.00 702:13.59 703:null".
  // The coalesce is needed because a null would make its whole entry vanish from the list.
  static QString Prices() {
    return Stored(QStringLiteral("select list(TOVAR_ID || ':' || coalesce(cast(BASE_PRICE as "
                                 "varchar(20)), 'null'), ' ') "
                                 "from (select * from CR_TOVAR_STOREFRONTS where STOREFRONT_ID = "
                                 "901 order by TOVAR_ID)"))
        .toString();
  }
  // Lists key and token of every storefront entry, so a token left under a second key would show
  // up in the comparison.
  static QVariant Token() {
    return Stored(
        QStringLiteral("select list(SERVICE_URL || '=' || TOKEN) from S_TOKENS where SERVICE_NAME "
                       "= 'storefront'"));
  }
};

TEST(StorefrontBulkPrice, entries_are_exact_positive_decimals) {
  // A leading star means multiply, anything else is a price to set. Spaces around the entry are
  // dropped and a comma becomes a point, but a space inside the number is refused. The error text
  // names the price or the multiplier to match.
  struct {
    const char* entry;
    bool ok;
    bool multiply;
    const char* value;
    const char* error;
  } cases[] = {
      {"*1.10", true, true, "1.10", ""},
      {" *1,10 ", true, true, "1.10", ""},
      {"99.9", true, false, "99.9", ""},
      {"99,9", true, false, "99.9", ""},
      {"abc", false, false, "", "Ціна має бути числом (роздільник — крапка)."},
      {"*x", false, true, "", "Множник має бути числом (роздільник — крапка)."},
      {"1 000", false, false, "", "Ціна має бути числом (роздільник — крапка)."},
      {"0", false, false, "", "Ціна має бути більшою за нуль."},
      {"-5", false, false, "", "Ціна має бути більшою за нуль."},
      {"*0", false, true, "", "Множник має бути більшим за нуль."},
      {"*-1.1", false, true, "", "Множник має бути більшим за нуль."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    QString error;
    const auto price = TfrmRStorefronts::ParseBulkPrice(QString::fromUtf8(c.entry), &error);
    // Must be an ASSERT: the optional is dereferenced just below and would be empty if a good
    // entry had been refused.
    ASSERT_EQ(price.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(price->Multiply, c.multiply);
      // The value is compared as text, so "1.10" keeps its final zero and never passes through a
      // double.
      EXPECT_EQ(price->Value, QLatin1String(c.value));
    } else {
      EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
  }
}

TEST_F(Storefronts, bulk_price_multiplies_set_prices_and_sets_every_price_but_refuses_zero) {
  TfrmRStorefronts* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->fdsItems->RecordCount(), 3);
  // The prompt's answer is queued before the click, since the click asks, parses and applies in
  // one go.
  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("*1,10")});
  w->btnBulkPrice->click();
  // 10.00 x 1.10 is 11.00, and 12.35 x 1.10 is 13.585, which rounds up to 13.59.
  EXPECT_EQ(Prices(), QStringLiteral("701:11.00 702:13.59 703:null"))
      << "halves away from zero, empty stays empty";
  ASSERT_FALSE(Messages()->Shown().empty());
  EXPECT_EQ(Messages()->Shown()[0].Caption, QStringLiteral("Масова зміна цін"));

  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("99,9")});
  w->btnBulkPrice->click();
  // Without the star the price is set outright, so the goods item that had no price gets one too.
  EXPECT_EQ(Prices(), QStringLiteral("701:99.90 702:99.90 703:99.90"));

  Messages()->Clear();
  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("0")});
  w->btnBulkPrice->click();
  // Text 0 is the prompt itself, so the refusal is text 1.
  EXPECT_EQ(Messages()->Texts().value(1), QStringLiteral("Ціна має бути більшою за нуль."));
  EXPECT_EQ(Prices(), QStringLiteral("701:99.90 702:99.90 703:99.90"));
}

TEST_F(Storefronts, the_token_is_kept_under_the_shop_key_in_a_masked_prompt_and_cleared_on_empty) {
  TfrmRStorefronts* w = Open();
  ASSERT_NE(w, nullptr);
  // The spaces around the entry must not reach the table; the stored value is expected without
  // them.
  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("  secret-1  ")});
  w->btnToken->click();
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  // A copy, so the checks below do not depend on the message list staying unchanged.
  const TMsgRequest asked = Messages()->Shown()[0];
  EXPECT_TRUE(asked.Masked);
  EXPECT_EQ(asked.Caption, QStringLiteral("Токен доступу до API"));
  EXPECT_EQ(asked.Text, QStringLiteral("Токен для інтернет-магазину \"Крамниця\"\n(Крамниця):"))
      << "a shop without URLs: its name";
  EXPECT_EQ(Token().toString(), QStringLiteral("Крамниця=secret-1"));

  // A new admin address is a new key: the old token stays under the old key, the new key has
  // none yet.
  w->fdsStorefronts->Edit();
  // The edit is left unposted on purpose: the token button has to post it before it works out the
  // key. The spaces around the address stay in the shop's row but are stripped from the key.
  w->fdsStorefronts->SetFieldValue(QStringLiteral("URL_ADMIN"),
                                   QStringLiteral(" https://admin.example "));
  Messages()->Clear();
  // Cancelling writes nothing; this pass only looks at what the prompt offers.
  Messages()->Queue({TMsgAnswer::Cancel, {}});
  w->btnToken->click();
  ASSERT_EQ(Messages()->Shown().size(), 1u);
  EXPECT_EQ(Messages()->Shown()[0].Text,
            QStringLiteral("Токен для інтернет-магазину \"Крамниця\"\n(https://admin.example):"));
  // No token is stored under the new key, so the prompt starts empty and must not offer the one
  // kept under the shop's name.
  EXPECT_EQ(Messages()->Shown()[0].InputDefault, QString());
  EXPECT_EQ(
      Stored(QStringLiteral("select URL_ADMIN from R_INET_STOREFRONTS where ID = 901")).toString(),
      QStringLiteral(" https://admin.example "))
      << "the pending shop edit was posted first";

  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("secret-2")});
  w->btnToken->click();
  // Both keys now have a token, stored for user -1. Sorting by key gives the list a fixed order.
  EXPECT_EQ(Stored(QStringLiteral("select list(SERVICE_URL || '=' || TOKEN, ' ') from (select * "
                                  "from S_TOKENS where SERVICE_NAME = 'storefront' and USER_ID "
                                  "= -1 order by SERVICE_URL)"))
                .toString(),
            QStringLiteral("https://admin.example=secret-2 Крамниця=secret-1"));
  // Blanks count as empty after trimming, which means delete. The entry under the old key must
  // survive, because the delete goes by the current key.
  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("   ")});
  w->btnToken->click();
  EXPECT_EQ(Token().toString(), QStringLiteral("Крамниця=secret-1"))
      << "an empty entry deletes the token under the shop's key";
}

TEST_F(Storefronts, goods_are_added_once_and_a_refusal_is_told) {
  TfrmRStorefronts* w = Open();
  ASSERT_NE(w, nullptr);
  TPickers pickers;
  // Three clicks, three picks: a new item, the same one again, and one the database refuses.
  pickers.Goods = {704, 704, 706};
  w->btnAddTovar->click();
  EXPECT_EQ(w->fdsItems->FieldValue(QStringLiteral("TOVAR_ID")).toInt(), 704)
      << "positioned on the added goods";
  // Adding an item already in the shop is no error: the row count stays at one and no message
  // appears.
  w->btnAddTovar->click();
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from CR_TOVAR_STOREFRONTS where STOREFRONT_ID = "
                                  "901 and TOVAR_ID = 704"))
                .toInt(),
            1);
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  w->btnAddTovar->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Не вдалося додати товар до інтернет-магазину: "
                                       "Цей товар не продається в інтернеті.")});
  // Three goods from the set-up plus 704; the refused 706 must not linger as an unsaved row.
  EXPECT_EQ(w->fdsItems->RecordCount(), 4);

  // Removing asks first; No keeps the row.
  Messages()->Clear();
  Messages()->Queue({TMsgAnswer::No, {}});
  w->btnDelTovar->click();
  // The question names 704, still the current row after the refused pick.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Прибрати товар \"Товар 704\" з інтернет-магазину?")});
  EXPECT_EQ(
      Stored(QStringLiteral("select count(*) from CR_TOVAR_STOREFRONTS where STOREFRONT_ID = 901"))
          .toInt(),
      4);
}

TEST_F(Storefronts, a_platform_deleted_after_the_question_takes_its_shops_along) {
  TfrmRStorefronts* w = Open();
  ASSERT_NE(w, nullptr);
  Messages()->Queue({TMsgAnswer::Yes, {}});
  w->btnDelPlatform->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Видалити інформацію про майданчик \"Платформа\" разом з "
                                       "усіма його інтернет-магазинами?")});
  // The shop is flagged along with its platform rather than removed, so its row can still be read.
  EXPECT_EQ(Stored(QStringLiteral("select DELETED from R_INET_STOREFRONTS where ID = 901")).toInt(),
            1);
  // The set-up left a single platform, so the list is now empty, which the next step needs.
  EXPECT_EQ(w->fdsPlatforms->RecordCount(), 0);

  // A shop needs a platform.
  Messages()->Clear();
  // With no platform to put a shop under, the button must explain that instead of starting a new
  // row.
  w->btnNewStorefront->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Спершу виберіть або створіть майданчик.")});
}

}  // namespace
