// Files that Corvane wrote, read back: which carrier's shops they hold and every shop's
// values, for comparing one file with another. The CSV files, the GeoJSON file and the
// GeoPackage are read; the workbook is not (its cells hold what the others hold). Pure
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
  // shop, which names no carrier (a GeoPackage names it by its columns).
  const Carrier* carrier = nullptr;
  std::vector<ShopValues> shops;
};

struct ReadTable {
  std::optional<ShopTable> table;
  // When there is no table: why these are not bytes Corvane wrote, or, with
  // `formatNotRead`, that they are of a format that is not read back (the workbook).
  std::string error;
  bool formatNotRead = false;
};

// Why a workbook is not read.
inline constexpr std::string_view kWorkbookNotRead =
    "compare does not read workbooks: compare the CSV, GeoJSON or GeoPackage of the same run";

// The format of a file's bytes, told from how they begin: SQLite's header ("SQLite
// format 3" and a zero byte) is the GeoPackage, a ZIP archive's first local header
// ("PK", 3, 4) the workbook, a UTF-8 byte-order mark the UTF-8 CSV file, "{" the GeoJSON
// file, anything else the code page 932 CSV file.
OutputFormat DetectFormat(std::string_view bytes);

// The shops of a file in the format DetectFormat tells; a workbook is refused with
// kWorkbookNotRead.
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

// A GeoPackage that Corvane wrote (run/geopackage_file.h), opened read-only in memory:
// SQLite's application ID is 'GPKG', gpkg_contents lists the table "shops" as features,
// and that table's columns are "fid" (its key), "geom", one TEXT column per column of
// one carrier, named as its header, and the TEXT column "carrier", which names that
// carrier's key in every row. The shops come in the order of fid, each value the text
// of its column; a value that is no text (NULL, bytes) or not UTF-8 is refused, since
// Corvane writes text in every column, "" for an empty field. A database that a GIS
// program left in WAL mode is read as its file holds it.
ReadTable ReadGeoPackageShops(std::string_view bytes);

}  // namespace corvane::compare
