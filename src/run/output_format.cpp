/*
 * Holds the table of output formats and answers lookups on it: by format, by key ignoring case,
 * and the file name a format is saved or offered under. WithExtension splits the chosen path's
 * last name at its last dot to decide whether the wanted extension is already there, another
 * format's extension must give way, or the wanted one is appended.
 */
#include "run/output_format.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/file_path.h"
#include "common/text.h"

namespace corvane {

std::span<const OutputFormatInfo> OutputFormats() {
  static constexpr std::array<OutputFormatInfo, 5> kFormats{{
      {OutputFormat::Csv, "csv", ".csv", "CSV in Shift-JIS, as the window writes it",
       "CSVファイル Shift-JIS (*.csv)"},
      {OutputFormat::CsvUtf8, "csv-utf8", ".csv", "the same CSV in UTF-8 with a byte-order mark",
       "CSVファイル UTF-8 (*.csv)"},
      {OutputFormat::GeoJson, "geojson", ".geojson",
       "GeoJSON (RFC 7946), one Feature per shop and line", "GeoJSONファイル (*.geojson)"},
      {OutputFormat::Workbook, "xlsx", ".xlsx",
       "Excel workbook, every field a text cell, the position as numbers",
       "Excel ブック (*.xlsx)"},
      {OutputFormat::GeoPackage, "gpkg", ".gpkg",
       "GeoPackage, a point layer in EPSG:4326, every field a text field",
       "GeoPackage (*.gpkg)"},
  }};
  return kFormats;
}

const OutputFormatInfo& InfoOf(OutputFormat format) {
  const auto formats = OutputFormats();
  // The found row is dereferenced without a check for the end, so every OutputFormat must have a
  // row in the table.
  return *std::find_if(formats.begin(), formats.end(),
                       [format](const OutputFormatInfo& info) { return info.format == format; });
}

std::optional<OutputFormat> FindOutputFormat(std::string_view key) {
  for (const OutputFormatInfo& info : OutputFormats()) {
    // The first match in table order wins.
    if (text::EqualsIgnoreCase(info.key, key)) return info.format;
  }
  return std::nullopt;
}

std::filesystem::path WithExtension(const std::filesystem::path& chosen, OutputFormat format) {
  const std::string_view wanted = InfoOf(format).extension;
  const std::string name = Utf8FromPath(chosen);
  const auto separator = name.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const auto dot = name.find_last_of('.');
  // A dot before the last separator belongs to a folder: in "out.d/a", the dot at 3 lies before
  // nameStart 6, so the name has no extension.
  const bool hasExtension = dot != std::string::npos && dot >= nameStart;
  const std::string_view extension =
      hasExtension ? std::string_view(name).substr(dot) : std::string_view();
  if (text::EqualsIgnoreCase(extension, wanted)) return chosen;
  // Another format's extension after a name ("a.geojson", not ".geojson" alone) gives way.
  const auto formats = OutputFormats();
  const bool anotherFormats =
      hasExtension && dot > nameStart &&
      std::any_of(formats.begin(), formats.end(), [extension](const OutputFormatInfo& info) {
        return text::EqualsIgnoreCase(extension, info.extension);
      });
  // For example, "dir/b.xlsx" wanted as gpkg has the stem "dir/b" and becomes "dir/b.gpkg".
  const std::string stem = anotherFormats ? name.substr(0, dot) : name;
  return PathFromUtf8(stem + std::string(wanted));
}

std::string OfferedFileName(std::string_view shopName, OutputFormat format) {
  return std::string(shopName) + "情報" + std::string(InfoOf(format).extension);
}

}  // namespace corvane
