#include "run/shop_file.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/codepage.h"
#include "common/text.h"

namespace corvane {

namespace {

// The FeatureCollection opens on a line of its own and closes on the line after the
// last Feature.
constexpr std::string_view kCollectionOpening = R"({"type":"FeatureCollection","features":[)";
constexpr std::string_view kCollectionClosing = "]}\n";

// Decimal degrees within `limit` either side of 0; nothing for anything else, empty
// text, "nan" and "inf" included.
std::optional<double> Degrees(std::string_view field, double limit) {
  const std::string_view trimmed = text::TrimView(field);
  double degrees = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, degrees);
  if (trimmed.empty() || error != std::errc() || stop != end || !std::isfinite(degrees) ||
      std::abs(degrees) > limit) {
    return std::nullopt;
  }
  return degrees;
}

// A Point at the row's position; null when the columns hold no position.
nlohmann::ordered_json Geometry(const Collector& collector, const Row& row) {
  if (!collector.position) return nullptr;
  const auto field = [&row](std::size_t column) {
    return column < row.size() ? std::string_view(row[column]) : std::string_view();
  };
  const auto latitude = Degrees(field(collector.position->latitude), 90);
  const auto longitude = Degrees(field(collector.position->longitude), 180);
  if (!latitude || !longitude) return nullptr;
  return {{"type", "Point"}, {"coordinates", {*longitude, *latitude}}};
}

}  // namespace

std::string GeoJsonFeature(const Collector& collector, std::string_view carrierKey,
                           const Row& row) {
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < collector.columns.size(); ++i) {
    properties[std::string(collector.columns[i].name)] =
        i < row.size() ? codepage::ToUtf8(row[i]) : std::string();
  }
  properties["carrier"] = carrierKey;
  const nlohmann::ordered_json feature = {
      {"type", "Feature"}, {"geometry", Geometry(collector, row)}, {"properties", properties}};
  return feature.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ShopFormat::Opening() const {
  switch (format) {
    case OutputFormat::Csv: return HeaderLine(collector->columns) + "\r\n";
    case OutputFormat::CsvUtf8:
      return std::string(kUtf8Mark) + codepage::ToUtf8(HeaderLine(collector->columns)) + "\r\n";
    case OutputFormat::GeoJson: return std::string(kCollectionOpening) + "\n";
  }
  return {};
}

std::string ShopFormat::Shop(const Row& row, bool first) const {
  switch (format) {
    case OutputFormat::Csv: return FormatRow(row);
    case OutputFormat::CsvUtf8: return codepage::ToUtf8(FormatRow(row));
    case OutputFormat::GeoJson:
      return (first ? "" : ",\n") + GeoJsonFeature(*collector, carrierKey, row);
  }
  return {};
}

std::string ShopFormat::Closing(bool anyShop) const {
  if (format != OutputFormat::GeoJson) return {};
  return (anyShop ? "\n" : "") + std::string(kCollectionClosing);
}

OpenResult ShopFile::Open(const std::filesystem::path& path, ShopFormat format,
                          std::optional<std::uintmax_t> keptBytes, bool anyShop) {
  format_ = std::move(format);
  anyShop_ = anyShop;
  const OpenResult opened = file_.Open(path, keptBytes);
  if (opened != OpenResult::Opened || keptBytes) return opened;
  return file_.WriteRaw(format_.Opening()) ? opened : OpenResult::Failed;
}

bool ShopFile::Write(const Row& row) {
  const bool written = file_.WriteRaw(format_.Shop(row, !anyShop_));
  anyShop_ = true;
  return written;
}

// A closing that cannot be written fails the commit, as any failed write does.
CommitResult ShopFile::Commit() {
  file_.WriteRaw(format_.Closing(anyShop_));
  return file_.Commit();
}

}  // namespace corvane
