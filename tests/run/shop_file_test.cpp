#include "run/shop_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/file_path.h"
#include "common/text.h"
#include "support/shops_carrier.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::Sj;

const Collector& kCollector = testing::kShopsCarrier;
const Collector& kWithoutPosition = testing::kShopsCarrierWithoutPosition;

// A name ends in the format's extension alone: one that ends in it stays, another
// format's gives way to it, and any other ending stays before it.
TEST(OutputFormats, TheNameEndsInTheFormatsExtensionAlone) {
  const struct {
    const char* chosen;
    OutputFormat format;
    const char* saved;
  } cases[] = {
      // no extension, or the format's own in any case
      {"shops", OutputFormat::Csv, "shops.csv"},
      {"shops.csv", OutputFormat::Csv, "shops.csv"},
      {"shops.CSV", OutputFormat::Csv, "shops.CSV"},
      {"a.Csv", OutputFormat::Csv, "a.Csv"},
      {"shops.CSV", OutputFormat::CsvUtf8, "shops.CSV"},
      {"shops", OutputFormat::GeoJson, "shops.geojson"},
      {"shops.GeoJSON", OutputFormat::GeoJson, "shops.GeoJSON"},
      {"shops.XLSX", OutputFormat::Workbook, "shops.XLSX"},
      {"shops", OutputFormat::GeoPackage, "shops.gpkg"},
      // another format's extension, in any case, in both directions
      {"auショップ情報.csv", OutputFormat::GeoJson, "auショップ情報.geojson"},
      {"shops.CSV", OutputFormat::Workbook, "shops.xlsx"},
      {"shops.Csv", OutputFormat::GeoPackage, "shops.gpkg"},
      {"shops.geojson", OutputFormat::Csv, "shops.csv"},
      {"shops.GEOJSON", OutputFormat::CsvUtf8, "shops.csv"},
      {"shops.xlsx", OutputFormat::GeoJson, "shops.geojson"},
      {"shops.gpkg", OutputFormat::Workbook, "shops.xlsx"},
      {"shops.GPKG", OutputFormat::Csv, "shops.csv"},
      {"/tmp/x.y/shops.geojson", OutputFormat::GeoPackage, "/tmp/x.y/shops.gpkg"},
      {"shops.csv.geojson", OutputFormat::Csv, "shops.csv.csv"},
      // any other ending stays, and the extension follows it
      {"a.txt", OutputFormat::Csv, "a.txt.csv"},
      {"shops.json", OutputFormat::GeoJson, "shops.json.geojson"},
      {"shops.geojson.txt", OutputFormat::Csv, "shops.geojson.txt.csv"},
      {"shops.", OutputFormat::Csv, "shops..csv"},
      {"dir.csv/shops", OutputFormat::Csv, "dir.csv/shops.csv"},
      {"dir.geojson/shops", OutputFormat::Csv, "dir.geojson/shops.csv"},
      {"/tmp/x.y/z", OutputFormat::Csv, "/tmp/x.y/z.csv"},
      // a name that is an extension alone is kept whole
      {"/tmp/.csv", OutputFormat::Csv, "/tmp/.csv"},
      {"/tmp/.geojson", OutputFormat::Csv, "/tmp/.geojson.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8FromPath(WithExtension(PathFromUtf8(c.chosen), c.format)), c.saved)
        << c.chosen << " as " << InfoOf(c.format).key;
  }
}

TEST(OutputFormats, KeysAreFoundInAnyCaseAndTheShiftJisCsvFileComesFirst) {
  EXPECT_EQ(OutputFormats().front().format, OutputFormat::Csv);
  EXPECT_EQ(FindOutputFormat("csv"), OutputFormat::Csv);
  EXPECT_EQ(FindOutputFormat("CSV-UTF8"), OutputFormat::CsvUtf8);
  EXPECT_EQ(FindOutputFormat("GeoJSON"), OutputFormat::GeoJson);
  for (const char* unknown : {"", "json", "csv8", "utf8", " csv"}) {
    EXPECT_EQ(FindOutputFormat(unknown), std::nullopt) << unknown;
  }
}

// A whole file of two shops, the second without a position, and of none, byte for byte.
TEST(ShopFormat, EachFormatWritesItsWholeFileAsTheRunGoes) {
  const std::vector<Row> rows = {{"1", Sj("新宿\"本店\""), "35.5", "139.25"},
                                 {"2", Sj("改行\nあり"), "", ""}};
  const struct {
    OutputFormat format;
    std::string twoShops;
    std::string noShop;
  } cases[] = {
      {OutputFormat::Csv,
       Sj("\"ID\",\"名前\",\"緯度\",\"経度\"\r\n"
          "\"1\",\"新宿\"\"本店\"\"\",\"35.5\",\"139.25\",\r\n"
          "\"2\",\"改行\r\nあり\",\"\",\"\",\r\n"),
       Sj("\"ID\",\"名前\",\"緯度\",\"経度\"\r\n")},
      {OutputFormat::CsvUtf8,
       "\xEF\xBB\xBF\"ID\",\"名前\",\"緯度\",\"経度\"\r\n"
       "\"1\",\"新宿\"\"本店\"\"\",\"35.5\",\"139.25\",\r\n"
       "\"2\",\"改行\r\nあり\",\"\",\"\",\r\n",
       "\xEF\xBB\xBF\"ID\",\"名前\",\"緯度\",\"経度\"\r\n"},
      {OutputFormat::GeoJson,
       "{\"type\":\"FeatureCollection\",\"features\":[\n"
       "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[139.25,35.5]},"
       "\"properties\":{\"ID\":\"1\",\"名前\":\"新宿\\\"本店\\\"\",\"緯度\":\"35.5\","
       "\"経度\":\"139.25\",\"carrier\":\"test\"}},\n"
       "{\"type\":\"Feature\",\"geometry\":null,"
       "\"properties\":{\"ID\":\"2\",\"名前\":\"改行\\nあり\",\"緯度\":\"\",\"経度\":\"\","
       "\"carrier\":\"test\"}}\n"
       "]}\n",
       "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(InfoOf(c.format).key);
    const ShopFormat format{c.format, &kCollector, "test"};
    std::string file = format.Opening();
    bool first = true;
    for (const Row& row : rows) {
      file += format.Shop(row, SentText(), first);
      first = false;
    }
    EXPECT_EQ(file + format.Closing(true), c.twoShops);
    EXPECT_EQ(format.Opening() + format.Closing(false), c.noShop);
  }
}

// The UTF-8 formats hold what the service sent, but a column's initial value as the column
// gives it, though the page holds a character of the same code page 932 form.
TEST(ShopFormat, Utf8FormatsHoldTheCharactersTheServiceSent) {
  const std::array<Column, 2> columns{{{"名前"}, {"有無", kDash}}};
  const Collector collector{.shopName = "テストショップ",
                            .defaultBaseUrl = "http://127.0.0.1:9",
                            .columns = columns,
                            .listShops = nullptr};
  SentText sent;
  sent.Note(text::Page("<h1>𠮷野家−</h1>\n"));
  const Row row = {text::Utf8ToShiftJis("𠮷野家−"), Sj(kDash)};
  const ShopFormat format{OutputFormat::CsvUtf8, &collector, "test"};
  EXPECT_EQ(format.Shop(row, sent, true), "\"𠮷野家−\",\"－\",\r\n");
  const ShopFormat shiftJis{OutputFormat::Csv, &collector, "test"};
  EXPECT_EQ(shiftJis.Shop(row, sent, true), "\"?" + Sj("野家－") + "\",\"" + Sj("－") + "\",\r\n");
}

TEST(GeoJsonFeature, APointOnlyWhereBothColumnsHoldDegreesWithinRange) {
  const struct {
    const char* latitude;
    const char* longitude;
    const char* geometry;
  } cases[] = {
      {"35.689512", "139.691700", R"({"coordinates":[139.6917,35.689512],"type":"Point"})"},
      {" 35.5 ", "\t139.25", R"({"coordinates":[139.25,35.5],"type":"Point"})"},
      {"-90", "180", R"({"coordinates":[180.0,-90.0],"type":"Point"})"},
      {"0", "-180", R"({"coordinates":[-180.0,0.0],"type":"Point"})"},
      {"", "", "null"},
      {"35.5", "", "null"},
      {"", "139.25", "null"},
      {"90.5", "139.25", "null"},
      {"35.5", "-180.5", "null"},
      {"nan", "139.25", "null"},
      {"35.5", "inf", "null"},
      {"35,5", "139.25", "null"},
      {"0x10", "139.25", "null"},
      {"35.5N", "139.25", "null"},
      {"+35.5", "139.25", "null"},
      {"1e1", "1.5E2", R"({"coordinates":[150.0,10.0],"type":"Point"})"},
      {"３５", "139", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.latitude) + " / " + c.longitude);
    const std::string feature = GeoJsonFeature(kCollector, "au", {"1", "x", c.latitude, c.longitude});
    EXPECT_EQ(feature.find('\n'), std::string::npos);
    const auto parsed = nlohmann::json::parse(feature);
    EXPECT_EQ(parsed.at("geometry").dump(), c.geometry);
    EXPECT_EQ(parsed.at("properties").at("緯度"), c.latitude);
  }
  const auto unplaced = nlohmann::json::parse(
      GeoJsonFeature(kWithoutPosition, "au", {"1", "x", "35.5", "139.25"}));
  EXPECT_TRUE(unplaced.at("geometry").is_null());
}

// Code page 932 values become UTF-8; a byte pair without a character becomes U+FFFD and
// the line stays valid JSON. A zero byte goes, as in every other format (a reader may
// take it for the end of the value).
TEST(GeoJsonFeature, PropertiesFollowTheColumnsInUtf8ThenTheCarrier) {
  const ShopFormat format{OutputFormat::GeoJson, &kCollector, "softbank"};
  const Row row = {std::string("0100\0" "001", 8), Sj("ソフトバンク札幌") + "\x81", "1", "2"};
  const std::string feature = format.Shop(row, SentText(), true);
  const auto properties = nlohmann::ordered_json::parse(feature).at("properties");
  std::vector<std::string> names;
  for (const auto& [name, value] : properties.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "名前", "緯度", "経度", "carrier"}));
  EXPECT_EQ(properties.at("ID"), "0100001");
  EXPECT_EQ(properties.at("名前"), "ソフトバンク札幌\uFFFD");
  EXPECT_EQ(properties.at("carrier"), "softbank");
}

}  // namespace
}  // namespace corvane
