#include "run/collection_run.h"

#include <algorithm>
#include <exception>

#include "common/codepage.h"

namespace corvane {

namespace {

// Why a page is tried again, for the user.
std::string RetryReason(const DownloadResult& result) {
  if (result.Received()) return "HTTP " + std::to_string(result.httpStatus);
  return result.error;
}

}  // namespace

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
  outcome_.cancelled = stopRequested_;
  FinishFile();
  outcome_.end = EndOfRun();
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  synchronize_([this] { observer_.RunEnded(outcome_); });
}

// The lines written go into place in one step. A run that could not write them all, or
// that reached no service at all, leaves the file it would have replaced as it was.
void CollectionRun::FinishFile() {
  if (fileNotWritten_) {
    file_.Discard();
    return;
  }
  std::error_code ignored;
  if (EndOfRun() == RunEnd::ServiceUnreachable && pagesReceived_ == 0 &&
      std::filesystem::exists(request_.outputFile, ignored)) {
    file_.Discard();
    outcome_.previousFileKept = true;
    return;
  }
  if (!file_.Commit()) fileNotWritten_ = true;
}

RunEnd CollectionRun::EndOfRun() const {
  if (!outcome_.error.empty()) return RunEnd::Failed;
  if (fileNotWritten_) return RunEnd::FileNotWritten;
  if (serviceLost_) return RunEnd::ServiceUnreachable;
  if (outcome_.linesWritten > 0) return RunEnd::LinesWritten;
  if (serviceUnreachable_) return RunEnd::ServiceUnreachable;
  return RunEnd::NothingFound;
}

void CollectionRun::CollectPrefectures() {
  const Collector& collector = *request_.collector;
  for (const Column& column : collector.columns) {
    freshRow_.push_back(codepage::Sjis(column.initial));
  }
  if (!file_.Open(request_.outputFile,
                  ShopFormat{request_.format, &collector, request_.carrierKey})) {
    fileNotWritten_ = true;
    return;
  }

  DownloadOptions options = request_.download;
  options.shouldStop = [this] { return stopped_.load(); };
  downloader_ = std::make_unique<Downloader>(std::move(options));

  std::vector<int> prefectures;
  for (int code = 1; code <= kPrefectureCount; ++code) {
    if (request_.ticked[code - 1]) prefectures.push_back(code);
  }
  const int count = static_cast<int>(prefectures.size());
  if (count == 0) return;
  synchronize_([this, count] { observer_.RunStarted(count); });
  for (int position = 1; position <= count; ++position) {
    synchronize_([this, position, count] { observer_.PrefectureStarted(position, count); });
    CollectPrefecture(prefectures[position - 1]);
    if (stopped_) break;
  }
}

// A prefecture whose list states no shop, or that is stopped while it is listed, reports
// its counts once; otherwise every shop read is written and reported, up to the count
// the carrier states. A shop that a stop kept from being read in full is not written.
void CollectionRun::CollectPrefecture(int prefecture) {
  ShopProgress progress{request_.collector->shopName, prefecture, 0, 0};
  const std::unique_ptr<ShopListing> shops =
      request_.collector->listShops(request_.baseUrl, prefecture, *this);
  progress.shopsTotal = shops->StatedCount();
  if (progress.shopsTotal < 1 || stopped_) {
    Report(progress);
    return;
  }
  Row row = freshRow_;
  bool listEnded = false;
  while (progress.shopsDone < progress.shopsTotal && !stopped_) {
    readInterrupted_ = false;
    if (!shops->ReadNextShop(row)) {
      listEnded = true;
      break;
    }
    if (readInterrupted_) break;
    WriteRow(row);
    ++progress.shopsDone;
    Report(progress);
    row = freshRow_;
  }
  outcome_.answersIncomplete += shops->ShopsWithoutEnd();
  // The list ran out before the count it states.
  if (listEnded) ++outcome_.answersIncomplete;
}

void CollectionRun::Report(const ShopProgress& progress) {
  synchronize_([this, &progress] { observer_.ShopsProgressed(progress); });
}

// A line that cannot be written stops the run.
void CollectionRun::WriteRow(const Row& row) {
  if (!file_.Write(row)) {
    fileNotWritten_ = true;
    stopped_ = true;
    return;
  }
  ++outcome_.linesWritten;
}

text::Page CollectionRun::Fetch(const std::string& url, PageKind kind, Pause pause) {
  if (stopped_) {
    readInterrupted_ = true;
    return {};
  }
  DownloadResult result = DownloadWithRetries(url);
  if (result.PageFailed()) ++outcome_.pagesFailed;
  if (result.ServiceUnreachable()) serviceUnreachable_ = true;
  if (pause == Pause::After) Wait(request_.pause);
  if (!result.Received()) {
    if (stopped_) readInterrupted_ = true;
    return {};
  }
  ++pagesReceived_;
  if (result.httpStatus < 400 && !ArrivedWhole(result.body, kind)) ++outcome_.answersIncomplete;
  return text::Page(std::move(result.body));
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
    const std::chrono::milliseconds retryAfter = std::chrono::seconds(result.retryAfterSeconds);
    RetryNotice notice{url, RetryReason(result), attempt + 1, tries,
                       std::min<std::chrono::milliseconds>(std::max(doubledPause, retryAfter),
                                                           kLongestRetryWait)};
    synchronize_([this, &notice] { observer_.PageRetried(notice); });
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
