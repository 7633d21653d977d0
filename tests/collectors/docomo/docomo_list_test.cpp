// The docomo shop list, end to end: list pages and detail pages from a fake service over
// HTTP, the CSV bytes, the status texts and the requests made.
#include <algorithm>

#include <gtest/gtest.h>

#include "fake_docomo.h"

namespace corvane::testing {
namespace {

std::vector<std::string> Statuses(int total) {
  std::vector<std::string> statuses;
  for (int done = 1; done <= total; ++done) statuses.push_back(Status(done, total));
  return statuses;
}

TEST(DocomoList, RequestsEveryListPageAndThenEachShopOfIt) {
  FakeDocomo service;
  const std::vector<ListedShop> shops = NumberedShops(1000001, 25);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.begin() + 20}));
  service.Serve(ListTarget(3), ListPage(25, {shops.begin() + 20, shops.end()}));
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  std::vector<std::string> targets;
  std::vector<DocomoRow> rows;
  for (int i = 0; i < 25; ++i) {
    if (i % 10 == 0) targets.push_back(ListTarget(i / 10 + 1));
    targets.push_back(DetailTarget(shops[i].code + "00"));
    rows.push_back(ListOnlyRow(service.BaseUrl(), shops[i]));
  }
  EXPECT_EQ(service.Targets(), targets);
  EXPECT_EQ(run.csv, CsvBytes(rows));
  EXPECT_EQ(run.statuses, Statuses(25));
}

// The pages list one shop fewer than counted, so that only the number of pages ends the
// paging; a page beyond it would add shops if it were asked for.
TEST(DocomoList, AsksForAsManyPagesAsTenShopsAPageNeed) {
  struct Case {
    int total;
    int pages;
  };
  for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{20, 2}, Case{25, 3}}) {
    SCOPED_TRACE(c.total);
    FakeDocomo service;
    const std::vector<ListedShop> shops = NumberedShops(2000001, c.total - 1);
    std::vector<std::string> expectedListTargets;
    for (int page = 1; page <= c.pages; ++page) {
      const int first = (page - 1) * 10;
      const int last = std::min(first + 10, c.total - 1);
      service.Serve(ListTarget(page), ListPage(c.total, {shops.begin() + first, shops.begin() + last}));
      expectedListTargets.push_back(ListTarget(page));
    }
    service.Serve(ListTarget(c.pages + 1), ListPage(c.total, NumberedShops(3000001, 10)));
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    std::vector<std::string> listTargets;
    for (const std::string& target : service.Targets()) {
      if (target.starts_with("/api/")) listTargets.push_back(target);
    }
    EXPECT_EQ(listTargets, expectedListTargets);
    std::vector<DocomoRow> rows;
    for (const ListedShop& shop : shops) rows.push_back(ListOnlyRow(service.BaseUrl(), shop));
    EXPECT_EQ(run.csv, CsvBytes(rows));
  }
}

// First pages that give no shop count above 0: one status, no further request and the
// header line alone.
TEST(DocomoList, FirstPageWithoutACountEndsThePrefecture) {
  const std::string shops = R"("shops":[{"shop_code":"1234567","add_shop_code":"1234567",)"
                            R"("post_code":"100-0001","fax_number":"03-0000-0000","x":1}]})";
  struct Case {
    const char* what;
    std::string body;
    int status;
    int shownTotal = 0;  // the count as the status shows it
  };
  const Case cases[] = {
      {"a count of 0", "{\"total\":0," + shops, 200},
      {"a count in quotes", "{\"total\":\"1\"," + shops, 200},
      {"a negative count", "{\"total\":-1," + shops, 200, -1},
      {"a count with a fraction", "{\"total\":1.0," + shops, 200},
      {"a count item without a colon", "{\"total\"," + shops, 200},
      {"no count item", "{\"count\":1," + shops, 200},
      {"the count item not first in its object", "{\"status\":\"ok\",\"total\":1," + shops, 200},
      {"an empty answer", "", 200},
      {"the count on the second line", "\n{\"total\":1," + shops, 200},
      {"an error page", "<html><body>Not Found</body></html>\n", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDocomo service;
    service.Serve(ListTarget(1), c.body, c.status);
    service.Serve(ListTarget(2), "{\"total\":1," + shops);
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    EXPECT_EQ(service.Targets(), std::vector<std::string>{ListTarget(1)});
    EXPECT_EQ(run.csv, CsvBytes({}));
    EXPECT_EQ(run.statuses, std::vector<std::string>{Status(0, c.shownTotal)});
  }
}

TEST(DocomoList, ReadsTheCountAfterTheFirstColonOfItsItem) {
  const std::string shops = R"("shops":[{"shop_code":"1234567","add_shop_code":"1234567",)"
                            R"("post_code":"100-0001","fax_number":"03-0000-0000","x":1}]})";
  for (const std::string count : {"{\"total\":1,", "{\"total\": 1 ,", "  {\"totalCount\":1,"}) {
    SCOPED_TRACE(count);
    FakeDocomo service;
    service.Serve(ListTarget(1), count + shops);
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), {"1234567"})}));
    EXPECT_EQ(run.statuses, Statuses(1));
  }
}

// A list of one shop whose members are written out, for the forms of each member.
std::string OneShopList(const std::string& members) {
  return "{\"total\":1,\"shops\":" + members + "}\n";
}

TEST(DocomoList, TakesTheShopCodeFromTheItemBeforeAddShopCode) {
  struct Case {
    const char* list;
    const char* column1;
  };
  const Case cases[] = {
      // The list's opening bracket shares the item with the code.
      {R"([{"k":"1234567","add_shop_code":"x","fax_number":"","z":0}])", "123456700"},
      // A later shop's item begins with its object's brace.
      {R"([{"a":1},{"k":"7654321","add_shop_code":"x","fax_number":"","z":0}])", "765432100"},
      {R"([{"k": " 1234567 " ,"add_shop_code":"x","fax_number":"","z":0}])", "123456700"},
      // The value is all that follows the first colon.
      {R"([{"k":"12:34","add_shop_code":"x","fax_number":"","z":0}])", "12:3400"},
      // No colon: no code.
      {R"(["1234567","add_shop_code":"x","fax_number":"","z":0}])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    FakeDocomo service;
    service.Serve(ListTarget(1), OneShopList(c.list));
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    DocomoRow row;
    row.code = c.column1;
    row.url = service.BaseUrl() + DetailTarget(EncodeUrlComponent(Sj(c.column1)));
    EXPECT_EQ(run.csv, CsvBytes({row}));
    EXPECT_EQ(service.Targets().back(), DetailTarget(EncodeUrlComponent(Sj(c.column1))));
  }
}

TEST(DocomoList, TakesThePostalCodeAndFaxNumberFromTheItemsAfterTheirNames) {
  struct Case {
    const char* members;  // of the one shop, after its code
    const char* postalCode;
    const char* fax;
  };
  const Case cases[] = {
      {R"("post_code":"100-0001","fax_number":"03-1111-2222","z":0)", "〒100-0001", "03-1111-2222"},
      {R"("post_code":"","fax_number":"03-1111-2222","z":0)", "", "03-1111-2222"},
      {R"("post_code": " 100-0001 ","fax_number":" 03-1111-2222 ","z":0)", "〒100-0001",
       "03-1111-2222"},
      {R"("fax_number":"","z":0)", "", ""},
      // An empty postal code does not clear one read before it.
      {R"("post_code":"100-0001","post_code":"","fax_number":"","z":0)", "〒100-0001", ""},
      // Colons are removed from the value, not only the one before it.
      {R"("post_code":"100:0001","fax_number":"03:1111","z":0)", "〒1000001", "031111"},
      // Values are decoded from UTF-8.
      {R"("post_code":"１００-０００１","fax_number":"なし","z":0)", "〒１００-０００１", "なし"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    FakeDocomo service;
    service.Serve(ListTarget(1),
                  OneShopList(std::string(R"([{"k":"1234567","add_shop_code":"x",)") + c.members + "}]"));
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    DocomoRow row;
    row.code = "123456700";
    row.postalCode = c.postalCode;
    row.fax = c.fax;
    row.url = service.BaseUrl() + DetailTarget("123456700");
    EXPECT_EQ(run.csv, CsvBytes({row}));
    EXPECT_EQ(run.statuses, Statuses(1));
  }
}

TEST(DocomoList, ValuesOfOneShopDoNotReachTheNext) {
  FakeDocomo service;
  service.Serve(ListTarget(1),
                R"({"total":2,"shops":[{"k":"1111111","add_shop_code":"x","post_code":"100-0001",)"
                R"("fax_number":"03-1","z":0},{"k":"2222222","add_shop_code":"x","fax_number":"","z":0}]})");
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), {"1111111", "100-0001", "03-1"}),
                               ListOnlyRow(service.BaseUrl(), {"2222222", "", ""})}));
}

TEST(DocomoList, ShopWithoutFaxNumberIsNeitherFetchedNorCounted) {
  FakeDocomo service;
  std::vector<ListedShop> shops = NumberedShops(1000001, 3);
  shops[1].hasFaxNumber = false;
  service.Serve(ListTarget(1), ListPage(2, shops));
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  EXPECT_EQ(service.Targets(), (std::vector<std::string>{ListTarget(1), DetailTarget("100000100"),
                                                         DetailTarget("100000300")}));
  EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), shops[0]),
                               ListOnlyRow(service.BaseUrl(), shops[2])}));
  EXPECT_EQ(run.statuses, Statuses(2));
}

TEST(DocomoList, ShopWhoseFaxNumberHasNoValueItemIsSkipped) {
  FakeDocomo service;
  service.Serve(ListTarget(1),
                R"({"total":1,"shops":[{"k":"1234567","add_shop_code":"x","post_code":"1","fax_number")");
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  EXPECT_EQ(service.Targets(), std::vector<std::string>{ListTarget(1)});
  EXPECT_EQ(run.csv, CsvBytes({}));
  EXPECT_TRUE(run.statuses.empty());
}

TEST(DocomoList, StopsWhenTheCountIsReachedEvenInTheMiddleOfAPage) {
  FakeDocomo service;
  const std::vector<ListedShop> shops = NumberedShops(1000001, 20);
  service.Serve(ListTarget(1), ListPage(12, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(12, {shops.begin() + 10, shops.end()}));
  service.Serve(ListTarget(3), ListPage(12, NumberedShops(3000001, 10)));
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  std::vector<std::string> targets = {ListTarget(1)};
  std::vector<DocomoRow> rows;
  for (int i = 0; i < 12; ++i) {
    if (i == 10) targets.push_back(ListTarget(2));
    targets.push_back(DetailTarget(shops[i].code + "00"));
    rows.push_back(ListOnlyRow(service.BaseUrl(), shops[i]));
  }
  EXPECT_EQ(service.Targets(), targets);
  EXPECT_EQ(run.csv, CsvBytes(rows));
  EXPECT_EQ(run.statuses, Statuses(12));
}

TEST(DocomoList, FewerShopsListedThanCountedEndsAfterTheLastPage) {
  FakeDocomo service;
  const std::vector<ListedShop> shops = NumberedShops(1000001, 14);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.end()}));
  service.Serve(ListTarget(3), ListPage(25, {}));
  service.Start();

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

  std::vector<DocomoRow> rows;
  for (const ListedShop& shop : shops) rows.push_back(ListOnlyRow(service.BaseUrl(), shop));
  EXPECT_EQ(run.csv, CsvBytes(rows));
  EXPECT_EQ(service.Targets().back(), ListTarget(3));
  EXPECT_EQ(run.statuses.back(), Status(14, 25));
}

TEST(DocomoList, LaterPageWithoutLinesEndsPaging) {
  const std::vector<ListedShop> shops = NumberedShops(1000001, 10);
  for (const int status : {200, 404}) {
    SCOPED_TRACE(status);
    FakeDocomo service;
    service.Serve(ListTarget(1), ListPage(25, shops));
    service.Serve(ListTarget(2), "", status);
    service.Serve(ListTarget(3), ListPage(25, NumberedShops(3000001, 5)));
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    std::vector<DocomoRow> rows;
    for (const ListedShop& shop : shops) rows.push_back(ListOnlyRow(service.BaseUrl(), shop));
    EXPECT_EQ(run.csv, CsvBytes(rows));
    EXPECT_EQ(service.Targets().back(), ListTarget(2));
  }
}

TEST(DocomoList, MissingDetailPageStillGivesTheShopsLine) {
  struct Case {
    const char* what;
    int answer;  // 0: no route; 1: 404 with an error page; 2: connection broken off
  };
  for (const Case& c : {Case{"no route", 0}, Case{"404 with a page", 1}, Case{"broken off", 2}}) {
    SCOPED_TRACE(c.what);
    FakeDocomo service;
    const std::vector<ListedShop> shops = NumberedShops(1000001, 2);
    service.Serve(ListTarget(1), ListPage(2, shops));
    if (c.answer == 1) {
      service.Serve(DetailTarget("100000100"),
                    "<html>\n<head><title>404</title></head>\n<body>\n<p>Not Found</p>\n</body>\n</html>\n",
                    404);
    } else if (c.answer == 2) {
      service.BreakOff(DetailTarget("100000100"));
    }
    service.Serve(DetailTarget("100000200"), "<html>\n<h1>ドコモショップ二番店</h1>\n</html>\n");
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    DocomoRow second = ListOnlyRow(service.BaseUrl(), shops[1]);
    second.name = "ドコモショップ二番店";
    EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), shops[0]), second}));
    EXPECT_EQ(run.statuses, Statuses(2));
  }
}

TEST(DocomoList, StopAfterAShopWritesItsLineAndFetchesNothingMore) {
  FakeDocomo service;
  const std::vector<ListedShop> shops = NumberedShops(1000001, 25);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.begin() + 20}));
  service.Start();
  RunOptions options;
  options.prefectures = {13, 14};
  options.onStatus = [](TMyThread& worker, const CollectedRun& run) {
    if (run.statuses.size() == 3) worker.Terminate();
  };

  const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl(), options);

  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{ListTarget(1), DetailTarget("100000100"),
                                      DetailTarget("100000200"), DetailTarget("100000300")}));
  EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), shops[0]),
                               ListOnlyRow(service.BaseUrl(), shops[1]),
                               ListOnlyRow(service.BaseUrl(), shops[2])}));
  EXPECT_EQ(run.statuses, (std::vector<std::string>{Status(1, 25), Status(2, 25), Status(3, 25)}));
  EXPECT_TRUE(run.outcome.Cancelled);
}

TEST(DocomoList, ShopCodeCannotLeaveItsPathSegment) {
  struct Case {
    const char* listed;   // as the list gives it, JSON-escaped
    const char* column1;  // UTF-8
    const char* segment;  // as requested
  };
  const Case cases[] = {
      {"../../api/shopsearch/shoplist", "../../api/shopsearch/shoplist00",
       "%2E%2E%2F%2E%2E%2Fapi%2Fshopsearch%2Fshoplist00"},
      {"..", "..00", "%2E%2E00"},
      {"1?x=1#", "1?x=1#00", "1%3Fx%3D1%2300"},
      {"@evil.example:80/", "@evil.example:80/00", "%40evil%2Eexample%3A80%2F00"},
      {"a b%2F", "a b%2F00", "a%20b%252F00"},
      {"東京", "東京00", "%93%8C%8B%9E00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    FakeDocomo service;
    service.Serve(ListTarget(1), std::string(R"({"total":1,"shops":[{"k":")") + c.listed +
                                     R"(","add_shop_code":"x","fax_number":"","z":0}]})");
    service.Serve(DetailTarget(c.segment), "<h1>ここ</h1>\n");
    service.Start();

    const CollectedRun run = RunCarrier(Carrier::Docomo, service.BaseUrl());

    DocomoRow row;
    row.code = c.column1;
    row.name = "ここ";
    row.url = service.BaseUrl() + DetailTarget(c.segment);
    EXPECT_EQ(service.Targets(), (std::vector<std::string>{ListTarget(1), DetailTarget(c.segment)}));
    EXPECT_EQ(run.csv, CsvBytes({row}));
  }
}

}  // namespace
}  // namespace corvane::testing
