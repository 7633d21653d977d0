/*
 * Prepares a shop's UTF-8 fields for files with cells and records. It looks up a column's field
 * (empty when the shop lacks it), rewrites a field as well-formed UTF-8 without zero bytes, and
 * reads a map point from the collector's position columns, keeping only finite decimal degrees
 * within range.
 */
#include "run/shop_fields.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "common/codepage.h"
#include "common/text.h"

namespace corvane {

namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Decimal degrees within `limit` either side of 0; nothing for anything else, empty
// text, "nan" and "inf" included.
std::optional<double> Degrees(std::string_view field, double limit) {
  const std::string_view trimmed = text::TrimView(field);
  double degrees = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, degrees);
  // The whole trimmed text must parse as a number: for "12.5x", from_chars stops before "x", so
  // stop != end and nothing is returned.
  if (trimmed.empty() || error != std::errc() || stop != end || !std::isfinite(degrees) ||
      std::abs(degrees) > limit) {
    return std::nullopt;
  }
  return degrees;
}

}  // namespace

std::string_view FieldOf(const ShopFields& fields, std::size_t column) {
  return column < fields.size() ? std::string_view(fields[column]) : std::string_view();
}

std::string FieldText(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  std::size_t pos = 0;
  while (pos < field.size()) {
    const std::size_t start = pos;
    const auto codePoint = codepage::NextUtf8CodePoint(field, pos);
    // Each failed read adds one U+FFFD and moves on by one byte.
    if (!codePoint) {
      text += kReplacement;
      ++pos;
    } else if (*codePoint != 0) {
      // The bytes just read are copied as they stand, not re-encoded.
      text.append(field, start, pos - start);
    }
  }
  return text;
}

std::optional<MapPoint> MapPointOf(const Collector& collector, const ShopFields& fields) {
  if (!collector.roles.position) return std::nullopt;
  const auto latitude = Degrees(FieldOf(fields, collector.roles.position->latitude), 90);
  const auto longitude = Degrees(FieldOf(fields, collector.roles.position->longitude), 180);
  if (!latitude || !longitude) return std::nullopt;
  // Longitude comes first, in the GeoJSON coordinate order.
  return MapPoint{*longitude, *latitude};
}

}  // namespace corvane
