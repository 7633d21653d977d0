// Corvane: process start. One instance at a time; a second one brings the window of the
// one running to the front and ends at once with exit status 1, showing nothing.
#include <exception>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "app/come_forward.h"
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "app/user_language.h"

namespace {

// The name of the single-instance guard, shared with every earlier version; the Windows
// installer looks for it to tell that Corvane runs (packaging/windows/corvane.nsi).
constexpr char kInstanceGuardName[] = "tenvoshop_csv";

bool anotherInstanceRunning = false;

class CorvaneApp : public wxApp {
 public:
  bool OnInit() override {
    SetAppName("corvane");
    SetAppDisplayName("Corvane");
    corvane::app::UseUserLanguage();
    if (AnotherInstanceRunning()) {
      anotherInstanceRunning = true;
      corvane::app::AskToComeForward(GuardFolder());
      return false;
    }
    auto dialogs = std::make_shared<corvane::app::WxDialogs>();
    auto* window = new corvane::app::MainWindow(corvane::app::SettingsFolder(), dialogs);
    dialogs->SetOwner(window);
#ifdef __WXMSW__
    // Corvane's icon, the program's resource "CORVANE" (packaging/windows/program.rc.in),
    // in the title bar and the taskbar; Windows gives a window none by itself.
    window->SetIcons(wxIconBundle("CORVANE", nullptr));
#endif
    window->Show();
    comeForward_ = std::make_unique<corvane::app::ComeForwardListener>(*window, GuardFolder());
    return true;
  }

  int OnExit() override {
    comeForward_.reset();
    instanceGuard_.reset();
    return wxApp::OnExit();
  }

  // A failure that reaches the event loop is shown, and the program carries on.
  bool OnExceptionInMainLoop() override {
    wxString what = "unknown failure";
    try {
      throw;
    } catch (const std::exception& error) {
      what = wxString::FromUTF8(error.what());
    } catch (...) {
    }
    wxMessageBox(what, "Corvane", wxOK | wxICON_ERROR | wxSTAY_ON_TOP);
    return true;
  }

 private:
  // On Linux the guard is a lock file named kInstanceGuardName in the user's runtime
  // folder, or in the home folder where there is none; on Windows a mutex of that name
  // and the user's, in the namespace every session shares. A guard that cannot be made
  // does not keep the program from starting.
  bool AnotherInstanceRunning() {
    wxLogNull quiet;
    instanceGuard_ = std::make_unique<wxSingleInstanceChecker>();
#ifdef _WIN32
    const wxString name = wxString("Global\\") + kInstanceGuardName + "-" + wxGetUserId();
    return instanceGuard_->Create(name) && instanceGuard_->IsAnotherRunning();
#else
    return instanceGuard_->Create(kInstanceGuardName, GuardFolderName()) &&
           instanceGuard_->IsAnotherRunning();
#endif
  }

  // Where the guard lives on Linux: the user's runtime folder, or the home folder.
  static wxString GuardFolderName() {
    wxString folder;
    if (!wxGetEnv("XDG_RUNTIME_DIR", &folder) || folder.empty()) folder = wxGetHomeDir();
    return folder;
  }
  static std::filesystem::path GuardFolder() {
#ifdef _WIN32
    return {};  // the running one's window is found among the desktop's
#else
    return std::filesystem::path(static_cast<const char*>(GuardFolderName().fn_str()));
#endif
  }

  std::unique_ptr<wxSingleInstanceChecker> instanceGuard_;
  std::unique_ptr<corvane::app::ComeForwardListener> comeForward_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CorvaneApp);

int main(int argc, char** argv) {
  // As wxIMPLEMENT_APP does: a release build (NDEBUG) shows no wx assertion and logs no
  // debug messages; a debug build keeps both for the developer.
  wxDISABLE_DEBUG_SUPPORT();
  const int status = wxEntry(argc, argv);
  return anotherInstanceRunning ? 1 : status;
}
