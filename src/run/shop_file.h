// The file a run writes its shops into, in one of the output formats (output_format.h).
// Rows come in code page 932, as the run reads them, and the code page 932 CSV holds
// them byte for byte; every other format holds the fields in UTF-8 with the characters
// the service sent (sent_text.h).
//
// The text formats are written as the run goes: what comes before the first shop when
// the file is opened, then each shop as it is read, and what comes after the last shop
// when the file is committed, so a run that is cancelled, stopped or misses pages still
// leaves a whole file. The workbook and the GeoPackage are built when the file is
// committed: until then the part file holds one shop per line, its fields as a JSON
// array, which a resumed run continues as it continues any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "run/collector.h"
#include "run/output_format.h"
#include "run/replacing_file.h"
#include "run/sent_text.h"
#include "run/shop_fields.h"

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
  // The bytes of one shop, its fields given back as the service sent them by `sent`;
  // `first` when no shop comes before it in the file. A GeoJSON shop is one Feature on a
  // line of its own.
  std::string Shop(const Row& row, const SentText& sent, bool first) const;
  // The bytes after the last shop; `anyShop` when at least one was written.
  std::string Closing(bool anyShop) const;
};

// Whether a format is built from the shops when the file is committed.
bool BuiltAtCommit(OutputFormat format);

// One shop as a GeoJSON Feature, UTF-8 on one line: a Point [longitude, latitude] when
// the collector's position columns hold decimal degrees within range (blanks around
// them allowed), otherwise a null geometry; the properties named by the columns in
// their order, each value the field (UTF-8), then "carrier".
std::string GeoJsonFeature(const Collector& collector, std::string_view carrierKey,
                           const ShopFields& fields);

// The shops file of a run, committed into place as a ReplacingFile is.
class ShopFile {
 public:
  // Creates the part file beside `path` and writes what comes before the first shop.
  // With `keptBytes`, takes up the part file of an unfinished run instead, whole up to
  // that length, behind which shops follow (`anyShop` when it holds one already).
  OpenResult Open(const std::filesystem::path& path, ShopFormat format,
                  std::optional<std::uintmax_t> keptBytes = std::nullopt, bool anyShop = false);
  bool Write(const Row& row, const SentText& sent);
  // The length of what was written so far, on the disk; nothing once a write failed.
  std::optional<std::uintmax_t> Checkpoint() { return file_.Checkpoint(); }
  // Writes what comes after the last shop, or builds the file from its shops, and puts
  // the file into its place (replacing_file.h). As there, a file that is not written may
  // leave its part file open, to be kept or discarded.
  CommitResult Commit();
  // Leaves the part file as it is, without what comes after the last shop, to be
  // taken up again.
  void Keep() { file_.Keep(); }
  // Removes the part file; the file keeps what it held.
  void Discard() { file_.Discard(); }
  std::string WriteProblem() const { return file_.WriteProblem(); }
  // Whether the file is a device or a pipe, written as it goes, with no part file.
  bool WrittenDirectly() const { return file_.PartPath().empty(); }

 private:
  std::optional<std::filesystem::path> Build(std::string& problem);

  ReplacingFile file_;
  ShopFormat format_;
  bool anyShop_ = false;
  // The shops of a format built at commit whose file is written directly (a device has
  // no part file to read them back from).
  std::string shopsInMemory_;
};

}  // namespace corvane
