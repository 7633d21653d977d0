#include "cli/cli_run.h"

#include <chrono>
#include <iomanip>
#include <optional>

#include "common/file_path.h"
#include "run/csv_file.h"

namespace corvane::cli {

namespace {

class ProgressPrinter : public RunObserver {
 public:
  ProgressPrinter(std::ostream& err, bool terminal, bool quiet)
      : err_(err), terminal_(terminal), quiet_(quiet) {}

  void PrefectureStarted(int, int) override { FinishLine(); }

  // The status is formatted only when it is printed: at once on a terminal, otherwise
  // only the last of each prefecture, and never when quiet.
  void ShopsProgressed(const ShopProgress& progress) override {
    if (quiet_) return;
    if (terminal_) err_ << '\r' << StatusText(progress) << "\x1b[K" << std::flush;
    last_ = progress;
  }

  // A page tried again: a line of its own, before the status is redrawn.
  void PageRetried(const RetryNotice& notice) override {
    if (quiet_) return;
    if (terminal_) err_ << "\r\x1b[K";
    err_ << "corvane-cli: " << notice.url << ": " << notice.reason << "; trying again in "
         << std::fixed << std::setprecision(1)
         << std::chrono::duration<double>(notice.wait).count() << " s (try " << notice.nextTry
         << " of " << notice.tries << ")\n"
         << std::flush;
  }

  void RunEnded(const RunOutcome&) override { FinishLine(); }

 private:
  // Ends the current prefecture's status: a line of its own, or the end of the line
  // redrawn in place.
  void FinishLine() {
    if (!last_) return;
    if (terminal_) {
      err_ << '\n';
    } else {
      err_ << StatusText(*last_) << '\n';
    }
    err_ << std::flush;
    last_.reset();
  }

  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  std::optional<ShopProgress> last_;  // the prefecture's last report
};

// Where a run's lines are once it has ended: in the file asked for, or where the run
// had to keep them.
std::filesystem::path LinesFile(const RunOutcome& outcome, const std::filesystem::path& file) {
  if (!outcome.keptFile.empty()) return outcome.keptFile;
  if (!outcome.unfinishedFile.empty()) return outcome.unfinishedFile;
  return file;
}

// What a run that ended before every prefecture was read says of its file; empty for
// any other run.
std::string UnfinishedNote(const RunOutcome& outcome, const std::string& file) {
  if (outcome.unfinishedFile.empty()) {
    return outcome.previousFileKept ? " (" + file + " was left as it was)" : "";
  }
  return std::string(outcome.previousFileKept ? "; " + file + " was left as it was"
                                              : "; " + file + " was not written") +
         ", and the lines read so far are in " + Utf8FromPath(outcome.unfinishedFile) +
         ": run the same command with --resume to continue";
}

// What the end of a run says before the summary line, if anything.
std::string EndMessage(const RunOutcome& outcome, const std::string& file) {
  switch (outcome.end) {
    case RunEnd::Failed: return "the run failed: " + outcome.error + UnfinishedNote(outcome, file);
    case RunEnd::FileNotWritten:
      if (!outcome.keptFile.empty()) {
        return "could not replace " + file + " (" + outcome.fileProblem +
               "); the new file was kept as " + Utf8FromPath(outcome.keptFile);
      }
      return "the file could not be written: " + file +
             (outcome.fileProblem.empty() ? "" : " (" + outcome.fileProblem + ")");
    case RunEnd::ServiceUnreachable:
      return "the carrier's site was not reachable; try again later" +
             UnfinishedNote(outcome, file);
    case RunEnd::NothingFound:
    case RunEnd::LinesWritten:
      if (!outcome.unfinishedFile.empty() || outcome.previousFileKept) {
        return "not every prefecture could be read" + UnfinishedNote(outcome, file);
      }
      return outcome.end == RunEnd::NothingFound ? "nothing found" : "";
  }
  return {};
}

// Why the file cannot be written, told before anything is collected; empty when it can.
std::string TargetProblemText(const std::filesystem::path& file) {
  switch (CheckTarget(file)) {
    case TargetProblem::None: break;
    case TargetProblem::ReadOnly: return "the file is read-only";
    case TargetProblem::InUse: return "the file is open in another program";
    case TargetProblem::BeingWritten: return "another run is writing it";
    case TargetProblem::FolderMissing: return "its folder does not exist";
    case TargetProblem::NotAFile: return "it is a folder";
  }
  return {};
}

}  // namespace

int ExitStatusOf(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunEnd::FileNotWritten: return kExitNotWritten;
    case RunEnd::Failed: return kExitFailed;
    default: break;
  }
  if (outcome.cancelled) return kExitInterrupted;
  if (outcome.end == RunEnd::ServiceUnreachable) return kExitUnreachable;
  if (outcome.pagesFailed > 0 || outcome.answersIncomplete > 0) return kExitSomePagesFailed;
  return outcome.end == RunEnd::NothingFound ? kExitNothingFound : kExitLinesWritten;
}

int CliRun::Run(std::ostream& err, bool terminal) {
  if (const std::string problem = TargetProblemText(options_.request.outputFile);
      !problem.empty()) {
    err << "corvane-cli: cannot write " << Utf8FromPath(options_.request.outputFile) << ": "
        << problem << '\n';
    return kExitNotWritten;
  }
  if (options_.resume) {
    std::string why;
    options_.request.continuing = UnfinishedRunBeside(options_.request, why);
    if (!options_.request.continuing) {
      err << "corvane-cli: cannot --resume: " << why << '\n';
      return kExitUsage;
    }
  }
  ProgressPrinter printer(err, terminal, options_.quiet);
  CollectionRun run(options_.request, printer);
  {
    std::lock_guard lock(mutex_);
    run_ = &run;
    if (interrupted_) run.RequestStop();
  }
  run.Run();
  {
    std::lock_guard lock(mutex_);
    run_ = nullptr;
  }

  const RunOutcome& outcome = run.Outcome();
  const std::string file = Utf8FromPath(options_.request.outputFile);
  if (const std::string message = EndMessage(outcome, file); !message.empty()) {
    err << "corvane-cli: " << message << '\n';
  }
  err << outcome.linesWritten << " lines written, " << outcome.pagesFailed << " pages failed, "
      << outcome.answersIncomplete << " answers not read in full, " << std::fixed
      << std::setprecision(1) << outcome.seconds << " s, "
      << Utf8FromPath(LinesFile(outcome, options_.request.outputFile))
      << (outcome.cancelled ? " (interrupted)" : "") << '\n';
  return ExitStatusOf(outcome);
}

void CliRun::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  if (run_ != nullptr) run_->RequestStop();
}

}  // namespace corvane::cli
