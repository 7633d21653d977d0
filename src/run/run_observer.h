// How a run reports to its front end. The worker calls these through its
// Synchronize, so in the window they run on the user-interface thread while the worker
// waits, and in the command line and the tests they run inline.
#pragma once

#include <functional>
#include <string>

#include "run/run_state.h"

namespace corvane {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Once per run, before the first prefecture: the bar runs from 0 to `maximum`.
  virtual void SetupProgress(int /*maximum*/) {}
  // Once per prefecture, before it is collected: the bar now stands at `position`.
  virtual void StepProgress(int /*position*/, int /*maximum*/) {}
  // The status text in code page 932, e.g. "ドコモショップ - 東京都 取得中 4件/25件".
  virtual void ShowStatus(const std::string& /*statusText*/) {}
  // Once per run, last.
  virtual void NotifyRunEnd(const RunOutcome& /*outcome*/) {}
};

// Runs a procedure on the front end's thread and returns when it has run.
using Synchronizer = std::function<void(const std::function<void()>&)>;

inline void RunInline(const std::function<void()>& procedure) { procedure(); }

}  // namespace corvane
