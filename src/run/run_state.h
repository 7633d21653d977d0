// The state of one collection run, shared by the run driver, the collectors and the
// row writer. Only the worker writes it; front ends see it through the reports.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "run/csv_file.h"

namespace corvane {

inline constexpr int kRowFieldCount = 30;

struct RunState {
  CsvFile OutputFile;
  int ShopDone = 0;         // shops handled so far in the current prefecture
  int ShopTotal = 0;        // shops to handle in the current prefecture
  int PrefectureIndex = 0;  // position in PrefectureCodes of the current prefecture
  std::string PrefectureName;  // set by the SoftBank collector, code page 932
  std::array<std::string, kRowFieldCount> RowFields;  // the line being built
  std::vector<std::string> PrefectureCodes;  // "01" to "47", in code order
};

// How a run ended, for the front ends.
struct RunOutcome {
  // 0: no data line written; 1: at least one written; 9: no line written and the
  // carrier's service could not be reached.
  int RunResult = 0;
  long LinesWritten = 0;
  int PagesFailed = 0;           // transfers that failed or were answered 400 or above
  bool ServiceUnreachable = false;  // some transfer failed or was answered 429 or 5xx
  bool Cancelled = false;        // the run was asked to stop
  bool FileNotWritten = false;   // the CSV file could not be opened or written
  std::string Error;             // what ended the worker unexpectedly, if anything
  double Seconds = 0;            // time taken
};

}  // namespace corvane
