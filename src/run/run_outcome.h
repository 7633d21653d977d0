// How a run ended, as the run reports it once at its end. The window turns it into its
// message and the command line into its exit status, each in one place.
#pragma once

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
  int pagesFailed = 0;     // transfers that failed or were answered 400 or above
  long linesWritten = 0;
  std::string error;       // what ended the run, for RunEnd::Failed
  double seconds = 0;      // time taken
};

}  // namespace corvane
