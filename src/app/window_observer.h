// The run's side of the window: its reports, run as procedures on the user-interface
// thread while the run waits.
#pragma once

#include <functional>
#include <future>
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
// window and the run waits until it has run. Once closed (the window is going away)
// a waiting run is released and later procedures are dropped, so a run never waits for
// a window that no longer exists.
class UiSynchronizer : public std::enable_shared_from_this<UiSynchronizer> {
 public:
  static std::shared_ptr<UiSynchronizer> Create(wxEvtHandler& window);

  // From the run's thread: runs `procedure` on the user-interface thread and returns when it
  // has run (or was dropped). On the user-interface thread itself it runs at once.
  void Synchronize(const std::function<void()>& procedure);
  // From any thread: runs `procedure` on the user-interface thread later, without
  // waiting; dropped once closed.
  void Post(std::function<void()> procedure);
  // On the user-interface thread.
  void Close();

  // The engine's form of Synchronize, bound to this object.
  Synchronizer AsSynchronizer();

 private:
  explicit UiSynchronizer(wxEvtHandler& window) : window_(window) {}
  void RunPosted(const std::shared_ptr<std::promise<void>>& done,
                 const std::function<void()>& procedure);

  wxEvtHandler& window_;
  std::mutex mutex_;
  bool closed_ = false;
  std::shared_ptr<std::promise<void>> waiting_;  // the promise a run waits on
};

// The reports of one run, passed to the window with the run they come from.
class WindowObserver : public RunObserver {
 public:
  explicit WindowObserver(MainWindow& window) : window_(window) {}
  void SetRun(const CollectionRun* run) { run_ = run; }

  void RunStarted(int prefectureCount) override;
  void PrefectureStarted(int position, int prefectureCount) override;
  void ShopsProgressed(const ShopProgress& progress) override;
  void RunEnded(const RunOutcome& outcome) override;

  // Set when the end of the run has reached the window.
  bool EndNotified() const { return endNotified_; }

 private:
  MainWindow& window_;
  const CollectionRun* run_ = nullptr;
  bool endNotified_ = false;  // only touched on the user-interface thread
};

}  // namespace corvane::app
