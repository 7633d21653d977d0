// The search of a prefecture: the request, the shop count, the shops the answer lists,
// what a run hands over of them, the status line and stopping a run.
#include <atomic>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "collectors/softbank/fake_softbank.h"
#include "collectors/softbank/softbank_search.h"
#include "collectors/softbank/softbank_shop.h"
#include "support/scripted_pages.h"

namespace corvane::testing {
namespace {

using softbank::kDetailPageOrUpdate;
using softbank::kName;
using softbank::kShopId;
using softbank::kTel;

// A shop without a shop id, so that no detail page is asked for.
std::string Shop(std::string_view tel) {
  return R"({"shop_cd":"S","tel":")" + std::string(tel) + R"(","dist":0.5})";
}

std::string Answer(std::string_view count, const std::vector<std::string>& shops) {
  std::string answer = R"({"status":"OK","item_count":)" + std::string(count) + R"(,"items":[)";
  for (std::size_t i = 0; i < shops.size(); ++i) answer += (i > 0 ? "," : "") + shops[i];
  return answer + "]}";
}

const std::vector<std::string> kFiveShops = {Shop("01"), Shop("02"), Shop("03"), Shop("04"),
                                             Shop("05")};

struct CountCase {
  std::string name;
  std::string answer;
  int count;                      // as the answer states it
  std::vector<std::string> tels;  // of every shop the answer lists, in order
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class SoftBankShopCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(SoftBankShopCount, StatesTheCountAndListsTheShops) {
  const CountCase& c = GetParam();
  const text::TextList items = Items(c.answer);

  EXPECT_EQ(softbank::ShopCount(items), c.count);
  std::vector<std::string> tels;
  for (const std::size_t start : softbank::ShopStarts(items)) {
    Row row = FreshRow();
    softbank::ReadShop(items, start, items.size(), row);
    tels.push_back(row[kTel]);
  }
  EXPECT_EQ(tels, c.tels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftBankShopCount,
    ::testing::Values(
        CountCase{"CountBelowTheShops", Answer("3", kFiveShops), 3, {"01", "02", "03", "04", "05"}},
        CountCase{"CountAboveTheShops", Answer("5", {Shop("01"), Shop("02")}), 5, {"01", "02"}},
        CountCase{"CountZero", Answer("0", kFiveShops), 0, {"01", "02", "03", "04", "05"}},
        CountCase{"CountNotANumber",
                  Answer(R"("many")", kFiveShops),
                  0,
                  {"01", "02", "03", "04", "05"}},
        CountCase{"CountInQuotes",
                  Answer(R"(" 2 ")", kFiveShops),
                  2,
                  {"01", "02", "03", "04", "05"}},
        CountCase{"OnlyTheFirstItemCountKeyCounts",
                  R"({"status":"OK","item_count":1,"item_total":5,"items":[)" + Shop("01") + "," +
                      Shop("02") + "]}",
                  1,
                  {"01", "02"}},
        // The first member of an object stays in the item of its opening brace.
        CountCase{"CountAsTheFirstMemberIsNotSeen",
                  R"({"item_count":1,"items":[)" + Shop("01") + "]}",
                  0,
                  {"01"}},
        CountCase{"NoCountKey", R"({"status":"OK","items":[)" + Shop("01") + "]}", 0, {"01"}},
        CountCase{"CountKeyIsTheLastItem", R"({"items":[],"item_count")", 0, {}},
        CountCase{"CountButNoShop", Answer("2", {}), 2, {}},
        CountCase{"TelIsTheLastItem",
                  R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel")",
                  1,
                  {}},
        CountCase{"KeysThatOnlyBeginWithTelOpenNoShop",
                  Answer("1", {R"({"shop_cd":"S","telephone":"01","dist":0.5})"}),
                  1,
                  {}},
        CountCase{"OnlyTheFirstLineIsRead",
                  Answer("2", {Shop("01")}) + "\n" + Answer("2", {Shop("02")}),
                  2,
                  {"01"}},
        CountCase{"EmptyAnswer", "", 0, {}},
        CountCase{"BlankFirstLine", " \t\r\n" + Answer("1", {Shop("01")}), 0, {}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST(SoftBankSearch, SendsThePrefectureNameAsUtf8PercentEncoded) {
  FakeSoftBank service("");
  RunOptions options;
  options.prefectures = {1, 13};
  const CollectedRun run = RunSoftBank(service, options);

  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{SearchTarget("%E5%8C%97%E6%B5%B7%E9%81%93"),     // 北海道
                                      SearchTarget("%E6%9D%B1%E4%BA%AC%E9%83%BD")}));  // 東京都
  EXPECT_EQ(run.csv, Csv({}));
}

struct HandOverCase {
  std::string name;
  std::string answer;
  std::vector<std::string> tels;              // the shops whose lines are written, in order
  std::vector<std::pair<int, int>> statuses;  // (done, total) of each status refresh
};

void PrintTo(const HandOverCase& c, std::ostream* out) { *out << c.name; }

class SoftBankHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(SoftBankHandOver, HandsOverTheShopsThatTheCountAllows) {
  const HandOverCase& c = GetParam();
  FakeSoftBank service(c.answer);
  const CollectedRun run = RunSoftBank(service);

  std::vector<ShopFields> rows;
  for (const std::string& tel : c.tels) rows.push_back(ShopFields().Set(kTel, tel));
  EXPECT_EQ(run.csv, Csv(rows));
  std::vector<std::string> statuses;
  for (const auto& [done, total] : c.statuses) statuses.push_back(TokyoStatus(done, total));
  EXPECT_EQ(run.statuses, statuses);
  EXPECT_EQ(service.Targets(), std::vector<std::string>{TokyoSearchTarget()});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftBankHandOver,
    ::testing::Values(HandOverCase{"CountBelowTheShops",
                                   Answer("3", kFiveShops),
                                   {"01", "02", "03"},
                                   {{1, 3}, {2, 3}, {3, 3}}},
                      HandOverCase{"CountAboveTheShops",
                                   Answer("5", {Shop("01"), Shop("02")}),
                                   {"01", "02"},
                                   {{1, 5}, {2, 5}}},
                      HandOverCase{"CountZero", Answer("0", kFiveShops), {}, {{0, 0}}},
                      HandOverCase{"CountNotANumber",
                                   Answer(R"("many")", kFiveShops),
                                   {},
                                   {{0, 0}}},
                      HandOverCase{"CountButNoShop", Answer("2", {}), {}, {}},
                      HandOverCase{"TelIsTheLastItem",
                                   R"({"status":"OK","item_count":1,"items":[{"shop_cd":"S","tel")",
                                   {},
                                   {}},
                      HandOverCase{"EmptyAnswer", "", {}, {{0, 0}}},
                      HandOverCase{"BlankFirstLine",
                                   " \t\r\n" + Answer("1", {Shop("01")}),
                                   {},
                                   {{0, 0}}}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return info.param.name; });

// A detail page that comes back stopped ends the read as stopped; a shop without an id
// asks for no page, so its read is whole whatever the run does.
TEST(SoftBankSearch, ADetailPageThatComesBackStoppedIsNoShopRead) {
  const std::string base = "http://softbank.test";
  const struct {
    const char* what;
    std::size_t fetchesBeforeStop;  // the search, then a detail page a shop with an id
    std::vector<ShopRead> reads;
  } cases[] = {
      {"no stop", 3, {ShopRead::Read, ShopRead::Read, ShopRead::Read, ShopRead::ListEnded}},
      {"the second page stopped", 2, {ShopRead::Read, ShopRead::Read, ShopRead::Stopped}},
      {"the first page stopped", 1, {ShopRead::Stopped}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPages pages;
    pages.answers[base + TokyoSearchTarget()] =
        Answer("3", {R"({"shop_cd":"S","tel":"01","shop_id":"A","dist":0.5})", Shop("02"),
                     R"({"shop_cd":"S","tel":"03","shop_id":"B","dist":0.5})"});
    pages.fetchesBeforeStop = c.fetchesBeforeStop;
    const auto shops = softbank::kCollector.listShops(base, 13, pages);
    EXPECT_EQ(ReadsOf(*shops, FreshRow()), c.reads);
  }
}

// The shop whose detail page the stop kept from being read is not written: no line with
// emptied fields that looks like a real shop.
TEST(SoftBankSearch, StopWhileShopsAreHandedOverEndsWithoutTheShopBeingRead) {
  std::atomic<CollectionRun*> collection{nullptr};
  // The stop arrives while the second shop's page is on its way, held long enough for
  // the client to give the transfer up.
  FakeSoftBank service(
      Answer("3", {R"({"shop_cd":"S","tel":"01","shop_id":"A","dist":0.5})",
                   R"({"shop_cd":"S","tel":"02","shop_id":"B","dist":0.5})",
                   R"({"shop_cd":"S","tel":"03","shop_id":"C","dist":0.5})"}),
      {{"A", "<!DOCTYPE html>\n<h1>A</h1>\n"}, {"B", "<!DOCTYPE html>\n<h1>B</h1>\n"}},
      [&collection](const std::string& id) {
        if (id != "B" || collection.load() == nullptr) return;
        collection.load()->RequestStop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      });

  RunOptions options;
  options.prefectures = {13, 14};
  options.onStatus = [&collection](CollectionRun& run, const CollectedRun&) { collection = &run; };
  const CollectedRun run = RunSoftBank(service, options);

  const std::string detail = service.BaseUrl() + "/shop/search/detail/";
  EXPECT_EQ(run.csv,
            Csv({ShopFields()
                     .Set(kShopId, "A")
                     .Set(kName, "A")
                     .Set(kTel, "01")
                     .Set(kDetailPageOrUpdate, detail + "A/")}));
  EXPECT_EQ(run.statuses, (std::vector<std::string>{TokyoStatus(1, 3)}));
  EXPECT_EQ(service.Targets(), (std::vector<std::string>{TokyoSearchTarget(),
                                                         "/shop/search/detail/A/",
                                                         "/shop/search/detail/B/"}));
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
}

}  // namespace
}  // namespace corvane::testing
