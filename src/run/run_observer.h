// How a run reports to its front end: progress as data, and one outcome at the end.
// The run calls these through its Synchronizer, so in the window they run later on the
// user-interface thread while the run goes on, and in the command line and the tests
// they run inline.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "run/run_outcome.h"

namespace corvane {

// How far the whole run has come.
struct RunProgress {
  int prefecturesDone = 0;  // a continued run's earlier ones included
  int prefectureCount = 0;
  long shopsWritten = 0;    // lines in the file, a continued run's earlier ones included
  std::optional<std::chrono::seconds> timeLeft;  // none until the run's pace is known
};

// Where the run stands within the prefecture it is collecting, and in the whole run.
struct ShopProgress {
  std::string_view shopName;  // the carrier's shops as the status line names them (UTF-8)
  int prefecture = 0;        // code 1 to 47
  int shopsDone = 0;
  int shopsTotal = 0;        // as the carrier states it
  RunProgress run;
};

// A page that failed in a way that may pass, about to be tried again.
struct RetryNotice {
  std::string url;
  std::string reason;  // e.g. "HTTP 503" or the transfer's error
  int nextTry = 2;     // counting from 1
  int tries = 3;       // in all
  std::chrono::milliseconds wait{0};  // before the next try
};

// A page given up on: its every try failed, or it was answered with an error. The shop
// or list that needed it is read without it.
struct FailedPage {
  std::string url;
  std::string reason;  // e.g. "HTTP 404" or the transfer's error
};

// The status line of a progress report, UTF-8: "ドコモショップ - 東京都 取得中 4件/25件".
std::string StatusText(const ShopProgress& progress);

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Once per run, before the first prefecture, when at least one is ticked.
  virtual void RunStarted(int /*prefectureCount*/) {}
  // Once per prefecture, before it is collected: `position` counts from 1.
  virtual void PrefectureStarted(int /*position*/, int /*prefectureCount*/) {}
  // After every shop written, and once for a prefecture that ends without a shop.
  virtual void ShopsProgressed(const ShopProgress& /*progress*/) {}
  // Before a page is tried again.
  virtual void PageRetried(const RetryNotice& /*notice*/) {}
  // When a page failed, after its tries.
  virtual void PageFailed(const FailedPage& /*page*/) {}
  // Once per run, last.
  virtual void RunEnded(const RunOutcome& /*outcome*/) {}
};

// Hands a procedure to the front end's thread, which may run it after the call has
// returned: the run's procedures hold copies of what they report.
using Synchronizer = std::function<void(const std::function<void()>&)>;

inline void RunInline(const std::function<void()>& procedure) { procedure(); }

}  // namespace corvane
