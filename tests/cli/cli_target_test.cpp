#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "carriers/carriers.h"
#include "cli/cli_compare.h"
#include "cli/cli_run.h"
#include "common/file_path.h"
#include "run/csv_lines.h"
#include "run/replacing_file.h"
#include "support/test_support.h"

namespace corvane::cli {
namespace {

using corvane::testing::FilesIn;
using corvane::testing::ReadBytes;
using corvane::testing::TempDir;
using corvane::testing::WriteBytes;

// A service that answers every page with an empty object, which lists no shop, and
// counts the requests.
class EmptyService {
 public:
  EmptyService() {
    server_.Routes().Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests;
      response.set_content("{}", "application/json");
    });
    server_.Start();
  }
  std::string BaseUrl() const { return server_.BaseUrl(); }

  std::atomic<int> requests = 0;

 private:
  serve::LocalServer server_;
};

// A file that cannot be replaced ends the command before anything is collected: one
// line says why, and the service is never asked.
TEST(CliTarget, AFileThatCannotBeWrittenEndsTheRunBeforeItStarts) {
  EmptyService service;

  enum class Setup { ReadOnly, BeingWritten, FolderMissing, Folder };
  const struct {
    Setup setup;
    std::string name;
    std::string why;
  } cases[] = {
      {Setup::ReadOnly, "out.csv", "the file is read-only"},
      {Setup::BeingWritten, "out.csv", "another run is writing it"},
      {Setup::FolderMissing, "missing/out.csv", "its folder does not exist"},
      {Setup::Folder, "out.csv", "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir folder;
    const auto output = folder / c.name;
    ReplacingFile otherRun;
    switch (c.setup) {
      case Setup::ReadOnly:
        WriteBytes(output, "old");
        std::filesystem::permissions(output, std::filesystem::perms::owner_read);
        break;
      case Setup::BeingWritten:
        WriteBytes(output, "old");
        ASSERT_EQ(otherRun.Open(output), OpenResult::Opened);
        break;
      case Setup::FolderMissing: break;
      case Setup::Folder: std::filesystem::create_directory(output); break;
    }
    CliOptions options;
    options.runs.emplace_back();
    options.runs.front().collector = &FindCarrier("au")->collector;
    options.runs.front().baseUrl = service.BaseUrl();
    options.runs.front().ticked[12] = true;
    options.runs.front().outputFile = output;
    options.runs.front().pause = std::chrono::milliseconds(0);
    CliRun run(options);
    std::ostringstream err;
    EXPECT_EQ(run.Run(err, false), kExitNotWritten);
    EXPECT_EQ(err.str(), "corvane-cli: cannot write " + Utf8FromPath(output) + ": " + c.why + "\n");
    EXPECT_EQ(service.requests, 0);
    if (c.setup == Setup::ReadOnly || c.setup == Setup::BeingWritten) {
      EXPECT_EQ(ReadBytes(output), "old");
    }
    // Windows removes no read-only file.
    std::error_code ignored;
    std::filesystem::permissions(output, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
}

#ifdef _WIN32
// The run of `carrier` (a key, or "all") for 東京都 into `output`, every carrier's
// service at `baseUrl`, with `more` arguments.
CliRun RunOf(const std::string& carrier, const std::string& output, const std::string& baseUrl,
             std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"--carrier", carrier, "--output", output,
                                        "--prefectures", "13"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  for (const Carrier& each : Carriers()) {
    if (carrier != "all" && carrier != each.key) continue;
    arguments.push_back("--" + std::string(each.key) + "-url");
    arguments.push_back(baseUrl);
  }
  const auto parsed = ParseCommandLine(arguments);
  EXPECT_TRUE(parsed.options) << parsed.error;
  return CliRun(parsed.options.value_or(CliOptions{}));
}

// A name with a character Windows keeps out of names, of the file or of the folder of
// several carriers' files, or of compare's report, is refused before anything is asked
// or made: NTFS would keep the shops of "au 12:00" in a stream of a file "au 12", where
// no one would see them.
TEST(CliTarget, ANameWindowsCannotHoldIsRefusedByItsCharacter) {
  EmptyService service;
  TempDir folder;
  const auto in = [&](const char* name) { return Utf8FromPath(folder.Path() / name); };
  const std::string why = ", which Windows does not allow in a name\n";
  const struct {
    std::string carrier;
    std::string output;
    std::string err;
  } cases[] = {
      {"au", in("au 12:00"), "cannot write " + in("au 12:00.csv") + ": its name holds ':'" + why},
      {"au", in("a?b"), "cannot write " + in("a?b.csv") + ": its name holds '?'" + why},
      {"au", in("a\tb"),
       "cannot write " + in("a\tb.csv") + ": its name holds the control character U+0009" + why},
      {"all", in("12:00"), "cannot write to " + in("12:00") + ": its name holds ':'" + why},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    CliRun run = RunOf(c.carrier, c.output, service.BaseUrl());
    std::ostringstream err;
    EXPECT_EQ(run.Run(err, false), kExitNotWritten);
    EXPECT_EQ(err.str(), "corvane-cli: " + c.err);
  }
  EXPECT_EQ(service.requests, 0);
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{});

  const std::string header = HeaderLine(FindCarrier("au")->collector.columns) + "\r\n";
  WriteBytes(folder / "old.csv", header);
  WriteBytes(folder / "new.csv", header);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCompare({in("old.csv"), in("new.csv"), "--output", in("12:00.csv")}, out, err),
            kCompareTrouble);
  EXPECT_EQ(err.str(), "corvane-cli: the report could not be written: " + in("12:00.csv") +
                           " (its name holds ':', which Windows does not allow in a name)\n");
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"new.csv", "old.csv"}));
}

// A name Windows reads as a device is written as it is named, the format's extension
// not added ("nul.geojson" stays NUL as it is, never "nul.csv" beside it), by a run and
// by a report; it is refused as the folder of several carriers' files before anything
// is asked.
TEST(CliTarget, AWindowsDeviceIsWrittenAsItIsNamedAndHoldsNoFolder) {
  EmptyService service;
  TempDir folder;
  const std::string nulGeoJson = Utf8FromPath(folder / "nul.geojson");
  const struct {
    std::string carrier;
    std::string output;
    std::string format;
    int status;
    std::string errEnd;
  } cases[] = {
      {"au", "NUL", "csv", kExitNothingFound, ", NUL\n"},
      {"au", nulGeoJson, "csv-utf8", kExitNothingFound, ", " + nulGeoJson + "\n"},
      {"au", "Nul", "xlsx", kExitNothingFound, ", Nul\n"},
      {"all", "CON", "csv", kExitNotWritten,
       "corvane-cli: cannot write to CON: with several carriers --output names a folder, "
       "and this is a device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    CliRun run =
        RunOf(c.carrier, c.output, service.BaseUrl(), {"--format", c.format, "--pause-ms", "0"});
    std::ostringstream err;
    const int asked = service.requests;
    EXPECT_EQ(run.Run(err, false), c.status) << err.str();
    EXPECT_TRUE(err.str().ends_with(c.errEnd)) << err.str();
    if (c.status == kExitNotWritten) {
      EXPECT_EQ(service.requests, asked);
    }
  }

  const std::string header = HeaderLine(FindCarrier("au")->collector.columns) + "\r\n";
  WriteBytes(folder / "old.csv", header);
  WriteBytes(folder / "new.csv", header);
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCompare({Utf8FromPath(folder / "old.csv"), Utf8FromPath(folder / "new.csv"),
                        "--output", "NUL"},
                       out, err),
            kCompareSame)
      << err.str();
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"new.csv", "old.csv"}));
}
#endif

}  // namespace
}  // namespace corvane::cli
