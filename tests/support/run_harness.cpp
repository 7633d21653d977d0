#include "support/run_harness.h"

namespace corvane::testing {

void RequestLog::Attach(httplib::Server& server) {
  // Recorded before the request is handled: a client that gives up before the answer
  // has still asked.
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::lock_guard lock(mutex_);
    targets_.push_back(request.target);
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

std::vector<std::string> RequestLog::Targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

namespace {

class Recorder : public RunObserver {
 public:
  Recorder(CollectedRun& run, const RunOptions& options) : run_(run), options_(options) {}
  void Attach(TMyThread& worker) { worker_ = &worker; }

  void SetupProgress(int maximum) override { run_.progressMaximum = maximum; }
  void StepProgress(int position, int maximum) override { run_.steps.emplace_back(position, maximum); }
  void ShowStatus(const std::string& statusText) override {
    run_.statuses.push_back(statusText);
    if (options_.onStatus) options_.onStatus(*worker_, run_);
  }
  void NotifyRunEnd(const RunOutcome& outcome) override {
    run_.outcome = outcome;
    ++run_.endNotifications;
  }

 private:
  CollectedRun& run_;
  const RunOptions& options_;
  TMyThread* worker_ = nullptr;
};

}  // namespace

CollectedRun RunCarrier(Carrier carrier, const std::string& baseUrl, const RunOptions& options) {
  TempDir folder;
  RunRequest request;
  request.carrier = carrier;
  for (int code : options.prefectures) request.ticked.at(code - 1) = true;
  request.outputFile = options.outputFile.empty() ? folder / "out.csv" : options.outputFile;
  request.tempFile = folder / "tmp.dat";
  request.endpoints.For(carrier) = baseUrl;
  request.pause = std::chrono::milliseconds(0);
  request.caFile = Certificates().caFile;

  CollectedRun run;
  Recorder recorder(run, options);
  TMyThread worker(request, recorder);
  recorder.Attach(worker);
  worker.Execute();
  if (std::filesystem::is_regular_file(request.outputFile)) run.csv = ReadBytes(request.outputFile);
  return run;
}

}  // namespace corvane::testing
