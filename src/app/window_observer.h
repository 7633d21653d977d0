// The worker's side of the window: its reports, run as procedures on the
// user-interface thread while the worker waits.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "run/run_observer.h"

class wxEvtHandler;

namespace corvane {
class TMyThread;
}

namespace corvane::app {

class TFrmMain;

// Runs a worker's procedures on the user-interface thread: each one is posted to the
// window and the worker waits until it has run. Once closed (the window is going away)
// a waiting worker is released and later procedures are dropped, so a worker never
// waits for a window that no longer exists.
class UiSynchronizer : public std::enable_shared_from_this<UiSynchronizer> {
 public:
  static std::shared_ptr<UiSynchronizer> Create(wxEvtHandler& window);

  // From the worker: runs `procedure` on the user-interface thread and returns when it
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
  std::shared_ptr<std::promise<void>> waiting_;  // the promise a worker waits on
};

// The synchronised procedures of one run, on the window's controls. Reports of a
// worker that is no longer the window's current one change nothing: only its end is
// passed on, so that the window knows the worker is done.
class WindowObserver : public RunObserver {
 public:
  explicit WindowObserver(TFrmMain& frame) : frame_(frame) {}
  void SetWorker(const TMyThread* worker) { worker_ = worker; }

  void SetupProgress(int maximum) override;
  void StepProgress(int position, int maximum) override;
  void ShowStatus(const std::string& statusText) override;
  void NotifyRunEnd(const RunOutcome& outcome) override;

  // Set when the end notification has reached the window.
  bool EndNotified() const { return endNotified_; }

 private:
  bool IsCurrent() const;

  TFrmMain& frame_;
  const TMyThread* worker_ = nullptr;
  bool endNotified_ = false;  // only touched on the user-interface thread
};

}  // namespace corvane::app
