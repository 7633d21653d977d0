/*
 * Carries a run's reports to the main window. UiSynchronizer posts each procedure through the
 * window's CallAfter and drops it once closed. WindowObserver passes each report on together with
 * the run it belongs to, so the window can tell reports of its current run from those of an
 * abandoned one.
 */
#include "app/window_observer.h"

#include <wx/window.h>
#include <wx/event.h>

#include "app/main_window.h"

namespace corvane::app {

std::shared_ptr<UiSynchronizer> UiSynchronizer::Create(wxEvtHandler& window) {
  return std::shared_ptr<UiSynchronizer>(new UiSynchronizer(window));
}

void UiSynchronizer::Post(std::function<void()> procedure) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
  }
  window_.CallAfter([self = shared_from_this(), procedure = std::move(procedure)] {
    {
      std::lock_guard lock(self->mutex_);
      // Checked again here because Close may come between Post and this call; the captured shared
      // pointer keeps this object and its mutex alive until then.
      if (self->closed_) return;
    }
    procedure();
  });
}

void UiSynchronizer::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

Synchronizer UiSynchronizer::AsSynchronizer() {
  return [self = shared_from_this()](const std::function<void()>& procedure) {
    self->Post(procedure);
  };
}

void WindowObserver::RunStarted(int prefectureCount) {
  window_.OnRunStarted(run_, prefectureCount);
}

void WindowObserver::PrefectureStarted(int position, int prefectureCount) {
  window_.OnPrefectureStarted(run_, position, prefectureCount);
}

void WindowObserver::ShopsProgressed(const ShopProgress& progress) {
  window_.OnShopsProgressed(run_, progress);
}

void WindowObserver::PageRetried(const RetryNotice& notice) {
  window_.OnPageRetried(run_, notice);
}

void WindowObserver::RunEnded(const RunOutcome& outcome) {
  endNotified_ = true;
  window_.OnRunEnded(run_, outcome);
}

}  // namespace corvane::app
