#include "cli/cli_run.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/cli_progress.h"
#include "common/file_path.h"
#include "run/replacing_file.h"

namespace corvane::cli {

namespace {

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
             (outcome.fileProblem.empty() ? "" : " (" + outcome.fileProblem + ")") +
             UnfinishedNote(outcome, file);
    case RunEnd::ServiceUnreachable:
      return "the carrier's site was not reachable; try again later" +
             UnfinishedNote(outcome, file);
    case RunEnd::Cancelled: return {};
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
    case TargetProblem::CharacterNotAllowed: return CharacterNotAllowedText(file);
  }
  return {};
}

// The counts and the time of a summary line: "6 lines written, 0 pages failed, 0 answers
// not read in full, 2.0 s".
std::string SummaryText(const RunOutcome& outcome) {
  std::ostringstream text;
  text << outcome.linesWritten << " lines written, " << outcome.pagesFailed << " pages failed, "
       << outcome.answersIncomplete << " answers not read in full, " << std::fixed
       << std::setprecision(1) << outcome.seconds << " s";
  return text.str();
}

// A failure, or a file not written, is told before an interruption, which is told before
// how the run itself went.
constexpr int kExitStatusesWorstFirst[] = {kExitFailed,      kExitNotWritten,
                                           kExitInterrupted, kExitUnreachable,
                                           kExitSomePagesFailed, kExitNothingFound,
                                           kExitLinesWritten};

}  // namespace

int ExitStatusOf(const RunOutcome& outcome) {
  switch (outcome.end) {
    case RunEnd::Failed: return kExitFailed;
    case RunEnd::FileNotWritten: return kExitNotWritten;
    case RunEnd::Cancelled: return kExitInterrupted;
    case RunEnd::ServiceUnreachable: return kExitUnreachable;
    case RunEnd::NothingFound:
    case RunEnd::LinesWritten: break;
  }
  if (outcome.pagesFailed > 0 || outcome.answersIncomplete > 0) return kExitSomePagesFailed;
  return outcome.end == RunEnd::NothingFound ? kExitNothingFound : kExitLinesWritten;
}

int WorstExitStatus(const std::vector<int>& statuses) {
  for (const int status : kExitStatusesWorstFirst) {
    if (std::find(statuses.begin(), statuses.end(), status) != statuses.end()) return status;
  }
  return kExitLinesWritten;
}

int CliRun::Run(std::ostream& err, bool terminal, TerminalWidth width) {
  if (!PrepareOutputFolder(err)) return kExitNotWritten;
  bool writable = true;
  for (const RunRequest& request : options_.runs) {
    if (const std::string problem = TargetProblemText(request.outputFile); !problem.empty()) {
      err << "corvane-cli: cannot write " << Utf8FromPath(request.outputFile) << ": " << problem
          << '\n';
      writable = false;
    }
  }
  if (!writable) return kExitNotWritten;
  if (options_.resume && !TakeUpUnfinishedRuns(err)) return kExitUsage;
  return Collect(err, terminal, width);
}

// The folder that several carriers' files go to is made when it is missing. A device
// (Windows' NUL or CON, which no folder has) holds no files.
bool CliRun::PrepareOutputFolder(std::ostream& err) const {
  if (!options_.outputFolder) return true;
  const std::filesystem::path& folder = *options_.outputFolder;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  const bool device = WrittenDirectly(folder);
  if (device || std::filesystem::exists(folder, error)) {
    err << "corvane-cli: cannot write to " << Utf8FromPath(folder)
        << ": with several carriers --output names a folder, and this is "
        << (device ? "a device" : "a file") << '\n';
    return false;
  }
  if (const std::string unfit = CharacterNotAllowedText(folder); !unfit.empty()) {
    err << "corvane-cli: cannot write to " << Utf8FromPath(folder) << ": " << unfit << '\n';
    return false;
  }
  if (!std::filesystem::create_directory(folder, error) && error) {
    err << "corvane-cli: cannot make the folder " << Utf8FromPath(folder) << ": "
        << error.message() << '\n';
    return false;
  }
  return true;
}

// Every run continues the unfinished run beside its file. With several carriers, those
// whose files have none are left out, as long as one of them has one.
bool CliRun::TakeUpUnfinishedRuns(std::ostream& err) {
  const bool several = options_.runs.size() > 1;
  std::vector<RunRequest> continued;
  std::vector<std::string> leftOut;
  for (RunRequest& request : options_.runs) {
    if (several && !UnfinishedRecordBeside(request)) {
      leftOut.push_back(request.carrierKey + ": nothing to continue; " +
                        Utf8FromPath(request.outputFile) + " is left as it is");
      continue;
    }
    std::string why;
    request.continuing = UnfinishedRunBeside(request, why);
    if (!request.continuing) {
      err << "corvane-cli: cannot --resume: " << why << '\n';
      return false;
    }
    continued.push_back(request);
  }
  if (continued.empty()) {
    err << "corvane-cli: cannot --resume: no carrier has an unfinished run in "
        << Utf8FromPath(*options_.outputFolder) << " to continue\n";
    return false;
  }
  for (const std::string& line : leftOut) err << "corvane-cli: " << line << '\n';
  options_.runs = std::move(continued);
  return true;
}

// Runs every carrier's collection, side by side when there are several.
int CliRun::Collect(std::ostream& err, bool terminal, const TerminalWidth& width) {
  std::vector<std::string_view> shopNames;
  for (const RunRequest& request : options_.runs) shopNames.push_back(request.collector->shopName);
  ProgressDisplay display(err, terminal, options_.quiet, Several(), shopNames, width);
  const Synchronizer synchronize = [&display](const std::function<void()>& report) {
    display.Synchronize(report);
  };
  std::vector<std::unique_ptr<CollectionRun>> runs;
  for (std::size_t k = 0; k < options_.runs.size(); ++k) {
    runs.push_back(
        std::make_unique<CollectionRun>(options_.runs[k], display.ObserverOf(k), synchronize));
  }
  {
    std::lock_guard lock(mutex_);
    for (const auto& run : runs) {
      runs_.push_back(run.get());
      if (interrupted_) run->RequestStop();
    }
  }
  const auto started = std::chrono::steady_clock::now();
  if (runs.size() == 1) {
    runs.front()->Run();
  } else {
    std::vector<std::thread> threads;
    for (const auto& run : runs) threads.emplace_back([&run] { run->Run(); });
    for (std::thread& thread : threads) thread.join();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  display.Finish();
  std::vector<RunOutcome> outcomes;
  {
    std::lock_guard lock(mutex_);
    runs_.clear();
  }
  for (const auto& run : runs) outcomes.push_back(run->Outcome());
  return TellHowTheyEnded(err, outcomes, seconds);
}

// Tells how each carrier's run ended and, with several, how they did together; returns
// the exit status.
int CliRun::TellHowTheyEnded(std::ostream& err, const std::vector<RunOutcome>& outcomes,
                             double seconds) const {
  const bool several = Several();
  std::vector<int> statuses;
  RunOutcome whole;
  bool anyCancelled = false;
  for (std::size_t k = 0; k < outcomes.size(); ++k) {
    const RunOutcome& outcome = outcomes[k];
    const RunRequest& request = options_.runs[k];
    const std::string label = several ? request.carrierKey + ": " : "";
    const std::string file = Utf8FromPath(request.outputFile);
    if (const std::string message = EndMessage(outcome, file); !message.empty()) {
      err << "corvane-cli: " << label << message << '\n';
    }
    err << label << SummaryText(outcome) << ", "
        << Utf8FromPath(LinesFile(outcome, request.outputFile))
        << (outcome.end == RunEnd::Cancelled ? " (interrupted)" : "") << '\n';
    statuses.push_back(ExitStatusOf(outcome));
    whole.linesWritten += outcome.linesWritten;
    whole.pagesFailed += outcome.pagesFailed;
    whole.answersIncomplete += outcome.answersIncomplete;
    anyCancelled = anyCancelled || outcome.end == RunEnd::Cancelled;
  }
  if (several) {
    whole.seconds = seconds;
    err << "all: " << SummaryText(whole) << ", " << outcomes.size()
        << (outcomes.size() == 1 ? " carrier" : " carriers")
        << (anyCancelled ? " (interrupted)" : "") << '\n';
  }
  return WorstExitStatus(statuses);
}

void CliRun::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  for (CollectionRun* run : runs_) run->RequestStop();
}

}  // namespace corvane::cli
