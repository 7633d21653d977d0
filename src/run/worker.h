// The worker of one collection run, and the context every collector works in. The front
// end decides where Execute runs: the window on a thread of its own, the command line
// and the tests on the calling thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "common/download.h"
#include "common/text.h"
#include "run/carrier.h"
#include "run/prefectures.h"
#include "run/run_observer.h"
#include "run/run_state.h"

namespace corvane {

// What a front end asks of one run.
struct RunRequest {
  Carrier carrier = Carrier::Docomo;
  std::array<bool, kPrefectureCount> ticked{};  // index = prefecture code - 1
  std::filesystem::path outputFile;
  std::filesystem::path tempFile;  // every download of the run goes here
  Endpoints endpoints;
  std::chrono::milliseconds pause{300};  // after each download but the au shop list
  std::filesystem::path caFile;          // extra trust anchors; empty: the system's
};

class TMyThread {
 public:
  TMyThread(RunRequest request, RunObserver& observer, Synchronizer synchronize = RunInline);
  TMyThread(const TMyThread&) = delete;
  TMyThread& operator=(const TMyThread&) = delete;

  // The thread body, run on whichever thread the front end chose: the run, the removal of the temporary file, the end report.
  void Execute();
  // The run driver: the CSV file, the prefecture loop and the dispatch to a collector.
  void RunCollection();

  // Asks the run to stop after its current unit of work; safe from any thread.
  void Terminate();
  bool Terminated() const;
  void Synchronize(const std::function<void()>& procedure);

  RunState& State() { return state_; }
  const RunRequest& Request() const { return request_; }
  const RunOutcome& Outcome() const { return outcome_; }
  // The base address of the run's carrier, e.g. "https://www.au.com".
  const std::string& BaseUrl() const { return request_.endpoints.For(request_.carrier); }

  // Downloads `url` into the temporary file, waits the run's pause when asked, and
  // returns the lines of the file (none when the download left no file).
  text::TextList FetchPage(const std::string& url, bool pause = true);

  // Reports the status text for ShopDone and ShopTotal of the current prefecture.
  void ShowStatus();
  // The status text itself, code page 932.
  std::string StatusText() const;

  // Sets RowFields 0 to n - 1 to the empty text, those from first to last to "－".
  void ResetRow(int n, int first = -1, int last = -1);
  // Writes RowFields 0 to n - 1 as one line. A failed write stops the run.
  void WriteRow(int n);

 private:
  void Pause();
  void CollectPrefecture();

  RunRequest request_;
  RunObserver& observer_;
  Synchronizer synchronize_;
  RunState state_;
  RunOutcome outcome_;
  Downloader downloader_;

  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopped_{false};  // asked to stop, or a write failed
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
};

}  // namespace corvane
