// The price rule of the mass price change, the one computation a report window does itself.
#include <gtest/gtest.h>

#include "reports_fixture.h"
#include "u_reportsql.h"

namespace {

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so it is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DorvaTest::TEnvironment);

TEST(MassPriceChange, the_new_price_follows_the_percent_the_rounding_or_a_given_price) {
  const struct {
    const char* Name;
    const char* Purchase;
    int Percent;
    int RoundUp;
    const char* Given;
    const char* Expected;
  } cases[] = {
      {"a given price wins unrounded", "10.00", 30, 2, "12.5", "12.5"},
      {"on a 10-kopeck step it stays", "10.00", 15, 1, "0", "11.5"},
      {"up to 10 kopecks", "10.01", 15, 1, "0", "11.6"},
      {"up to a hryvnia", "10.01", 15, 2, "0", "12"},
      {"no rounding keeps four decimals", "10.01", 15, 0, "0", "11.5115"},
      {"percent 0 gives the purchase price", "7.35", 0, 1, "0", "7.4"},
      {"no purchase price gives 0", "0", 40, 2, "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Prices are parsed from text into decimals, so no binary fraction can push a price such as
    // 11.5 over its step.
    const TDecimal price = NewSalePrice(TDecimal::Parse(QLatin1String(c.Purchase)), c.Percent,
                                        c.RoundUp, TDecimal::Parse(QLatin1String(c.Given)));
    EXPECT_EQ(price, TDecimal::Parse(QLatin1String(c.Expected))) << price.ToString().toStdString();
  }
}

}  // namespace
