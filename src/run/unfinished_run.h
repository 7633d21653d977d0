// What a run that did not finish leaves beside its part file, so that a later run can
// continue it: which run it was (carrier, format, service, prefectures) and how far its
// part file is whole. The part file holds the lines of the first `prefecturesDone`
// prefectures in its first `bytes` bytes; whatever follows them is read again.
//
// The record is a small JSON file, "<file>.resume" beside "<file>.part", replaced in one
// step each time a prefecture is done, so a crash leaves the old record or the new one,
// never half of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/output_format.h"

namespace corvane {

struct UnfinishedRun {
  std::string carrierKey;        // e.g. "docomo"
  OutputFormat format = OutputFormat::Csv;
  std::string baseUrl;           // scheme://host[:port] of the service
  std::vector<int> prefectures;  // the codes asked for, in the order collected
  int prefecturesDone = 0;       // the first N of them are whole in the part file
  std::uintmax_t bytes = 0;      // the part file's length after them
  long linesWritten = 0;         // shops' lines in those bytes
  // What those prefectures' pages came to, for the end of the run that continues them.
  int pagesFailed = 0;
  int answersIncomplete = 0;
};

// The record of an unfinished run whose part file stands for `target` (a link already
// resolved).
std::filesystem::path UnfinishedRunFile(const std::filesystem::path& target);

// Writes the record in one step; false when it could not be written.
bool SaveUnfinishedRun(const std::filesystem::path& file, const UnfinishedRun& run);

// The record in `file`; nothing when there is none or it cannot be read as one.
std::optional<UnfinishedRun> LoadUnfinishedRun(const std::filesystem::path& file);

// Why a run of `carrierKey` in `format` from `baseUrl` over `prefectures` cannot continue
// `unfinished` (in words for corvane-cli's users); empty when it can.
std::string WhyNotContinued(const UnfinishedRun& unfinished, const std::string& carrierKey,
                            OutputFormat format, const std::string& baseUrl,
                            const std::vector<int>& prefectures);

}  // namespace corvane
