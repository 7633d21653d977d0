#include "run/output_format.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/file_path.h"
#include "common/text.h"

namespace corvane {

std::span<const OutputFormatInfo> OutputFormats() {
  static constexpr std::array<OutputFormatInfo, 3> kFormats{{
      {OutputFormat::Csv, "csv", ".csv", "CSV in Shift-JIS, as the window writes it",
       "CSVファイル Shift-JIS (*.csv)"},
      {OutputFormat::CsvUtf8, "csv-utf8", ".csv", "the same CSV in UTF-8 with a byte-order mark",
       "CSVファイル UTF-8 (*.csv)"},
      {OutputFormat::GeoJson, "geojson", ".geojson",
       "GeoJSON (RFC 7946), one Feature per shop and line", "GeoJSONファイル (*.geojson)"},
  }};
  return kFormats;
}

const OutputFormatInfo& InfoOf(OutputFormat format) {
  const auto formats = OutputFormats();
  return *std::find_if(formats.begin(), formats.end(),
                       [format](const OutputFormatInfo& info) { return info.format == format; });
}

std::optional<OutputFormat> FindOutputFormat(std::string_view key) {
  for (const OutputFormatInfo& info : OutputFormats()) {
    if (text::EqualsIgnoreCase(info.key, key)) return info.format;
  }
  return std::nullopt;
}

std::filesystem::path WithExtension(const std::filesystem::path& chosen, OutputFormat format) {
  const std::string_view wanted = InfoOf(format).extension;
  const std::string name = Utf8FromPath(chosen);
  const auto separator = name.find_last_of("/\\");
  const auto dot = name.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const std::string_view extension =
      hasExtension ? std::string_view(name).substr(dot) : std::string_view();
  return text::EqualsIgnoreCase(extension, wanted) ? chosen
                                                   : PathFromUtf8(name + std::string(wanted));
}

}  // namespace corvane
