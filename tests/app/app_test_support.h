// What the window tests share: answers in the user's place, running the event loop,
// clicks on the real controls, a fake au service and a window fixture.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "support/test_support.h"

// Failure messages show window texts as text.
inline void PrintTo(const wxString& text, std::ostream* out) { *out << '"' << text.utf8_string() << '"'; }

namespace corvane::app::testing {

using corvane::testing::TempDir;

inline wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// One message box the window showed.
struct ShownMessage {
  wxString text;
  wxString caption;
  long style = 0;
};

// Answers the window's questions from a script. A message box without a scripted
// answer is answered OK (for an information box) or No (for a question).
class FakeDialogs : public UserDialogs {
 public:
  using Answer = std::function<int(const ShownMessage&)>;

  int ShowMessage(const wxString& text, const wxString& caption, long style) override;
  std::optional<SaveChoice> AskSaveFile(const std::filesystem::path& offered,
                                        OutputFormat format) override;
  void OpenFile(const std::filesystem::path& file) override { opened.push_back(file); }

  void AnswerNext(int answer) {
    answers.push_back([answer](const ShownMessage&) { return answer; });
  }

  std::deque<Answer> answers;
  std::vector<ShownMessage> messages;
  std::optional<std::filesystem::path> saveAnswer;  // nothing: the dialog is cancelled
  std::vector<wxString> offeredNames;               // default names of the save dialog
  std::vector<std::filesystem::path> offeredFolders;  // and their folders (may be empty)
  std::optional<OutputFormat> saveFormat;  // the file type chosen; nothing: the one offered
  std::vector<OutputFormat> offeredFormats;  // file types the save dialog offered first
  std::vector<std::filesystem::path> opened;
};

// Whether the window's text has its designed size: 96 dpi, and on GTK no text scaling
// (GDK_DPI_SCALE). Some designed sizes and places hold only then.
bool AtDesignedTextSize();

// Runs the event loop until `done` holds, at most `seconds`; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, double seconds = 30);
// Runs the event loop for a while.
void PumpFor(double seconds);

// Clicks as the user does: the control changes, then its event is sent.
void Click(wxButton* button);
// Sends a button's click event even while the button is disabled, as no user can.
void SendClick(wxButton* button);
void ClickCheckBox(wxCheckBox* box);
void ClickItem(wxCheckListBox* list, unsigned index);

// Messages that wx logged since the last call (errors would be shown to the user).
std::vector<wxString> TakeLoggedMessages();

// From here on, a failed wx assertion (which a user would see as a dialog) fails the
// test that caused it, and is kept for TakeAssertions.
void RecordAssertions();
// The wx assertions that failed since the last call, as "file:line: condition message".
std::vector<std::string> TakeAssertions();

// Watches each dialog shown modally while it exists, from the dialog's own event loop:
// `look` is called every 20 ms with the dialog and whether ten seconds have passed since
// it was shown (or since RestartDeadline), until it returns true, having ended the
// dialog. `pass` may answer a dialog before it is shown (anything but wxID_NONE, which
// shows it); without `pass` every dialog is shown.
class DialogWatcher : public wxModalDialogHook, private wxTimer {
 public:
  using Look = std::function<bool(wxDialog* dialog, bool late)>;
  using Pass = std::function<int(wxDialog* dialog)>;
  explicit DialogWatcher(Look look, Pass pass = nullptr)
      : look_(std::move(look)), pass_(std::move(pass)) {
    Register();
  }

  void RestartDeadline() { deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(10); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override { Stop(); }

 private:
  void Notify() override;

  Look look_;
  Pass pass_;
  wxDialog* dialog_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

// Holds requests until opened (or until a minute has passed).
class Gate {
 public:
  ~Gate() { Open(); }
  void Wait();
  void Open();
  bool HasWaited() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool waited_ = false;
};

// The au store locator on 127.0.0.1: a shop list for every prefecture and one record
// per shop number.
class FakeAuService {
 public:
  // `shopNumbers` listed for every prefecture; every record answers 200 unless listed
  // in `missingShops` (404). The record of a number that begins with "cut" is cut short;
  // that of one that begins with "busy" is answered 503 the first time it is asked for.
  explicit FakeAuService(std::vector<std::string> shopNumbers = {},
                         std::vector<std::string> missingShops = {}, bool tls = false);
  ~FakeAuService() {
    listGate.Open();
    shopGate.Open();
    server_.Stop();  // waits for the handlers, which use the members below
  }

  std::string BaseUrl() const { return server_.BaseUrl(); }
  int Requests() const;

  Gate listGate;          // shop lists wait here while `holdLists` is set
  bool holdLists = false;  // set before the run starts
  Gate shopGate;          // the record of `heldShop` waits here
  std::string heldShop;   // set before the run starts

 private:
  std::vector<std::string> shopNumbers_;
  std::vector<std::string> missingShops_;
  mutable std::mutex mutex_;
  int requests_ = 0;
  std::set<std::string> busyShopsAnswered_;
  serve::LocalServer server_;
};

// Text as a UTF-16 little-endian file, beginning with its byte order mark.
inline std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// A port on 127.0.0.1 where nothing listens.
// Writes qmr.ini: the given [Config] lines (none when empty) and a [Hosts] section that
// sends every carrier to `baseUrl`, with `extraHosts` lines after it.
void WriteIni(const std::filesystem::path& folder, const std::string& configLines,
              const std::string& baseUrl, const std::string& extraHosts = {});

// A window on a fresh settings folder, shown and with its settings loaded.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Creates and shows the window; waits until the settings are loaded.
  void OpenWindow();
  // Ticks prefectures (codes), picks the carrier by its key, answers the save dialog
  // with `file` and presses start.
  void StartRun(std::string_view carrierKey, const std::vector<int>& codes,
                const std::filesystem::path& file);
  bool WaitUntilIdle() { return PumpUntil([this] { return !CancelButton()->IsEnabled(); }); }
  bool WaitUntilClosed() { return PumpUntil([this] { return !window; }); }
  std::string IniText() const;

  // The window's controls, found by their names.
  wxStaticBox* CarrierBox() const;
  wxRadioButton* CarrierButton(std::string_view carrierKey) const;
  wxCheckBox* AllPrefectures() const;
  wxCheckListBox* PrefectureList() const;
  wxButton* StartButton() const;
  wxButton* ClearButton() const;
  wxButton* CancelButton() const;
  wxStaticText* StatusLabel() const;
  wxGauge* ProgressBar() const;
  wxStaticText* TimeLeftLabel() const;

  TempDir settings;
  TempDir files;
  std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
  wxWeakRef<MainWindow> window;
};

}  // namespace corvane::app::testing
