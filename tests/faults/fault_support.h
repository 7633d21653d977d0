// What the fault tests share: the sample service behind a server that misbehaves on
// purpose, corvane-cli runs with small limits (in this process on a thread of their own,
// or as a process of their own), and what a run printed and wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_run.h"
#include "sample_server/sample_server.h"
#include "support/cli_process.h"
#include "support/misbehaving_server.h"
#include "support/test_support.h"

namespace corvane::faults {

using namespace std::chrono_literals;
using testing::Behaviour;
using testing::MisbehavingServer;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The limits of a run in these tests, small so that every fault shows within seconds.
inline constexpr long kConnectSeconds = 2;
inline constexpr long kStallSeconds = 1;
inline constexpr long kTotalSeconds = 3;
inline constexpr std::size_t kLargestBody = 256 * 1024;
// A run that has not ended within this, many times the limits above, never would.
inline constexpr std::chrono::seconds kRunEndsWithin{30};

// The options corvane-cli makes of its command line for `carrier` ("docomo", "au" or
// "softbank"), 東京都, the service at `baseUrl` and `output`, no pause, one retry and
// the tests' certificate authority; `more` arguments follow (a later flag wins). The
// limits are then made small as above.
cli::CliOptions Options(std::string_view carrier, const std::string& baseUrl,
                        const std::filesystem::path& output,
                        const std::vector<std::string>& more = {});

// The summary line of a run: "N lines written, N pages failed, N answers not read in
// full, T s, FILE".
struct Summary {
  long lines = -1;
  int pagesFailed = -1;
  int incomplete = -1;
  bool interrupted = false;
  bool operator==(const Summary&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Summary& summary);

struct Ended {
  int status = -1;
  std::string err;  // all the run printed
  Summary summary;  // as its last line tells it
};

// A run of corvane-cli in this process, on a thread of its own from construction on.
class BackgroundRun {
 public:
  explicit BackgroundRun(const cli::CliOptions& options);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // As SIGINT or SIGTERM would.
  void Interrupt() { run_.Interrupt(); }
  // Waits for the end. A run that has not ended within `bound` fails the test, and is
  // then interrupted and waited for.
  Ended Wait(std::chrono::seconds bound = kRunEndsWithin);

 private:
  cli::CliRun run_;
  std::ostringstream err_;
  int status_ = -1;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
  std::thread thread_;
};

// Runs to the end; see BackgroundRun::Wait.
Ended RunCli(const cli::CliOptions& options, std::chrono::seconds bound = kRunEndsWithin);

// corvane-cli as a process of its own.
class CliProcess : public testing::CliProcess {
 public:
  CliProcess(const std::vector<std::string>& arguments, const TempDir& folder);
  // One whose files cannot grow beyond `fileSizeLimit` bytes: a write past it fails, as
  // on a full disk (the limit of the process, with the signal that would end it ignored).
  CliProcess(const std::vector<std::string>& arguments, const TempDir& folder,
             std::uintmax_t fileSizeLimit);
};

// The records of a CSV file, header first, each without the CR LF that ends it (a
// CR LF inside a quoted field stays in its record).
std::vector<std::string> Records(const std::string& csv);

// The lines of what a run printed that hold `text`.
std::vector<std::string> LinesWith(const std::string& err, std::string_view text);
// Those that tell a page is tried again, and those that tell it failed.
inline std::vector<std::string> RetryLines(const std::string& err) {
  return LinesWith(err, "; trying again in ");
}
inline std::vector<std::string> FailureLines(const std::string& err) {
  return LinesWith(err, "; the page failed");
}

// The request targets of the sample service for 東京都: its list pages, and the page of
// shop `number` (from 1), as far as they tell one page from another.
std::string ListTarget(std::string_view carrier);
std::string ShopTarget(std::string_view carrier, int number);
// The request target of the shop list of prefecture `code`, as far as it tells that
// prefecture's list from every other request.
std::string ListTarget(std::string_view carrier, int code);

// The sample service with `shopsPerPrefecture` shops, and in front of it a server that
// passes its answers on until it is told to misbehave.
class FaultyService {
 public:
  explicit FaultyService(int shopsPerPrefecture = 3);
  MisbehavingServer& Front() { return front_; }
  std::string BaseUrl() const { return front_.BaseUrl(); }
  // The file a run of `carrier` writes when nothing goes wrong, through the front server
  // (the file holds its addresses); the front server then forgets those requests.
  std::string CleanCsv(std::string_view carrier);

 private:
  sample::SampleServer sample_;
  MisbehavingServer front_;
};

}  // namespace corvane::faults
