#include "run/shop_file.h"

#include <algorithm>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "common/codepage.h"
#include "common/file_path.h"
#include "run/csv_lines.h"
#include "run/geopackage_file.h"
#include "run/shop_fields.h"
#include "run/workbook_file.h"

namespace corvane {

namespace {

// The FeatureCollection opens on a line of its own and closes on the line after the
// last Feature.
constexpr std::string_view kCollectionOpening = R"({"type":"FeatureCollection","features":[)";
constexpr std::string_view kCollectionClosing = "]}\n";

// A Point at the shop's map point; null when it has none.
nlohmann::ordered_json Geometry(const Collector& collector, const ShopFields& fields) {
  const std::optional<MapPoint> point = MapPointOf(collector, fields);
  if (!point) return nullptr;
  return {{"type", "Point"}, {"coordinates", {point->longitude, point->latitude}}};
}

// A name in the system's temporary folder, for a file built to go to a device.
std::filesystem::path TemporaryFile() {
  std::random_device random;
  return std::filesystem::temp_directory_path() / ("corvane-" + std::to_string(random()));
}

}  // namespace

bool BuiltAtCommit(OutputFormat format) {
  return format == OutputFormat::Workbook || format == OutputFormat::GeoPackage;
}

std::string GeoJsonFeature(const Collector& collector, std::string_view carrierKey,
                           const ShopFields& fields) {
  nlohmann::ordered_json properties = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < collector.columns.size(); ++i) {
    properties[std::string(collector.columns[i].name)] = FieldText(FieldOf(fields, i));
  }
  properties["carrier"] = carrierKey;
  const nlohmann::ordered_json feature = {
      {"type", "Feature"}, {"geometry", Geometry(collector, fields)}, {"properties", properties}};
  return feature.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ShopFormat::Opening() const {
  switch (format) {
    case OutputFormat::Csv: return HeaderLine(collector->columns) + "\r\n";
    case OutputFormat::CsvUtf8:
      return std::string(kUtf8Mark) + codepage::ToUtf8(HeaderLine(collector->columns)) + "\r\n";
    case OutputFormat::GeoJson: return std::string(kCollectionOpening) + "\n";
    case OutputFormat::Workbook:
    case OutputFormat::GeoPackage: return {};
  }
  return {};
}

std::string ShopFormat::Shop(const Row& row, const SentText& sent, bool first) const {
  if (format == OutputFormat::Csv) return FormatRow(row);
  ShopFields fields = sent.Restore(row);
  // A field that still holds its column's initial value holds the rules' own text.
  for (std::size_t i = 0; i < std::min(fields.size(), collector->columns.size()); ++i) {
    const std::string_view initial = collector->columns[i].initial;
    if (!initial.empty() && row[i] == codepage::Sjis(initial)) fields[i] = initial;
  }
  switch (format) {
    case OutputFormat::CsvUtf8: return FormatRow(fields);
    case OutputFormat::GeoJson:
      return (first ? "" : ",\n") + GeoJsonFeature(*collector, carrierKey, fields);
    case OutputFormat::Workbook:
    case OutputFormat::GeoPackage:
      return nlohmann::json(fields).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
             "\n";
    case OutputFormat::Csv: break;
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

bool ShopFile::Write(const Row& row, const SentText& sent) {
  const std::string shop = format_.Shop(row, sent, !anyShop_);
  anyShop_ = true;
  if (BuiltAtCommit(format_.format) && file_.PartPath().empty()) {
    shopsInMemory_ += shop;
    return true;
  }
  return file_.WriteRaw(shop);
}

// A closing that cannot be written fails the commit, as any failed write does. A file
// built from the shops goes into place itself; a device is given its bytes.
CommitResult ShopFile::Commit() {
  if (!BuiltAtCommit(format_.format)) {
    file_.WriteRaw(format_.Closing(anyShop_));
    return file_.Commit();
  }
  CommitResult notBuilt;
  const std::optional<std::filesystem::path> built = Build(notBuilt.reason);
  if (!built) return notBuilt;
  if (!WrittenDirectly()) return file_.CommitBuilt(*built);
  file_.WriteFrom(*built);  // a failed write is told by Commit
  return file_.Commit();
}

// Builds the workbook or the GeoPackage from the shops the part file holds, beside it.
// Nothing, with the reason in `problem`, when it could not: where the part file's shops
// are whole it stays as it was (the disk full before, or while, the file was built);
// shops that cannot be read back remove it.
std::optional<std::filesystem::path> ShopFile::Build(std::string& problem) {
  const std::filesystem::path part = file_.PartPath();
  // SQLite writes a GeoPackage's journal beside it, under its name with "-journal".
  constexpr std::size_t kJournalRoom = std::string_view("-journal").size();
  const std::filesystem::path built =
      NameBeside(part.empty() ? TemporaryFile() : part, ".build", kJournalRoom);
  if (!part.empty() && !file_.Checkpoint()) {
    problem = file_.WriteProblem();
    return std::nullopt;
  }

  // The shops come in pieces from where they are, and go out a line at a time.
  const auto piece = [&](std::uintmax_t offset) {
    constexpr std::size_t kPieceSize = 1 << 16;
    if (!part.empty()) return file_.Read(offset, kPieceSize);
    return offset < shopsInMemory_.size() ? shopsInMemory_.substr(offset, kPieceSize)
                                          : std::string();
  };
  std::uintmax_t offset = 0;
  std::string pending;
  bool shopsWhole = true;
  const auto nextShop = [&]() -> std::optional<ShopFields> {
    std::size_t lineEnd = pending.find('\n');
    while (lineEnd == std::string::npos) {
      const std::string more = piece(offset);
      if (more.empty()) return std::nullopt;  // a part file ends with its last line's end
      offset += more.size();
      pending += more;
      lineEnd = pending.find('\n');
    }
    const nlohmann::json fields =
        nlohmann::json::parse(std::string_view(pending).substr(0, lineEnd), nullptr, false);
    pending.erase(0, lineEnd + 1);
    if (!fields.is_array() ||
        !std::all_of(fields.begin(), fields.end(), [](const auto& f) { return f.is_string(); })) {
      shopsWhole = false;
      return std::nullopt;
    }
    return fields.get<ShopFields>();
  };
  const bool written =
      format_.format == OutputFormat::Workbook
          ? WriteWorkbook(built, *format_.collector, nextShop, problem)
          : WriteGeoPackage(built, *format_.collector, format_.carrierKey, nextShop, problem);
  std::error_code ignored;
  if (!shopsWhole) {
    std::filesystem::remove(built, ignored);
    problem = "the shops written could not be read back";
    file_.Discard();
    return std::nullopt;
  }
  if (!written) return std::nullopt;  // the shops stay as they were
  return built;
}

}  // namespace corvane
