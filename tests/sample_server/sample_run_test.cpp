// Whole collection runs against the sample service, in the process, over HTTP and
// HTTPS: every shop of the prefecture becomes a line, every column a collector can fill
// is filled, and the same service gives the same bytes every time.
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/carriers.h"
#include "common/codepage.h"
#include "sample_server/sample_carrier.h"
#include "sample_server/sample_server.h"
#include "support/run_harness.h"

namespace corvane::sample {
namespace {

using corvane::testing::Certificates;
using corvane::testing::CollectedRun;
using corvane::testing::RunCollector;
using corvane::testing::TempDir;

// 12 shops: two docomo list pages, and every seventh shop without a fax number.
constexpr int kShops = 12;

SampleOptions Options(bool https, std::filesystem::path accessLog = {}) {
  SampleOptions options;
  options.shopsPerPrefecture = kShops;
  if (https) options.tls = Certificates().server;
  options.accessLog = std::move(accessLog);
  return options;
}

// The data lines of a CSV file, without the header and without their CR LF.
std::vector<std::string> DataLines(const std::string& csv) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(csv.substr(start, end - start));
  }
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// The fields of a data line, in UTF-8: each written "value", with "" for a quote.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < line.size() && line[pos] == '"') {
    std::string field;
    for (++pos; pos < line.size(); ++pos) {
      if (line[pos] != '"') {
        field += line[pos];
      } else if (pos + 1 < line.size() && line[pos + 1] == '"') {
        field += '"';
        ++pos;
      } else {
        break;
      }
    }
    fields.push_back(codepage::ToUtf8(field));
    pos += 2;  // the closing quote and the comma
  }
  return fields;
}

// What a column holds. With `absent`, a shop may lack the fact (the column then holds
// `absent`), but some shop of the prefecture has it.
struct ColumnPattern {
  int field;
  const char* pattern;  // ECMAScript, on the UTF-8 bytes
  const char* absent = nullptr;
};

// What the sample service's shops of 東京都 give a carrier's columns, the carrier's
// answers read the way its collector reads them.
struct CarrierColumns {
  std::string_view carrier;  // its key
  int fieldCount;
  std::string pageBefore;  // the detail page: base address, this, the shop id, pageAfter
  std::string pageAfter;
  std::vector<ColumnPattern> columns;
};

const std::vector<CarrierColumns>& ColumnsOfEachCarrier() {
  static const char* kLatitude = R"(^35\.\d{6}$)";
  static const char* kLongitude = R"(^139\.\d{6}$)";
  // The names of the facilities marked present, joined with "、".
  static const std::string kFacility =
      "(駐車場無料|駐車場有料|キッズコーナー|バリアフリートイレ|段差のない出入口|手話サポート|"
      "外国語対応|スマホ教室)";
  static const std::string kFacilitiesPattern = "^" + kFacility + "(、" + kFacility + ")*$";
  static const char* kFacilities = kFacilitiesPattern.c_str();
  static const char* kHalfWidthAddress = R"(^東京都新宿区 ?\S+\d+-\d+-\d+( \S+\d(Ｆ|F))?$)";
  static const std::vector<CarrierColumns> carriers = {
      {"docomo", 13, "/shop_detail/", "/index.html",
       {{0, R"(^13\d{5}00$)"},
        {1, "^ドコモショップ新宿.+店$"},
        {2, R"(^〒160-\d{4}$)"},
        {3, R"(^東京都新宿区 \S+\d+-\d+-\d+( \S+\d(Ｆ|F))?$)"},
        {4, R"(^0120-\d{3}-\d{3}$)"},
        {5, R"(^03-\d{4}-\d{4}$)"},
        {6, R"(^03-\d{4}-\d{4}$)", ""},
        {7, R"(^平日 \d\d:\d\d～\d\d:\d\d 土日祝 \d\d:\d\d～\d\d:\d\d$)"},
        {8, "^(年中無休|毎週|第|毎月)"},
        {9, kFacilities, ""},
        {10, kLatitude},
        {11, kLongitude}}},
      {"au", 29, "/storelocator/detail/?shopId=", "",
       {{0, R"(^13\d{5}$)"},
        {1, "^auショップ 新宿.+$"},
        {2, R"(^160-\d{4}$)"},
        {3, kHalfWidthAddress},
        {4, "^有$"},
        {5, R"(^0120-\d{3}-\d{3}$)"},
        {6, "^有$"},
        {7, R"(^\d\d:\d\d～\d\d:\d\d$)"},
        {8, "^(年中無休|毎週|第|毎月)"},
        {9, "^.+$", ""},
        {10, "^有$"},
        {11, "^有$", "－"}, {12, "^有$", "－"}, {13, "^有$", "－"}, {14, "^有$", "－"},
        {15, "^有$", "－"}, {16, "^有$", "－"}, {17, "^有$", "－"}, {18, "^有$", "－"},
        {19, "^有$", "－"}, {20, "^有$", "－"},
        {21, R"(^\d+$)"},
        {22, "^有$", "－"}, {23, "^有$", "－"}, {24, "^有$", "－"}, {25, "^有$", "－"},
        {26, kLatitude},
        {27, kLongitude}}},
      {"softbank", 28, "/shop/search/detail/", "/",
       {{0, R"(^13\d{5}$)"},
        {1, "^ソフトバンク新宿.+$"},
        {2, "^ソフトバンクシンジュク.+$"},
        {3, R"(^〒160-\d{4}$)"},
        {4, kHalfWidthAddress},
        {5, R"(^03-\d{4}-\d{4}$)"},
        {6, R"(^03-\d{4}-\d{4}$)", ""},
        {7, R"(^新宿駅 (東|西|南|北)口より徒歩\d+分$)"},
        {8, R"(^\d\d:\d\d～\d\d:\d\d 最終受付\d\d:\d\d$)"},
        {9, "^(年中無休|毎週|第|毎月).*、（年末年始は営業時間が変わります）$"},
        {10, "^.+$", ""},
        {11, "^株式会社.+$"},
        {12, R"(^\d+台 (無料|有料)$)", "無し"},
        {13, "^有$", "－"}, {14, "^有$", "－"}, {15, "^有$", "－"}, {16, "^有$", "－"},
        {17, "^有$", "－"}, {18, "^有$", "－"}, {19, "^有$", "－"}, {20, "^有$", "－"},
        {21, "^有$", "－"}, {22, "^有$", "－"}, {23, "^有$", "－"}, {24, "^有$", "－"},
        {25, kLatitude},
        {26, kLongitude}}},
  };
  return carriers;
}

const char* SchemeName(bool https) { return https ? "HTTPS" : "HTTP"; }

TEST(SampleRun, TheServicePlaysEveryCarrierCollected) {
  for (const Carrier& carrier : Carriers()) {
    EXPECT_NE(FindSampleCarrier(carrier.key), nullptr) << carrier.key;
  }
  EXPECT_EQ(SampleCarriers().size(), Carriers().size());
}

TEST(SampleRun, EveryShopOfThePrefectureBecomesALineAndTheBytesRepeat) {
  for (const Carrier& carrier : Carriers()) {
    for (const bool https : {false, true}) {
      SCOPED_TRACE(std::string(carrier.key) + " over " + SchemeName(https));
      SampleServer server(Options(https));
      server.Start();

      const CollectedRun first = RunCollector(carrier.collector, server.BaseUrl());
      const CollectedRun second = RunCollector(carrier.collector, server.BaseUrl());
      EXPECT_EQ(first.outcome.end, RunEnd::LinesWritten);
      EXPECT_EQ(first.outcome.pagesFailed, 0);
      EXPECT_EQ(first.outcome.linesWritten, kShops);
      EXPECT_EQ(DataLines(first.csv).size(), static_cast<std::size_t>(kShops));
      EXPECT_EQ(first.csv, second.csv);
    }
  }
}

TEST(SampleRun, AnotherServerOfTheSameSizeServesTheSameShops) {
  SampleServer one(Options(false));
  SampleServer other(Options(true));
  one.Start();
  other.Start();
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    std::string csv = RunCollector(carrier.collector, one.BaseUrl()).csv;
    const std::string otherCsv = RunCollector(carrier.collector, other.BaseUrl()).csv;
    // Only the detail pages' addresses tell the two servers apart.
    for (std::size_t at; (at = csv.find(one.BaseUrl())) != std::string::npos;) {
      csv.replace(at, one.BaseUrl().size(), other.BaseUrl());
    }
    EXPECT_EQ(csv, otherCsv);
  }
}

TEST(SampleRun, EveryColumnACollectorCanFillIsFilled) {
  SampleServer server(Options(false));
  server.Start();
  for (const CarrierColumns& carrier : ColumnsOfEachCarrier()) {
    SCOPED_TRACE(carrier.carrier);
    const Collector& collector = FindCarrier(carrier.carrier)->collector;
    const std::vector<std::string> lines = DataLines(RunCollector(collector, server.BaseUrl()).csv);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kShops));

    std::vector<int> present(carrier.fieldCount, 0);
    for (const std::string& line : lines) {
      const std::vector<std::string> fields = Fields(line);
      ASSERT_EQ(fields.size(), static_cast<std::size_t>(carrier.fieldCount)) << line;
      EXPECT_EQ(fields.back(),
                server.BaseUrl() + carrier.pageBefore + fields[0] + carrier.pageAfter);
      for (const ColumnPattern& column : carrier.columns) {
        const std::string& value = fields[column.field];
        if (column.absent != nullptr && value == column.absent) continue;
        EXPECT_TRUE(std::regex_search(value, std::regex(column.pattern)))
            << "field " << column.field << ": " << value;
        ++present[column.field];
      }
    }
    for (const ColumnPattern& column : carrier.columns) {
      EXPECT_GT(present[column.field], 0) << "no shop has field " << column.field;
    }
  }
}

TEST(SampleRun, TheAccessLogHoldsEveryRequestInTheOrderReceived) {
  TempDir folder;
  SampleServer server(Options(false, folder / "access.log"));
  server.Start();
  RunCollector(FindCarrier("docomo")->collector, server.BaseUrl());

  std::vector<std::string> expected;
  const auto list = [](int page) {
    return "/api/shopsearch/shoplist?limit=10&prefCode=13&page=" + std::to_string(page);
  };
  const auto detail = [](int shop) {
    char code[16];
    std::snprintf(code, sizeof code, "13%05d00", shop);
    return "/shop_detail/" + std::string(code) + "/index.html";
  };
  expected.push_back(list(1));
  for (int shop = 1; shop <= 10; ++shop) expected.push_back(detail(shop));
  expected.push_back(list(2));
  for (int shop = 11; shop <= kShops; ++shop) expected.push_back(detail(shop));

  std::string log;
  for (const std::string& target : expected) log += target + "\n";
  EXPECT_EQ(corvane::testing::ReadBytes(folder / "access.log"), log);
}

}  // namespace
}  // namespace corvane::sample
