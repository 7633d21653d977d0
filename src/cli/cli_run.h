// One run of corvane-cli: progress on standard error, the closing message and summary
// line, and the exit status.
#pragma once

#include <atomic>
#include <mutex>
#include <ostream>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_progress.h"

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

// The worst of several carriers' exit statuses, in the order --help states.
int WorstExitStatus(const std::vector<int>& statuses);

class CliRun {
 public:
  explicit CliRun(CliOptions options) : options_(std::move(options)) {}

  // Collects to the end, every carrier side by side on a thread of its own, and returns
  // the exit status. `terminal` redraws the status in place, in the terminal's `width`;
  // otherwise each prefecture's last status is one line.
  int Run(std::ostream& err, bool terminal, TerminalWidth width = nullptr);

  // Stops every carrier's run after its current shop; safe from any thread, also
  // before Run.
  void Interrupt();

 private:
  // Whether the run was asked of several carriers, their files in one folder; so it
  // stays when only some of them have an unfinished run to continue.
  bool Several() const { return options_.outputFolder.has_value(); }
  bool PrepareOutputFolder(std::ostream& err) const;
  bool TakeUpUnfinishedRuns(std::ostream& err);
  int Collect(std::ostream& err, bool terminal, const TerminalWidth& width);
  int TellHowTheyEnded(std::ostream& err, const std::vector<RunOutcome>& outcomes,
                       double seconds) const;

  CliOptions options_;
  std::mutex mutex_;
  std::vector<CollectionRun*> runs_;
  bool interrupted_ = false;
};

}  // namespace corvane::cli
