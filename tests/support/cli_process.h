// corvane-cli started as a process of its own, for the tests of signals, exit statuses
// and what the program leaves behind.
#pragma once

#ifdef _WIN32
#include <winsock2.h>  // before windows.h, as the test servers' headers need it
#include <windows.h>
#else
#include <sys/types.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace corvane::testing {

// The program at `program` with `arguments` (UTF-8); its standard output goes to a file
// in `folder`, and so does its standard error unless it is to go to the console.
class CliProcess {
 public:
  enum class Errors {
    ToFile,     // read by Err()
    ToConsole,  // the console of this process: on Windows its screen buffer, which the
                // program shares, on Linux this process's own standard error
  };
  CliProcess(const std::string& program, const std::vector<std::string>& arguments,
             const TempDir& folder, Errors errors = Errors::ToFile);
  ~CliProcess();  // kills a process not waited for
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

#ifndef _WIN32
  void Signal(int signal) const;
#endif
  // The exit status, or -1 when a signal ended the process. A process that has not
  // ended within `bound` fails the test and is killed.
  int Wait(std::chrono::seconds bound = std::chrono::seconds(60));
  // What the program wrote, with Windows' CR LF line ends read as LF.
  std::string Out() const { return Text(out_); }
  std::string Err() const { return Text(err_); }

 private:
  void Kill();
  static std::string Text(const std::filesystem::path& file);

  std::filesystem::path out_;
  std::filesystem::path err_;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = 0;
#endif
  bool waited_ = false;
};

}  // namespace corvane::testing
