/*
 * Runs one collection: Execute calls RunCollection, which opens the output, writes the header and
 * hands each ticked prefecture to the carrier's collector. It then reports the outcome to the
 * observer through the synchronizer. Collectors call back FetchPage, ShowStatus, ResetRow and
 * WriteRow, which share state_ and outcome_. Terminate sets the stop flags and wakes any Pause.
 */
#include "run/worker.h"

#include <exception>
#include <system_error>

#include "collectors/au/au.h"
#include "collectors/docomo/docomo.h"
#include "collectors/softbank/softbank.h"
#include "common/codepage.h"

namespace corvane {

namespace {

DownloadOptions OptionsFor(const RunRequest& request, const std::atomic<bool>& stopped) {
  DownloadOptions options;
  options.caFile = request.caFile;
  // The check reads stopped_ by reference, so a download sees a stop set later by Terminate or
  // WriteRow.
  options.shouldStop = [&stopped] { return stopped.load(); };
  return options;
}

}  // namespace

TMyThread::TMyThread(RunRequest request, RunObserver& observer, Synchronizer synchronize)
    : request_(std::move(request)),
      observer_(observer),
      synchronize_(std::move(synchronize)),
      downloader_(OptionsFor(request_, stopped_)) {}

void TMyThread::Execute() {
  const auto started = std::chrono::steady_clock::now();
  try {
    RunCollection();
  } catch (const std::exception& error) {
    outcome_.Error = error.what();
  } catch (...) {
    outcome_.Error = "unknown failure";
  }
  std::error_code ignored;
  // The temporary page file is removed whatever happened, its errors ignored.
  std::filesystem::remove(request_.tempFile, ignored);

  outcome_.Cancelled = stopRequested_;
  // Any written line makes RunResult 1, even after errors or a stop; 9 is set only when nothing
  // was written.
  if (outcome_.LinesWritten > 0) {
    outcome_.RunResult = 1;
  } else if (outcome_.ServiceUnreachable) {
    outcome_.RunResult = 9;
  }
  outcome_.Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  Synchronize([this] { observer_.NotifyRunEnd(outcome_); });
}

void TMyThread::RunCollection() {
  state_.PrefectureCodes.clear();
  for (int code = 1; code <= kPrefectureCount; ++code) {
    if (request_.ticked[code - 1]) state_.PrefectureCodes.push_back(PrefectureCode(code));
  }
  // A failed open or header write ends the run before any prefecture; Close is still called.
  if (!state_.OutputFile.Open(request_.outputFile) ||
      !state_.OutputFile.WriteLine(HeaderLine(request_.carrier))) {
    outcome_.FileNotWritten = true;
    state_.OutputFile.Close();
    return;
  }

  const int count = static_cast<int>(state_.PrefectureCodes.size());
  if (count > 0) {
    Synchronize([this, count] { observer_.SetupProgress(count); });
    for (int j = 0; j < count; ++j) {
      state_.PrefectureIndex = j;
      Synchronize([this, j, count] { observer_.StepProgress(j + 1, count); });
      CollectPrefecture();
      // Checked after each prefecture, so a stop ends the loop only once the current collector
      // returns.
      if (Terminated()) break;
    }
  }

  if (!state_.OutputFile.Close()) outcome_.FileNotWritten = true;
  state_.PrefectureCodes.clear();
}

void TMyThread::CollectPrefecture() {
  switch (request_.carrier) {
    case Carrier::Docomo: CollectDocomo(*this); break;
    case Carrier::Au: CollectAu(*this); break;
    case Carrier::SoftBank: CollectSoftBank(*this); break;
  }
}

void TMyThread::Terminate() {
  // stopRequested_ marks only Terminate; WriteRow also sets stopped_ on a write failure, and only
  // the former is reported as Cancelled.
  stopRequested_ = true;
  {
    // Setting stopped_ under the mutex keeps Pause from missing the wake between testing its
    // predicate and waiting.
    std::lock_guard lock(pauseMutex_);
    stopped_ = true;
  }
  pauseWake_.notify_all();
}

bool TMyThread::Terminated() const { return stopped_; }

void TMyThread::Synchronize(const std::function<void()>& procedure) { synchronize_(procedure); }

text::TextList TMyThread::FetchPage(const std::string& url, bool pause) {
  const DownloadResult result = downloader_.DownloadToFile(url, request_.tempFile);
  if (result.PageFailed()) ++outcome_.PagesFailed;
  if (result.ServiceUnreachable()) outcome_.ServiceUnreachable = true;
  if (pause) Pause();
  return text::ReadLines(request_.tempFile);
}

void TMyThread::Pause() {
  // The wait ends early once stopped_ is set.
  if (request_.pause.count() <= 0) return;
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, request_.pause, [this] { return stopped_.load(); });
}

std::string TMyThread::StatusText() const {
  static const std::string kSeparator = " - ";
  static const std::string kFetching = codepage::Sjis(" 取得中 ");
  static const std::string kOf = codepage::Sjis("件/");
  static const std::string kShops = codepage::Sjis("件");

  std::string status = CarrierName(request_.carrier);
  if (state_.PrefectureIndex < static_cast<int>(state_.PrefectureCodes.size())) {
    const std::string name =
        PrefectureNameOfCode(state_.PrefectureCodes[state_.PrefectureIndex]);
    if (!name.empty()) status += kSeparator + name;
  }
  status += kFetching + std::to_string(state_.ShopDone) + kOf +
            std::to_string(state_.ShopTotal) + kShops;
  return status;
}

void TMyThread::ShowStatus() {
  const std::string status = StatusText();
  Synchronize([this, &status] { observer_.ShowStatus(status); });
}

void TMyThread::ResetRow(int n, int first, int last) {
  static const std::string kDash = codepage::Sjis("－");
  for (int i = 0; i < n; ++i) {
    // Fields first..last inclusive get the dash and the rest are emptied; e.g. n 4, first 1, last
    // 2 gives "", dash, dash, "".
    if (i >= first && i <= last) {
      state_.RowFields[i] = kDash;
    } else {
      state_.RowFields[i].clear();
    }
  }
}

void TMyThread::WriteRow(int n) {
  // A failed write stops the run through stopped_, without counting the line.
  if (!state_.OutputFile.WriteRaw(FormatRow(state_.RowFields.data(), n))) {
    outcome_.FileNotWritten = true;
    stopped_ = true;
    return;
  }
  ++outcome_.LinesWritten;
}

}  // namespace corvane
