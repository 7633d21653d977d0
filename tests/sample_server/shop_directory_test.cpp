// The sample directory's later edition: in every prefecture, shop 2 closed, shop 1 moved
// and shop N + 1 opened, every other shop as in the first edition.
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
  for (int position = 1; position <= directory.ListedShops(); ++position) {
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
  EXPECT_EQ(later.ListedShops(), kMaxShopsPerPrefecture - 1);
  EXPECT_EQ(later.ListedShop(*PrefectureOfCode(47), later.ListedShops()).id, "4799999");
}

}  // namespace
}  // namespace corvane::sample
