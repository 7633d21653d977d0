// One collection run: the output file, the prefecture loop over the carrier's collector,
// the pages, the progress reports and the outcome. It owns no thread: the front end
// decides where Run is called (the window on a thread of its own, the command line and
// the tests on the calling thread).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/download.h"
#include "run/collector.h"
#include "run/output_format.h"
#include "run/prefectures.h"
#include "run/run_observer.h"
#include "run/sent_text.h"
#include "run/shop_file.h"
#include "run/time_left.h"
#include "run/unfinished_run.h"

namespace corvane {

// What a front end asks of one run.
struct RunRequest {
  const Collector* collector = nullptr;
  std::string baseUrl;                          // scheme://host[:port] of its service
  std::array<bool, kPrefectureCount> ticked{};  // index = prefecture code - 1
  std::filesystem::path outputFile;
  OutputFormat format = OutputFormat::Csv;
  std::string carrierKey;  // how a GeoJSON file names the carrier, e.g. "docomo"
  std::chrono::milliseconds pause{300};  // after each download the collector pauses for
  // Further tries of a page after a transient failure; 0 tries every page once.
  int retries = 2;
  DownloadOptions download;  // trust anchors and limits; the stop is the run's own
  // The unfinished run this one continues (UnfinishedRunBeside): its part file is kept
  // as far as it is whole, and its prefectures done are not asked for again.
  std::optional<UnfinishedRun> continuing;
};

// The codes of the ticked prefectures, in code order.
std::vector<int> TickedPrefectures(const std::array<bool, kPrefectureCount>& ticked);

// The record of an unfinished run beside the output file of `request`, with a part file
// long enough for it, whatever run it was; nothing when there is none.
std::optional<UnfinishedRun> UnfinishedRecordBeside(const RunRequest& request);

// The unfinished run that a run of `request` would continue: the record beside its
// output file, with a part file long enough for it. Nothing, with `why` set, when there
// is none or it was another carrier's, format's, service's or prefectures'.
std::optional<UnfinishedRun> UnfinishedRunBeside(const RunRequest& request, std::string& why);

// A run that fails at connection level this many times in a row ends as not reachable.
inline constexpr int kConnectionFailuresEndingARun = 10;
// So does a run of which this many pages in a row failed, whatever the cause, after
// their tries: a service that answers every page with an error.
inline constexpr int kFailedPagesEndingARun = 10;
// The longest wait before a page is tried again, whatever its Retry-After says.
inline constexpr std::chrono::seconds kLongestRetryWait{60};

class CollectionRun : private PageSource {
 public:
  CollectionRun(RunRequest request, RunObserver& observer, Synchronizer synchronize = RunInline);
  CollectionRun(const CollectionRun&) = delete;
  CollectionRun& operator=(const CollectionRun&) = delete;

  // Collects every ticked prefecture in code order and reports the outcome. Whatever
  // happens, the observer hears RunEnded exactly once.
  void Run();

  // Asks the run to stop after the shop it is reading; safe from any thread.
  void RequestStop();
  bool StopRequested() const { return stopRequested_; }

  // How the run ended, once Run has returned.
  const RunOutcome& Outcome() const { return outcome_; }

 private:
  void CollectPrefectures();
  bool OpenFile();
  bool CollectPrefecture(int position);
  void NoteWholePrefectures(int prefecturesDone);
  void FinishFile();
  void KeepWholePrefectures();
  RunEnd EndOfRun() const;
  void Report(ShopProgress& progress, int position);
  void WriteRow(const Row& row);
  FetchedPage Fetch(const std::string& url, PageKind kind, Pause pause) override;
  DownloadResult DownloadWithRetries(const std::string& url);
  void NoteConnection(const DownloadResult& result);
  void NotePage(bool failed);
  // Waits, or less when the run is stopped; false when it was stopped.
  bool Wait(std::chrono::milliseconds duration);
  void Stop();

  RunRequest request_;
  RunObserver& observer_;
  Synchronizer synchronize_;
  RunOutcome outcome_;
  // Some page's every try failed to connect or was answered 429 or 5xx.
  bool serviceFailedAPage_ = false;
  bool serviceLost_ = false;         // too many connections or pages failed in a row
  bool fileNotWritten_ = false;
  bool fileOpened_ = false;
  // Every prefecture asked for was read whole, also where some of its shops' pages
  // failed; a run that ends otherwise leaves the file it would replace as it was.
  bool everyPrefectureRead_ = false;
  UnfinishedRun unfinished_;  // how far the part file is whole, as recorded beside it
  std::filesystem::path unfinishedRecord_;
  // The record as it was last written beside the part file (a record that could not be
  // written leaves the one before).
  std::optional<UnfinishedRun> recordWritten_;
  int connectionFailuresInARow_ = 0;
  int failedPagesInARow_ = 0;
  ShopFile file_;
  // The lines of the prefecture's list and of the shop being read that code page 932
  // changes characters of.
  SentText sentText_;
  Row freshRow_;  // the columns' initial values, code page 932
  std::optional<TimeLeftEstimate> timeLeft_;
  std::unique_ptr<Downloader> downloader_;

  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> stopped_{false};  // asked to stop, a write failed, or the service lost
  std::mutex waitMutex_;
  std::condition_variable wake_;
};

}  // namespace corvane
