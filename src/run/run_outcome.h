// How a run ended, as the run reports it once at its end. The window turns it into its
// message and the command line into its exit status, each in one place.
#pragma once

#include <filesystem>
#include <string>

namespace corvane {

enum class RunEnd {
  LinesWritten,        // at least one shop's line is in the file
  NothingFound,        // the file holds the header line only
  ServiceUnreachable,  // no line written, and the carrier's service could not be reached
  FileNotWritten,      // the file could not be created or written
  Failed,              // the run failed unexpectedly; `error` says why
};

struct RunOutcome {
  RunEnd end = RunEnd::NothingFound;
  bool cancelled = false;  // the run was asked to stop before it was done
  // Pages whose every try failed or was answered 400 or above.
  int pagesFailed = 0;
  // Answers that were not read in full: a page cut short or not valid UTF-8, a shop
  // list that gave fewer shops than it stated, a shop whose record never ended.
  int answersIncomplete = 0;
  long linesWritten = 0;  // in the file, a continued run's earlier lines included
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
