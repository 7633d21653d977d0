// Files that Corvane wrote, read back in any of the output formats: which carrier's
// shops they hold and every shop's values, for comparing one file with another. Pure
// functions of the file's bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carriers/carriers.h"
#include "run/output_format.h"

namespace corvane::compare {

// One shop's values, UTF-8, one per column of its carrier.
using ShopValues = std::vector<std::string>;

// The shops of one file, in the file's order.
struct ShopTable {
  OutputFormat format = OutputFormat::Csv;
  // The carrier whose columns the file holds; none only for a GeoJSON file without a
  // shop, which names no carrier.
  const Carrier* carrier = nullptr;
  std::vector<ShopValues> shops;
};

struct ReadTable {
  std::optional<ShopTable> table;
  std::string error;  // when there is no table: why these are not bytes Corvane wrote
};

// The format of a file's bytes, told from how they begin: a UTF-8 byte-order mark is the
// UTF-8 CSV file, "{" the GeoJSON file, anything else the code page 932 CSV file.
OutputFormat DetectFormat(std::string_view bytes);

// The shops of a file in the format DetectFormat tells.
ReadTable ReadShopTable(std::string_view bytes);

// One record of CSV text: the line it begins on (from 1) and its fields.
struct CsvRecord {
  std::size_t line = 0;
  std::vector<std::string> fields;
};

struct CsvRecords {
  std::optional<std::vector<CsvRecord>> records;
  std::string error;
};

// The records of CSV text. Fields are separated by commas and records by CR LF or LF;
// a field in double quotes may hold commas, line breaks and doubled double quotes, and
// a CR LF in it is read as LF, the reverse of how FormatRow stores a line feed. Text
// after a closing quote other than a comma or a line break, and a quote that never
// closes, are errors.
CsvRecords SplitCsv(std::string_view text);

// A CSV file that Corvane wrote, its text in UTF-8 (without a byte-order mark): a header
// line that names one carrier's columns, then one record per shop with a field per
// column, and the empty field after the comma that ends every Corvane line. The header
// is judged before any record after it is read, and each record as it is read: text
// that is no such file is refused at its first line that shows it.
ReadTable ReadCsvShops(std::string_view utf8, OutputFormat format);

// A GeoJSON FeatureCollection that Corvane wrote: every element of its features is a
// Feature object whose properties hold the columns of the carrier that its "carrier"
// property names, each a string, and nothing else.
ReadTable ReadGeoJsonShops(std::string_view bytes);

}  // namespace corvane::compare
