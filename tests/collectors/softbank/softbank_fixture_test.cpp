// A whole prefecture as the service answers it: one search answer of several shops on
// one line, with escaped text, nested business hours and a position object, and the
// detail page of every shop.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collectors/softbank/fake_softbank.h"
#include "run/csv_lines.h"

namespace corvane::testing {
namespace {

// Each detail page is keyed by a shop id the search answer lists, and each expected line below
// ends in the address of that shop's own detail page.
TEST(SoftBankFixture, TokyoAnswerGivesItsLines) {
  FakeSoftBank service(Fixture("search_tokyo.json"), {{"4001", Fixture("detail_4001.html")},
                                                      {"4002", Fixture("detail_4002.html")},
                                                      {"4003", Fixture("detail_4003.html")}});
  const CollectedRun run = RunSoftBank(service);
  // The address prefix is built from the fake service's own base, so the expected lines match
  // wherever the fake is serving.
  const std::string detail = service.BaseUrl() + "/shop/search/detail/";

  // Every field is quoted, and every line ends in a comma and CRLF. Each Sj(...) piece stops right
  // after the opening quote of the last field, so the detail address, which is known only at run
  // time, is appended and then closed with "4001/\"," and the like.
  const std::string expected =
      HeaderLine(softbank::kColumns) + "\r\n" +
      Sj(R"("4001","ソフトバンク銀座","ソフトバンクギンザ","〒104-0061",)"
         R"("東京都中央区銀座4-1-2 銀座ビル1Ｆ","03-5555-0101","03-5555-0102",)"
         R"("東京メトロ銀座駅 A9出口より徒歩1分 JR有楽町駅より徒歩5分",)"
         R"("10:00～21:00 最終受付20:30","年中無休、（1月1日を除く）",)"
         R"("3月10日（日）は設備点検のため18:00に閉店いたします。","株式会社テレコムサービス",)"
         R"("12台 無料","有","有","－","有","有","有","－","有","有","－","有","有",)"
         R"("35.671717","139.764984",")") +
      detail + "4001/\",\r\n" +
      Sj(R"("4002","ソフトバンク新宿東口","ソフトバンクシンジュクヒガシグチ","〒160-0022",)"
         R"("東京都新宿区新宿3-20-1 新宿東口ビルＢ1Ｆ","03-5555-0201","","－",)"
         R"("11:00～20:00 最終受付19:00","不定休（ビルの休館日に準ずる）","なし",)"
         R"("株式会社ネクストモバイル","無し","－","有","有","－","有","－","－","有","－",)"
         R"("有","－","－","35.690921","139.704512",")") +
      detail + "4002/\",\r\n" +
      Sj(R"("4003","ソフトバンク八王子","ソフトバンクハチオウジ","〒192-0083 /",)"
         R"("東京都八王子市旭町1-1 八王子駅ビル6Ｆ /","042-555-0301","042-555-0302",)"
         R"("JR八王子駅北口 徒歩1分 & 京王八王子駅 徒歩3分","10:00～19:00 最終受付18:30",)"
         R"("","","株式会社多摩コミュニケーションズ","3台 有料","有","－","－","－","－","有",)"
         R"("有","－","－","－","－","有","35.656243","139.338915",")") +
      detail + "4003/\",\r\n";
  EXPECT_EQ(run.csv, expected);
  // One status refresh per shop, counting 1, 2 and 3 out of the 3 shops.
  EXPECT_EQ(run.statuses,
            (std::vector<std::string>{TokyoStatus(1, 3), TokyoStatus(2, 3), TokyoStatus(3, 3)}));
  // The search is fetched first, then each detail page in the order the answer lists the shops.
  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{TokyoSearchTarget(), "/shop/search/detail/4001/",
                                      "/shop/search/detail/4002/", "/shop/search/detail/4003/"}));
}

}  // namespace
}  // namespace corvane::testing
