#include "cli/cli_run.h"

#include <chrono>
#include <iomanip>
#include <optional>

#include "common/file_path.h"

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

// What the end of a run says before the summary line, if anything.
std::string EndMessage(const RunOutcome& outcome, const std::string& file) {
  switch (outcome.end) {
    case RunEnd::Failed: return "the run failed: " + outcome.error;
    case RunEnd::FileNotWritten: return "the file could not be written: " + file;
    case RunEnd::ServiceUnreachable:
      return outcome.previousFileKept
                 ? "the carrier's site was not reachable; try again later (" + file +
                       " was left as it was)"
                 : "the carrier's site was not reachable; try again later";
    case RunEnd::NothingFound: return "nothing found";
    case RunEnd::LinesWritten: break;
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
  switch (outcome.end) {
    case RunEnd::ServiceUnreachable: return kExitUnreachable;
    case RunEnd::NothingFound: return kExitNothingFound;
    default: break;
  }
  return outcome.pagesFailed > 0 || outcome.answersIncomplete > 0 ? kExitSomePagesFailed
                                                                  : kExitLinesWritten;
}

int CliRun::Run(std::ostream& err, bool terminal) {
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
      << outcome.answersIncomplete << " answers not read in full, " << std::fixed << std::setprecision(1) << outcome.seconds << " s, " << file
      << (outcome.cancelled ? " (interrupted)" : "") << '\n';
  return ExitStatusOf(outcome);
}

void CliRun::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  if (run_ != nullptr) run_->RequestStop();
}

}  // namespace corvane::cli
