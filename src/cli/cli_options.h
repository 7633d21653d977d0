// The command line of corvane-cli.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "carriers/carriers.h"
#include "run/collection_run.h"
#include "run/output_format.h"

namespace corvane::cli {

struct CliOptions {
  // One run for each carrier asked for, in the order of the carriers' list, each with
  // its collector, base address and file.
  std::vector<RunRequest> runs;
  // With more than one carrier: the folder --output names, where each file takes the
  // name the window offers for its carrier (OfferedFileName).
  std::optional<std::filesystem::path> outputFolder;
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

// Selects the carriers of a list such as "docomo,au" or "all", in the order of the
// carriers' list, each once.
bool ParseCarrierList(const std::string& list, std::vector<const Carrier*>& carriers,
                      std::string& error);

// Selects the prefectures of a list such as "13,27", "01,東京都" or "all".
bool ParsePrefectureList(const std::string& list, std::array<bool, kPrefectureCount>& ticked,
                         std::string& error);

// The file an --output name of one file stands for: the name in the format's extension
// (WithExtension), but a device, a pipe or a link ("/dev/stdout") as it stands, since
// the name is the user's own choice of what is written. Nothing for a name that ends in
// a folder ("out/", "." or ".."), which names no file.
std::optional<std::filesystem::path> OutputFile(const std::string& name, OutputFormat format);

// What a path holds that Windows keeps out of names, as a message tells it: "its name
// holds ':', which Windows does not allow in a name", or the control character's code;
// empty when it holds nothing such (always on Linux).
std::string CharacterNotAllowedText(const std::filesystem::path& path);

const std::string& UsageText();

}  // namespace corvane::cli
