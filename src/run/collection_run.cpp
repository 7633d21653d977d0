#include "run/collection_run.h"

#include <exception>

#include "common/codepage.h"

namespace corvane {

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
  file_.Close();
  outcome_.cancelled = stopRequested_;
  outcome_.end = EndOfRun();
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  synchronize_([this] { observer_.RunEnded(outcome_); });
}

RunEnd CollectionRun::EndOfRun() const {
  if (!outcome_.error.empty()) return RunEnd::Failed;
  if (fileNotWritten_) return RunEnd::FileNotWritten;
  if (outcome_.linesWritten > 0) return RunEnd::LinesWritten;
  if (serviceUnreachable_) return RunEnd::ServiceUnreachable;
  return RunEnd::NothingFound;
}

void CollectionRun::CollectPrefectures() {
  const Collector& collector = *request_.collector;
  for (const Column& column : collector.columns) {
    freshRow_.push_back(codepage::Sjis(column.initial));
  }
  if (!file_.Open(request_.outputFile) || !file_.WriteLine(HeaderLine(collector.columns))) {
    fileNotWritten_ = true;
    return;
  }

  DownloadOptions options;
  options.caFile = request_.caFile;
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
  if (!file_.Close()) fileNotWritten_ = true;
}

// A prefecture whose list states no shop, or that is stopped while it is listed, reports
// its counts once; otherwise every shop read is written and reported, up to the count
// the carrier states.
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
  while (progress.shopsDone < progress.shopsTotal && !stopped_ && shops->ReadNextShop(row)) {
    WriteRow(row);
    ++progress.shopsDone;
    Report(progress);
    row = freshRow_;
  }
}

void CollectionRun::Report(const ShopProgress& progress) {
  synchronize_([this, &progress] { observer_.ShopsProgressed(progress); });
}

// A line that cannot be written stops the run.
void CollectionRun::WriteRow(const Row& row) {
  if (!file_.WriteRaw(FormatRow(row))) {
    fileNotWritten_ = true;
    stopped_ = true;
    return;
  }
  ++outcome_.linesWritten;
}

text::Page CollectionRun::Fetch(const std::string& url, Pause pause) {
  if (stopped_) return {};
  DownloadResult result = downloader_->Download(url);
  if (result.PageFailed()) ++outcome_.pagesFailed;
  if (result.ServiceUnreachable()) serviceUnreachable_ = true;
  if (pause == Pause::After) WaitPause();
  if (stopped_ || !result.Received()) return {};
  return text::Page(std::move(result.body));
}

void CollectionRun::WaitPause() {
  if (request_.pause.count() <= 0) return;
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, request_.pause, [this] { return stopped_.load(); });
}

void CollectionRun::RequestStop() {
  stopRequested_ = true;
  {
    std::lock_guard lock(pauseMutex_);
    stopped_ = true;
  }
  pauseWake_.notify_all();
}

}  // namespace corvane
