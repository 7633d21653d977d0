/*
 * Helpers for the main window's tests. FakeDialogs records every message box and save dialog and
 * answers them from values the test sets. PumpUntil and PumpFor run wx's event loop so the window
 * can react. The Click helpers send the same events a user's click would. Log messages and wx
 * assertions are collected into lists that tests take and clear. Gate and FakeAuService let a test
 * hold the fake service's handler thread at a chosen request. WindowTest opens the window with the
 * fake dialogs and finds its controls by name.
 */
#include "app_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dcscreen.h>
#include <wx/debug.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "support/run_harness.h"

namespace corvane::app::testing {

// Queued answers are used in order, one per message. Once the queue is empty, a yes/no box gets No
// and any other box gets OK, so a question nobody answered is declined.
int FakeDialogs::ShowMessage(const wxString& text, const wxString& caption, long style) {
  const ShownMessage shown{text, caption, style};
  messages.push_back(shown);
  if (!answers.empty()) {
    const Answer answer = std::move(answers.front());
    answers.pop_front();
    return answer(shown);
  }
  return (style & wxYES_NO) != 0 ? wxID_NO : wxID_OK;
}

// Without saveAnswer the dialog counts as cancelled and returns nullopt. saveFormat, when set,
// replaces the offered format; otherwise the offered one is kept.
std::optional<SaveChoice> FakeDialogs::AskSaveFile(const std::filesystem::path& offered,
                                                  OutputFormat format) {
  offeredNames.push_back(FromPath(offered.filename()));
  offeredFolders.push_back(offered.parent_path());
  offeredFormats.push_back(format);
  if (!saveAnswer) return std::nullopt;
  return SaveChoice{*saveAnswer, saveFormat.value_or(format)};
}

// A GDK_DPI_SCALE other than 1.0, such as 1.25, scales text even on a 96 ppi screen, so either
// condition rules the designed size out. A value that is not a number reads as 0.0 and also gives
// false.
bool AtDesignedTextSize() {
  const char* textScale = std::getenv("GDK_DPI_SCALE");
  if (textScale != nullptr && std::atof(textScale) != 1.0) return false;
  return wxScreenDC().GetPPI().y == 96;
}

// `done` is checked before the deadline, so a condition that already holds returns true even with
// `seconds` at 0. Each round processes pending events and idle handlers, yields, then sleeps 2 ms.
bool PumpUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds));
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(seconds));
  // The extra second keeps PumpUntil's own deadline from firing before `until` has passed, so the
  // wait ends on time.
  PumpUntil([until] { return std::chrono::steady_clock::now() > until; }, seconds + 1);
}

void Click(wxButton* button) {
  // ASSERT_TRUE returns from this helper only: the test is marked failed, no event is sent, and
  // the caller carries on.
  ASSERT_TRUE(button->IsEnabled()) << "a disabled button cannot be clicked";
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

// Sends the event even to a disabled button, so a test can check that the handler guards itself.
void SendClick(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void ClickCheckBox(wxCheckBox* box) {
  // SetValue alone sends no event. The value is flipped first so that the event carries the new
  // state, as a real click would.
  box->SetValue(!box->GetValue());
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetEventObject(box);
  event.SetInt(box->GetValue() ? 1 : 0);
  box->ProcessWindowEvent(event);
}

// `index` counts from 0.
void ClickItem(wxCheckListBox* list, unsigned index) {
  list->Check(index, !list->IsChecked(index));
  wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
  event.SetEventObject(list);
  event.SetInt(static_cast<int>(index));
  list->ProcessWindowEvent(event);
}

namespace {

// The mutex lets messages logged on other threads be recorded while the test thread takes them.
class RecordingLog : public wxLog {
 public:
  std::vector<wxString> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
  }

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }

 private:
  std::mutex mutex_;
  std::vector<wxString> messages_;
};

RecordingLog& Log() {
  // Runs on the first call only: the recording log becomes wx's active target and the previous
  // target is deleted.
  static RecordingLog* const log = [] {
    auto* created = new RecordingLog;
    delete wxLog::SetActiveTarget(created);
    return created;
  }();
  return *log;
}

}  // namespace

// Messages logged before the first call go to the previous target and are never returned.
std::vector<wxString> TakeLoggedMessages() { return Log().Take(); }

namespace {

std::mutex assertionsMutex;
std::vector<std::string> assertions;

// A failed wx assertion becomes a test failure, and its text is kept as "file:line: function:
// condition message" for TakeAssertions.
void OnAssertion(const wxString& file, int line, const wxString& function,
                 const wxString& condition, const wxString& message) {
  const std::string failed = file.utf8_string() + ":" + std::to_string(line) + ": " +
                             function.utf8_string() + ": " + condition.utf8_string() + " " +
                             message.utf8_string();
  {
    std::lock_guard lock(assertionsMutex);
    assertions.push_back(failed);
  }
  ADD_FAILURE() << "wx assertion failed: " << failed;
}

}  // namespace

void RecordAssertions() { wxSetAssertHandler(OnAssertion); }

// A pass_ answer other than wxID_NONE settles the dialog at once. Otherwise the dialog is watched:
// its deadline restarts and the timer ticks every 20 ms.
int DialogWatcher::Enter(wxDialog* dialog) {
  if (pass_) {
    const int answer = pass_(dialog);
    if (answer != wxID_NONE) return answer;
  }
  dialog_ = dialog;
  RestartDeadline();
  Start(20);
  return wxID_NONE;
}

void DialogWatcher::Notify() {
  // The timer stops only when look_ returns true. look_ must therefore give up once told the
  // deadline has passed, or the polling never ends.
  if (look_(dialog_, std::chrono::steady_clock::now() >= deadline_)) Stop();
}

std::vector<std::string> TakeAssertions() {
  std::lock_guard lock(assertionsMutex);
  return std::exchange(assertions, {});
}

void Gate::Wait() {
  std::unique_lock lock(mutex_);
  // Setting waited_ before blocking lets a test see through HasWaited that the handler has reached
  // the gate. Opening before Wait lets Wait pass at once, and the one-minute limit frees the
  // server thread if the gate is never opened.
  waited_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
}

void Gate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

bool Gate::HasWaited() const {
  std::lock_guard lock(mutex_);
  return waited_;
}

FakeAuService::FakeAuService(std::vector<std::string> shopNumbers,
                             std::vector<std::string> missingShops, bool tls)
    : shopNumbers_(std::move(shopNumbers)),
      missingShops_(std::move(missingShops)),
      server_(tls ? std::optional(corvane::testing::Certificates().server) : std::nullopt) {
  // Requests are counted before dispatch, including 404 and 503 answers. The server starts only
  // after this route is registered.
  server_.Routes().Get("/bin/wcm/au-com/storelocator.json", [this](const httplib::Request& request,
                                                                   httplib::Response& response) {
    {
      std::lock_guard lock(mutex_);
      ++requests_;
    }
    if (request.has_param("prefecture")) {
      if (holdLists) listGate.Wait();
      // With shop numbers "1" and "2" this builds
      // {"count":2,"shopNo":"1","shopNo":"2","end":true}.
      std::string list = R"({"count":)" + std::to_string(shopNumbers_.size());
      for (const auto& number : shopNumbers_) list += R"(,"shopNo":")" + number + '"';
      response.set_content(list + R"(,"end":true})", "application/json");
      return;
    }
    const std::string shop = request.get_param_value("shopId");
    if (!heldShop.empty() && shop == heldShop) shopGate.Wait();
    if (std::find(missingShops_.begin(), missingShops_.end(), shop) != missingShops_.end()) {
      response.status = 404;
      return;
    }
    if (shop.starts_with("busy")) {
      std::lock_guard lock(mutex_);
      // insert reports a new id only the first time, so each "busy" id gets one 503 and then a
      // normal answer.
      if (busyShopsAnswered_.insert(shop).second) {
        response.status = 503;
        return;
      }
    }
    if (shop.starts_with("cut")) {
      // The body stops inside a string and cannot be parsed.
      response.set_content(R"({"shopId":")" + shop + R"(","storeNameDisp":"テスト)", "application/json");
      return;
    }
    response.set_content(R"({"shopId":")" + shop + R"(","storeNameDisp":"テスト店)" + shop + R"("})",
                         "application/json");
  });
  server_.Start();
}

int FakeAuService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void WriteIni(const std::filesystem::path& folder, const std::string& configLines,
              const std::string& baseUrl, const std::string& extraHosts) {
  std::string text;
  // configLines is appended as given, so it must end with a newline before "[Hosts]". All three
  // carriers point at baseUrl, and extraHosts follows the SoftBank line.
  if (!configLines.empty()) text += "[Config]\n" + configLines;
  text += "[Hosts]\nDocomo=" + baseUrl + "\nAu=" + baseUrl + "\nSoftBank=" + baseUrl + "\n" +
          extraHosts;
  corvane::testing::WriteBytes(folder / kIniFileName, text);
}

void WindowTest::TearDown() {
  if (window) {
    // Destroy only schedules the window's deletion, so the test waits until it is really gone.
    window->Destroy();
    EXPECT_TRUE(WaitUntilClosed());
  }
}

void WindowTest::OpenWindow() {
  window = new MainWindow(settings.Path(), dialogs);
  window->Show();
  // The window loads its settings after it appears; a prefecture selection marks that the load has
  // finished.
  ASSERT_TRUE(PumpUntil([this] { return PrefectureList()->GetSelection() != wxNOT_FOUND; }))
      << "the settings were not loaded after the window appeared";
}

void WindowTest::StartRun(std::string_view carrierKey, const std::vector<int>& codes,
                          const std::filesystem::path& file) {
  CarrierButton(carrierKey)->SetValue(true);
  for (int code : codes) {
    // Prefecture code c sits at list index c - 1. Items already checked are left alone, so
    // prefectures checked earlier stay checked.
    if (!PrefectureList()->IsChecked(code - 1)) ClickItem(PrefectureList(), code - 1);
  }
  // saveAnswer is set before the click so that the save dialog returns `file`.
  dialogs->saveAnswer = file;
  Click(StartButton());
}

std::string WindowTest::IniText() const {
  return corvane::testing::ReadBytes(settings / kIniFileName);
}

namespace {

template <typename Control>
Control* FindControl(const wxWindow* window, const std::string& name) {
  // Searches the window's descendants by name and throws instead of returning null, so a renamed
  // control fails the test with its name.
  auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, window));
  if (control == nullptr) throw std::runtime_error("the window has no control named " + name);
  return control;
}

}  // namespace

wxStaticBox* WindowTest::CarrierBox() const {
  return FindControl<wxStaticBox>(window, control_name::kCarrierBox);
}
wxRadioButton* WindowTest::CarrierButton(std::string_view carrierKey) const {
  return FindControl<wxRadioButton>(
      window, control_name::kCarrierButtonPrefix + std::string(carrierKey));
}
wxCheckBox* WindowTest::AllPrefectures() const {
  return FindControl<wxCheckBox>(window, control_name::kAllPrefectures);
}
wxCheckListBox* WindowTest::PrefectureList() const {
  return FindControl<wxCheckListBox>(window, control_name::kPrefectureList);
}
wxButton* WindowTest::StartButton() const { return FindControl<wxButton>(window, control_name::kStart); }
wxButton* WindowTest::ClearButton() const { return FindControl<wxButton>(window, control_name::kClear); }
wxButton* WindowTest::CancelButton() const {
  return FindControl<wxButton>(window, control_name::kCancel);
}
wxStaticText* WindowTest::StatusLabel() const {
  return FindControl<wxStaticText>(window, control_name::kStatus);
}
wxGauge* WindowTest::ProgressBar() const {
  return FindControl<wxGauge>(window, control_name::kProgress);
}
wxStaticText* WindowTest::TimeLeftLabel() const {
  return FindControl<wxStaticText>(window, control_name::kTimeLeft);
}

}  // namespace corvane::app::testing
