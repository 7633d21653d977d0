// One run of corvane-cli: a private temporary folder, progress on standard error, the
// summary line and the exit status.
#pragma once

#include <atomic>
#include <mutex>
#include <ostream>

#include "cli/cli_options.h"

namespace corvane::cli {

enum ExitStatus {
  kExitLinesWritten = 0,
  kExitNothingFound = 1,
  kExitUsage = 2,
  kExitUnreachable = 3,
  kExitNotWritten = 4,
  kExitSomePagesFailed = 5,
  kExitInterrupted = 130,
};

int ExitStatusOf(const RunOutcome& outcome, bool interrupted);

class CliRun {
 public:
  explicit CliRun(CliOptions options) : options_(std::move(options)) {}

  // Collects to the end and returns the exit status. `terminal` redraws the status in
  // place; otherwise each prefecture's last status is one line.
  int Run(std::ostream& err, bool terminal);

  // Stops the run after the current shop; safe from any thread, also before Run.
  void Interrupt();

 private:
  CliOptions options_;
  std::mutex mutex_;
  TMyThread* worker_ = nullptr;
  std::atomic<bool> interrupted_{false};
};

}  // namespace corvane::cli
