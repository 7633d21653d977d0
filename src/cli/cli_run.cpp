#include "cli/cli_run.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <system_error>

#include "common/codepage.h"

namespace corvane::cli {

namespace {

class ProgressPrinter : public RunObserver {
 public:
  ProgressPrinter(std::ostream& err, bool terminal, bool quiet)
      : err_(err), terminal_(terminal), quiet_(quiet) {}

  void StepProgress(int, int) override { FinishLine(); }

  // The status is converted to UTF-8 only when it is printed: at once on a terminal,
  // otherwise only the last of each prefecture, and never when quiet.
  void ShowStatus(const std::string& statusText) override {
    if (quiet_) return;
    if (terminal_) {
      err_ << '\r' << codepage::ToUtf8(statusText) << "\x1b[K" << std::flush;
    }
    status_ = statusText;
  }

  void NotifyRunEnd(const RunOutcome&) override { FinishLine(); }

 private:
  // Ends the current prefecture's status: a line of its own, or the end of the line
  // redrawn in place.
  void FinishLine() {
    if (!quiet_ && !status_.empty()) {
      if (terminal_) {
        err_ << '\n';
      } else {
        err_ << codepage::ToUtf8(status_) << '\n';
      }
      err_ << std::flush;
    }
    status_.clear();
  }

  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  std::string status_;  // the prefecture's last status, in code page 932
};

// A folder of its own for the run's downloads, so that runs can go side by side.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "no temporary folder");
    }
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int ExitStatusOf(const RunOutcome& outcome, bool interrupted) {
  if (interrupted) return kExitInterrupted;
  if (outcome.FileNotWritten) return kExitNotWritten;
  if (outcome.RunResult == 9) return kExitUnreachable;
  if (outcome.RunResult == 0) return kExitNothingFound;
  if (outcome.PagesFailed > 0) return kExitSomePagesFailed;
  return kExitLinesWritten;
}

int CliRun::Run(std::ostream& err, bool terminal) {
  PrivateFolder folder;
  RunRequest request = options_.request;
  request.tempFile = folder.Path() / "tmp.dat";

  ProgressPrinter printer(err, terminal, options_.quiet);
  TMyThread worker(std::move(request), printer);
  {
    std::lock_guard lock(mutex_);
    worker_ = &worker;
    if (interrupted_) worker.Terminate();
  }
  worker.Execute();
  {
    std::lock_guard lock(mutex_);
    worker_ = nullptr;
  }

  const RunOutcome& outcome = worker.Outcome();
  const std::string file = options_.request.outputFile.string();
  if (!outcome.Error.empty()) err << "corvane-cli: the run failed: " << outcome.Error << '\n';
  if (outcome.FileNotWritten) {
    err << "corvane-cli: the file could not be written: " << file << '\n';
  } else if (outcome.RunResult == 9) {
    err << "corvane-cli: the carrier's site was not reachable; try again later\n";
  } else if (outcome.RunResult == 0) {
    err << "corvane-cli: nothing found\n";
  }
  err << outcome.LinesWritten << " lines written, " << outcome.PagesFailed << " pages failed, "
      << std::fixed << std::setprecision(1) << outcome.Seconds << " s, " << file
      << (interrupted_ ? " (interrupted)" : "") << '\n';
  return ExitStatusOf(outcome, interrupted_);
}

void CliRun::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  if (worker_ != nullptr) worker_->Terminate();
}

}  // namespace corvane::cli
