#include "run/collection_run.h"

#include <algorithm>
#include <exception>

#include "common/codepage.h"
#include "common/file_path.h"

namespace corvane {

namespace {

// The file that a run to `outputFile` writes and replaces: the one a link names.
std::filesystem::path ResolvedTarget(const std::filesystem::path& outputFile) {
  return LinkedFile(outputFile).value_or(outputFile);
}

// Why a page is tried again, or failed, for the user.
std::string FailureReason(const DownloadResult& result) {
  if (result.Received()) return "HTTP " + std::to_string(result.httpStatus);
  return result.error;
}

}  // namespace

std::vector<int> TickedPrefectures(const std::array<bool, kPrefectureCount>& ticked) {
  std::vector<int> codes;
  for (int code = 1; code <= kPrefectureCount; ++code) {
    if (ticked[code - 1]) codes.push_back(code);
  }
  return codes;
}

std::optional<UnfinishedRun> UnfinishedRecordBeside(const RunRequest& request) {
  const std::filesystem::path target = ResolvedTarget(request.outputFile);
  auto unfinished = LoadUnfinishedRun(UnfinishedRunFile(target));
  std::error_code error;
  const auto partLength = std::filesystem::file_size(ReplacingFile::PartFile(target), error);
  if (!unfinished || error || partLength < unfinished->bytes) return std::nullopt;
  return unfinished;
}

std::optional<UnfinishedRun> UnfinishedRunBeside(const RunRequest& request, std::string& why) {
  const auto unfinished = UnfinishedRecordBeside(request);
  if (!unfinished) {
    why = "there is no unfinished run of " + Utf8FromPath(request.outputFile) + " to continue";
    return std::nullopt;
  }
  why = WhyNotContinued(*unfinished, request.carrierKey, request.format, request.baseUrl,
                        TickedPrefectures(request.ticked));
  if (!why.empty()) return std::nullopt;
  return unfinished;
}

CollectionRun::CollectionRun(RunRequest request, RunObserver& observer, Synchronizer synchronize)
    : request_(std::move(request)), observer_(observer), synchronize_(std::move(synchronize)) {}

void CollectionRun::Run() {
  const auto started = std::chrono::steady_clock::now();
  try {
    CollectPrefectures();
  } catch (const std::exception& error) {
    outcome_.error = error.what();
  } catch (...) {
    outcome_.error = "unknown failure";
  }
  FinishFile();
  outcome_.end = EndOfRun();
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  synchronize_([this, outcome = outcome_] { observer_.RunEnded(outcome); });
}

// The lines written go into place in one step when every prefecture was read, or when
// the user stopped the run. A run that ended before (the service lost, a list page
// failed, the run failed) leaves the file it would have replaced as it was and keeps
// the lines it wrote in the part file, which a later run can continue; where it wrote
// none, only a file that did not exist is made, with the header line. A file that
// cannot be replaced at the end keeps the lines under a name of its own beside it; one
// that cannot be written (the disk full) keeps those of the prefectures read whole.
// A device or a pipe has neither a file to keep nor a part file: it is given whatever
// the run read, as at a stop.
void CollectionRun::FinishFile() {
  if (fileNotWritten_) {
    if (!fileOpened_) {
      outcome_.linesWritten = 0;
      return;
    }
    outcome_.fileProblem = file_.WriteProblem();
    KeepWholePrefectures();
    return;
  }
  if (!fileOpened_) return;
  std::error_code ignored;
  const bool endedEarly = !file_.WrittenDirectly() &&
                          (!outcome_.error.empty() || (!everyPrefectureRead_ && !stopRequested_));
  const bool anyLine = outcome_.linesWritten > 0;
  if (endedEarly && std::filesystem::exists(request_.outputFile, ignored)) {
    outcome_.previousFileKept = true;
    if (!anyLine) {
      file_.Discard();
      std::filesystem::remove(unfinishedRecord_, ignored);
      return;
    }
  }
  if (endedEarly && anyLine) {
    file_.Keep();
    outcome_.unfinishedFile = ReplacingFile::PartFile(ResolvedTarget(request_.outputFile));
    return;
  }
  const CommitResult committed = file_.Commit();
  if (committed.kind != CommitResult::Committed) {
    fileNotWritten_ = true;
    outcome_.fileProblem = committed.reason;
  }
  if (committed.kind == CommitResult::NotWritten) {
    KeepWholePrefectures();
    return;
  }
  outcome_.keptFile = committed.keptAs;
  std::filesystem::remove(unfinishedRecord_, ignored);
}

RunEnd CollectionRun::EndOfRun() const {
  if (!outcome_.error.empty()) return RunEnd::Failed;
  if (fileNotWritten_) return RunEnd::FileNotWritten;
  if (stopRequested_) return RunEnd::Cancelled;
  if (serviceLost_) return RunEnd::ServiceUnreachable;
  if (outcome_.linesWritten > 0) return RunEnd::LinesWritten;
  if (serviceFailedAPage_) return RunEnd::ServiceUnreachable;
  return RunEnd::NothingFound;
}

// Prefectures are collected in code order; a continued run starts after the ones its
// part file holds whole.
void CollectionRun::CollectPrefectures() {
  const Collector& collector = *request_.collector;
  for (const Column& column : collector.columns) {
    freshRow_.push_back(codepage::Sjis(column.initial));
  }
  if (!OpenFile()) return;

  DownloadOptions options = request_.download;
  options.shouldStop = [this] { return stopped_.load(); };
  downloader_ = std::make_unique<Downloader>(std::move(options));

  const std::vector<int>& prefectures = unfinished_.prefectures;
  const int count = static_cast<int>(prefectures.size());
  if (count == 0) {
    everyPrefectureRead_ = true;
    return;
  }
  synchronize_([this, count] { observer_.RunStarted(count); });
  timeLeft_.emplace(prefectures, unfinished_.prefecturesDone, TimeLeftEstimate::Clock::now());
  bool wholeSoFar = true;
  for (int position = unfinished_.prefecturesDone + 1; position <= count; ++position) {
    synchronize_([this, position, count] { observer_.PrefectureStarted(position, count); });
    wholeSoFar = CollectPrefecture(position) && wholeSoFar;
    if (wholeSoFar) NoteWholePrefectures(position);
    if (stopped_) break;
  }
  everyPrefectureRead_ = unfinished_.prefecturesDone == count;
}

// Creates the part file (or takes up the one of the run being continued) and the record
// of how far it is whole.
bool CollectionRun::OpenFile() {
  std::optional<std::uintmax_t> keptBytes;
  if (request_.continuing) {
    unfinished_ = *request_.continuing;
    keptBytes = unfinished_.bytes;
    outcome_.linesWritten = unfinished_.linesWritten;
    outcome_.pagesFailed = unfinished_.pagesFailed;
    outcome_.answersIncomplete = unfinished_.answersIncomplete;
  } else {
    unfinished_ = UnfinishedRun{request_.carrierKey, request_.format, request_.baseUrl,
                                TickedPrefectures(request_.ticked)};
  }
  const ShopFormat format{request_.format, request_.collector, request_.carrierKey};
  const OpenResult opened = file_.Open(request_.outputFile, format, keptBytes,
                                       outcome_.linesWritten > 0);
  if (opened != OpenResult::Opened) {
    fileNotWritten_ = true;
    outcome_.fileProblem = opened == OpenResult::InUse ? "another run is writing it"
                                                       : "the file could not be created";
    return false;
  }
  fileOpened_ = true;
  // A device or a pipe has no part file, so nothing to continue and no record.
  if (!file_.WrittenDirectly()) {
    unfinishedRecord_ = UnfinishedRunFile(ResolvedTarget(request_.outputFile));
  }
  if (request_.continuing) {
    recordWritten_ = unfinished_;
  } else {
    NoteWholePrefectures(0);
  }
  return true;
}

// Records that the part file holds the first `prefecturesDone` prefectures whole. A
// record that cannot be written costs only the chance to continue.
void CollectionRun::NoteWholePrefectures(int prefecturesDone) {
  if (unfinishedRecord_.empty()) return;
  const auto bytes = file_.Checkpoint();
  if (!bytes) return;
  unfinished_.prefecturesDone = prefecturesDone;
  unfinished_.bytes = *bytes;
  unfinished_.linesWritten = outcome_.linesWritten;
  unfinished_.pagesFailed = outcome_.pagesFailed;
  unfinished_.answersIncomplete = outcome_.answersIncomplete;
  if (SaveUnfinishedRun(unfinishedRecord_, unfinished_)) recordWritten_ = unfinished_;
}

// A file that could not be written (the disk full, say) keeps the prefectures its part
// file holds whole, as a run that ended early does, for a later run to continue once the
// trouble is mended; without one, no file holds a line.
void CollectionRun::KeepWholePrefectures() {
  std::error_code error;
  const std::filesystem::path part = ReplacingFile::PartFile(ResolvedTarget(request_.outputFile));
  const auto length = std::filesystem::file_size(part, error);
  if (recordWritten_ && recordWritten_->prefecturesDone > 0 && !error &&
      length >= recordWritten_->bytes) {
    file_.Keep();
    outcome_.linesWritten = recordWritten_->linesWritten;
    outcome_.unfinishedFile = part;
    outcome_.previousFileKept = std::filesystem::exists(request_.outputFile, error);
    return;
  }
  outcome_.linesWritten = 0;
  file_.Discard();
  std::filesystem::remove(unfinishedRecord_, error);
}

// A prefecture whose list states no shop, or that is stopped while it is listed, reports
// its counts once; otherwise every shop read is written and reported, up to the count
// the carrier states. A shop that a stop kept from being read in full is not written.
// True when the prefecture was read whole: its list pages arrived and every shop they
// gave was written, also where a shop's own page failed.
bool CollectionRun::CollectPrefecture(int position) {
  const int prefecture = unfinished_.prefectures[position - 1];
  ShopProgress progress;
  progress.shopName = request_.collector->shopName;
  progress.prefecture = prefecture;
  sentText_.Forget();
  const int failedBeforeList = outcome_.pagesFailed;
  const std::unique_ptr<ShopListing> shops =
      request_.collector->listShops(request_.baseUrl, prefecture, *this);
  bool listFailed = outcome_.pagesFailed > failedBeforeList;
  progress.shopsTotal = shops->StatedCount();
  timeLeft_->PrefectureListed(position, progress.shopsTotal);
  if (progress.shopsTotal < 1 || stopped_) {
    Report(progress, position);
    return !listFailed && !stopped_;
  }
  Row row = freshRow_;
  bool listEnded = false;
  while (progress.shopsDone < progress.shopsTotal && !stopped_) {
    const int failedBeforeShop = outcome_.pagesFailed;
    sentText_.NextShop();
    const ShopRead read = shops->ReadNextShop(row);
    if (read == ShopRead::Stopped) break;
    if (read == ShopRead::ListEnded) {
      listEnded = true;
      // Only a further list page is fetched when the list has no shop left.
      listFailed = listFailed || outcome_.pagesFailed > failedBeforeShop;
      break;
    }
    WriteRow(row);
    timeLeft_->ShopRead();
    ++progress.shopsDone;
    Report(progress, position);
    row = freshRow_;
  }
  outcome_.answersIncomplete += shops->ShopsWithoutEnd();
  // The list ran out before the count it states.
  if (listEnded) ++outcome_.answersIncomplete;
  return !listFailed && !fileNotWritten_ && (listEnded || progress.shopsDone == progress.shopsTotal);
}

// Every report also tells how far the whole run has come.
void CollectionRun::Report(ShopProgress& progress, int position) {
  progress.run.prefecturesDone = position - 1;
  progress.run.prefectureCount = static_cast<int>(unfinished_.prefectures.size());
  progress.run.shopsWritten = outcome_.linesWritten;
  progress.run.timeLeft =
      timeLeft_->TimeLeft(position, progress.shopsDone, TimeLeftEstimate::Clock::now());
  synchronize_([this, progress] { observer_.ShopsProgressed(progress); });
}

// A line that cannot be written stops the run.
void CollectionRun::WriteRow(const Row& row) {
  if (!file_.Write(row, sentText_)) {
    fileNotWritten_ = true;
    stopped_ = true;
    return;
  }
  ++outcome_.linesWritten;
}

// The one place that decides what a collector gets of a page: a page that could not be
// fetched, or was answered with another status than a success (2xx), is handed on as a
// failure without its body, so an error page is never read as the carrier's answer. A
// page that gave nothing while the run was stopping is handed on as stopped.
FetchedPage CollectionRun::Fetch(const std::string& url, PageKind kind, Pause pause) {
  if (stopped_) return FetchedPage::Stop();
  DownloadResult result = DownloadWithRetries(url);
  const bool failed = result.PageFailed();
  if (result.ServiceUnreachable()) serviceFailedAPage_ = true;
  if (failed) {
    const FailedPage page{url, FailureReason(result)};
    synchronize_([this, page] { observer_.PageFailed(page); });
  }
  NotePage(failed);
  if (pause == Pause::After) Wait(request_.pause);
  if (failed || !result.Received()) {
    return stopped_ ? FetchedPage::Stop() : FetchedPage::Failure();
  }
  if (!ArrivedWhole(result.body, kind)) ++outcome_.answersIncomplete;
  text::Page page(std::move(result.body));
  // The code page 932 CSV holds the rules' bytes alone.
  if (request_.format != OutputFormat::Csv) sentText_.Note(page);
  return FetchedPage::Answer(static_cast<int>(result.httpStatus), std::move(page));
}

// A transient failure is tried again, after the run's pause doubled for every try, or
// the answer's Retry-After when that is longer; never after more than a minute.
DownloadResult CollectionRun::DownloadWithRetries(const std::string& url) {
  const int tries = 1 + std::max(0, request_.retries);
  for (int attempt = 1;; ++attempt) {
    DownloadResult result = downloader_->Download(url);
    NoteConnection(result);
    if (attempt == tries || !result.Transient() || stopped_) return result;

    const std::chrono::milliseconds doubledPause = request_.pause * (1 << attempt);
    // Clamped before it becomes milliseconds, which a huge Retry-After would overflow.
    const std::chrono::milliseconds retryAfter =
        std::chrono::seconds(std::min<long>(result.retryAfterSeconds, kLongestRetryWait.count()));
    RetryNotice notice{url, FailureReason(result), attempt + 1, tries,
                       std::min<std::chrono::milliseconds>(std::max(doubledPause, retryAfter),
                                                           kLongestRetryWait)};
    synchronize_([this, notice] { observer_.PageRetried(notice); });
    if (!Wait(notice.wait)) return result;
  }
}

// The service is taken for lost after too many connection failures in a row.
void CollectionRun::NoteConnection(const DownloadResult& result) {
  if (!result.ConnectionFailed()) {
    connectionFailuresInARow_ = 0;
    return;
  }
  if (++connectionFailuresInARow_ >= kConnectionFailuresEndingARun) {
    serviceLost_ = true;
    Stop();
  }
}

// So is it after too many failed pages in a row.
void CollectionRun::NotePage(bool failed) {
  if (!failed) {
    failedPagesInARow_ = 0;
    return;
  }
  ++outcome_.pagesFailed;
  if (++failedPagesInARow_ >= kFailedPagesEndingARun) {
    serviceLost_ = true;
    Stop();
  }
}

bool CollectionRun::Wait(std::chrono::milliseconds duration) {
  if (duration.count() > 0) {
    std::unique_lock lock(waitMutex_);
    wake_.wait_for(lock, duration, [this] { return stopped_.load(); });
  }
  return !stopped_;
}

void CollectionRun::Stop() {
  {
    std::lock_guard lock(waitMutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

void CollectionRun::RequestStop() {
  stopRequested_ = true;
  Stop();
}

}  // namespace corvane
