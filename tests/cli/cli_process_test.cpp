// corvane-cli run as a process: its output channels, its exit statuses and signals.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>

#include "carriers/carriers.h"
#include "cli/cli_run.h"
#include "common/file_path.h"
#include "run/csv_lines.h"
#include "support/cli_process.h"
#include "support/test_support.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace corvane::cli {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::ScopedEnvironment;
using corvane::testing::TempDir;

std::string DocomoHeader() { return HeaderLine(FindCarrier("docomo")->collector.columns); }

// corvane-cli as a process of its own.
class CliProcess : public testing::CliProcess {
 public:
  CliProcess(const std::vector<std::string>& arguments, const TempDir& folder,
             Errors errors = Errors::ToFile)
      : testing::CliProcess(CORVANE_CLI_PROGRAM, arguments, folder, errors) {}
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
  // The keys, in the registry's order: "docomo, au or softbank" and any carrier after.
  const std::regex unknownCarrier(
      "corvane-cli: unknown carrier 'ntt' \\(docomo, au(, [a-z]+)* or [a-z]+, several joined by "
      "commas, or all\\)\n");
  EXPECT_TRUE(std::regex_match(wrong.Err(), unknownCarrier)) << wrong.Err();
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
// "/dev/stdout" is a link to the program's standard output, here a file: the run goes
// there through it, with no extension added to the name.
TEST(CliProcess, ALinkTakesTheFileAsItIsNamed) {
  serve::LocalServer service;
  service.Routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");  // no shop
  });
  service.Start();
  TempDir folder;
  CliProcess run({"--carrier", "au", "--prefectures", "13", "--output", "/dev/stdout",
                  "--au-url", service.BaseUrl()},
                 folder);
  EXPECT_EQ(run.Wait(), kExitNothingFound) << run.Err();
  EXPECT_EQ(run.Out(), HeaderLine(FindCarrier("au")->collector.columns) + "\r\n");
  EXPECT_FALSE(std::filesystem::exists("/dev/stdout.csv"));
}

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

// corvane-cli with `arguments`, its standard output discarded and its standard error a
// pipe whose read end is closed before it starts, as `2>&1 | head -1` leaves it once
// head has ended: its exit status, or -1 when a signal ended it. It starts with SIGPIPE
// as a shell starts it, not ignored as in this process (the test servers ignore it).
int RunWithStderrUnread(const std::vector<std::string>& arguments) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("no pipe");
  close(ends[0]);
  std::vector<std::string> argv = {CORVANE_CLI_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int failed =
      posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (failed != 0) throw std::runtime_error("corvane-cli could not be started");

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "corvane-cli has not ended within 60 s";
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Progress that cannot be written is lost, not the run: it ends as it would with its
// standard error read, its file complete and no FILE.part beside it.
TEST(CliProcess, AStandardErrorNobodyReadsEndsNoRun) {
  // An au service of two shops in every prefecture.
  serve::LocalServer service;
  service.Routes().Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    const std::string shop = request.get_param_value("shopId");
    response.set_content(
        shop.empty()
            ? R"({"count":2,"stores":[{"shopId":"1","shopNo":"1","locale":"ja"},)"
              R"({"shopId":"2","shopNo":"2","locale":"ja"}]})"
            : R"({"shopId":")" + shop + R"(","storeNameDisp":"shop )" + shop + R"(","locale":"ja"})",
        "application/json");
  });
  service.Start();
  TempDir folder;
  const auto arguments = [&](const std::string& file) {
    return std::vector<std::string>{"--carrier", "au", "--prefectures", "13,27", "--output",
                                    (folder / file).string(), "--au-url", service.BaseUrl(),
                                    "--pause-ms", "0"};
  };

  CliProcess read(arguments("read.csv"), folder);
  ASSERT_EQ(read.Wait(), kExitLinesWritten) << read.Err();
  ASSERT_NE(read.Err(), "");
  const std::string written = ReadBytes(folder / "read.csv");
  ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 5) << written;

  EXPECT_EQ(RunWithStderrUnread(arguments("unread.csv")), kExitLinesWritten);
  EXPECT_EQ(ReadBytes(folder / "unread.csv"), written);
  EXPECT_FALSE(std::filesystem::exists(folder / "unread.csv.part"));
}
#endif

#ifdef _WIN32
// The screen buffer of this process's console, with a console of its own when it has
// none it can use (under ctest); INVALID_HANDLE_VALUE where none can be had.
HANDLE ConsoleScreen() {
  const auto open = [] {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  };
  DWORD mode = 0;
  HANDLE screen = open();
  if (GetConsoleMode(screen, &mode)) return screen;
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  // Wine gives a program started off a terminal a console that only its own end holds.
  FreeConsole();
  if (!AllocConsole()) return INVALID_HANDLE_VALUE;
  screen = open();
  return GetConsoleMode(screen, &mode) ? screen : INVALID_HANDLE_VALUE;
}

// The console a batch file goes on writing to after corvane-cli is as it was before:
// its code page (Japanese Windows' 932 here), which corvane-cli turns to UTF-8 only
// while it runs, and the mode of the screen buffer, where corvane-cli turns escape
// sequences on only while it redraws its progress there, however it ends. Progress
// that goes to a file leaves the console's mode alone and is written as lines.
TEST(CliProcess, TheConsoleIsGivenBackAsItWasFound) {
  const HANDLE screen = ConsoleScreen();
  if (screen == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console";
  const UINT codePage = GetConsoleOutputCP();
  DWORD mode = 0;
  GetConsoleMode(screen, &mode);
  const DWORD consoleMode = mode & ~ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  ASSERT_TRUE(SetConsoleOutputCP(932));
  ASSERT_TRUE(SetConsoleMode(screen, consoleMode));

  // The console as the run leaves it while it asks for a page.
  std::mutex mutex;
  std::optional<UINT> runCodePage;
  std::optional<DWORD> runMode;
  serve::LocalServer service;
  service.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex);
    DWORD seen = 0;
    GetConsoleMode(screen, &seen);
    runCodePage = GetConsoleOutputCP();
    runMode = seen;
    response.set_content("{}", "application/json");  // no shop
  });
  service.Start();

  TempDir folder;
  const std::vector<std::string> run = {"--carrier", "au", "--prefectures", "13", "--au-url",
                                        service.BaseUrl(), "--output",
                                        Utf8FromPath(folder / "au.csv")};
  using Errors = CliProcess::Errors;
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    Errors errors;
    int status;
    std::optional<DWORD> runMode;  // nothing where no page is asked for
  } cases[] = {
      {"a run", run, Errors::ToConsole, kExitNothingFound,
       consoleMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING},
      {"a run with its progress to a file", run, Errors::ToFile, kExitNothingFound,
       consoleMode},
      {"--version", {"--version"}, Errors::ToConsole, 0, std::nullopt},
      {"a usage error", {"--carrier", "ntt"}, Errors::ToConsole, kExitUsage, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex);
      runCodePage.reset();
      runMode.reset();
    }
    CliProcess process(c.arguments, folder, c.errors);
    EXPECT_EQ(process.Wait(), c.status) << process.Err();
    std::lock_guard lock(mutex);
    EXPECT_EQ(runMode, c.runMode);
    if (c.runMode) {
      EXPECT_EQ(runCodePage, CP_UTF8);
    }
    EXPECT_EQ(GetConsoleOutputCP(), 932u);
    DWORD after = 0;
    EXPECT_TRUE(GetConsoleMode(screen, &after));
    EXPECT_EQ(after, consoleMode);
    EXPECT_EQ(process.Err().find('\x1b'), std::string::npos) << process.Err();
  }
  SetConsoleOutputCP(codePage);
  SetConsoleMode(screen, mode);
  CloseHandle(screen);
}
#endif

}  // namespace
}  // namespace corvane::cli
