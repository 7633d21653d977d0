// What corvane-cli shows while it collects: on a terminal a status redrawn in place that
// also tells the whole run, otherwise each prefecture's last status as a line, and a
// line for every page tried again. With several carriers the reports of all their runs
// come here, one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "run/run_observer.h"

namespace corvane::cli {

// "about 4 min 5 s left"; "estimating the time left" before the pace is known.
std::string TimeLeftText(const std::optional<std::chrono::seconds>& timeLeft);

// A terminal's width in columns as it is now; 0 when it cannot be told.
using TerminalWidth = std::function<int()>;

class ProgressDisplay {
 public:
  // `shopNames`: the shop name of each carrier's collector, in the order of the runs.
  // `several`: the run was asked of several carriers, even if only one of them runs (the
  // others had nothing to resume). On a terminal the status fits in `width` (none, or 0:
  // its lines are not cut).
  ProgressDisplay(std::ostream& err, bool terminal, bool quiet, bool several,
                  std::vector<std::string_view> shopNames, TerminalWidth width = nullptr);
  ~ProgressDisplay();

  // The observer of the run of the carrier at `index`.
  RunObserver& ObserverOf(std::size_t index);

  // Passes a report of any run on, one at a time: the runs' Synchronizer.
  void Synchronize(const std::function<void()>& report);

  // Ends what is shown, once every run has ended.
  void Finish();

 private:
  class CarrierObserver;
  struct CarrierState {
    std::string_view shopName;
    std::optional<ShopProgress> last;  // its prefecture's last report, until it is shown
    RunProgress run;                   // how far its whole run has come
    bool ended = false;
  };

  void Started(std::size_t index, int prefectureCount);
  void PrefectureStarted(std::size_t index);
  void Progressed(std::size_t index, const ShopProgress& progress);
  void Retried(const RetryNotice& notice);
  void Failed(const FailedPage& page);
  void Ended(std::size_t index);
  void FinishLine(std::size_t index);
  void DrawBoard();
  void EraseBoard();
  std::string WholeRunLine() const;

  std::ostream& err_;
  bool terminal_;
  bool quiet_;
  bool several_;
  TerminalWidth width_;
  std::vector<CarrierState> carriers_;
  std::vector<std::unique_ptr<CarrierObserver>> observers_;
  int boardLines_ = 0;  // the lines of the board on the terminal now
  std::mutex mutex_;
};

}  // namespace corvane::cli
