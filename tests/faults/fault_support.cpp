/*
 * Gives the fault tests their shared setup and readers. Options turns a corvane-cli command line
 * for one carrier into CliOptions and then shrinks its download limits. BackgroundRun runs that in
 * this process on its own thread, and Wait gathers the exit status, everything printed and the
 * summary parsed from the last line. FaultyService starts the sample service and then a front
 * server that forwards each request target to it. CleanCsv runs through that front too, so it
 * gives the clean file only while the front still passes answers on.
 */
#include "faults/fault_support.h"

#include <fcntl.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <stdexcept>

#include "sample_server/sample_carrier.h"

namespace corvane::faults {

cli::CliOptions Options(std::string_view carrier, const std::string& baseUrl,
                        const std::filesystem::path& output, const std::vector<std::string>& more) {
  // Prefecture 13 is the one that ListTarget(carrier) and the "13" prefix in ShopTarget assume.
  std::vector<std::string> arguments = {
      "--carrier",  std::string(carrier),
      "--prefectures", "13",
      "--output", output.string(),
      "--" + std::string(carrier) + "-url", baseUrl,
      "--pause-ms", "0",
      "--retries", "1",
      "--ca-file", testing::Certificates().caFile.string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(arguments);
  // A command line the parser rejects stops the test at setup, carrying the parser's message.
  if (!parsed.options) throw std::invalid_argument(parsed.error);
  cli::CliOptions options = *parsed.options;
  // Only the first entry of runs gets the small limits.
  DownloadOptions& limits = options.runs.front().download;
  limits.connectTimeoutSeconds = kConnectSeconds;
  limits.stallTimeoutSeconds = kStallSeconds;
  limits.totalTimeoutSeconds = kTotalSeconds;
  limits.largestBody = kLargestBody;
  return options;
}

std::ostream& operator<<(std::ostream& out, const Summary& summary) {
  return out << summary.lines << " lines, " << summary.pagesFailed << " failed, "
             << summary.incomplete << " incomplete" << (summary.interrupted ? ", interrupted" : "");
}

namespace {

Summary ParseSummary(const std::string& err) {
  // The trailing \n$ accepts only a summary that is the last line printed; group 4 is the optional
  // interrupted marker. With no match every count stays -1, so a comparison against expected
  // counts fails and shows the output.
  static const std::regex kSummary(
      R"((\d+) lines written, (\d+) pages failed, (\d+) answers not read in full, )"
      R"(\d+\.\d s, [^\n]*?( \(interrupted\))?\n$)");
  std::smatch match;
  if (!std::regex_search(err, match, kSummary)) return {};
  return {std::stol(match[1]), std::stoi(match[2]), std::stoi(match[3]), match[4].matched};
}

}  // namespace

BackgroundRun::BackgroundRun(const cli::CliOptions& options) : run_(options) {
  thread_ = std::thread([this] {
    const int status = run_.Run(err_, false);
    // Status and ended are set under the mutex that Wait's predicate reads them under.
    std::lock_guard lock(mutex_);
    status_ = status;
    ended_ = true;
    endedChanged_.notify_all();
  });
}

BackgroundRun::~BackgroundRun() {
  // After Wait has joined, the thread is no longer joinable and nothing is done; otherwise the run
  // is interrupted so that the join does not wait out the whole run.
  if (!thread_.joinable()) return;
  run_.Interrupt();
  thread_.join();
}

Ended BackgroundRun::Wait(std::chrono::seconds bound) {
  {
    std::unique_lock lock(mutex_);
    if (!endedChanged_.wait_for(lock, bound, [this] { return ended_; })) {
      ADD_FAILURE() << "the run has not ended within " << bound.count() << " s";
      // The lock is released before interrupting so the run's thread can take the mutex to finish,
      // which the join below waits for.
      lock.unlock();
      run_.Interrupt();
    }
  }
  thread_.join();
  // err_ is read only after the join, since the run writes to it until it ends.
  const std::string err = err_.str();
  return {status_, err, ParseSummary(err)};
}

Ended RunCli(const cli::CliOptions& options, std::chrono::seconds bound) {
  return BackgroundRun(options).Wait(bound);
}


std::vector<std::string> Records(const std::string& csv) {
  std::vector<std::string> records;
  std::string record;
  bool quoted = false;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    // A doubled quote inside a field toggles twice, leaving the state quoted. For a,"x\r\ny"\r\nb
    // the records are a,"x\r\ny" and b.
    if (csv[i] == '"') quoted = !quoted;
    if (!quoted && csv.compare(i, 2, "\r\n") == 0) {
      records.push_back(std::move(record));
      record.clear();
      ++i;
      continue;
    }
    record += csv[i];
  }
  // A last record without CR LF is kept; an empty one is not.
  if (!record.empty()) records.push_back(record);
  return records;
}

std::vector<std::string> LinesWith(const std::string& err, std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

namespace {

const sample::SampleCarrier& SampleCarrierOf(std::string_view key) {
  const sample::SampleCarrier* carrier = sample::FindSampleCarrier(key);
  if (carrier == nullptr) {
    throw std::invalid_argument("the sample service does not play " + std::string(key));
  }
  return *carrier;
}

}  // namespace

std::string ListTarget(std::string_view carrier) { return ListTarget(carrier, 13); }

std::string ListTarget(std::string_view carrier, int code) {
  return SampleCarrierOf(carrier).listTarget(code);
}

std::string ShopTarget(std::string_view carrier, int number) {
  // Eight bytes hold "13", five digits and the terminator: shop 2 gives "1300002".
  char id[8];
  std::snprintf(id, sizeof id, "13%05d", number);
  return SampleCarrierOf(carrier).shopTarget(id);
}

namespace {

sample::SampleOptions SampleWith(int shopsPerPrefecture) {
  sample::SampleOptions options;
  options.shopsPerPrefecture = shopsPerPrefecture;
  return options;
}

}  // namespace

FaultyService::FaultyService(int shopsPerPrefecture)
    : sample_(SampleWith(shopsPerPrefecture)), front_([this](const std::string& target) {
        return testing::AnswersFrom(sample_.BaseUrl())(target);
      }) {
  // The sample service is started before the front that forwards to it.
  sample_.Start();
  front_.Start();
}

std::string FaultyService::CleanCsv(std::string_view carrier) {
  TempDir folder;
  const Ended ended = RunCli(Options(carrier, BaseUrl(), folder / "clean.csv"));
  EXPECT_EQ(ended.status, cli::kExitLinesWritten) << ended.err;
  // The front forgets the clean run's requests, so later checks of requests see only the run under
  // test.
  front_.ForgetRequests();
  return ReadBytes(folder / "clean.csv");
}

CliProcess::CliProcess(const std::vector<std::string>& arguments, const TempDir& folder)
    : testing::CliProcess(CORVANE_CLI_PROGRAM, arguments, folder) {}

namespace {

std::vector<std::string> LimitedRun(const std::vector<std::string>& arguments,
                                    std::uintmax_t fileSizeLimit) {
  // sh receives "sh" as $0 and the program as $1, so "$@" is the program with its arguments. The
  // ignored SIGXFSZ survives the exec, so a write past the limit fails instead of ending the
  // process.
  std::vector<std::string> run = {
      "-c", "trap '' XFSZ; exec prlimit --fsize=" + std::to_string(fileSizeLimit) + " -- \"$@\"",
      "sh", CORVANE_CLI_PROGRAM};
  run.insert(run.end(), arguments.begin(), arguments.end());
  return run;
}

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const TempDir& folder,
                       std::uintmax_t fileSizeLimit)
    : testing::CliProcess("/bin/sh", LimitedRun(arguments, fileSizeLimit), folder) {}

}  // namespace corvane::faults
