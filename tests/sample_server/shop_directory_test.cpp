// The sample directory's later edition: in every prefecture, shop 2 closed, shop 1 moved
// and shop N + 1 opened, every other shop as in the first edition; a number of shops for
// each prefecture, and the shops nationwide spread over them.
#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "sample_server/shop_directory.h"

namespace corvane::sample {
namespace {

// What a shop is, apart from where it stands.
auto Identity(const Shop& shop) {
  return std::tie(shop.id, shop.place, shop.telephone, shop.fax, shop.opens, shop.holidays,
                  shop.company, shop.features, shop.updated);
}
// Where it stands.
auto Place(const Shop& shop) {
  return std::tie(shop.postalCode, shop.street, shop.building, shop.latitude, shop.longitude);
}

std::vector<int> ListedNumbers(const ShopDirectory& directory, const Prefecture& prefecture) {
  std::vector<int> numbers;
  for (int position = 1; position <= directory.ListedShops(prefecture); ++position) {
    numbers.push_back(directory.ListedShop(prefecture, position).number);
  }
  return numbers;
}

TEST(SampleEditions, TheLaterEditionClosesMovesAndOpensAShopInEveryPrefecture) {
  const struct {
    int shops;
    std::vector<int> later;  // the numbers the later edition lists
  } cases[] = {
      {0, {1}},
      {1, {1, 2}},
      {2, {1, 3}},
      {3, {1, 3, 4}},
      {5, {1, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shops);
    const ShopDirectory first(c.shops);
    const ShopDirectory later(c.shops, Edition::Later);
    for (int code = 1; code <= kPrefectures; ++code) {
      SCOPED_TRACE(code);
      const Prefecture prefecture = *PrefectureOfCode(code);
      std::vector<int> all;
      for (int number = 1; number <= c.shops; ++number) all.push_back(number);
      EXPECT_EQ(ListedNumbers(first, prefecture), all);
      EXPECT_EQ(ListedNumbers(later, prefecture), c.later);

      for (int number = 1; number <= c.shops + 1; ++number) {
        char id[32];
        std::snprintf(id, sizeof id, "%02d%05d", code, number);
        const auto before = first.FindShop(id);
        const auto after = later.FindShop(id);
        EXPECT_EQ(before.has_value(), number <= c.shops) << id;
        EXPECT_EQ(after.has_value(), number != 2 || c.shops < 2) << id;
        if (!before || !after) continue;
        EXPECT_EQ(Identity(*after), Identity(*before)) << id;
        if (number == 1) {
          EXPECT_NE(after->street, before->street) << id;
          EXPECT_NE(after->latitude, before->latitude) << id;
          EXPECT_NE(after->longitude, before->longitude) << id;
        } else {
          EXPECT_EQ(Place(*after), Place(*before)) << id;
        }
      }
    }
  }
}

TEST(SampleEditions, TheLargestDirectoryHasNoRoomForANewShop) {
  const ShopDirectory later(kMaxShopsPerPrefecture, Edition::Later);
  const Prefecture okinawa = *PrefectureOfCode(47);
  EXPECT_EQ(later.ListedShops(okinawa), kMaxShopsPerPrefecture - 1);
  EXPECT_EQ(later.ListedShop(okinawa, later.ListedShops(okinawa)).id, "4799999");
}

// Each prefecture lists its own number of shops, the same shops that a directory with
// that number everywhere has; the later edition opens shop N + 1 after each one's own N.
TEST(SampleCounts, EachPrefectureHasItsOwnNumberOfShops) {
  ShopCounts counts{};
  for (int i = 0; i < kPrefectures; ++i) counts[static_cast<std::size_t>(i)] = i % 6;
  const ShopDirectory first(counts);
  const ShopDirectory later(counts, Edition::Later);
  for (int code = 1; code <= kPrefectures; ++code) {
    SCOPED_TRACE(code);
    const Prefecture prefecture = *PrefectureOfCode(code);
    const int shops = counts[static_cast<std::size_t>(code - 1)];
    const ShopDirectory uniform(shops);
    const ShopDirectory uniformLater(shops, Edition::Later);
    ASSERT_EQ(first.ListedShops(prefecture), shops);
    EXPECT_EQ(ListedNumbers(later, prefecture), ListedNumbers(uniformLater, prefecture));
    for (int number = 1; number <= shops + 2; ++number) {
      char id[32];
      std::snprintf(id, sizeof id, "%02d%05d", code, number);
      for (const auto& [directory, same] : {std::pair{&first, &uniform},
                                            std::pair{&later, &uniformLater}}) {
        const auto shop = directory->FindShop(id);
        const auto expected = same->FindShop(id);
        ASSERT_EQ(shop.has_value(), expected.has_value()) << id;
        if (!shop) continue;
        EXPECT_EQ(Identity(*shop), Identity(*expected)) << id;
        EXPECT_EQ(Place(*shop), Place(*expected)) << id;
      }
    }
  }
  ShopCounts tooMany{};
  tooMany[12] = kMaxShopsPerPrefecture + 1;
  EXPECT_THROW(ShopDirectory{tooMany}, std::invalid_argument);
  ShopCounts negative{};
  negative[46] = -1;
  EXPECT_THROW(ShopDirectory{negative}, std::invalid_argument);
}

TEST(SampleCounts, ShopsNationwideAreSpreadByPopulationAndAFactorOfEachPrefecture) {
  const int tokyo = 13 - 1;
  const int tottori = 31 - 1;
  const struct {
    int shops;
    int inAll;  // what the counts add up to
  } cases[] = {
      {1, kPrefectures},   {46, kPrefectures},  {47, 47},       {100, 100},
      {600, 600},          {100'000, 100'000},  {2'000'000, 2'000'000},
      {kMaxShopsNationwide, kMaxShopsNationwide},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shops);
    const ShopCounts counts = NationwideShopCounts(c.shops);
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), c.inAll);
    EXPECT_GE(*std::min_element(counts.begin(), counts.end()), 1);
    EXPECT_LE(*std::max_element(counts.begin(), counts.end()), kMaxShopsPerPrefecture);
    if (c.shops >= 600 && c.shops < kMaxShopsNationwide) {
      EXPECT_GT(counts[tokyo], counts[tottori]);
    }
    if (c.shops == 2'000'000) {
      EXPECT_EQ(counts[tokyo], kMaxShopsPerPrefecture);
    }
  }
  // The same on every system and in every build (whole-number arithmetic): benchmarks
  // and their figures rely on it.
  EXPECT_EQ(NationwideShopCounts(600)[tokyo], 75);
  EXPECT_EQ(NationwideShopCounts(600)[tottori], 3);

  // Shops per person differ by the factors alone, each between 0.7 and 1.3: no two
  // prefectures further apart than 1.3 / 0.7 (and rounding), and not all alike.
  const ShopCounts counts = NationwideShopCounts(100'000);
  std::vector<double> perPerson;
  for (int code = 1; code <= kPrefectures; ++code) {
    perPerson.push_back(counts[static_cast<std::size_t>(code - 1)] /
                        double(PrefectureOfCode(code)->population));
  }
  const auto [low, high] = std::minmax_element(perPerson.begin(), perPerson.end());
  EXPECT_LE(*high / *low, 1.3 / 0.7 * 1.01);
  EXPECT_GT(*high / *low, 1.2);

  for (const int refused : {0, -1, kMaxShopsNationwide + 1}) {
    EXPECT_THROW(NationwideShopCounts(refused), std::invalid_argument) << refused;
  }
}

}  // namespace
}  // namespace corvane::sample
