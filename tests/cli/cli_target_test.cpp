#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "carriers/carriers.h"
#include "cli/cli_run.h"
#include "common/file_path.h"
#include "run/replacing_file.h"
#include "support/test_support.h"

namespace corvane::cli {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::TempDir;
using corvane::testing::WriteBytes;

// A file that cannot be replaced ends the command before anything is collected: one
// line says why, and the service is never asked.
TEST(CliTarget, AFileThatCannotBeWrittenEndsTheRunBeforeItStarts) {
  std::atomic<int> requests = 0;
  serve::LocalServer service;
  service.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content("{}", "application/json");
  });
  service.Start();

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
    EXPECT_EQ(requests, 0);
    if (c.setup == Setup::ReadOnly || c.setup == Setup::BeingWritten) {
      EXPECT_EQ(ReadBytes(output), "old");
    }
    // Windows removes no read-only file.
    std::error_code ignored;
    std::filesystem::permissions(output, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
}

}  // namespace
}  // namespace corvane::cli
