// What the output tests share: the sample service on 127.0.0.1 and corvane-cli runs
// against it as processes of their own.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sample_server/sample_server.h"
#include "support/cli_process.h"
#include "support/test_support.h"

namespace corvane::outputs {

using testing::ReadBytes;
using testing::TempDir;

// The prefectures every run here collects: 東京都 and 大阪府, three shops each.
inline constexpr const char* kPrefectures = "13,27";
inline constexpr int kShopsPerPrefecture = 3;

// The sample service of `edition` on `port` (0: a free one), serving until it goes. Two
// runs to compare come from one address, as from the carrier's one site: the files hold
// the addresses of the shops' pages.
class SampleService {
 public:
  explicit SampleService(sample::Edition edition = sample::Edition::First, int port = 0,
                         bool rareCharacters = false)
      : server_(Options(edition, rareCharacters)) {
    server_.Start(port);
  }
  ~SampleService() { server_.Stop(); }
  std::string BaseUrl() const { return server_.BaseUrl(); }
  int Port() const { return std::stoi(BaseUrl().substr(BaseUrl().rfind(':') + 1)); }

 private:
  static sample::SampleOptions Options(sample::Edition edition, bool rareCharacters) {
    sample::SampleOptions options;
    options.rareCharacters = rareCharacters;
    options.shopsPerPrefecture = kShopsPerPrefecture;
    options.edition = edition;
    return options;
  }
  sample::SampleServer server_;
};

// corvane-cli with `arguments`, to its end; its output goes to files in a folder of
// its own.
struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline CliResult RunCli(const std::vector<std::string>& arguments) {
  TempDir folder;
  testing::CliProcess process(CORVANE_CLI_PROGRAM, arguments, folder);
  CliResult result;
  result.status = process.Wait();
  result.out = process.Out();
  result.err = process.Err();
  return result;
}

// Collects the prefectures above (or others) of `carrier` ("docomo", "au", "softbank") from the
// service at `baseUrl` into `output`, in the format of `format` ("csv", "csv-utf8",
// "geojson", "xlsx", "gpkg").
inline CliResult Collect(std::string_view carrier, const std::string& baseUrl,
                         const std::filesystem::path& output, std::string_view format,
                         const char* prefectures = kPrefectures) {
  return RunCli({"--carrier", std::string(carrier), "--prefectures", prefectures, "--output",
                 output.string(), "--format", std::string(format),
                 "--" + std::string(carrier) + "-url", baseUrl, "--pause-ms", "0", "--quiet"});
}

}  // namespace corvane::outputs
