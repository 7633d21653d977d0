#include "cli/cli_progress.h"

#include <algorithm>
#include <iomanip>
#include <utility>

#include "common/codepage.h"

namespace corvane::cli {

namespace {

// The columns a character takes on a terminal: two for the wide characters of East Asian
// scripts (kana, kanji, hangul, full-width forms), one for the others.
int ColumnsOf(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The bytes of `line` (UTF-8) that fit in `columns` columns of a terminal.
std::size_t BytesWithin(std::string_view line, int columns) {
  int used = 0;
  std::size_t fitting = 0;
  while (fitting < line.size()) {
    std::size_t next = fitting;
    const auto character = codepage::NextUtf8CodePoint(line, next);
    if (!character) ++next;
    used += character ? ColumnsOf(*character) : 1;
    if (used > columns) break;
    fitting = next;
  }
  return fitting;
}

// "13/47 prefectures, 345 shops, about 4 min 5 s left"
std::string WholeRunText(int prefecturesDone, int prefectureCount, long shops,
                         const std::optional<std::chrono::seconds>& timeLeft) {
  return std::to_string(prefecturesDone) + "/" + std::to_string(prefectureCount) +
         " prefectures, " + std::to_string(shops) + " shops, " + TimeLeftText(timeLeft);
}

}  // namespace

std::string TimeLeftText(const std::optional<std::chrono::seconds>& timeLeft) {
  if (!timeLeft) return "estimating the time left";
  const long total = std::max<long>(0, timeLeft->count());
  const long hours = total / 3600;
  const long minutes = total % 3600 / 60;
  const long seconds = total % 60;
  std::string text = "about ";
  if (hours > 0) {
    text += std::to_string(hours) + " h " + std::to_string(minutes) + " min";
  } else if (minutes > 0) {
    text += std::to_string(minutes) + " min " + std::to_string(seconds) + " s";
  } else {
    text += std::to_string(seconds) + " s";
  }
  return text + " left";
}

class ProgressDisplay::CarrierObserver : public RunObserver {
 public:
  CarrierObserver(ProgressDisplay& display, std::size_t index) : display_(display), index_(index) {}

  void RunStarted(int prefectureCount) override { display_.Started(index_, prefectureCount); }
  void PrefectureStarted(int, int) override { display_.PrefectureStarted(index_); }
  void ShopsProgressed(const ShopProgress& progress) override {
    display_.Progressed(index_, progress);
  }
  void PageRetried(const RetryNotice& notice) override { display_.Retried(notice); }
  void PageFailed(const FailedPage& page) override { display_.Failed(page); }
  void RunEnded(const RunOutcome&) override { display_.Ended(index_); }

 private:
  ProgressDisplay& display_;
  std::size_t index_;
};

ProgressDisplay::ProgressDisplay(std::ostream& err, bool terminal, bool quiet, bool several,
                                 std::vector<std::string_view> shopNames, TerminalWidth width)
    : err_(err), terminal_(terminal), quiet_(quiet), several_(several), width_(std::move(width)) {
  for (std::size_t index = 0; index < shopNames.size(); ++index) {
    carriers_.emplace_back().shopName = shopNames[index];
    observers_.push_back(std::make_unique<CarrierObserver>(*this, index));
  }
}

ProgressDisplay::~ProgressDisplay() = default;

RunObserver& ProgressDisplay::ObserverOf(std::size_t index) { return *observers_.at(index); }

void ProgressDisplay::Synchronize(const std::function<void()>& report) {
  std::lock_guard lock(mutex_);
  report();
}

void ProgressDisplay::Finish() {
  std::lock_guard lock(mutex_);
  if (boardLines_ > 0) err_ << '\n' << std::flush;
  boardLines_ = 0;
}

void ProgressDisplay::Started(std::size_t index, int prefectureCount) {
  carriers_[index].run.prefectureCount = prefectureCount;
}

void ProgressDisplay::PrefectureStarted(std::size_t index) { FinishLine(index); }

// The status is formatted only when it is shown: at once on a terminal, otherwise only
// the last of each prefecture, and never when quiet.
void ProgressDisplay::Progressed(std::size_t index, const ShopProgress& progress) {
  if (quiet_) return;
  carriers_[index].last = progress;
  carriers_[index].run = progress.run;
  if (terminal_) DrawBoard();
}

// A page tried again: a line of its own above the status.
void ProgressDisplay::Retried(const RetryNotice& notice) {
  if (quiet_) return;
  EraseBoard();
  err_ << "corvane-cli: " << notice.url << ": " << notice.reason << "; trying again in "
       << std::fixed << std::setprecision(1)
       << std::chrono::duration<double>(notice.wait).count() << " s (try " << notice.nextTry
       << " of " << notice.tries << ")\n"
       << std::flush;
  if (terminal_) DrawBoard();
}

void ProgressDisplay::Failed(const FailedPage& page) {
  if (quiet_) return;
  EraseBoard();
  err_ << "corvane-cli: " << page.url << ": " << page.reason << "; the page failed\n"
       << std::flush;
  if (terminal_) DrawBoard();
}

void ProgressDisplay::Ended(std::size_t index) {
  CarrierState& carrier = carriers_[index];
  carrier.ended = true;
  carrier.run.prefecturesDone = carrier.run.prefectureCount;
  FinishLine(index);
  if (terminal_ && several_ && !quiet_) DrawBoard();
}

// Ends a carrier's prefecture: its last status becomes a line of its own, without the
// whole run beside it. With several carriers on a terminal the board keeps it instead.
void ProgressDisplay::FinishLine(std::size_t index) {
  CarrierState& carrier = carriers_[index];
  if (!carrier.last || (terminal_ && several_)) return;
  EraseBoard();
  err_ << StatusText(*carrier.last) << '\n' << std::flush;
  carrier.last.reset();
}

// Redraws the status in place: with one carrier its status and the whole run on one
// line, or on two where one is too narrow; with several a line for each and one for the
// whole run. A line longer than the terminal is wide would be broken by the terminal, and
// the next redraw would go up too few lines: each is cut to one column less than the
// width (a line that fills the last column leaves the cursor waiting to wrap).
void ProgressDisplay::DrawBoard() {
  const int columns = width_ ? width_() - 1 : 0;
  std::vector<std::string> lines;
  if (!several_) {
    const CarrierState& carrier = carriers_.front();
    if (!carrier.last) return;
    const std::string status = StatusText(*carrier.last);
    const std::string wholeRun =
        WholeRunText(carrier.run.prefecturesDone, carrier.run.prefectureCount,
                     carrier.run.shopsWritten, carrier.run.timeLeft);
    const std::string line = status + "  " + wholeRun;
    if (columns <= 0 || BytesWithin(line, columns) == line.size()) {
      lines.push_back(line);
    } else {
      lines.push_back(status);
      lines.push_back(wholeRun);
    }
  } else {
    for (const CarrierState& carrier : carriers_) {
      std::string line = carrier.last ? StatusText(*carrier.last) : std::string(carrier.shopName);
      lines.push_back(carrier.ended ? line + " (ended)" : line);
    }
    lines.push_back(WholeRunLine());
  }
  std::string board;
  if (boardLines_ > 1) board += "\x1b[" + std::to_string(boardLines_ - 1) + "A";
  board += '\r';
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (columns > 0) lines[k].resize(BytesWithin(lines[k], columns));
    board += lines[k] + "\x1b[K";
    if (k + 1 < lines.size()) board += '\n';
  }
  err_ << board << std::flush;
  boardLines_ = static_cast<int>(lines.size());
}

void ProgressDisplay::EraseBoard() {
  if (boardLines_ == 0) return;
  if (boardLines_ > 1) err_ << "\x1b[" << boardLines_ - 1 << 'A';
  err_ << "\r\x1b[J";
  boardLines_ = 0;
}

// "all: 35/141 prefectures, 1234 shops, about 4 min 5 s left": the time left is the
// longest of the carriers' still running, as they run side by side.
std::string ProgressDisplay::WholeRunLine() const {
  int prefecturesDone = 0;
  int prefectureCount = 0;
  long shops = 0;
  std::optional<std::chrono::seconds> timeLeft = std::chrono::seconds(0);
  for (const CarrierState& carrier : carriers_) {
    prefecturesDone += carrier.run.prefecturesDone;
    prefectureCount += carrier.run.prefectureCount;
    shops += carrier.run.shopsWritten;
    if (carrier.ended) continue;
    if (!carrier.run.timeLeft || !timeLeft) {
      timeLeft.reset();
    } else {
      timeLeft = std::max(*timeLeft, *carrier.run.timeLeft);
    }
  }
  return "all: " + WholeRunText(prefecturesDone, prefectureCount, shops, timeLeft);
}

}  // namespace corvane::cli
