// Every carrier's shops from the sample service in every output format, read back by
// readers that are not Corvane's: the UTF-8 CSV file by Python's csv module, value for
// value the same as the Shift-JIS file; the GeoJSON file by GDAL's ogrinfo, one Point
// feature per shop with every column as a property; the workbook by openpyxl and
// LibreOffice Calc and the GeoPackage by ogrinfo, value for value the UTF-8 CSV file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "carriers/carriers.h"
#include "common/codepage.h"
#include "common/text.h"
#include "outputs/outputs_support.h"
#include "sample_server/sample_carrier.h"
#include "support/other_readers.h"

namespace corvane::outputs {
namespace {

using Records = std::vector<std::vector<std::string>>;

TEST(OutputFiles, EveryFormatOfEveryCarrierIsReadRightByReadersNotOurs) {
  SampleService service;
  const int shops = 2 * kShopsPerPrefecture;
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const Collector& collector = carrier.collector;
    TempDir folder;
    // Each file is named without its extension, which the format adds.
    ASSERT_EQ(Collect(carrier.key, service.BaseUrl(), folder / "shops", "csv").status, 0);
    ASSERT_EQ(Collect(carrier.key, service.BaseUrl(), folder / "utf8", "csv-utf8").status, 0);
    ASSERT_EQ(Collect(carrier.key, service.BaseUrl(), folder / "map", "geojson").status, 0);
    const auto shiftJis = folder / "shops.csv";
    const auto utf8 = folder / "utf8.csv";
    const auto geoJson = folder / "map.geojson";

    // The same lines, quoting and line ends, in UTF-8 after a byte-order mark.
    EXPECT_EQ(ReadBytes(utf8), "\xEF\xBB\xBF" + codepage::ToUtf8(ReadBytes(shiftJis)));

    std::string error;
    const auto fromUtf8 = testing::ReadWithPythonCsv(utf8, "utf-8-sig", error);
    ASSERT_TRUE(fromUtf8) << error;
    const auto fromShiftJis = testing::ReadWithPythonCsv(shiftJis, "cp932", error);
    ASSERT_TRUE(fromShiftJis) << error;
    EXPECT_EQ(*fromUtf8, *fromShiftJis);
    const Records& records = *fromUtf8;
    ASSERT_EQ(records.size(), 1u + shops);
    std::vector<std::string> names;
    for (const Column& column : collector.columns) names.emplace_back(column.name);
    EXPECT_EQ(records[0], names);
    for (int shop = 1; shop <= shops; ++shop) {
      const auto& record = records[shop];
      // Every line ends in a comma: one empty field after the columns.
      ASSERT_EQ(record.size(), names.size() + 1) << shop;
      EXPECT_EQ(record.back(), "");
    }
    EXPECT_EQ(records[1][collector.roles.id],
              sample::FindSampleCarrier(carrier.key)->serviceShopId("1300001"));
    EXPECT_NE(records[1][collector.roles.name].find("新宿本町"), std::string::npos)
        << records[1][collector.roles.name];

    // Every shop a Point at its position, every column a property with the CSV's value.
    const testing::OgrLayer layer = testing::ReadWithOgrInfo(geoJson);
    ASSERT_EQ(layer.status, 0) << layer.output;
    EXPECT_EQ(layer.geometryType, "Point");
    EXPECT_EQ(layer.featureCount, shops);
    ASSERT_EQ(layer.features.size(), static_cast<std::size_t>(shops)) << layer.output;
    for (int shop = 1; shop <= shops; ++shop) {
      SCOPED_TRACE(shop);
      const testing::OgrFeature& feature = layer.features[shop - 1];
      const auto& record = records[shop];
      for (std::size_t column = 0; column < names.size(); ++column) {
        EXPECT_EQ(feature.fields.at(names[column]), record[column]) << names[column];
      }
      EXPECT_EQ(feature.fields.at("carrier"), carrier.key);
      const auto [longitude, latitude] = testing::PointOf(feature.geometry);
      EXPECT_NEAR(longitude, std::stod(record[collector.roles.position->longitude]), 1e-9)
          << feature.geometry;
      EXPECT_NEAR(latitude, std::stod(record[collector.roles.position->latitude]), 1e-9)
          << feature.geometry;
    }
  }
}

bool IsPositionColumn(const Collector& collector, std::size_t column) {
  const std::optional<MapPosition>& position = collector.roles.position;
  return position && (column == position->latitude || column == position->longitude);
}

// A cell of the workbook holds the CSV file's field: text, or a number of the same value in
// the position columns; no value for an empty field.
void ExpectCellHolds(const testing::WorkbookCell& cell, const std::string& field, bool position) {
  if (field.empty()) {
    EXPECT_TRUE(cell.value.is_null()) << cell.value;
  } else if (position) {
    EXPECT_EQ(cell.type, "n");
    EXPECT_EQ(cell.value.get<double>(), std::stod(field));
  } else {
    EXPECT_EQ(cell.type, "s");
    EXPECT_EQ(cell.value, field);
  }
}

// 北海道's IDs begin with a zero, which a spreadsheet that takes them for numbers drops.
TEST(OutputFiles, TheWorkbookAndTheGeoPackageHoldEveryValueWithItsType) {
  SampleService service;
  const char* prefectures = "1,13";
  TempDir folder;
  std::map<std::string, Records> fromCsv;
  std::vector<std::filesystem::path> workbooks;
  for (const Carrier& carrier : Carriers()) {
    const std::string key(carrier.key);
    ASSERT_EQ(Collect(key, service.BaseUrl(), folder / key, "csv-utf8", prefectures).status, 0);
    ASSERT_EQ(Collect(key, service.BaseUrl(), folder / key, "xlsx", prefectures).status, 0);
    ASSERT_EQ(Collect(key, service.BaseUrl(), folder / key, "gpkg", prefectures).status, 0);
    std::string error;
    const auto records = testing::ReadWithPythonCsv(folder / (key + ".csv"), "utf-8-sig", error);
    ASSERT_TRUE(records) << error;
    ASSERT_EQ(records->size(), 1u + 2 * kShopsPerPrefecture);
    EXPECT_EQ((*records)[1][carrier.collector.roles.id].front(), '0');
    fromCsv[key] = *records;
    workbooks.push_back(folder / (key + ".xlsx"));
  }
  std::string error;
  const auto fromCalc = testing::ReadWithCalc(workbooks, error);
  ASSERT_TRUE(fromCalc) << error;

  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const std::string key(carrier.key);
    const Collector& collector = carrier.collector;
    const Records& records = fromCsv[key];
    const std::size_t columns = collector.columns.size();

    const auto sheets = testing::ReadWithOpenpyxl(folder / (key + ".xlsx"), error);
    ASSERT_TRUE(sheets) << error;
    ASSERT_EQ(sheets->size(), 1u);
    const testing::WorkbookSheet& sheet = sheets->front();
    EXPECT_EQ(sheet.title, collector.shopName);
    EXPECT_EQ(sheet.freezePanes, "A2");
    ASSERT_EQ(sheet.rows.size(), records.size());
    const Records& calc = fromCalc->at(folder / (key + ".xlsx"));
    ASSERT_EQ(calc.size(), records.size());
    for (std::size_t row = 0; row < records.size(); ++row) {
      SCOPED_TRACE(row);
      ASSERT_GE(sheet.rows[row].size(), columns);
      ASSERT_GE(calc[row].size(), columns);
      for (std::size_t column = 0; column < columns; ++column) {
        const std::string& field = records[row][column];
        const bool position = row > 0 && IsPositionColumn(collector, column);
        ExpectCellHolds(sheet.rows[row][column], field, position);
        if (position) {
          EXPECT_EQ(std::stod(calc[row][column]), std::stod(field));
        } else {
          EXPECT_EQ(calc[row][column], field);
        }
      }
    }

    const auto geoPackage = folder / (key + ".gpkg");
    const testing::OgrSummary summary = testing::ReadOgrSummary(geoPackage);
    ASSERT_EQ(summary.status, 0) << summary.output;
    EXPECT_EQ(summary.geometryType, "Point");
    EXPECT_EQ(summary.epsg, 4326);
    EXPECT_EQ(summary.featureCount, static_cast<long>(records.size() - 1));
    for (const auto& [name, type] : summary.fieldTypes) EXPECT_EQ(type, "String") << name;
    const testing::OgrLayer layer = testing::ReadWithOgrInfo(geoPackage);
    ASSERT_EQ(layer.features.size(), records.size() - 1) << layer.output;
    for (std::size_t shop = 1; shop < records.size(); ++shop) {
      for (std::size_t column = 0; column < columns; ++column) {
        EXPECT_EQ(layer.features[shop - 1].fields.at(records[0][column]), records[shop][column]);
      }
    }
  }
}

// Names and companies that end in characters code page 932 lacks (𠮷 é 😀) or gives a
// look-alike's form (¥ 〜 −), sent as they are and, SoftBank's companies, as "\uXXXX"
// escapes.
TEST(OutputFiles, EveryCharacterTheServiceSentReachesTheUtf8FormatsAsItWasSent) {
  SampleService service(sample::Edition::First, 0, true);
  const std::string sent(sample::kRareCharacters);
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const std::string key(carrier.key);
    const Collector& collector = carrier.collector;
    TempDir folder;
    for (const char* format : {"csv", "csv-utf8", "geojson", "xlsx", "gpkg"}) {
      ASSERT_EQ(Collect(key, service.BaseUrl(), folder / format, format, "13").status, 0) << format;
    }
    // The columns that end in the characters, and what the Shift-JIS file holds of them.
    std::vector<std::pair<std::size_t, std::string>> rare = {
        {collector.roles.name, codepage::ToUtf8(text::Utf8ToShiftJis(sent))}};
    if (key == "softbank") {
      const auto company = std::find_if(collector.columns.begin(), collector.columns.end(),
                                        [](const Column& c) { return c.name == "運営会社"; });
      rare.emplace_back(company - collector.columns.begin(), codepage::ToUtf8(text::DecodeUnicodeEscapes(
                                R"(\ud842\udfb7\u00e9\ud83d\ude00\u00a5\u301c\u2212)")));
    }
    std::string error;
    const auto shiftJis = testing::ReadWithPythonCsv(folder / "csv.csv", "cp932", error);
    ASSERT_TRUE(shiftJis) << error;
    const auto utf8 = testing::ReadWithPythonCsv(folder / "csv-utf8.csv", "utf-8-sig", error);
    ASSERT_TRUE(utf8) << error;
    const auto sheets = testing::ReadWithOpenpyxl(folder / "xlsx.xlsx", error);
    ASSERT_TRUE(sheets) << error;
    const testing::OgrLayer geoJson = testing::ReadWithOgrInfo(folder / "geojson.geojson");
    const testing::OgrLayer geoPackage = testing::ReadWithOgrInfo(folder / "gpkg.gpkg");
    ASSERT_EQ(geoJson.features.size(), static_cast<std::size_t>(kShopsPerPrefecture));
    ASSERT_EQ(geoPackage.features.size(), static_cast<std::size_t>(kShopsPerPrefecture));
    for (int shop = 1; shop <= kShopsPerPrefecture; ++shop) {
      for (const auto& [column, inShiftJis] : rare) {
        SCOPED_TRACE(collector.columns[column].name);
        const std::string name(collector.columns[column].name);
        const std::string& field = (*utf8)[shop][column];
        const std::size_t at = field.find(sent);
        ASSERT_NE(at, std::string::npos) << field;
        EXPECT_EQ(field.substr(0, at) + inShiftJis + field.substr(at + sent.size()),
                  (*shiftJis)[shop][column]);
        EXPECT_EQ(sheets->front().rows[shop][column].value, field);
        EXPECT_EQ(geoJson.features[shop - 1].fields.at(name), field);
        EXPECT_EQ(geoPackage.features[shop - 1].fields.at(name), field);
      }
    }
  }
}

// Of a sample service without shops each format is still a file its reader opens.
TEST(OutputFiles, AFileWithoutShopsIsStillReadable) {
  sample::SampleOptions options;
  options.shopsPerPrefecture = 0;
  sample::SampleServer service(options);
  service.Start();
  TempDir folder;
  EXPECT_EQ(Collect("au", service.BaseUrl(), folder / "none", "geojson").status, 1);
  const testing::OgrLayer layer = testing::ReadWithOgrInfo(folder / "none.geojson");
  EXPECT_EQ(layer.status, 0) << layer.output;
  EXPECT_EQ(layer.featureCount, 0) << layer.output;

  EXPECT_EQ(Collect("au", service.BaseUrl(), folder / "none", "csv-utf8").status, 1);
  std::string error;
  const auto records = testing::ReadWithPythonCsv(folder / "none.csv", "utf-8-sig", error);
  ASSERT_TRUE(records) << error;
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->front().front(), "ショップID");
  service.Stop();
}

}  // namespace
}  // namespace corvane::outputs
