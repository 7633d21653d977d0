// The formats a run writes its shops in. One run writes one file of one format:
//
//   csv       code page 932 (Shift-JIS as Windows writes it), the file Corvane has always
//             written (csv_lines.h)
//   csv-utf8  the same lines in UTF-8, after a byte-order mark
//   geojson   an RFC 7946 FeatureCollection in UTF-8, one Feature per shop and per line
//   xlsx      an Excel workbook (Office Open XML), one sheet, every field a text cell
//   gpkg      an OGC GeoPackage, one point layer in EPSG:4326, every field a text field
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

enum class OutputFormat { Csv, CsvUtf8, GeoJson, Workbook, GeoPackage };

struct OutputFormatInfo {
  OutputFormat format;
  std::string_view key;        // corvane-cli's --format value and qmr.ini's OutputFormat
  std::string_view extension;  // the file name's, with its dot
  std::string_view summary;    // what corvane-cli's help says of it
  std::string_view fileType;   // how the window's save dialog names it (UTF-8)
};

// Every format, the code page 932 CSV file (the default) first.
std::span<const OutputFormatInfo> OutputFormats();

const OutputFormatInfo& InfoOf(OutputFormat format);

// The format of a key, ignoring case; nothing when no format has it.
std::optional<OutputFormat> FindOutputFormat(std::string_view key);

// The name a file of that format is saved under, ending in the format's extension alone:
// a name that ends in it, in any case, stays; one that ends in another format's takes
// the format's in its place ("a.GeoJSON" becomes "a.csv"); any other name gets it
// appended ("a" and "a.txt" become "a.csv" and "a.txt.csv").
std::filesystem::path WithExtension(const std::filesystem::path& chosen, OutputFormat format);

// The name a file of a carrier's shops is offered under: its shop name, "情報" and the
// format's extension ("auショップ情報.csv").
std::string OfferedFileName(std::string_view shopName, OutputFormat format);

}  // namespace corvane
