#include "carriers/carriers.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Carriers, AreListedInTheWindowsOrderAndFoundByTheirKeyInAnyCase) {
  const auto carriers = Carriers();
  ASSERT_EQ(carriers.size(), 3u);
  EXPECT_EQ(carriers[0].collector.shopName, "ドコモショップ");
  EXPECT_EQ(carriers[1].collector.shopName, "auショップ");
  EXPECT_EQ(carriers[2].collector.shopName, "ソフトバンクショップ");
  EXPECT_EQ(FindCarrier("docomo"), &carriers[0]);
  EXPECT_EQ(FindCarrier("AU"), &carriers[1]);
  EXPECT_EQ(FindCarrier("SoftBank"), &carriers[2]);
  EXPECT_EQ(FindCarrier("willcom"), nullptr);
  EXPECT_EQ(FindCarrier(""), nullptr);
}

}  // namespace
}  // namespace corvane
