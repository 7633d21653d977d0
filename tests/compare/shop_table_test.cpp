#include "compare/shop_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/codepage.h"
#include "run/shop_file.h"
#include "support/test_support.h"

namespace corvane::compare {
namespace {

using testing::Sj;

const Carrier& CarrierOf(std::string_view key) { return *FindCarrier(key); }

// The header line of a carrier's columns in UTF-8, with its CR LF.
std::string Header(std::string_view key) {
  return codepage::ToUtf8(HeaderLine(CarrierOf(key).collector.columns)) + "\r\n";
}

// A docomo shop: its id and name, the rest empty.
ShopValues DocomoShop(const std::string& id, const std::string& name) {
  ShopValues shop(CarrierOf("docomo").collector.columns.size());
  shop[0] = id;
  shop[1] = name;
  return shop;
}

// One GeoJSON file of Features, each given as the text of its properties object.
std::string GeoJson(const std::vector<std::string>& properties) {
  std::string features;
  for (const std::string& object : properties) {
    if (!features.empty()) features += ',';
    features += R"({"type":"Feature","geometry":null,"properties":)" + object + "}";
  }
  return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// The properties of a docomo shop as Corvane writes them, the shop id `id` (JSON text)
// and every other column empty, with `last` in place of the carrier.
std::string DocomoProperties(const std::string& id, const std::string& last = R"("carrier":"docomo")") {
  std::string object = "{";
  for (const Column& column : CarrierOf("docomo").collector.columns) {
    object += '"' + std::string(column.name) + "\":" + (column.name == "ショップID" ? id : "\"\"") + ",";
  }
  return object + last + "}";
}

TEST(DetectFormat, TheFirstBytesTellTheFormat) {
  const std::pair<std::string, OutputFormat> cases[] = {
      {"\xEF\xBB\xBF\"x\"", OutputFormat::CsvUtf8},
      {"\xEF\xBB\xBF{", OutputFormat::CsvUtf8},
      {"{\"type\"", OutputFormat::GeoJson},
      {"{", OutputFormat::GeoJson},
      {" {", OutputFormat::Csv},
      {"\xEF\xBB", OutputFormat::Csv},
      {Sj("\"ショップID\""), OutputFormat::Csv},
      {"", OutputFormat::Csv},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(DetectFormat(bytes), format) << bytes;
  }
}

TEST(SplitCsv, QuotedFieldsHoldSeparatorsAndLineBreaks) {
  using Fields = std::vector<std::vector<std::string>>;
  const struct {
    const char* text;
    Fields records;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"\"a,b\",\"c\"\"d\"\n", {{"a,b", "c\"d"}}, {1}},
      {"\"x\r\ny\",z\r\nw\r\n", {{"x\ny", "z"}, {"w"}}, {1, 3}},
      {"\"x\r\r\ny\"", {{"x\r\ny"}}, {1}},
      {"a\rb,c", {{"a\rb", "c"}}, {1}},
      {"\"a\",\r\n", {{"a", ""}}, {1}},
      {",\r\n\r\n", {{"", ""}, {""}}, {1, 2}},
      {"a\"b,c", {{"a\"b", "c"}}, {1}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CsvRecords split = SplitCsv(c.text);
    ASSERT_TRUE(split.records) << split.error;
    Fields records;
    std::vector<std::size_t> lines;
    for (const CsvRecord& record : *split.records) {
      records.push_back(record.fields);
      lines.push_back(record.line);
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(SplitCsv, AQuoteThatNeverClosesOrTextAfterItIsAnError) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\r\n\"b\r\nc", "the quoted field that begins on line 2 never ends"},
      {"\"a\"\"", "the quoted field that begins on line 1 never ends"},
      {"a\r\n\"b\"c,d", "line 2 has text after a closing quote"},
      {"\"b\" ,d", "line 1 has text after a closing quote"},
  };
  for (const auto& [text, error] : cases) {
    const CsvRecords split = SplitCsv(text);
    EXPECT_FALSE(split.records) << text;
    EXPECT_EQ(split.error, error) << text;
  }
}

TEST(ReadShopTable, ReadsTheShopsOfEveryFormat) {
  const std::string header = Header("docomo");
  const std::string shops = FormatRow({"0100001", "札幌\"本町\"店", "", "", "", "", "", "",
                                       "", "改行\nあり", "43.1", "141.3", "http://x/"}) +
                            FormatRow(DocomoShop("0100002", "札幌中央店"));
  const ShopValues first = {"0100001", "札幌\"本町\"店", "", "", "", "", "", "",
                            "", "改行\nあり", "43.1", "141.3", "http://x/"};
  const struct {
    const char* name;
    std::string bytes;
    OutputFormat format;
    const char* carrier;  // its key; nullptr: none
    std::vector<ShopValues> shops;
  } cases[] = {
      {"code page 932", Sj(header + shops), OutputFormat::Csv, "docomo",
       {first, DocomoShop("0100002", "札幌中央店")}},
      {"UTF-8", "\xEF\xBB\xBF" + header + shops, OutputFormat::CsvUtf8, "docomo",
       {first, DocomoShop("0100002", "札幌中央店")}},
      {"header only", Sj(Header("au")), OutputFormat::Csv, "au", {}},
      {"lines without the last comma, ended by LF",
       "\xEF\xBB\xBF" + Header("docomo") + "0100002,札幌中央店,,,,,,,,,,,\n", OutputFormat::CsvUtf8,
       "docomo", {DocomoShop("0100002", "札幌中央店")}},
      {"GeoJSON", GeoJson({DocomoProperties(R"("0100001")"), DocomoProperties(R"("0100002")")}),
       OutputFormat::GeoJson, "docomo", {DocomoShop("0100001", ""), DocomoShop("0100002", "")}},
      {"GeoJSON without a shop", GeoJson({}), OutputFormat::GeoJson, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    ASSERT_TRUE(read.table) << read.error;
    EXPECT_EQ(read.table->format, c.format);
    EXPECT_EQ(read.table->carrier, c.carrier ? &CarrierOf(c.carrier) : nullptr);
    EXPECT_EQ(read.table->shops, c.shops);
  }
}

TEST(ReadShopTable, WhatCorvaneDidNotWriteIsRefusedWithTheReason) {
  const std::string header = Header("docomo");
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"empty", "", "it is empty"},
      {"another header", "\"a\",\"b\"\r\n\"1\",\"2\",\r\n", "its first line names no carrier's columns"},
      {"UTF-8 without its mark", header, "its first line names no carrier's columns"},
      {"a column less", Sj(header) + "\"1\",\"x\",\r\n", "line 2 has 3 fields where the header has 13"},
      {"a line cut short", Sj(header) + "\"1\",\"x", "the quoted field that begins on line 2 never ends"},
      {"not UTF-8 after the mark", "\xEF\xBB\xBF" + header + "\"\xFF\",\r\n",
       "it begins as UTF-8 but is not UTF-8 throughout"},
      {"JSON cut short", GeoJson({DocomoProperties(R"("1")")}).substr(0, 120), "it is not complete JSON"},
      {"a JSON array", "{\"features\":[]}", "it is no GeoJSON FeatureCollection"},
      {"a Feature alone", R"({"type":"Feature","properties":{}})", "it is no GeoJSON FeatureCollection"},
      {"no Feature", R"({"type":"FeatureCollection","features":[{"type":"Point"}]})", "Feature 1 is no Feature"},
      {"no properties", R"({"type":"FeatureCollection","features":[{"type":"Feature"}]})",
       "Feature 1 has no properties"},
      {"no carrier", GeoJson({DocomoProperties(R"("1")", R"("x":"y")")}), "Feature 1 names no carrier"},
      {"an unknown carrier", GeoJson({DocomoProperties(R"("1")", R"("carrier":"ntt")")}),
       "Feature 1 names no carrier"},
      {"two carriers", GeoJson({DocomoProperties(R"("1")"), DocomoProperties(R"("2")", R"("carrier":"au")")}),
       "Feature 2 names au, those before it docomo"},
      {"a property missing", GeoJson({R"({"ショップID":"1","carrier":"docomo"})"}),
       "Feature 1 has 2 properties where docomo has 14"},
      {"a property that is no text",
       GeoJson({DocomoProperties("1")}),
       "Feature 1 has no text property \"ショップID\""},
      {"numbers for Features", R"({"type":"FeatureCollection","features":[1,2]})", "Feature 1 is no Feature"},
      {"null for a Feature", R"({"type":"FeatureCollection","features":[null]})", "Feature 1 is no Feature"},
      {"an array for a Feature", R"({"type":"FeatureCollection","features":[[]]})", "Feature 1 is no Feature"},
      {"true after a Feature",
       R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)" +
           DocomoProperties(R"("1")") + "},true]}",
       "Feature 2 is no Feature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    EXPECT_FALSE(read.table);
    EXPECT_EQ(read.error, c.error);
  }
}

// A CSV file's header names its carrier before any line after it is read, and each line
// is judged as it is read: the first line that shows the text is no shop file is the one
// named, whatever follows it.
TEST(ReadShopTable, ACsvFileIsRefusedAtTheFirstLineThatShowsItIsNone) {
  const std::string header = Header("docomo");
  // The header of the carrier of the most columns, and two fields more.
  const Carrier& widest = *std::ranges::max_element(
      Carriers(), {}, [](const Carrier& carrier) { return carrier.collector.columns.size(); });
  const std::string widestHeader = Header(widest.key);
  const std::string widestAndMore =
      widestHeader.substr(0, widestHeader.size() - 2) + ",\"x\",\"y\"\r\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"another header, then a quote that never closes", "\"a\",\"b\"\r\n\"c,d\r\n",
       "its first line names no carrier's columns"},
      {"the same in UTF-8", "\xEF\xBB\xBF\"a\"\r\n\"c,d\r\n", "its first line names no carrier's columns"},
      {"a header that is no valid CSV", "\"" + Sj(header), "its first line names no carrier's columns"},
      {"a carrier's columns and more", Sj(widestAndMore), "its first line names no carrier's columns"},
      {"a header, then line feeds", Sj(header) + "\n\n\n", "line 2 has 1 fields where the header has 13"},
      {"a header, then a line of commas", Sj(header) + std::string(1000, ','),
       "line 2 has 1001 fields where the header has 13"},
      {"a field too many before a quote that never closes",
       Sj(header) + FormatRow(DocomoShop("1", "a")) + std::string(13, ',') + "x\r\n\"",
       "line 3 has 14 fields where the header has 13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadTable read = ReadShopTable(c.bytes);
    EXPECT_FALSE(read.table);
    EXPECT_EQ(read.error, c.error);
  }
}

// What each format writes of every carrier's shops reads back as the same values.
TEST(ReadShopTable, ReadsBackWhatEachFormatWrote) {
  for (const Carrier& carrier : Carriers()) {
    const auto columns = carrier.collector.columns;
    std::vector<Row> rows;
    for (int shop = 1; shop <= 3; ++shop) {
      Row row;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        row.push_back(Sj(std::string(columns[i].name) + " \"" + std::to_string(shop) + "\",\n－"));
      }
      rows.push_back(std::move(row));
    }
    rows[1][carrier.collector.position->latitude] = "35.5";
    rows[1][carrier.collector.position->longitude] = "139.25";
    for (const OutputFormatInfo& info : OutputFormats()) {
      SCOPED_TRACE(std::string(carrier.key) + ", " + std::string(info.key));
      const ShopFormat format{info.format, &carrier.collector, std::string(carrier.key)};
      std::string file = format.Opening();
      for (std::size_t i = 0; i < rows.size(); ++i) file += format.Shop(rows[i], i == 0);
      file += format.Closing(true);

      const ReadTable read = ReadShopTable(file);
      ASSERT_TRUE(read.table) << read.error;
      EXPECT_EQ(read.table->format, info.format);
      EXPECT_EQ(read.table->carrier, &carrier);
      ASSERT_EQ(read.table->shops.size(), rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        ShopValues expected;
        for (const std::string& field : rows[i]) expected.push_back(codepage::ToUtf8(field));
        EXPECT_EQ(read.table->shops[i], expected);
      }
    }
  }
}

}  // namespace
}  // namespace corvane::compare
