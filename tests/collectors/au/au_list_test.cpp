// The shops of a prefecture: the shop numbers of the store locator's list, one record
// per shop, the status line and stopping a run.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "collectors/au/au_answers.h"
#include "collectors/au/au_collector.h"
#include "collectors/au/fake_au.h"

namespace corvane::testing {
namespace {

struct ListCase {
  const char* name;
  std::string list;  // UTF-8 answer
  text::TextList shopNumbers;
};

void ExpectShopNumbers(const std::vector<ListCase>& cases) {
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(au::ReadShopNumbers(text::Page(c.list)), c.shopNumbers);
  }
}

TEST(AuList, ShopNumbersComeFromTheFirstLineOfTheList) {
  ExpectShopNumbers({
      {"leading zeros kept, in answer order",
       R"({"total":2,"shops":[{"id":7,"shopNo":"0123","name":"a"},{"id":8,"shopNo":"0456","name":"b"}]})",
       {"0123", "0456"}},
      {"the same number twice is listed twice",
       R"({"total":2,"shops":[{"id":7,"shopNo":"0123","name":"a"},{"id":8,"shopNo":"0123","name":"b"}]})",
       {"0123", "0123"}},
      {"a number without quotes keeps its colon",
       R"({"total":1,"shops":[{"id":7,"shopNo":1234,"name":"a"}]})", {":1234"}},
      {"a member that opens its object is not found",
       R"({"shopNo":"0001","shops":[{"shopNo":"0002","name":"a"},{"id":8,"shopNo":"0003","name":"b"}]})",
       {"0003"}},
      {"the name is trimmed, then compared with case",
       R"({"total":3,"shops":[{"id":1,"ShopNo":"0004","x":0},{"id":2,"shopno":"0005","x":0},)"
       R"({"id":3," shopNo ":"0006","x":0}]})",
       {"0006"}},
      {"the number is not trimmed once its quotes are gone",
       R"({"total":1,"shops":[{"id":1,"shopNo":" 0123 ","x":0}]})", {" 0123 "}},
  });
}

TEST(AuList, ListsWithoutShops) {
  ExpectShopNumbers({
      {"shopNo as the last item", R"({"total":1,"shops":[{"id":1,"shopNo")", {}},
      {"shop numbers only on later lines",
       "{\"total\":1,\"shops\":[\n{\"id\":1,\"shopNo\":\"0123\",\"x\":0}]}", {}},
      {"a first line that is not UTF-8",
       R"({"total":1,"name":")" + Sj("東京") + R"(","shops":[{"id":1,"shopNo":"0123","x":0}]})",
       {}},
      {"an empty answer", "", {}},
  });
}

// A shop number is the value of shopId in the record's address and the detail page's,
// whatever bytes it holds; the line keeps it as the list gave it. Every listed number
// gives one record and one line, duplicates included.
TEST(AuList, ShopNumbersAreEncodedInTheAddresses) {
  struct Shop {
    std::string number;   // as the list gives it
    std::string encoded;  // as it is sent
  };
  const std::vector<Shop> shops = {
      {"1.5", "1%2E5"},
      {"a&shopId=b", "a%26shopId%3Db"},
      {"../x", "%2E%2E%2Fx"},
      {"%41", "%2541"},
      {"a+b", "a%2Bb"},
      {"x/y?z#w", "x%2Fy%3Fz%23w"},
      {"Az-09_~", "Az-09_~"},
      {":1234", "%3A1234"},
      {" 0123 ", "%200123%20"},
      {"0123", "0123"},
      {"0123", "0123"},
  };
  FakeAu au;
  au.SetList("13",
             R"({"total":11,"shops":[{"id":1,"shopNo":"1.5","x":0},{"id":2,"shopNo":"a&shopId=b","x":0},)"
             R"({"id":3,"shopNo":"../x","x":0},{"id":4,"shopNo":"%41","x":0},)"
             R"({"id":5,"shopNo":"a+b","x":0},{"id":6,"shopNo":"x/y?z#w","x":0},)"
             R"({"id":7,"shopNo":"Az-09_~","x":0},{"id":8,"shopNo":1234,"x":0},)"
             R"({"id":9,"shopNo":" 0123 ","x":0},{"id":10,"shopNo":"0123","x":0},)"
             R"({"id":11,"shopNo":"0123","x":0}]})");
  au.Start();
  const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl());

  // Each record names the shop as the service read the number from the query.
  std::vector<std::string> lines;
  std::vector<std::string> targets = {ListTarget("13")};
  for (const Shop& shop : shops) {
    lines.push_back(AuLine(au.BaseUrl(), shop.number, {{au::kName, "shop[" + shop.number + "]"}},
                           shop.encoded));
    targets.push_back(RecordTarget(shop.encoded));
  }
  EXPECT_EQ(run.csv, AuCsv(lines));
  EXPECT_EQ(au.Targets(), targets);
}

TEST(AuList, StatusAfterEveryShopAndOnceForAPrefectureWithoutShops) {
  FakeAu au;  // 北海道 (01) has no list at all
  au.SetList("13", R"({"total":2,"shops":[{"id":1,"shopNo":"0123","x":0},{"id":2,"shopNo":"0456","x":0}]})");
  au.SetList("47", R"({"total":0,"shops":[]})");
  au.Start();
  RunOptions options;
  options.prefectures = {1, 13, 47};
  const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl(), options);

  EXPECT_EQ(run.statuses, (std::vector<std::string>{
                              Sj("auショップ - 北海道 取得中 0件/0件"),
                              Sj("auショップ - 東京都 取得中 1件/2件"),
                              Sj("auショップ - 東京都 取得中 2件/2件"),
                              Sj("auショップ - 沖縄県 取得中 0件/0件"),
                          }));
  EXPECT_EQ(au.Targets(), (std::vector<std::string>{ListTarget("01"), ListTarget("13"),
                                                    RecordTarget("0123"), RecordTarget("0456"),
                                                    ListTarget("47")}));
  // 北海道's list failed: the lines wait in the part file for the run to be continued.
  EXPECT_EQ(run.unfinished, AuCsv({AuLine(au.BaseUrl(), "0123", {{au::kName, "shop[0123]"}}),
                                   AuLine(au.BaseUrl(), "0456", {{au::kName, "shop[0456]"}})}));
  EXPECT_EQ(run.outcome.pagesFailed, 1);
}

// The run as the first status report shows it, for the fake service's thread.
struct RunHandle {
  std::atomic<CollectionRun*> run{nullptr};
  RunOptions Options(std::vector<int> prefectures) {
    RunOptions options;
    options.prefectures = std::move(prefectures);
    options.onStatus = [this](CollectionRun& running, const CollectedRun&) { run = &running; };
    return options;
  }
};

// Holds the answer long enough for the client to give the transfer up: the stop comes
// while the page is on its way.
void AnswerLate() { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }

// A shop whose record the stop kept from being read is not written: no line with
// emptied fields that looks like a real shop.
TEST(AuList, StopDuringAShopEndsThePrefectureWithoutThatShop) {
  FakeAu au;
  std::string list = R"({"total":10,"shops":[)";
  for (int shop = 1; shop <= 10; ++shop) {
    list += (shop > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(shop) +
            R"(,"shopNo":"10)" + (shop < 10 ? "0" : "") + std::to_string(shop) + R"(","x":0})";
  }
  au.SetList("13", list + "]}");
  RunHandle handle;
  au.onRecord = [&handle](const std::string& number) {
    if (number != "1005") return;
    handle.run.load()->RequestStop();
    AnswerLate();
  };
  au.Start();
  const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl(), handle.Options({13, 14}));

  EXPECT_EQ(run.csv, AuCsv({AuLine(au.BaseUrl(), "1001", {{au::kName, "shop[1001]"}}),
                            AuLine(au.BaseUrl(), "1002", {{au::kName, "shop[1002]"}}),
                            AuLine(au.BaseUrl(), "1003", {{au::kName, "shop[1003]"}}),
                            AuLine(au.BaseUrl(), "1004", {{au::kName, "shop[1004]"}})}));
  std::vector<std::string> statuses;
  for (int done = 1; done <= 4; ++done) {
    statuses.push_back(Sj("auショップ - 東京都 取得中 ") + std::to_string(done) + Sj("件/10件"));
  }
  EXPECT_EQ(run.statuses, statuses);
  EXPECT_EQ(au.Targets(),
            (std::vector<std::string>{ListTarget("13"), RecordTarget("1001"), RecordTarget("1002"),
                                      RecordTarget("1003"), RecordTarget("1004"),
                                      RecordTarget("1005")}));
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
}

// The stop reaches the list while it is on its way: the list reads as empty, so no
// shop is fetched.
TEST(AuList, StopWhileTheListIsFetchedFetchesNoShop) {
  FakeAu au;
  au.SetList("01", R"({"total":0,"shops":[]})");
  au.SetList("13", R"({"total":2,"shops":[{"id":1,"shopNo":"0123","x":0},{"id":2,"shopNo":"0456","x":0}]})");
  RunHandle handle;
  au.onList = [&handle](const std::string& code) {
    if (code != "13") return;
    handle.run.load()->RequestStop();
    AnswerLate();
  };
  au.Start();
  const CollectedRun run = RunCollector(au::kCollector, au.BaseUrl(), handle.Options({1, 13}));

  EXPECT_EQ(run.statuses, (std::vector<std::string>{Sj("auショップ - 北海道 取得中 0件/0件"),
                                                    Sj("auショップ - 東京都 取得中 0件/0件")}));
  EXPECT_EQ(au.Targets(), (std::vector<std::string>{ListTarget("01"), ListTarget("13")}));
  EXPECT_EQ(run.csv, AuCsv({}));
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
}

}  // namespace
}  // namespace corvane::testing
