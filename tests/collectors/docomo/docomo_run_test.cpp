// docomo runs end to end: list pages and detail pages from a fake service over HTTP, the
// CSV bytes, the status texts and the requests made.
#include <algorithm>

#include <gtest/gtest.h>

#include "fake_docomo.h"
#include "run/csv_lines.h"
#include "support/scripted_pages.h"

namespace corvane::testing {
namespace {

std::vector<std::string> Statuses(int total) {
  std::vector<std::string> statuses;
  for (int done = 1; done <= total; ++done) statuses.push_back(Status(done, total));
  return statuses;
}

std::vector<DocomoRow> ListOnlyRows(const std::string& baseUrl,
                                    const std::vector<ListPageShop>& shops) {
  std::vector<DocomoRow> rows;
  for (const ListPageShop& shop : shops) rows.push_back(ListOnlyRow(baseUrl, shop));
  return rows;
}

TEST(DocomoColumns, HeaderLineIsTheFilesHeader) {
  EXPECT_EQ(HeaderLine(docomo::kCollector.columns) + "\r\n", HeaderBytes());
}

// Each page is asked for when the run reads the shop that needs it, and every one is
// followed by the pause.
TEST(DocomoListing, FetchesEachPageWhenItsShopIsReadAndPausesAfterEveryPage) {
  const std::string base = "http://docomo.test";
  ScriptedPages pages;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 11);
  pages.answers[base + ListTarget(1)] = ListPage(11, {shops.begin(), shops.begin() + 10});
  pages.answers[base + ListTarget(2)] = ListPage(11, {shops.begin() + 10, shops.end()});
  using Request = ScriptedPages::Request;
  std::vector<Request> expected = {{base + ListTarget(1), PageKind::Json, Pause::After}};

  const auto listing = docomo::kCollector.listShops(base, 13, pages);
  EXPECT_EQ(pages.requests, expected);
  ASSERT_EQ(listing->StatedCount(), 11);
  for (int i = 0; i < 11; ++i) {
    Row row(docomo::kColumnCount);
    ASSERT_EQ(listing->ReadNextShop(row), ShopRead::Read);
    if (i == 10) expected.push_back({base + ListTarget(2), PageKind::Json, Pause::After});
    expected.push_back({base + DetailTarget(shops[i].code + "00"), PageKind::Html, Pause::After});
    EXPECT_EQ(pages.requests, expected);
    EXPECT_EQ(row, ToRow(ListOnlyRow(base, shops[i])));
  }
}

// What a read of the eleventh shop, which only list page 2 gives, comes to: a stop
// while a page it needs is fetched is no end of the list, a list page that failed is.
TEST(DocomoListing, ReadsOfAShopOnAFurtherListPageTellStopFromEnd) {
  const std::string base = "http://docomo.test";
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 11);
  const struct {
    const char* what;
    bool secondListPage;            // answered, or failed
    std::size_t fetchesBeforeStop;  // list page 1 and ten detail pages come first
    ShopRead read;
    std::size_t requests;
  } cases[] = {
      {"the shop's detail page comes back stopped", true, 12, ShopRead::Stopped, 13},
      {"list page 2 comes back stopped", true, 11, ShopRead::Stopped, 12},
      {"list page 2 failed", false, 11 + 5, ShopRead::ListEnded, 12},
      {"nothing stopped", true, 11 + 5, ShopRead::Read, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPages pages;
    pages.answers[base + ListTarget(1)] = ListPage(11, {shops.begin(), shops.begin() + 10});
    if (c.secondListPage) {
      pages.answers[base + ListTarget(2)] = ListPage(11, {shops.begin() + 10, shops.end()});
    }
    pages.fetchesBeforeStop = c.fetchesBeforeStop;
    const auto listing = docomo::kCollector.listShops(base, 13, pages);
    for (int i = 0; i < 10; ++i) {
      Row row(docomo::kColumnCount);
      ASSERT_EQ(listing->ReadNextShop(row), ShopRead::Read);
    }
    Row row(docomo::kColumnCount);
    EXPECT_EQ(listing->ReadNextShop(row), c.read);
    EXPECT_EQ(pages.requests.size(), c.requests);
    if (c.read == ShopRead::ListEnded) {
      EXPECT_EQ(row, Row(docomo::kColumnCount));
    }
  }
}

TEST(DocomoRun, RequestsEveryListPageAndThenEachShopOfIt) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 25);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.begin() + 20}));
  service.Serve(ListTarget(3), ListPage(25, {shops.begin() + 20, shops.end()}));
  service.Start();

  const CollectedRun run = RunDocomo(service.BaseUrl());

  std::vector<std::string> targets;
  for (int i = 0; i < 25; ++i) {
    if (i % 10 == 0) targets.push_back(ListTarget(i / 10 + 1));
    targets.push_back(DetailTarget(shops[i].code + "00"));
  }
  EXPECT_EQ(service.Targets(), targets);
  EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
  EXPECT_EQ(run.statuses, Statuses(25));
}

// The pages list one shop fewer than counted, so that only the number of pages ends the
// paging; a page beyond it would add shops if it were asked for.
TEST(DocomoRun, AsksForAsManyPagesAsTenShopsAPageNeed) {
  struct Case {
    int total;
    int pages;
  };
  for (const Case& c : {Case{1, 1}, Case{10, 1}, Case{11, 2}, Case{20, 2}, Case{25, 3}}) {
    SCOPED_TRACE(c.total);
    FakeDocomo service;
    const std::vector<ListPageShop> shops = NumberedShops(2000001, c.total - 1);
    std::vector<std::string> expectedListTargets;
    for (int page = 1; page <= c.pages; ++page) {
      const int first = (page - 1) * 10;
      const int last = std::min(first + 10, c.total - 1);
      service.Serve(ListTarget(page), ListPage(c.total, {shops.begin() + first, shops.begin() + last}));
      expectedListTargets.push_back(ListTarget(page));
    }
    service.Serve(ListTarget(c.pages + 1), ListPage(c.total, NumberedShops(3000001, 10)));
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    std::vector<std::string> listTargets;
    for (const std::string& target : service.Targets()) {
      if (target.starts_with("/api/")) listTargets.push_back(target);
    }
    EXPECT_EQ(listTargets, expectedListTargets);
    EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
  }
}

// First pages that give no shop count above 0 (the list parser's tests hold every form):
// one status, no further request and the header line alone.
TEST(DocomoRun, FirstPageWithoutACountEndsThePrefecture) {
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
      {"a negative count", "{\"total\":-1," + shops, 200, -1},
      {"an empty answer", "", 200},
      {"an error page", "<html><body>Not Found</body></html>\n", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDocomo service;
    service.Serve(ListTarget(1), c.body, c.status);
    service.Serve(ListTarget(2), "{\"total\":1," + shops);
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    EXPECT_EQ(service.Targets(), std::vector<std::string>{ListTarget(1)});
    EXPECT_EQ(run.csv, CsvBytes({}));
    EXPECT_EQ(run.statuses, std::vector<std::string>{Status(0, c.shownTotal)});
  }
}

TEST(DocomoRun, StopsWhenTheCountIsReachedEvenInTheMiddleOfAPage) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 20);
  service.Serve(ListTarget(1), ListPage(12, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(12, {shops.begin() + 10, shops.end()}));
  service.Serve(ListTarget(3), ListPage(12, NumberedShops(3000001, 10)));
  service.Start();

  const CollectedRun run = RunDocomo(service.BaseUrl());

  std::vector<std::string> targets = {ListTarget(1)};
  for (int i = 0; i < 12; ++i) {
    if (i == 10) targets.push_back(ListTarget(2));
    targets.push_back(DetailTarget(shops[i].code + "00"));
  }
  EXPECT_EQ(service.Targets(), targets);
  EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), {shops.begin(), shops.begin() + 12})));
  EXPECT_EQ(run.statuses, Statuses(12));
}

TEST(DocomoRun, FewerShopsListedThanCountedEndsAfterTheLastPage) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 14);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.end()}));
  service.Serve(ListTarget(3), ListPage(25, {}));
  service.Start();

  const CollectedRun run = RunDocomo(service.BaseUrl());

  EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
  EXPECT_EQ(service.Targets().back(), ListTarget(3));
  EXPECT_EQ(run.statuses.back(), Status(14, 25));
}

// A later page that gives no item (no line, or an empty first line) ends the list.
TEST(DocomoRun, LaterPageWithoutLinesEndsPaging) {
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 10);
  struct Case {
    const char* what;
    std::string body;
    int status;
  };
  // A page answered 404 failed: the prefecture was not read whole, and its lines wait
  // in the part file.
  const Case cases[] = {
      {"an empty answer", "", 200},
      {"an empty 404 answer", "", 404},
      {"an empty first line", "\n" + ListPage(25, NumberedShops(3000001, 5)), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDocomo service;
    service.Serve(ListTarget(1), ListPage(25, shops));
    service.Serve(ListTarget(2), c.body, c.status);
    service.Serve(ListTarget(3), ListPage(25, NumberedShops(3000001, 5)));
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    EXPECT_EQ(c.status == 200 ? run.csv : run.unfinished,
              CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
    EXPECT_EQ(service.Targets().back(), ListTarget(2));
  }
}

// A page with items but no complete shop neither ends the list nor counts: the next page
// is asked for while the count allows one. Without any shop there is no status at all.
TEST(DocomoRun, PageWithoutAShopMovesOnToTheNextPage) {
  const std::string noShop =
      R"({"total":21,"shops":[{"k":"1234567","add_shop_code":"x","post_code":"1","fax_number")";
  {
    SCOPED_TRACE("two pages without a shop, then a third");
    FakeDocomo service;
    const std::vector<ListPageShop> shops = NumberedShops(1000001, 2);
    service.Serve(ListTarget(1), noShop);
    service.Serve(ListTarget(2), "{\"total\":21,\"shops\":[]}\n");
    service.Serve(ListTarget(3), ListPage(21, shops));
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    EXPECT_EQ(service.Targets(),
              (std::vector<std::string>{ListTarget(1), ListTarget(2), ListTarget(3),
                                        DetailTarget("100000100"), DetailTarget("100000200")}));
    EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{Status(1, 21), Status(2, 21)}));
  }
  {
    SCOPED_TRACE("the only page");
    FakeDocomo service;
    service.Serve(ListTarget(1),
                  R"({"total":1,"shops":[{"k":"1234567","add_shop_code":"x","post_code":"1","fax_number")");
    service.Serve(ListTarget(2), ListPage(1, NumberedShops(1000001, 1)));
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    EXPECT_EQ(service.Targets(), std::vector<std::string>{ListTarget(1)});
    EXPECT_EQ(run.csv, CsvBytes({}));
    EXPECT_TRUE(run.statuses.empty());
  }
}

// A count far above the shops listed, answered past the end with pages that list none
// (as the service does), ends after ten such pages in a row instead of asking for every
// page the count would take.
TEST(DocomoRun, TenPagesWithoutAShopInARowEndTheList) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 2);
  service.Serve(ListTarget(1), ListPage(2147483647, shops));
  for (int page = 2; page <= 20; ++page) {
    service.Serve(ListTarget(page), "{\"total\":2147483647,\"shops\":[]}\n");
  }
  service.Start();

  const CollectedRun run = RunDocomo(service.BaseUrl());

  EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), shops)));
  EXPECT_EQ(service.Targets().size(), 1u + 2u + 10u);
  EXPECT_EQ(service.Targets().back(), ListTarget(11));
}

// The code, postal code and fax number being gathered are kept from one list page to the
// next: a shop before any "add_shop_code" of its page has the values of the shop before.
TEST(DocomoRun, GatheredValuesCarryOverToTheNextListPage) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 10);
  service.Serve(ListTarget(1), ListPage(11, shops));
  service.Serve(ListTarget(2), R"({"total":11,"shops":[{"k":"2222222","fax_number":"03-2","z":0}]})");
  service.Start();

  const CollectedRun run = RunDocomo(service.BaseUrl());

  std::vector<DocomoRow> rows = ListOnlyRows(service.BaseUrl(), shops);
  rows.push_back(ListOnlyRow(service.BaseUrl(), {"1000010", "100-0001", "03-2"}));
  EXPECT_EQ(run.csv, CsvBytes(rows));
  EXPECT_EQ(service.Targets().back(), DetailTarget("100001000"));
}

TEST(DocomoRun, MissingDetailPageStillGivesTheShopsLine) {
  struct Case {
    const char* what;
    int answer;  // 0: 404 without a page; 1: 404 with an error page; 2: connection broken off
  };
  for (const Case& c : {Case{"404 without a page", 0}, Case{"404 with a page", 1}, Case{"broken off", 2}}) {
    SCOPED_TRACE(c.what);
    FakeDocomo service;
    const std::vector<ListPageShop> shops = NumberedShops(1000001, 2);
    service.Serve(ListTarget(1), ListPage(2, shops));
    if (c.answer == 0) {
      service.Serve(DetailTarget("100000100"), "", 404);
    } else if (c.answer == 1) {
      service.Serve(DetailTarget("100000100"),
                    "<html>\n<head><title>404</title></head>\n<body>\n<p>Not Found</p>\n</body>\n</html>\n",
                    404);
    } else if (c.answer == 2) {
      service.BreakOff(DetailTarget("100000100"));
    }
    service.Serve(DetailTarget("100000200"), "<html>\n<h1>ドコモショップ二番店</h1>\n</html>\n");
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

    DocomoRow second = ListOnlyRow(service.BaseUrl(), shops[1]);
    second.name = "ドコモショップ二番店";
    EXPECT_EQ(run.csv, CsvBytes({ListOnlyRow(service.BaseUrl(), shops[0]), second}));
    EXPECT_EQ(run.statuses, Statuses(2));
    EXPECT_EQ(run.outcome.pagesFailed, 1);
  }
}

TEST(DocomoRun, StopAfterAShopWritesItsLineAndFetchesNothingMore) {
  FakeDocomo service;
  const std::vector<ListPageShop> shops = NumberedShops(1000001, 25);
  service.Serve(ListTarget(1), ListPage(25, {shops.begin(), shops.begin() + 10}));
  service.Serve(ListTarget(2), ListPage(25, {shops.begin() + 10, shops.begin() + 20}));
  service.Start();
  RunOptions options;
  options.prefectures = {13, 14};
  options.onStatus = [](CollectionRun& collection, const CollectedRun& run) {
    if (run.statuses.size() == 3) collection.RequestStop();
  };

  const CollectedRun run = RunDocomo(service.BaseUrl(), options);

  EXPECT_EQ(service.Targets(),
            (std::vector<std::string>{ListTarget(1), DetailTarget("100000100"),
                                      DetailTarget("100000200"), DetailTarget("100000300")}));
  EXPECT_EQ(run.csv, CsvBytes(ListOnlyRows(service.BaseUrl(), {shops.begin(), shops.begin() + 3})));
  EXPECT_EQ(run.statuses, (std::vector<std::string>{Status(1, 25), Status(2, 25), Status(3, 25)}));
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
}

// Column 1 holds the code as the list gives it; the detail page's address, and the
// column that holds it, the code percent-encoded as one path segment.
TEST(DocomoRun, ShopCodeCannotLeaveItsPathSegment) {
  struct Case {
    const char* item;     // the item before "add_shop_code", JSON-escaped
    const char* column1;  // UTF-8
    const char* segment;  // as requested
  };
  const Case cases[] = {
      {R"({"k":"../../api/shopsearch/shoplist")", "../../api/shopsearch/shoplist00",
       "%2E%2E%2F%2E%2E%2Fapi%2Fshopsearch%2Fshoplist00"},
      {R"({"k":"..")", "..00", "%2E%2E00"},
      {R"({"k":"1?x=1#")", "1?x=1#00", "1%3Fx%3D1%2300"},
      {R"({"k":"@evil.example:80/")", "@evil.example:80/00", "%40evil%2Eexample%3A80%2F00"},
      {R"({"k":"a b%2F")", "a b%2F00", "a%20b%252F00"},
      {R"({"k":"東京")", "東京00", "%93%8C%8B%9E00"},
      {R"({"k":"12:34")", "12:3400", "12%3A3400"},
      {R"({"k":"1234567")", "123456700", "123456700"},
      // No code at all: an empty segment.
      {R"("1234567")", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    FakeDocomo service;
    service.Serve(ListTarget(1), std::string(R"({"total":1,"shops":[)") + c.item +
                                     R"(,"add_shop_code":"x","fax_number":"","z":0}]})");
    service.Serve(DetailTarget(c.segment), "<h1>ここ</h1>\n");
    service.Start();

    const CollectedRun run = RunDocomo(service.BaseUrl());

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
