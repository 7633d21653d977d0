/*
 * Runs readers other than Corvane's own as child processes and turns what they print into the
 * structures the tests compare. Each one goes through RunProgram, which looks a bare name up on
 * PATH, records a test failure when the program is absent, and waits at most kReaderBound for it.
 * The Python readers print JSON, which JsonOf or a direct parse checks. The ogrinfo readers parse
 * its text line by line. ReadWithCalc has soffice write each sheet as CSV and then reads every
 * file back through ReadWithPythonCsv.
 */
#include "support/other_readers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_process.h"

namespace corvane::testing {

namespace {

// Debian's Python, into which python3-openpyxl and python3-gdal install their modules;
// a python3 that comes first on PATH (a pyenv one, say) may lack them.
constexpr const char* kDebianPython = "/usr/bin/python3";

// How long a reader may take before it counts as hung: LibreOffice makes its profile on
// the first start.
constexpr std::chrono::seconds kReaderBound(600);

// The program of that name in a folder of PATH.
std::optional<std::string> FindProgram(const std::string& name) {
  // getenv gives null when PATH is unset; that is read as an empty PATH, so nothing is found.
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  // Folders are split on ':' and tried in PATH order, so the first match wins. Empty entries are
  // skipped below rather than taken as the current folder.
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // The error_code overload keeps is_regular_file from throwing on a folder that cannot be read;
    // such a candidate simply counts as absent.
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

// The default status of -1 is what callers get back when the program is missing, so every caller
// that checks for status 0 treats that case as a failure.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` (a path, or a name looked up on PATH) to its end.
Finished RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& package) {
  // Only a path starting with "/" is taken as it is. Anything else, even "bin/x", is joined to
  // each PATH folder.
  const auto found = program.starts_with("/") ? std::optional(program) : FindProgram(program);
  // An absolute path never goes through FindProgram, so its existence is checked here.
  if (!found || !std::filesystem::exists(*found)) {
    // ADD_FAILURE marks the test failed but lets it go on; the caller then sees status -1 and
    // empty output.
    ADD_FAILURE() << program << " is missing: install Debian's " << package
                  << " (scripts/install-deps.sh)";
    return {};
  }
  TempDir folder;
  CliProcess process(*found, arguments, folder);
  Finished finished;
  finished.status = process.Wait(kReaderBound);
  finished.out = process.Out();
  finished.err = process.Err();
  return finished;
}

// Assumes `line` starts with `prefix`; each caller checks that first.
std::string After(const std::string& line, const std::string& prefix) {
  return line.substr(prefix.size());
}

std::optional<nlohmann::json> JsonOf(const Finished& finished, const std::string& reader,
                                     std::string& error) {
  // On success `error` is left untouched. On failure it holds the reader's stderr for the message.
  if (finished.status != 0) {
    error = reader + " ended with " + std::to_string(finished.status) + ": " + finished.err;
    return std::nullopt;
  }
  // With no callback and exceptions turned off, bad JSON gives a discarded value instead of
  // throwing.
  auto parsed = nlohmann::json::parse(finished.out, nullptr, false);
  if (parsed.is_discarded()) {
    error = reader + " printed no JSON: " + finished.out + finished.err;
    return std::nullopt;
  }
  return parsed;
}

// Each worksheet as JSON; a text has the file format's escapes ("_x" four hexadecimal
// digits "_") read from left to right, as Excel reads them.
constexpr const char* kOpenpyxlScript = R"(
import json, re, sys
import openpyxl
from openpyxl.utils import get_column_letter
escape = re.compile(r'_x([0-9A-Fa-f]{4})_')
def cell(c):
    value = c.value
    if isinstance(value, str):
        value = escape.sub(lambda m: chr(int(m.group(1), 16)), value)
    elif value is not None and not isinstance(value, (int, float)):
        value = str(value)
    return {'type': c.data_type, 'value': value, 'bold': bool(c.font and c.font.b)}
sheets = []
for ws in openpyxl.load_workbook(sys.argv[1]).worksheets:
    sheets.append({
        'title': ws.title,
        'freeze': ws.freeze_panes or '',
        'filter': ws.auto_filter.ref or '',
        'widths': [ws.column_dimensions[get_column_letter(i)].width
                   for i in range(1, ws.max_column + 1)],
        'rows': [[cell(c) for c in row] for row in ws.iter_rows()],
    })
json.dump(sheets, sys.stdout)
)";

// Each row becomes an object keyed by column name, so of two result columns with the same name
// only the later one's value is kept.
constexpr const char* kSqliteScript = R"(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
cursor = db.execute(sys.argv[2])
names = [column[0] for column in cursor.description]
def value(v):
    return v.hex() if isinstance(v, bytes) else v
json.dump([{n: value(v) for n, v in zip(names, row)} for row in cursor], sys.stdout)
)";

// LibreOffice's CSV filter: comma, double quote, UTF-8 (76), from line 1, cell values
// rather than their shown form, every sheet into a file of its own.
constexpr const char* kCalcCsvFilter =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";

}  // namespace

// ogrinfo prints the layer's summary, then each feature as "OGRFeature(layer):N", its
// fields indented by two blanks as "name (Type) = value", and its geometry as WKT. GDAL
// takes text that begins like a date or a time for one ("10:00～19:00" becomes the time
// 10:00:00) unless its GeoJSON driver is opened with DATE_AS_STRING.
OgrLayer ReadWithOgrInfo(const std::filesystem::path& file) {
  // Without DATE_AS_STRING, text such as "10:00～19:00" would come back as a time and no longer
  // match the file's text.
  const Finished finished = RunProgram(
      "ogrinfo", {"-ro", "-al", "-oo", "DATE_AS_STRING=YES", file.string()}, "gdal-bin");
  OgrLayer layer;
  layer.status = finished.status;
  layer.output = finished.out + finished.err;
  std::istringstream lines(finished.out);
  std::string line;
  // Indented lines count only after the first "OGRFeature(" line, so indented summary lines before
  // it are ignored.
  while (std::getline(lines, line)) {
    if (line.starts_with("Geometry: ")) {
      layer.geometryType = After(line, "Geometry: ");
    } else if (line.starts_with("Feature Count: ")) {
      // stol throws when the count is not a number, which ends the test with an exception.
      layer.featureCount = std::stol(After(line, "Feature Count: "));
    } else if (line.starts_with("OGRFeature(")) {
      layer.features.emplace_back();
    } else if (!layer.features.empty() && line.starts_with("  ")) {
      const std::string item = After(line, "  ");
      // The first ") = " ends the type and the last " (" before it starts it. For "shop (String) =
      // A (B)", equals is 12 and type is 4, giving the name "shop" and the value "A (B)".
      const auto equals = item.find(") = ");
      const auto type = item.rfind(" (", equals);
      if (equals != std::string::npos && type != std::string::npos) {
        layer.features.back().fields[item.substr(0, type)] = item.substr(equals + 4);
      } else {
        // Any other indented line, such as "POINT (139.7 35.6)", is taken as the geometry; a later
        // such line replaces an earlier one.
        layer.features.back().geometry = item;
      }
    }
  }
  return layer;
}

std::optional<std::vector<std::vector<std::string>>> ReadWithPythonCsv(
    const std::filesystem::path& file, const std::string& encoding, std::string& error) {
  // newline='' lets the csv module handle line ends inside quoted fields itself.
  static const std::string kScript =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
      "    json.dump(list(csv.reader(f)), sys.stdout)\n";
  // kDebianPython is absolute, so PATH is not consulted and a Python found earlier on PATH cannot
  // be picked up.
  const Finished finished =
      RunProgram(kDebianPython, {"-c", kScript, file.string(), encoding}, "python3");
  if (finished.status != 0) {
    error = "python3 ended with " + std::to_string(finished.status) + ": " + finished.err;
    return std::nullopt;
  }
  const auto records = nlohmann::json::parse(finished.out, nullptr, false);
  if (records.is_discarded()) {
    error = "python3 printed no JSON: " + finished.out;
    return std::nullopt;
  }
  // csv.reader yields only lists of strings, so this conversion fits any JSON the script prints.
  return records.get<std::vector<std::vector<std::string>>>();
}

std::optional<std::vector<WorkbookSheet>> ReadWithOpenpyxl(const std::filesystem::path& file,
                                                           std::string& error) {
  const auto json = JsonOf(
      RunProgram(kDebianPython, {"-c", kOpenpyxlScript, file.string()}, "python3-openpyxl"),
      "openpyxl", error);
  if (!json) return std::nullopt;
  std::vector<WorkbookSheet> sheets;
  // at() throws when a key is absent; the script writes all five for every sheet.
  for (const auto& sheet : *json) {
    WorkbookSheet& read = sheets.emplace_back();
    read.title = sheet.at("title");
    read.freezePanes = sheet.at("freeze");
    read.autoFilter = sheet.at("filter");
    for (const auto& width : sheet.at("widths")) {
      // openpyxl gives None as the width of a column it has no dimension for; that is stored as 0.
      read.widths.push_back(width.is_null() ? 0 : width.get<double>());
    }
    for (const auto& row : sheet.at("rows")) {
      auto& cells = read.rows.emplace_back();
      for (const auto& cell : row) {
        // The value stays JSON, so strings, numbers and null keep their kinds.
        cells.push_back({cell.at("type"), cell.at("value"), cell.at("bold")});
      }
    }
  }
  return sheets;
}

// Calc names each sheet's file "<workbook's stem>-<sheet>.csv".
std::optional<std::map<std::filesystem::path, Records>> ReadWithCalc(
    const std::vector<std::filesystem::path>& workbooks, std::string& error) {
  TempDir profile;
  TempDir out;
  std::vector<std::string> arguments = {"-env:UserInstallation=file://" + profile.Path().string(),
                                        "--headless", "--norestore", "--convert-to",
                                        kCalcCsvFilter, "--outdir", out.Path().string()};
  // All workbooks go to a single soffice run, so Calc starts only once.
  for (const auto& workbook : workbooks) arguments.push_back(workbook.string());
  const Finished finished = RunProgram("soffice", arguments, "libreoffice-calc-nogui");
  if (finished.status != 0) {
    error = "soffice ended with " + std::to_string(finished.status) + ": " + finished.err;
    return std::nullopt;
  }
  std::vector<std::filesystem::path> sheets;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
    sheets.push_back(entry.path());
  }
  // directory_iterator has no set order; sorting by path makes the order of sheets within each
  // workbook's records repeatable.
  std::sort(sheets.begin(), sheets.end());
  std::map<std::filesystem::path, Records> read;
  for (const auto& workbook : workbooks) {
    Records& records = read[workbook];
    const std::string prefix = workbook.stem().string() + "-";
    bool any = false;
    for (const auto& sheet : sheets) {
      const std::string name = sheet.filename().string();
      if (!name.starts_with(prefix) || sheet.extension() != ".csv") continue;
      any = true;
      // A sheet that Python cannot read fails the whole call, and its reason is in `error`.
      const auto sheetRecords = ReadWithPythonCsv(sheet, "utf-8", error);
      if (!sheetRecords) return std::nullopt;
      records.insert(records.end(), sheetRecords->begin(), sheetRecords->end());
    }
    // A workbook with no CSV file fails the call, and the records already gathered are dropped.
    if (!any) {
      error = "soffice saved no sheet of " + workbook.string() + ": " + finished.out +
              finished.err;
      return std::nullopt;
    }
  }
  return read;
}

// ogrinfo -so prints the layer's summary: "Geometry: Point", "Feature Count: N",
// "Extent: (x, y) - (x, y)", the reference system as WKT whose last line is its own
// ID["EPSG",N], then after "Geometry Column = ..." each field as "name: Type (w.p)".
OgrSummary ReadOgrSummary(const std::filesystem::path& file) {
  const Finished finished = RunProgram("ogrinfo", {"-ro", "-so", "-al", file.string()}, "gdal-bin");
  OgrSummary summary;
  summary.status = finished.status;
  summary.output = finished.out + finished.err;
  // Both patterns are compiled once; regex_match needs the whole line to match.
  static const std::regex kExtent(
      R"(Extent: \(([-0-9.]+), ([-0-9.]+)\) - \(([-0-9.]+), ([-0-9.]+)\))");
  // Only an ID indented by exactly four blanks and followed by the closing "]]" matches, so IDs of
  // nested elements, which are indented more deeply, do not.
  static const std::regex kSystem(R"(^    ID\["EPSG",(\d+)\]\]$)");
  std::istringstream lines(finished.out);
  std::string line;
  // Set once "Geometry Column = " is seen; every later line is then tried as a field.
  bool fields = false;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (line.starts_with("Geometry: ")) {
      // 10 and 15 below are the lengths of "Geometry: " and "Feature Count: ".
      summary.geometryType = line.substr(10);
    } else if (line.starts_with("Feature Count: ")) {
      summary.featureCount = std::stol(line.substr(15));
    } else if (std::regex_match(line, match, kExtent)) {
      summary.extent = {std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                        std::stod(match[4])};
    } else if (std::regex_match(line, match, kSystem)) {
      summary.epsg = std::stoi(match[1]);
    } else if (line.starts_with("Geometry Column = ")) {
      fields = true;
    } else if (fields) {
      // Both searches run from the end. For "name: String (0.0)", colon is 4 and width is 12, so
      // the type is the six characters "String".
      const auto colon = line.rfind(": ");
      const auto width = line.rfind(" (");
      if (colon == std::string::npos || width == std::string::npos || width < colon) continue;
      const std::string name = line.substr(0, colon);
      summary.fieldTypes[name] = line.substr(colon + 2, width - colon - 2);
      summary.fieldOrder.push_back(name);
    }
  }
  return summary;
}

Validation ValidateGeoPackage(const std::filesystem::path& file) {
  // -m runs GDAL's validator as a module of the Python that has python3-gdal.
  const Finished finished =
      RunProgram(kDebianPython, {"-m", "osgeo_utils.samples.validate_gpkg", "--extra",
                                 file.string()},
                 "python3-gdal");
  return {finished.status, finished.out + finished.err};
}

std::optional<std::vector<nlohmann::json>> ReadWithPythonSqlite(const std::filesystem::path& file,
                                                                const std::string& sql,
                                                                std::string& error) {
  const auto json = JsonOf(
      RunProgram(kDebianPython, {"-c", kSqliteScript, file.string(), sql}, "python3"),
      "python3's sqlite3", error);
  if (!json) return std::nullopt;
  // Each row is a JSON object keyed by column name.
  return json->get<std::vector<nlohmann::json>>();
}


bool SameContent(const std::filesystem::path& file, const std::filesystem::path& other,
                 std::string& difference) {
  // The comparison script is found through the test source folder, not through PATH.
  const Finished finished =
      RunProgram(kDebianPython,
                 {(TestSourceFolder() / "support" / "same_content.py").string(), file.string(),
                  other.string()},
                 "python3-openpyxl");
  // Only stderr is kept as the difference, even when the files match.
  difference = finished.err;
  return finished.status == 0;
}

std::pair<double, double> PointOf(const std::string& wkt) {
  // Without '(' find gives npos, adding 1 wraps it to 0, and the whole text is read. For "POINT
  // (139.6917 35.689512)" the reads give 139.6917 and 35.689512 and leave ")" unread.
  std::istringstream numbers(wkt.substr(wkt.find('(') + 1));
  double longitude = NAN;
  double latitude = NAN;
  numbers >> longitude >> latitude;
  return {longitude, latitude};
}

}  // namespace corvane::testing
