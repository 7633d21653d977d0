// A shop's fields as the writers of UTF-8 files with cells and records (the workbook,
// workbook_file.h; the GeoPackage, geopackage_file.h) take them: one text per column of
// the carrier, in UTF-8, as the carrier sent it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/collector.h"

namespace corvane {

// One shop's fields in UTF-8, one per column. A shop with fewer fields than columns has
// empty fields after its last one; fields beyond the columns are not written.
using ShopFields = std::vector<std::string>;

// The next shop's fields; nothing once the last shop has been given.
using NextShop = std::function<std::optional<ShopFields>()>;

// The field of `column`; empty when the shop has no such field.
std::string_view FieldOf(const ShopFields& fields, std::size_t column);

// A field as a file holds it: well-formed UTF-8, each byte of a malformed sequence
// replaced by U+FFFD, and zero bytes dropped (as the CSV file drops them).
std::string FieldText(std::string_view field);

// A point on the map in WGS 84 decimal degrees.
struct MapPoint {
  double longitude = 0;
  double latitude = 0;
};

// Where a shop stands, by the rule of the GeoJSON Point (shop_file.h): its position
// columns hold decimal degrees, the latitude within 90 and the longitude within 180
// either side of 0, blanks around them allowed. Nothing when either field is anything
// else (empty, "nan" and "inf" included) or the carrier gives no position.
std::optional<MapPoint> MapPointOf(const Collector& collector, const ShopFields& fields);

}  // namespace corvane
