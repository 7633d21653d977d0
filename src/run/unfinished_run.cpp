/*
 * Writes and reads back the JSON record of an unfinished run, and checks whether a new run matches
 * it. SaveUnfinishedRun writes each field under a fixed key, and LoadUnfinishedRun reads the same
 * keys back. A record that is too large, malformed or out of range loads as nothing rather than as
 * an exception. WhyNotContinued compares the run's identity fields and reports the first that
 * differs.
 */
#include "run/unfinished_run.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "common/file_content.h"
#include "common/file_path.h"

namespace corvane {

namespace {

// A record larger than this is no record of ours.
constexpr std::uintmax_t kLargestRecord = 64 * 1024;

// Codes joined by commas with no spaces, e.g. {13, 27} gives "13,27".
std::string Joined(const std::vector<int>& codes) {
  std::string list;
  for (int code : codes) {
    if (!list.empty()) list += ',';
    list += std::to_string(code);
  }
  return list;
}

}  // namespace

std::filesystem::path UnfinishedRunFile(const std::filesystem::path& target) {
  return NameBeside(target, ".resume");
}

bool SaveUnfinishedRun(const std::filesystem::path& file, const UnfinishedRun& run) {
  const nlohmann::json record = {
      {"carrier", run.carrierKey},
      {"format", InfoOf(run.format).key},
      {"baseUrl", run.baseUrl},
      {"prefectures", run.prefectures},
      {"prefecturesDone", run.prefecturesDone},
      {"bytes", run.bytes},
      {"linesWritten", run.linesWritten},
      {"pagesFailed", run.pagesFailed},
      {"answersIncomplete", run.answersIncomplete},
  };
  // The record is one line of compact JSON.
  return ReplaceFileContent(file, record.dump() + "\n", LinkAtName::Replaced);
}

std::optional<UnfinishedRun> LoadUnfinishedRun(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  // A missing file, a file_size error or a size over 64 KiB gives nothing before anything is read.
  if (error || size > kLargestRecord) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  const nlohmann::json record =
      nlohmann::json::parse(std::istreambuf_iterator<char>(stream), {}, nullptr, false);
  if (!record.is_object()) return std::nullopt;
  // at() and get() throw a json exception on a missing key or a wrong type, which is caught below
  // and becomes nothing.
  try {
    UnfinishedRun run;
    run.carrierKey = record.at("carrier").get<std::string>();
    const auto format = FindOutputFormat(record.at("format").get<std::string>());
    if (!format) return std::nullopt;
    run.format = *format;
    run.baseUrl = record.at("baseUrl").get<std::string>();
    run.prefectures = record.at("prefectures").get<std::vector<int>>();
    run.prefecturesDone = record.at("prefecturesDone").get<int>();
    run.bytes = record.at("bytes").get<std::uintmax_t>();
    run.linesWritten = record.at("linesWritten").get<long>();
    // A record written before the pages were counted in it counts none.
    run.pagesFailed = record.value("pagesFailed", 0);
    run.answersIncomplete = record.value("answersIncomplete", 0);
    // A done count outside 0..list size is rejected, e.g. 3 done of a 2-prefecture list, as are
    // negative counts.
    if (run.prefecturesDone < 0 || run.prefecturesDone > static_cast<int>(run.prefectures.size()) ||
        run.linesWritten < 0 || run.pagesFailed < 0 || run.answersIncomplete < 0) {
      return std::nullopt;
    }
    return run;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::string WhyNotContinued(const UnfinishedRun& unfinished, const std::string& carrierKey,
                            OutputFormat format, const std::string& baseUrl,
                            const std::vector<int>& prefectures) {
  // Fields are checked as carrier, format, service, prefectures, and only the first mismatch is
  // reported. Prefectures must match in order too, since the done count names the list's first
  // entries.
  if (unfinished.carrierKey != carrierKey) {
    return "the unfinished run was of carrier " + unfinished.carrierKey + ", not " + carrierKey;
  }
  if (unfinished.format != format) {
    return "the unfinished run wrote format " + std::string(InfoOf(unfinished.format).key) +
           ", not " + std::string(InfoOf(format).key);
  }
  if (unfinished.baseUrl != baseUrl) {
    return "the unfinished run asked " + unfinished.baseUrl + ", not " + baseUrl;
  }
  if (unfinished.prefectures != prefectures) {
    return "the unfinished run was of prefectures " + Joined(unfinished.prefectures) + ", not " +
           Joined(prefectures);
  }
  return {};
}

}  // namespace corvane
