// Every carrier's shops from the sample service in every output format, read back by
// readers that are not Corvane's: the UTF-8 CSV file by Python's csv module, value for
// value the same as the Shift-JIS file; the GeoJSON file by GDAL's ogrinfo, one Point
// feature per shop with every column as a property.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "carriers/carriers.h"
#include "common/codepage.h"
#include "outputs/outputs_support.h"
#include "support/other_readers.h"

namespace corvane::outputs {
namespace {

using Records = std::vector<std::vector<std::string>>;

// The longitude and latitude of "POINT (139.6917 35.689512)".
std::pair<double, double> PointOf(const std::string& wkt) {
  std::istringstream numbers(wkt.substr(wkt.find('(') + 1));
  double longitude = NAN;
  double latitude = NAN;
  numbers >> longitude >> latitude;
  return {longitude, latitude};
}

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
    const std::string firstId = carrier.key == "docomo" ? "130000100" : "1300001";
    EXPECT_EQ(records[1][collector.idColumn], firstId);
    EXPECT_NE(records[1][collector.nameColumn].find("新宿本町"), std::string::npos)
        << records[1][collector.nameColumn];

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
      const auto [longitude, latitude] = PointOf(feature.geometry);
      EXPECT_NEAR(longitude, std::stod(record[collector.position->longitude]), 1e-9)
          << feature.geometry;
      EXPECT_NEAR(latitude, std::stod(record[collector.position->latitude]), 1e-9)
          << feature.geometry;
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
