// The au collector against pages it is handed directly: its addresses, which pages are
// followed by the run's pause, and what it puts into a shop's line beside the record.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/au/au_collector.h"
#include "collectors/au/fake_au.h"
#include "run/csv_lines.h"
#include "support/scripted_pages.h"

namespace corvane::testing {
namespace {

TEST(AuCollector, TheListIsFetchedWithoutThePauseAndEveryRecordWithIt) {
  const Collector& collector = au::kCollector;
  const std::string base(collector.defaultBaseUrl);
  ASSERT_EQ(base, "https://www.au.com");
  const std::string locator = base + "/bin/wcm/au-com/storelocator.json";
  ScriptedPages pages;
  pages.answers[locator + "?prefecture=01&locale=ja"] =
      R"({"total":3,"shops":[{"id":1,"shopNo":"0123","x":0},{"id":2,"shopNo":"0123","x":0},)"
      R"({"id":3,"shopNo":"a b","x":0}]})";
  pages.answers[locator + "?shopId=0123&locale=ja"] =
      R"({"locale":"ja","storeNameDisp":"auショップ 札幌","end":0})";

  const auto shops = collector.listShops(base, 1, pages);
  EXPECT_EQ(shops->StatedCount(), 3);
  ASSERT_EQ(pages.requests.size(), 1u);

  std::vector<Row> rows;
  Row row = AuRow();
  while (shops->ReadNextShop(row) == ShopRead::Read) {
    rows.push_back(row);
    row = AuRow();
  }
  EXPECT_EQ(row, AuRow());  // left as it was by the read that found no further shop

  EXPECT_EQ(pages.requests, (std::vector<ScriptedPages::Request>{
                                {locator + "?prefecture=01&locale=ja", PageKind::Json, Pause::None},
                                {locator + "?shopId=0123&locale=ja", PageKind::Json, Pause::After},
                                {locator + "?shopId=0123&locale=ja", PageKind::Json, Pause::After},
                                {locator + "?shopId=a%20b&locale=ja", PageKind::Json, Pause::After},
                            }));
  // The record of "a b" cannot be fetched: its row still holds the number and the page.
  const AuFields sapporo = {{au::kName, "auショップ 札幌"}};
  EXPECT_EQ(rows, (std::vector<Row>{AuShopRow(base, "0123", sapporo),
                                    AuShopRow(base, "0123", sapporo),
                                    AuShopRow(base, "a b", {}, "a%20b")}));
}

// A record that comes back stopped ends the read as stopped, whatever else the shop
// has; one that failed still gives its shop's line.
TEST(AuCollector, ARecordThatComesBackStoppedIsNoShopRead) {
  const std::string base = "http://au.test";
  const std::string locator = base + "/bin/wcm/au-com/storelocator.json";
  const struct {
    const char* what;
    std::size_t fetchesBeforeStop;  // the list, then one record a shop
    std::vector<ShopRead> reads;
  } cases[] = {
      {"no stop", 3, {ShopRead::Read, ShopRead::Read, ShopRead::ListEnded}},
      {"the second record stopped", 2, {ShopRead::Read, ShopRead::Stopped}},
      {"the first record stopped", 1, {ShopRead::Stopped}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPages pages;
    pages.answers[locator + "?prefecture=13&locale=ja"] =
        R"({"total":2,"shops":[{"id":1,"shopNo":"1","x":0},{"id":2,"shopNo":"2","x":0}]})";
    pages.answers[locator + "?shopId=1&locale=ja"] = R"({"locale":"ja","storeNameDisp":"A","end":0})";
    pages.fetchesBeforeStop = c.fetchesBeforeStop;
    const auto shops = au::kCollector.listShops(base, 13, pages);
    EXPECT_EQ(ReadsOf(*shops, AuRow()), c.reads);
  }
}

TEST(AuCollector, TheHeaderLineNamesTheColumns) {
  EXPECT_EQ(HeaderLine(au::kCollector.columns),
            Sj(R"("ショップID","ショップ名","郵便番号","住所","最寄駅から距離","フリーコール",)"
               R"("電話番号","営業時間","定休日","臨時営業時間変更","iPhone取り扱い","iPad取り扱い",)"
               R"("iPhone・iPad修理サービス ","故障受付","料金収納","下取り受付",)"
               R"("スマートフォン・タブレット教室","手話サポート","外国語通訳応対",)"
               R"("外国語スタッフ応対","駐車場","駐車場台数","障害者用駐車場","バリアフリー出入口",)"
               R"("バリアフリートイレ","キッズコーナー","緯度","経度","詳細ページURL")"));
}

}  // namespace
}  // namespace corvane::testing
