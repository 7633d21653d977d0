// Readers of Corvane's files that are not Corvane's own, run as processes: GDAL's
// ogrinfo (Debian's gdal-bin) for GeoJSON files and Python's csv module (python3) for
// CSV files. Each is looked up on PATH; one that is missing fails the test that needs it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The records of a CSV file as Python's csv module reads them from the file opened with
// `encoding` ("utf-8-sig", "cp932"); nothing, and the reason in `error`, when Python
// could not read it.
std::optional<std::vector<std::vector<std::string>>> ReadWithPythonCsv(
    const std::filesystem::path& file, const std::string& encoding, std::string& error);

}  // namespace corvane::testing
