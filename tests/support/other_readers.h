// Readers of Corvane's files that are not Corvane's own, run as processes: GDAL's
// ogrinfo (Debian's gdal-bin) for GeoJSON files and GeoPackages, with GDAL's GeoPackage
// validator and Python's sqlite3 module for the latter; Python's csv module for CSV
// files; openpyxl and LibreOffice Calc for workbooks. Each is Debian's
// (scripts/install-deps.sh); one that is missing fails the test that needs it.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::testing {

// One feature as ogrinfo prints it: its fields ("name (String) = value") and its
// geometry as WKT ("POINT (139.7 35.6)"), empty when it has none.
struct OgrFeature {
  std::map<std::string, std::string> fields;
  std::string geometry;
};

// What ogrinfo -ro -al -oo DATE_AS_STRING=YES tells of a file of one layer: every
// property as the text the file holds.
struct OgrLayer {
  int status = -1;           // ogrinfo's exit status
  std::string geometryType;  // "Point", from "Geometry: Point"
  long featureCount = -1;    // from "Feature Count: N"
  std::vector<OgrFeature> features;
  std::string output;        // everything it printed, for failure messages
};
OgrLayer ReadWithOgrInfo(const std::filesystem::path& file);

// The longitude and latitude of an OgrFeature's "POINT (139.6917 35.689512)".
std::pair<double, double> PointOf(const std::string& wkt);

// The records of a CSV file as Python's csv module reads them from the file opened with
// `encoding` ("utf-8-sig", "cp932"); nothing, and the reason in `error`, when Python
// could not read it.
std::optional<std::vector<std::vector<std::string>>> ReadWithPythonCsv(
    const std::filesystem::path& file, const std::string& encoding, std::string& error);

using Records = std::vector<std::vector<std::string>>;

// One cell as openpyxl reads it: its data type ("s" text, "n" number or no value, "f"
// formula, "b" boolean, "d" date), its value (a string, a number or null for a cell
// that holds nothing) and whether its font is bold. openpyxl leaves the file format's
// escapes of characters ("_x000D_", "_x005F_") in the text; they are read here as Excel
// reads them.
struct WorkbookCell {
  std::string type;
  nlohmann::json value;
  bool bold = false;
};

// One worksheet: its name, the cell below and right of its frozen panes ("A2"), the
// range of its autofilter ("A1:M6"), the width of each column that has a cell, and its
// rows from the first to the last that has a cell.
struct WorkbookSheet {
  std::string title;
  std::string freezePanes;
  std::string autoFilter;
  std::vector<double> widths;
  std::vector<std::vector<WorkbookCell>> rows;
};

// The worksheets of a workbook as openpyxl reads them; nothing, and the reason in
// `error`, when it could not.
std::optional<std::vector<WorkbookSheet>> ReadWithOpenpyxl(const std::filesystem::path& file,
                                                           std::string& error);

// Every workbook's worksheets as LibreOffice Calc saves them as CSV (UTF-8, every value
// as the cell holds it rather than as it is shown), read by Python's csv module: each
// workbook's records, its sheets one after the other. Calc runs once for them all, with
// a profile of its own. Nothing, and the reason in `error`, when Calc failed.
std::optional<std::map<std::filesystem::path, Records>> ReadWithCalc(
    const std::vector<std::filesystem::path>& workbooks, std::string& error);

// What ogrinfo -so tells of a file's one layer: its geometry type ("Point"), feature
// count, extent (min x, min y, max x, max y; none without features), the EPSG code of
// its reference system (0 when it has none) and each field's type ("String") by name.
struct OgrSummary {
  int status = -1;
  std::string geometryType;
  long featureCount = -1;
  std::optional<std::array<double, 4>> extent;
  int epsg = 0;
  std::map<std::string, std::string> fieldTypes;
  std::vector<std::string> fieldOrder;
  std::string output;  // everything it printed, for failure messages
};
OgrSummary ReadOgrSummary(const std::filesystem::path& file);

// What GDAL's GeoPackage validator (validate_gpkg, with its extra checks) makes of a
// file: its exit status and what it printed, nothing for a valid file.
struct Validation {
  int status = -1;
  std::string output;
};
Validation ValidateGeoPackage(const std::filesystem::path& file);

// The rows of the result of `sql` on an SQLite database as Python's sqlite3 module reads
// them: text as strings, blobs in hexadecimal, NULL as null.
std::optional<std::vector<nlohmann::json>> ReadWithPythonSqlite(const std::filesystem::path& file,
                                                                const std::string& sql,
                                                                std::string& error);


// Whether two files Corvane wrote hold the same content (tests/support/same_content.py):
// workbooks cell for cell, GeoPackages row for row but the time they were written, other
// files byte for byte. What differs in `difference` when they do not.
bool SameContent(const std::filesystem::path& file, const std::filesystem::path& other,
                 std::string& difference);

}  // namespace corvane::testing
