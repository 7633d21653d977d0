// The file a run writes its shops into, in one of the output formats (output_format.h).
// Rows come in code page 932, as the run reads them; the UTF-8 formats convert them here
// and nowhere else.
//
// Each format is written as the run goes: what comes before the first shop when the
// file is opened, then each shop as it is read, and what comes after the last shop when
// the file is committed, so a run that is cancelled, stopped or misses pages still
// leaves a whole file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "run/collector.h"
#include "run/csv_file.h"
#include "run/output_format.h"

namespace corvane {

// The byte-order mark that begins a UTF-8 file.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// What a format writes, as pure functions of the carrier's description and the rows.
// A GeoJSON file names the carrier by its key in every Feature's "carrier" property.
struct ShopFormat {
  OutputFormat format = OutputFormat::Csv;
  const Collector* collector = nullptr;
  std::string carrierKey;

  // The bytes before the first shop: the header line of a CSV file (after the
  // byte-order mark in UTF-8), the opening of the FeatureCollection.
  std::string Opening() const;
  // The bytes of one shop; `first` when no shop comes before it in the file. A GeoJSON
  // shop is one Feature on a line of its own.
  std::string Shop(const Row& row, bool first) const;
  // The bytes after the last shop; `anyShop` when at least one was written.
  std::string Closing(bool anyShop) const;
};

// One shop as a GeoJSON Feature, UTF-8 on one line: a Point [longitude, latitude] when
// the collector's position columns hold decimal degrees within range (blanks around
// them allowed), otherwise a null geometry; the properties named by the columns in
// their order, each value the column's text in UTF-8, then "carrier".
std::string GeoJsonFeature(const Collector& collector, std::string_view carrierKey,
                           const Row& row);

// The shops file of a run, committed into place as a CsvFile is.
class ShopFile {
 public:
  // Creates the part file beside `path` and writes what comes before the first shop.
  // With `keptBytes`, takes up the part file of an unfinished run instead, whole up to
  // that length, behind which shops follow (`anyShop` when it holds one already).
  OpenResult Open(const std::filesystem::path& path, ShopFormat format,
                  std::optional<std::uintmax_t> keptBytes = std::nullopt, bool anyShop = false);
  bool Write(const Row& row);
  // The length of what was written so far, on the disk; nothing once a write failed.
  std::optional<std::uintmax_t> Checkpoint() { return file_.Checkpoint(); }
  // Writes what comes after the last shop and puts the file into its place (csv_file.h).
  CommitResult Commit();
  // Leaves the part file as it is, without what comes after the last shop, to be
  // taken up again.
  void Keep() { file_.Keep(); }
  // Removes the part file; the file keeps what it held.
  void Discard() { file_.Discard(); }

 private:
  CsvFile file_;
  ShopFormat format_;
  bool anyShop_ = false;
};

}  // namespace corvane
