#include "app/window_observer.h"

#include <wx/window.h>
#include <wx/event.h>
#include <wx/thread.h>

#include "app/main_window.h"

namespace corvane::app {

std::shared_ptr<UiSynchronizer> UiSynchronizer::Create(wxEvtHandler& window) {
  return std::shared_ptr<UiSynchronizer>(new UiSynchronizer(window));
}

void UiSynchronizer::Synchronize(const std::function<void()>& procedure) {
  if (wxIsMainThread()) {
    procedure();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    waiting_ = done;
  }
  window_.CallAfter([self = shared_from_this(), done, &procedure] {
    self->RunPosted(done, procedure);
  });
  ran.wait();
}

void UiSynchronizer::RunPosted(const std::shared_ptr<std::promise<void>>& done,
                               const std::function<void()>& procedure) {
  // Releases the run however the procedure ends, also when it throws.
  struct Release {
    UiSynchronizer& self;
    const std::shared_ptr<std::promise<void>>& done;
    ~Release() {
      std::lock_guard lock(self.mutex_);
      if (self.waiting_ != done) return;  // already released by Close
      self.waiting_.reset();
      done->set_value();
    }
  };
  {
    std::lock_guard lock(mutex_);
    if (waiting_ != done) return;  // closed meanwhile: the run has gone on
  }
  Release release{*this, done};
  procedure();
}

void UiSynchronizer::Post(std::function<void()> procedure) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
  }
  window_.CallAfter([self = shared_from_this(), procedure = std::move(procedure)] {
    {
      std::lock_guard lock(self->mutex_);
      if (self->closed_) return;
    }
    procedure();
  });
}

void UiSynchronizer::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  if (waiting_) {
    waiting_->set_value();
    waiting_.reset();
  }
}

Synchronizer UiSynchronizer::AsSynchronizer() {
  return [self = shared_from_this()](const std::function<void()>& procedure) {
    self->Synchronize(procedure);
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

void WindowObserver::RunEnded(const RunOutcome& outcome) {
  endNotified_ = true;
  window_.OnRunEnded(run_, outcome);
}

}  // namespace corvane::app
