// The sample service at its edges: the last page and the shop after the last, the
// SoftBank search's cap of listed shops, prefectures and shops it does not know, and
// requests it cannot answer.
#include <string>

#include <gtest/gtest.h>

#include "sample_server/carriers/softbank/softbank_service.h"
#include "sample_server/sample_server.h"

namespace corvane::sample {
namespace {

// Every occurrence of `pattern` in `text`.
int Count(const std::string& text, const std::string& pattern) {
  int count = 0;
  for (std::size_t at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

TEST(SampleRoutes, AnswersAtTheEdges) {
  // One more shop than a SoftBank search lists and than a hundred docomo list pages hold.
  SampleOptions options;
  options.shopsPerPrefecture = 1001;
  SampleServer server(options);
  server.Start();
  httplib::Client client(server.BaseUrl());

  const std::string search =
      "/shop/d/system/v1/api/shop-search/?type=place&sort=1&results=1000&keyword=";
  struct Case {
    const char* name;
    std::string target;
    int status;
    std::string expected;  // found in the body
    std::string counted = {};  // how often this occurs in the body
    int count = 0;
  };
  const Case cases[] = {
      {"docomo last page", "/api/shopsearch/shoplist?limit=10&prefCode=13&page=101", 200,
       "{\"total\":1001,", "\"add_shop_code\"", 1},
      {"docomo page after the last", "/api/shopsearch/shoplist?limit=10&prefCode=13&page=102",
       200, "\"shops\":[]}"},
      {"docomo unknown prefecture", "/api/shopsearch/shoplist?limit=10&prefCode=48&page=1", 200,
       "{\"total\":0,"},
      {"docomo last shop", "/shop_detail/130100100/index.html", 200,
       "<h1 class=\"store-header-name\">"},
      {"docomo shop after the last", "/shop_detail/130100200/index.html", 404, "<h1>"},
      {"docomo shop code without 00", "/shop_detail/1301001/index.html", 404, "<h1>"},
      {"au list", "/bin/wcm/au-com/storelocator.json?prefecture=47&locale=ja", 200,
       "\"count\":1001,", ",\"shopNo\":\"47", 1001},
      {"au unknown prefecture", "/bin/wcm/au-com/storelocator.json?prefecture=00&locale=ja",
       200, "\"count\":0,"},
      {"au unknown shop", "/bin/wcm/au-com/storelocator.json?shopId=1301002&locale=ja", 404,
       "not found"},
      {"au without a question", "/bin/wcm/au-com/storelocator.json?locale=ja", 400, "error"},
      {"SoftBank lists 1000 of 1001", search + "%E6%9D%B1%E4%BA%AC%E9%83%BD", 200,
       "\"item_count\":1001,", ",\"tel\":", 1000},
      {"SoftBank lists what it is asked for",
       "/shop/d/system/v1/api/shop-search/?keyword=%E6%B2%96%E7%B8%84%E7%9C%8C&results=2", 200,
       "\"item_count\":1001,", ",\"tel\":", 2},
      {"SoftBank keyword that is no prefecture", search + "%E6%9D%B1%E4%BA%AC", 200,
       "\"item_count\":0,", ",\"tel\":", 0},
      {"SoftBank last shop", "/shop/search/detail/4701001/", 200, "<h1 class=\"shop-detail-name\">"},
      {"SoftBank unknown prefecture", "/shop/search/detail/4800001/", 404, "<h1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = client.Get(c.target);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, c.status);
    EXPECT_NE(answer->body.find(c.expected), std::string::npos) << answer->body.substr(0, 300);
    if (!c.counted.empty()) {
      EXPECT_EQ(Count(answer->body, c.counted), c.count);
    }
  }
}

TEST(SampleRoutes, SoftBankWritesEveryNonAsciiCharacterAsAnEscape) {
  const ShopDirectory directory(2);
  const std::string answer = softbank::SearchAnswer(directory, PrefectureOfCode(1), 1000);
  for (const char c : answer) {
    ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
  }
  EXPECT_NE(answer.find("\\u5317\\u6d77\\u9053"), std::string::npos);  // 北海道
  EXPECT_NE(answer.find("\"url\":\"https:\\/\\/"), std::string::npos);
}

}  // namespace
}  // namespace corvane::sample
