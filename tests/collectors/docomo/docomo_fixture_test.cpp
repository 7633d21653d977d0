// A whole prefecture as docomo's service answers it: one list page and the detail pages
// of its three shops, from the fixture files.
#include <gtest/gtest.h>

#include "fake_docomo.h"

namespace corvane::testing {
namespace {

// Loads a named file from the docomo fixtures.
std::string Fixture(const std::string& name) { return CarrierFixture("docomo", name); }

TEST(DocomoFixture, ListPageAndDetailPagesGiveTheShopsLines) {
  FakeDocomo service;
  // One list page holds all three shops; each shop's detail page is served from the file named
  // after its code.
  service.Serve(ListTarget(1), Fixture("shoplist_13_page1.json"));
  for (const char* code : {"131000100", "131000200", "131000300"}) {
    service.Serve(DetailTarget(code), Fixture(std::string("shop_detail_") + code + ".html"));
  }
  service.Start();
  const std::string base = service.BaseUrl();

  const CollectedRun run = RunDocomo(base);

  // Shop fields are converted to code page 932 with Sj, while the base address is appended as is;
  // the third shop's detail page leaves its postal code, phone numbers, hours, features and
  // coordinates empty, and its closed days read "なし".
  const std::string expected =
      HeaderBytes() +
      Sj(R"("131000100","ドコモショップ丸の内店","〒100-0005",)"
         R"("東京都千代田区丸の内1-1-1 丸の内センタービル 1Ｆ （ＪＲ東京駅丸の内北口より徒歩3分）",)"
         R"("0120-000-001","03-5555-1001","03-5555-0001",)"
         R"("平日 10:00～19:00 土日祝 10:00～18:00",)"
         R"("年中無休 ※臨時休業日はお知らせをご確認ください。",)"
         R"("駐車場無料、駐車場有料、キッズコーナー、手話サポート",)"
         R"("35.681382","139.766084",")") +
      base + "/shop_detail/131000100/index.html\",\r\n" +
      Sj(R"("131000200","ドコモショップ新宿西口店","〒160-0023",)"
         R"("東京都新宿区西新宿1-2-3 新宿西口ビル Ｂ1Ｆ",)"
         R"("0120-000-002","","",)"
         R"("10:00～20:00","第３火曜日","駐車場有料",)"
         R"("35.690921","139.698595",")") +
      base + "/shop_detail/131000200/index.html\",\r\n" +
      Sj(R"("131000300","ドコモショップ渋谷店","",)"
         R"("東京都渋谷区道玄坂2-29-1",)"
         R"("","","03-5555-0003",)"
         R"("","なし","",)"
         R"("","",")") +
      base + "/shop_detail/131000300/index.html\",\r\n";
  EXPECT_EQ(run.csv, expected);
  // The list page is asked for once, first, and the detail pages follow in list order.
  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{ListTarget(1), DetailTarget("131000100"),
                                      DetailTarget("131000200"), DetailTarget("131000300")}));
  // One status per shop, counting 1 to 3 against the stated total of 3.
  EXPECT_EQ(run.statuses, (std::vector<std::string>{Status(1, 3), Status(2, 3), Status(3, 3)}));
  EXPECT_EQ(run.outcome.end, RunEnd::LinesWritten);
  EXPECT_EQ(run.outcome.linesWritten, 3);
}

}  // namespace
}  // namespace corvane::testing
