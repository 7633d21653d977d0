// Every carrier's GeoPackage read back by GDAL (ogrinfo and its GeoPackage validator)
// and by Python's sqlite3 module: a valid GeoPackage of one point layer in EPSG:4326,
// every column a String field with the carrier's exact text, and a point where the shop
// has a map point.
#include <gtest/gtest.h>

#include <sstream>

#include "carriers/carriers.h"
#include "run/geopackage_file.h"
#include "support/other_readers.h"
#include "run/readers/shop_fixture.h"
#include "support/other_readers.h"
#include "support/test_support.h"

namespace corvane::testing {
namespace {

// The names of the layer's fields: the columns', then "carrier".
std::vector<std::string> FieldNames(const Collector& collector) {
  std::vector<std::string> names;
  for (const Column& column : collector.columns) names.emplace_back(column.name);
  names.emplace_back("carrier");
  return names;
}

// A valid GeoPackage whose one layer is "shops", points in EPSG:4326, its fields
// the columns' and "carrier", every one a String.
void ExpectShopLayer(const std::filesystem::path& file, const Collector& collector,
                     long shops) {
  const Validation validation = ValidateGeoPackage(file);
  EXPECT_EQ(validation.status, 0) << validation.output;
  EXPECT_EQ(validation.output, "");
  const OgrSummary summary = ReadOgrSummary(file);
  ASSERT_EQ(summary.status, 0) << summary.output;
  EXPECT_EQ(summary.geometryType, "Point") << summary.output;
  EXPECT_EQ(summary.featureCount, shops);
  EXPECT_EQ(summary.epsg, 4326) << summary.output;
  EXPECT_EQ(summary.fieldOrder, FieldNames(collector)) << summary.output;
  for (const auto& [name, type] : summary.fieldTypes) EXPECT_EQ(type, "String") << name;
}

TEST(GeoPackageReadBack, EveryCarriersShopsAreAPointLayerOfTextFields) {
  for (const Carrier& carrier : Carriers()) {
    SCOPED_TRACE(carrier.key);
    const Collector& collector = carrier.collector;
    const std::vector<ShopFields> shops = FixtureShops(collector);
    TempDir folder;
    const auto file = folder / (std::string(carrier.key) + ".gpkg");
    std::string error;
    ASSERT_TRUE(WriteGeoPackage(file, collector, carrier.key, ShopsOf(shops), error)) << error;
    ExpectShopLayer(file, collector, static_cast<long>(shops.size()));

    // The extent of the fixture's two points.
    const OgrSummary summary = ReadOgrSummary(file);
    ASSERT_TRUE(summary.extent) << summary.output;
    const std::array<double, 4> extent = {139.6917, 35.689512, 141.3508, 43.0686};
    for (std::size_t i = 0; i < extent.size(); ++i) {
      EXPECT_NEAR((*summary.extent)[i], extent[i], 1e-6) << i;
    }

    // Each feature as GDAL reads it; ogrinfo prints a field of several lines on as many,
    // which Python's sqlite3 reads whole below.
    const OgrLayer layer = ReadWithOgrInfo(file);
    ASSERT_EQ(layer.status, 0) << layer.output;
    ASSERT_EQ(layer.features.size(), shops.size()) << layer.output;
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
      SCOPED_TRACE(shop);
      const OgrFeature& feature = layer.features[shop];
      for (std::size_t column = 0; column < collector.columns.size(); ++column) {
        const std::string& field = shops[shop][column];
        if (field.find('\n') != std::string::npos) continue;
        EXPECT_EQ(feature.fields.at(std::string(collector.columns[column].name)), field);
      }
      EXPECT_EQ(feature.fields.at("carrier"), carrier.key);
      const auto point = MapPointOf(collector, shops[shop]);
      ASSERT_EQ(!feature.geometry.empty(), point.has_value()) << feature.geometry;
      if (point) {
        const auto [longitude, latitude] = testing::PointOf(feature.geometry);
        EXPECT_NEAR(longitude, point->longitude, 1e-9) << feature.geometry;
        EXPECT_NEAR(latitude, point->latitude, 1e-9) << feature.geometry;
      }
    }

    // Every field's text exactly, and the point's GeoPackage header before it.
    const auto rows = ReadWithPythonSqlite(file, "SELECT * FROM shops ORDER BY fid", error);
    ASSERT_TRUE(rows) << error;
    ASSERT_EQ(rows->size(), shops.size());
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
      SCOPED_TRACE(shop);
      const nlohmann::json& row = (*rows)[shop];
      for (std::size_t column = 0; column < collector.columns.size(); ++column) {
        EXPECT_EQ(row.at(std::string(collector.columns[column].name)), shops[shop][column]);
      }
      EXPECT_EQ(row.at("carrier"), carrier.key);
      if (MapPointOf(collector, shops[shop])) {
        EXPECT_TRUE(row.at("geom").get<std::string>().starts_with("47500001e6100000"))
            << row.at("geom");
      } else {
        EXPECT_TRUE(row.at("geom").is_null()) << row.at("geom");
      }
    }
  }
}

TEST(GeoPackageReadBack, AGeoPackageWithoutShopsIsAValidEmptyLayer) {
  const Collector& collector = FindCarrier("softbank")->collector;
  TempDir folder;
  const auto file = folder / "none.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, collector, "softbank", ShopsOf({}), error)) << error;
  ExpectShopLayer(file, collector, 0);
}

TEST(GeoPackageReadBack, TenThousandShopsAreEveryOneWritten) {
  const Collector& collector = FindCarrier("au")->collector;
  const std::vector<ShopFields> shops = ManyShops(collector, 10000);
  TempDir folder;
  const auto file = folder / "many.gpkg";
  std::string error;
  ASSERT_TRUE(WriteGeoPackage(file, collector, "au", ShopsOf(shops), error)) << error;
  ExpectShopLayer(file, collector, 10000);
  const auto rows = ReadWithPythonSqlite(
      file, "SELECT \"ショップID\" AS id, geom IS NOT NULL AS placed FROM shops ORDER BY fid",
      error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), shops.size());
  for (std::size_t shop = 0; shop < shops.size(); ++shop) {
    ASSERT_EQ((*rows)[shop].at("id"), shops[shop][collector.roles.id]) << shop;
    ASSERT_EQ((*rows)[shop].at("placed"), shop % 2 == 0 ? 1 : 0) << shop;
  }
}

}  // namespace
}  // namespace corvane::testing
