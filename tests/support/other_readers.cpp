#include "support/other_readers.h"

#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_process.h"

namespace corvane::testing {

namespace {

// The program of that name in a folder of PATH.
std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return std::nullopt;
}

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program found on PATH to its end.
Finished RunProgram(const std::string& name, const std::vector<std::string>& arguments,
                    const std::string& package) {
  const auto program = FindProgram(name);
  if (!program) {
    ADD_FAILURE() << name << " is not on PATH: install Debian's " << package
                  << " (scripts/install-deps.sh)";
    return {};
  }
  TempDir folder;
  CliProcess process(*program, arguments, folder);
  Finished finished;
  finished.status = process.Wait();
  finished.out = process.Out();
  finished.err = process.Err();
  return finished;
}

std::string After(const std::string& line, const std::string& prefix) {
  return line.substr(prefix.size());
}

}  // namespace

// ogrinfo prints the layer's summary, then each feature as "OGRFeature(layer):N", its
// fields indented by two blanks as "name (Type) = value", and its geometry as WKT. GDAL
// takes text that begins like a date or a time for one ("10:00～19:00" becomes the time
// 10:00:00) unless its GeoJSON driver is opened with DATE_AS_STRING.
OgrLayer ReadWithOgrInfo(const std::filesystem::path& file) {
  const Finished finished = RunProgram(
      "ogrinfo", {"-ro", "-al", "-oo", "DATE_AS_STRING=YES", file.string()}, "gdal-bin");
  OgrLayer layer;
  layer.status = finished.status;
  layer.output = finished.out + finished.err;
  std::istringstream lines(finished.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Geometry: ")) {
      layer.geometryType = After(line, "Geometry: ");
    } else if (line.starts_with("Feature Count: ")) {
      layer.featureCount = std::stol(After(line, "Feature Count: "));
    } else if (line.starts_with("OGRFeature(")) {
      layer.features.emplace_back();
    } else if (!layer.features.empty() && line.starts_with("  ")) {
      const std::string item = After(line, "  ");
      const auto equals = item.find(") = ");
      const auto type = item.rfind(" (", equals);
      if (equals != std::string::npos && type != std::string::npos) {
        layer.features.back().fields[item.substr(0, type)] = item.substr(equals + 4);
      } else {
        layer.features.back().geometry = item;
      }
    }
  }
  return layer;
}

std::optional<std::vector<std::vector<std::string>>> ReadWithPythonCsv(
    const std::filesystem::path& file, const std::string& encoding, std::string& error) {
  static const std::string kScript =
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
      "    json.dump(list(csv.reader(f)), sys.stdout)\n";
  const Finished finished =
      RunProgram("python3", {"-c", kScript, file.string(), encoding}, "python3");
  if (finished.status != 0) {
    error = "python3 ended with " + std::to_string(finished.status) + ": " + finished.err;
    return std::nullopt;
  }
  const auto records = nlohmann::json::parse(finished.out, nullptr, false);
  if (records.is_discarded()) {
    error = "python3 printed no JSON: " + finished.out;
    return std::nullopt;
  }
  return records.get<std::vector<std::vector<std::string>>>();
}

}  // namespace corvane::testing
