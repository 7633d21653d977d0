// The run's side of the window: its reports, posted to the user-interface thread while
// the run goes on.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "run/run_observer.h"

class wxEvtHandler;

namespace corvane {
class CollectionRun;
}

namespace corvane::app {

class MainWindow;

// Runs a run's procedures on the user-interface thread: each one is posted to the
// window, in order, and runs when the window gets to it; the run never waits for the
// window to draw. Once closed (the window is going away) procedures not yet run are
// dropped.
class UiSynchronizer : public std::enable_shared_from_this<UiSynchronizer> {
 public:
  static std::shared_ptr<UiSynchronizer> Create(wxEvtHandler& window);

  // From any thread: runs `procedure` on the user-interface thread later.
  void Post(std::function<void()> procedure);
  // On the user-interface thread.
  void Close();

  // The run's form of Post, bound to this object.
  Synchronizer AsSynchronizer();

 private:
  explicit UiSynchronizer(wxEvtHandler& window) : window_(window) {}

  wxEvtHandler& window_;
  std::mutex mutex_;
  bool closed_ = false;
};

// The reports of one run, passed to the window with the run they come from.
class WindowObserver : public RunObserver {
 public:
  explicit WindowObserver(MainWindow& window) : window_(window) {}
  void SetRun(const CollectionRun* run) { run_ = run; }

  void RunStarted(int prefectureCount) override;
  void PrefectureStarted(int position, int prefectureCount) override;
  void ShopsProgressed(const ShopProgress& progress) override;
  void PageRetried(const RetryNotice& notice) override;
  void RunEnded(const RunOutcome& outcome) override;

  // Set when the end of the run has reached the window.
  bool EndNotified() const { return endNotified_; }

 private:
  MainWindow& window_;
  const CollectionRun* run_ = nullptr;
  bool endNotified_ = false;  // only touched on the user-interface thread
};

}  // namespace corvane::app
