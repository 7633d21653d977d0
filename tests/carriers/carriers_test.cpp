#include "carriers/carriers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace corvane {
namespace {

// qmr.ini saves a carrier as its position, so the first three keep theirs.
TEST(Carriers, AreListedInTheWindowsOrderAndFoundByTheirKeyInAnyCase) {
  const auto carriers = Carriers();
  ASSERT_GE(carriers.size(), 3u);
  EXPECT_EQ(carriers[0].collector.shopName, "ドコモショップ");
  EXPECT_EQ(carriers[1].collector.shopName, "auショップ");
  EXPECT_EQ(carriers[2].collector.shopName, "ソフトバンクショップ");
  EXPECT_EQ(FindCarrier("docomo"), &carriers[0]);
  EXPECT_EQ(FindCarrier("AU"), &carriers[1]);
  EXPECT_EQ(FindCarrier("SoftBank"), &carriers[2]);
  EXPECT_EQ(FindCarrier("willcom"), nullptr);
  EXPECT_EQ(FindCarrier(""), nullptr);
}

// The scripts, the benchmarks and the fuzz programs find the carriers by their folders:
// every folder of src/collectors/ is a carrier's, named by its key.
TEST(Carriers, AreTheFoldersOfTheCollectors) {
  std::set<std::string> folders;
  const auto collectors = testing::TestSourceFolder().parent_path() / "src" / "collectors";
  for (const auto& entry : std::filesystem::directory_iterator(collectors)) {
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  }
  std::set<std::string> keys;
  for (const Carrier& carrier : Carriers()) keys.emplace(carrier.key);
  EXPECT_EQ(keys, folders);
}

// A file names its carrier by its header alone: corvane-cli compare reads it so.
TEST(Carriers, EachHasColumnsOfItsOwn) {
  std::set<std::vector<std::string>> headers;
  for (const Carrier& carrier : Carriers()) {
    std::vector<std::string> names;
    for (const Column& column : carrier.collector.columns) names.emplace_back(column.name);
    EXPECT_TRUE(headers.insert(names).second) << carrier.key << " has another carrier's columns";
  }
}

}  // namespace
}  // namespace corvane
