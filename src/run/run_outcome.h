// How a run ended, as the run reports it once at its end. The run decides the end by one
// rule, worst first: a failure, then a file that could not be written, then a stop the
// user asked for, then a service that was lost, then what the file holds. The window
// turns the end into its message and the command line into its exit status.
#pragma once

#include <filesystem>
#include <string>

namespace corvane {

enum class RunEnd {
  LinesWritten,  // at least one shop's line is in the file
  NothingFound,  // the file holds the header line only
  Cancelled,     // the user stopped the run; the file holds the lines read until then
  // The carrier's service was lost before the run was done (its lines so far are in
  // `unfinishedFile`), or no line was written and some page found it unreachable.
  ServiceUnreachable,
  FileNotWritten,  // the file could not be created or written
  Failed,          // the run failed unexpectedly; `error` says why
};

struct RunOutcome {
  RunEnd end = RunEnd::NothingFound;
  // Pages whose every try failed or was answered other than 2xx.
  int pagesFailed = 0;
  // Answers that were not read in full: a page cut short or not valid UTF-8, a shop
  // list that gave fewer shops than it stated, a shop whose record never ended.
  int answersIncomplete = 0;
  // In the file, or where the run kept them, a continued run's earlier lines included;
  // none when no file holds them.
  long linesWritten = 0;
  // The run ended before every prefecture asked for was read (the service was lost, a
  // list page failed, the run failed): the file it would have replaced was left as it
  // was, and the lines it wrote, if any, stay in `unfinishedFile`, which a later run
  // can continue.
  bool previousFileKept = false;
  std::filesystem::path unfinishedFile;
  // The file could not be replaced at the end (open in another program, read-only, its
  // folder gone): the lines were kept in `keptFile` beside it instead. `fileProblem`
  // says why, for this and for any other file that could not be written.
  std::filesystem::path keptFile;
  std::string fileProblem;
  std::string error;       // what ended the run, for RunEnd::Failed
  double seconds = 0;      // time taken
};

}  // namespace corvane
