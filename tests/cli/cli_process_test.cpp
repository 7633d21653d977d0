// corvane-cli run as a process: its output channels, its exit statuses and signals.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "carriers/carriers.h"
#include "cli/cli_run.h"
#include "run/csv_file.h"
#include "support/cli_process.h"
#include "support/test_support.h"

namespace corvane::cli {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::ScopedEnvironment;
using corvane::testing::TempDir;

std::string DocomoHeader() { return HeaderLine(FindCarrier("docomo")->collector.columns); }

// corvane-cli as a process of its own.
class CliProcess : public testing::CliProcess {
 public:
  CliProcess(const std::vector<std::string>& arguments, const TempDir& folder)
      : testing::CliProcess(CORVANE_CLI_PROGRAM, arguments, folder) {}
};

TEST(CliProcess, HelpVersionAndUsageErrors) {
  TempDir folder;
  CliProcess help({"--help"}, folder);
  EXPECT_EQ(help.Wait(), 0);
  EXPECT_EQ(help.Out(), UsageText());

  CliProcess version({"--version"}, folder);
  EXPECT_EQ(version.Wait(), 0);
  EXPECT_EQ(version.Out().rfind("corvane-cli ", 0), 0u);

  CliProcess wrong({"--carrier", "ntt"}, folder);
  EXPECT_EQ(wrong.Wait(), kExitUsage);
  EXPECT_EQ(wrong.Err(), "corvane-cli: unknown carrier 'ntt' (docomo, au or softbank)\n");
}

// A run keeps its pages in memory: a TMPDIR naming a missing folder changes nothing.
TEST(CliProcess, AnUnreachableCarrierEndsWithStatus3AndTheHeaderLineOnly) {
  for (const char* temporaryFolder : {"", "/nonexistent/corvane-tmp"}) {
    SCOPED_TRACE(temporaryFolder);
    TempDir folder;
    std::optional<CliProcess> started;
    {
      ScopedEnvironment environment;
      if (*temporaryFolder != '\0') environment.Set("TMPDIR", temporaryFolder);
      started.emplace(std::vector<std::string>{"--carrier", "docomo", "--prefectures", "13",
                                               "--output", (folder / "x.csv").string(),
                                               "--docomo-url", "http://127.0.0.1:9"},
                      folder);
    }
    CliProcess& run = *started;
    EXPECT_EQ(run.Wait(), kExitUnreachable) << run.Err();
    EXPECT_EQ(ReadBytes(folder / "x.csv"), DocomoHeader() + "\r\n");
  }
}

// Windows has no signals: Ctrl+C reaches a console program as a console event.
#ifndef _WIN32
TEST(CliProcess, SigtermEndsTheRunWithStatus130AndKeepsTheFile) {
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false;
  bool released = false;
  serve::LocalServer service;
  service.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
    response.set_content("{}", "application/json");
  });
  service.Start();

  for (int signal : {SIGTERM, SIGINT}) {
    TempDir folder;
    {
      std::lock_guard lock(mutex);
      asked = released = false;
    }
    CliProcess run({"--carrier", "au", "--prefectures", "all", "--output",
                    (folder / "x.csv").string(), "--au-url", service.BaseUrl()},
                   folder);
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return asked; });
    }
    run.Signal(signal);
    const int status = run.Wait();
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
    EXPECT_EQ(status, kExitInterrupted) << run.Err();
    EXPECT_EQ(ReadBytes(folder / "x.csv"), HeaderLine(FindCarrier("au")->collector.columns) + "\r\n");
    EXPECT_NE(run.Err().find("(interrupted)"), std::string::npos) << run.Err();
  }
}
#endif

}  // namespace
}  // namespace corvane::cli
