#include "app/window_observer.h"

#include <wx/window.h>
#include <wx/appprogress.h>
#include <wx/event.h>
#include <wx/gauge.h>
#include <wx/thread.h>

#include "app/main_frame.h"
#include "common/codepage.h"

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
  // Releases the worker however the procedure ends, also when it throws.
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
    if (waiting_ != done) return;  // closed meanwhile: the worker has gone on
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

bool WindowObserver::IsCurrent() const { return frame_.IsCurrentWorker(worker_); }

void WindowObserver::SetupProgress(int maximum) {
  if (!IsCurrent()) return;
  frame_.prgBar->SetValue(0);
  frame_.prgBar->SetRange(maximum);
}

void WindowObserver::StepProgress(int position, int maximum) {
  if (!IsCurrent()) return;
  frame_.prgBar->SetValue(position);
  frame_.prgBar->Update();
  if (frame_.TaskbarAvailable) {
    frame_.Taskbar().SetRange(maximum);
    frame_.Taskbar().SetValue(position);
  }
}

void WindowObserver::ShowStatus(const std::string& statusText) {
  if (!IsCurrent()) return;
  frame_.ShowStatusText(wxString::FromUTF8(codepage::ToUtf8(statusText)));
}

void WindowObserver::NotifyRunEnd(const RunOutcome& outcome) {
  endNotified_ = true;
  frame_.RunEnded(worker_, outcome);
}

}  // namespace corvane::app
