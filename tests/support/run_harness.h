// Runs a whole collection against a fake carrier service and keeps what a front end
// would have seen: the CSV bytes, the status texts, the progress and the end.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "run/collection_run.h"
#include "support/test_support.h"

namespace corvane::testing {

// Every request target ("/path?query") a fake service received, in order.
class RequestLog {
 public:
  // Records every request of `server` (call before Start).
  void Attach(httplib::Server& server);
  std::vector<std::string> Targets() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
};

struct CollectedRun {
  RunOutcome outcome;
  std::string csv;                    // the file's bytes, whatever its format
  std::string unfinished;  // the part file's bytes, when the run ended before its end
  std::vector<std::string> statuses;  // status texts, code page 932 as the CSV file's
  std::vector<std::pair<int, int>> steps;  // (position, maximum) of each progress step
  int progressMaximum = -1;
  int endNotifications = 0;
};

struct RunOptions {
  std::vector<int> prefectures = {13};
  // Called after each status report, with the run, e.g. to ask it to stop.
  std::function<void(CollectionRun&, const CollectedRun&)> onStatus;
  std::filesystem::path outputFile;  // empty: a file in a fresh temporary folder
  OutputFormat format = OutputFormat::Csv;
  std::string carrierKey;  // as a GeoJSON file names the carrier
  // Further tries of a failed page; none by default, so that a test sees every request
  // of the collector once.
  int retries = 0;
};

// Collects with `collector` from `baseUrl` (pause 0, the tests' certificate authority
// trusted) on the calling thread.
CollectedRun RunCollector(const Collector& collector, const std::string& baseUrl,
                          const RunOptions& options = {});

}  // namespace corvane::testing
