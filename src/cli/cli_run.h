// One run of corvane-cli: progress on standard error, the closing message and summary
// line, and the exit status.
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
  kExitFailed = 6,
  kExitInterrupted = 130,
};

// The exit status of a run's outcome. A file that could not be written, or a run that
// failed, is told even when the run was interrupted.
int ExitStatusOf(const RunOutcome& outcome);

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
  CollectionRun* run_ = nullptr;
  bool interrupted_ = false;
};

}  // namespace corvane::cli
