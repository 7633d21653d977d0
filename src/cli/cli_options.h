// The command line of corvane-cli.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "run/collection_run.h"

namespace corvane::cli {

struct CliOptions {
  RunRequest request;  // the chosen carrier's collector and base address included
  bool quiet = false;
  // Continue the unfinished run that FILE.part and FILE.resume hold.
  bool resume = false;
  bool help = false;
  bool version = false;
};

struct ParsedCommandLine {
  std::optional<CliOptions> options;
  std::string error;  // one line, when options is empty
};

// Parses the arguments after the program name; "--flag value" and "--flag=value".
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Selects the prefectures of a list such as "13,27", "01,東京都" or "all".
bool ParsePrefectureList(const std::string& list, std::array<bool, kPrefectureCount>& ticked,
                         std::string& error);

const std::string& UsageText();

}  // namespace corvane::cli
