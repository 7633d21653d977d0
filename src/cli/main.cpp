// corvane-cli: the command-line front end of the collection run.
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_compare.h"
#include "cli/cli_run.h"

namespace {

#ifdef _WIN32
// The arguments as UTF-8, from the wide command line: the narrow argv holds the ANSI code
// page's form, which loses every character outside it.
std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int k = 1; wide != nullptr && k < count; ++k) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, argument.data(), size, nullptr, nullptr);
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}

int StderrColumns() {
  CONSOLE_SCREEN_BUFFER_INFO console;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &console)) return 0;
  return console.srWindow.Right - console.srWindow.Left + 1;
}

// The console corvane-cli writes to, set for it while it runs: messages in UTF-8, and
// escape sequences taken where standard error is a console that can take them (Windows
// 10 on), which then redraws the progress in place. Standard error that is no console,
// or one too old for them, is no terminal and gets its progress as lines: a file, a
// pipe, or NUL, which _isatty takes for a terminal too. The console's code page and mode
// are given back as they were found when main returns, so that what a batch file shows
// after corvane-cli comes out in its own code page.
class Console {
 public:
  Console() : codePage_(GetConsoleOutputCP()), error_(GetStdHandle(STD_ERROR_HANDLE)) {
    if (codePage_ != 0) SetConsoleOutputCP(CP_UTF8);  // 0: the process has no console
    terminal_ = GetConsoleMode(error_, &mode_) &&
                SetConsoleMode(error_, mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  ~Console() {
    // What was written reaches the console in UTF-8 before its code page goes back.
    std::cout.flush();
    std::cerr.flush();
    if (terminal_) SetConsoleMode(error_, mode_);
    if (codePage_ != 0) SetConsoleOutputCP(codePage_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool StderrIsTerminal() const { return terminal_; }

 private:
  UINT codePage_;
  HANDLE error_;
  DWORD mode_ = 0;
  bool terminal_ = false;
};

// Ctrl+C, Ctrl+Break and closing the console interrupt the run, which then finishes its
// current shop and closes the file. Windows calls the handler on a thread of its own.
class SignalWatcher {
 public:
  explicit SignalWatcher(corvane::cli::CliRun& run) {
    run_ = &run;
    SetConsoleCtrlHandler(Handle, TRUE);
  }
  ~SignalWatcher() {
    SetConsoleCtrlHandler(Handle, FALSE);
    run_ = nullptr;
  }

 private:
  static BOOL WINAPI Handle(DWORD) {
    if (run_ != nullptr) run_->Interrupt();
    return TRUE;
  }
  static inline corvane::cli::CliRun* run_ = nullptr;
};
#else
std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }

int StderrColumns() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// Waits for SIGINT or SIGTERM on a thread of its own and interrupts the run, which then
// finishes its current shop and closes the file. SIGUSR1 from the destructor ends it.
class SignalWatcher {
 public:
  explicit SignalWatcher(corvane::cli::CliRun& run) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, &run] {
      int signal = 0;
      while (sigwait(&signals_, &signal) == 0 && signal != SIGUSR1) run.Interrupt();
    });
  }
  ~SignalWatcher() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  sigset_t signals_{};
  std::thread thread_;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::cli;
#ifdef _WIN32
  // Messages are UTF-8 on every system; the console shows them as such while main runs.
  const Console console;
  const bool terminal = console.StderrIsTerminal();
#else
  // A write to a closed pipe (progress to `2>&1 | head -1`) fails and the run goes on to
  // finish its file, rather than ending on SIGPIPE with FILE.part left behind.
  signal(SIGPIPE, SIG_IGN);
  const bool terminal = StderrIsTerminal();
#endif
  const std::vector<std::string> arguments = Arguments(argc, argv);
  if (!arguments.empty() && arguments.front() == "compare") {
    return RunCompare({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr);
  }
  const auto parsed = ParseCommandLine(arguments);
  if (!parsed.options) {
    std::cerr << "corvane-cli: " << parsed.error << '\n';
    return kExitUsage;
  }
  if (parsed.options->help) {
    std::cout << UsageText();
    return 0;
  }
  if (parsed.options->version) {
    std::cout << "corvane-cli " << CORVANE_VERSION << '\n';
    return 0;
  }

  CliRun run(*parsed.options);
  SignalWatcher watcher(run);
  return run.Run(std::cerr, terminal, StderrColumns);
}
