// corvane-cli started as a process of its own, for the tests of signals, exit statuses
// and what the program leaves behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace corvane::testing {

// The program at `program` with `arguments`; its standard output and error go to files
// in `folder`.
class CliProcess {
 public:
  CliProcess(const std::string& program, const std::vector<std::string>& arguments,
             const TempDir& folder);
  ~CliProcess();  // kills a process not waited for
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int signal) const;
  // The exit status, or -1 when a signal ended the process. A process that has not
  // ended within `bound` fails the test and is killed.
  int Wait(std::chrono::seconds bound = std::chrono::seconds(60));
  std::string Out() const { return ReadBytes(out_); }
  std::string Err() const { return ReadBytes(err_); }

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = 0;
  bool waited_ = false;
};

}  // namespace corvane::testing
