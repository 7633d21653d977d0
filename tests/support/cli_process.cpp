/*
 * Starts a program as a child process whose standard output, and optionally its standard error,
 * goes to files in a temporary folder, then lets a test signal, kill, wait for and read it. On
 * Windows it builds a quoted command line and passes inheritable file handles to CreateProcessW.
 * Elsewhere it uses posix_spawn with file actions that open those files in the child. Wait marks
 * the process as reaped, and the destructor kills and reaps any process not yet waited for, so a
 * failing test leaves no child running behind it.
 */
#include "support/cli_process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "common/file_path.h"

#ifndef _WIN32
// The child is spawned with this process's environment, handed over as posix_spawn's last
// argument.
extern char** environ;
#endif

namespace corvane::testing {

std::string CliProcess::Text(const std::filesystem::path& file) {
  std::string text = ReadBytes(file);
#ifdef _WIN32
  // Each CR of a CR LF pair is erased, and the search resumes where the LF now stands:
  // "a\r\nb\r\n" becomes "a\nb\n".
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end)) {
    text.erase(end, 1);
  }
#endif
  return text;
}

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// One argument as the C runtime's command-line parser reads it back: in double quotes,
// with the backslashes before a double quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  // Backslashes stay literal unless they precede a double quote. Tracing a, backslash, quote, b:
  // the quote gets two extra backslashes, giving "a\\\"b", which the parser reads back as a,
  // backslash, quote, b.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const std::filesystem::path& file) {
  // The handle is marked inheritable so the child, started with bInheritHandles TRUE, gets its own
  // copy. CREATE_ALWAYS empties output left by an earlier run.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The console's screen buffer, which a program asks its mode of with the right to read.
HANDLE InheritableConsole() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const TempDir& folder, Errors errors)
    : out_(folder / "stdout"), err_(folder / "stderr") {
  // The application name passed to CreateProcessW is null, so the first quoted token of the
  // command line names the program.
  std::wstring commandLine = QuotedArgument(Wide(program));
  for (const std::string& argument : arguments) commandLine += L" " + QuotedArgument(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The child gets no standard input.
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = InheritableFile(out_);
  startup.hStdError = errors == Errors::ToConsole ? InheritableConsole() : InheritableFile(err_);
  PROCESS_INFORMATION started{};
  const bool created = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &started);
  // The child holds its own inherited copies, so this process's handles are closed at once, before
  // the throw below as well.
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!created) throw std::runtime_error(program + " could not be started");
  // Only the process handle is kept, for Kill and Wait.
  CloseHandle(started.hThread);
  process_ = started.hProcess;
}

CliProcess::~CliProcess() {
  if (!waited_) {
    Kill();
    Wait();
  }
  CloseHandle(process_);
}

// A killed process reports 137 as its exit code here.
void CliProcess::Kill() { TerminateProcess(process_, 137); }

int CliProcess::Wait(std::chrono::seconds bound) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(bound);
  // A timeout and a failed wait both take the kill path, and the infinite wait after it makes sure
  // the exit code is final.
  if (WaitForSingleObject(process_, static_cast<DWORD>(milliseconds.count())) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the process has not ended within " << bound.count() << " s";
    Kill();
    WaitForSingleObject(process_, INFINITE);
  }
  waited_ = true;
  DWORD status = 0;
  GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}
#else
CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const TempDir& folder, Errors errors)
    : out_(folder / "stdout"), err_(folder / "stderr") {
  // argv[0] is the program itself. The char pointers point into these strings, which must outlive
  // posix_spawn.
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is opened in the child, not here, and truncated. With Errors::ToConsole,
  // descriptor 2 is left as inherited from this process.
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (errors == Errors::ToFile) {
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  // posix_spawn does not search PATH, so `program` must be a path. It returns an error number
  // rather than setting errno.
  const int failed = posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error(program + " could not be started");
}

CliProcess::~CliProcess() {
  // A process already reaped by Wait needs nothing more.
  if (waited_) return;
  Kill();
  Wait();
}

void CliProcess::Signal(int signal) const { kill(pid_, signal); }

void CliProcess::Kill() { kill(pid_, SIGKILL); }

int CliProcess::Wait(std::chrono::seconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  int status = 0;
  // WNOHANG returns 0 while the child still runs, so the loop sleeps 10 ms between checks until
  // `bound` has passed.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "the process has not ended within " << bound.count() << " s";
      Kill();
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waited_ = true;
  // exit(3) yields 3. A process ended by SIGKILL, including one killed above, yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace corvane::testing
