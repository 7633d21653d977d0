/*
 * Runs one collection on the calling thread and keeps what a front end would have seen. A Recorder
 * observer copies the progress maximum, the steps, the status texts and the outcome into a
 * CollectedRun. Once the run returns, the output file and any part file are read back as bytes.
 * RequestLog is separate: a test server's pre-routing hook appends each target under a mutex, and
 * Targets copies them out. Recorder::Attach must be given the CollectionRun before Run, because
 * the status callback is handed that run.
 */
#include "support/run_harness.h"

namespace corvane::testing {

void RequestLog::Attach(httplib::Server& server) {
  // Recorded before the request is handled: a client that gives up before the answer
  // has still asked.
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(mutex_);
    targets_.push_back(request.target);
    // Returning Unhandled lets routing go on to the test's own handlers, so logging never answers
    // a request.
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

std::vector<std::string> RequestLog::Targets() const {
  // The copy is taken under the lock, so a test can read it while server threads keep appending.
  std::lock_guard lock(mutex_);
  return targets_;
}

namespace {

class Recorder : public RunObserver {
 public:
  Recorder(CollectedRun& run, const RunOptions& options) : run_(run), options_(options) {}
  void Attach(CollectionRun& run) { collection_ = &run; }

  void RunStarted(int prefectureCount) override { run_.progressMaximum = prefectureCount; }
  void PrefectureStarted(int position, int prefectureCount) override {
    run_.steps.emplace_back(position, prefectureCount);
  }
  void ShopsProgressed(const ShopProgress& progress) override {
    run_.statuses.push_back(codepage::Sjis(StatusText(progress)));
    // collection_ is dereferenced here, so it must have been set through Attach before any
    // progress is reported.
    if (options_.onStatus) options_.onStatus(*collection_, run_);
  }
  void RunEnded(const RunOutcome& outcome) override {
    run_.outcome = outcome;
    // A count rather than a flag lets a test tell one end notification from several.
    ++run_.endNotifications;
  }

 private:
  CollectedRun& run_;
  const RunOptions& options_;
  CollectionRun* collection_ = nullptr;
};

}  // namespace

CollectedRun RunCollector(const Collector& collector, const std::string& baseUrl,
                          const RunOptions& options) {
  TempDir folder;
  RunRequest request;
  request.collector = &collector;
  request.baseUrl = baseUrl;
  // Prefecture codes start at 1, so code 13 ticks slot 12; at() throws on code 0 or one past the
  // array.
  for (int code : options.prefectures) request.ticked.at(code - 1) = true;
  request.outputFile = options.outputFile.empty() ? folder / "out.csv" : options.outputFile;
  request.format = options.format;
  request.carrierKey = options.carrierKey;
  request.pause = std::chrono::milliseconds(0);
  request.retries = options.retries;
  request.download.caFile = Certificates().caFile;

  CollectedRun run;
  Recorder recorder(run, options);
  CollectionRun collection(request, recorder);
  recorder.Attach(collection);
  collection.Run();
  // The file may not exist when the run ended early, leaving csv empty; this read happens before
  // folder is removed on return.
  if (std::filesystem::is_regular_file(request.outputFile)) run.csv = ReadBytes(request.outputFile);
  if (!run.outcome.unfinishedFile.empty()) run.unfinished = ReadBytes(run.outcome.unfinishedFile);
  return run;
}

}  // namespace corvane::testing
