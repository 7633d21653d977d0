// The built program as a process: one instance at a time, in the user's language.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/settings.h"
#include "app_test_support.h"

#include <wx/frame.h>

// After every other header: Xlib's macros (None, True, Status) would change them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace corvane::app::testing {
namespace {

// The program started with its home, runtime and settings folders in `folder`, and
// `locale` ("NAME=value" entries) in place of every locale variable of the environment.
class Program {
 public:
  explicit Program(const std::filesystem::path& folder, const std::vector<std::string>& locale = {}) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (variable.starts_with("HOME=") || variable.starts_with("XDG_RUNTIME_DIR=") ||
          variable.starts_with(std::string(kSettingsDirVariable) + "=") ||
          (!locale.empty() && (variable.starts_with("LANG") || variable.starts_with("LC_")))) {
        continue;
      }
      variables.push_back(variable);
    }
    variables.push_back("HOME=" + folder.string());
    variables.push_back("XDG_RUNTIME_DIR=" + folder.string());
    variables.push_back(std::string(kSettingsDirVariable) + "=" + folder.string());
    variables.insert(variables.end(), locale.begin(), locale.end());
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string path = CORVANE_APP_PATH;
    char* argv[] = {path.data(), nullptr};
    started_ = posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
  }
  ~Program() {
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return started_; }
  pid_t Id() const { return pid_; }
  bool Running() {
    if (!started_ || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return !exited_;
  }
  // The exit status once it has ended within `seconds`; -1 otherwise.
  int ExitStatus(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool exited_ = false;
  int status_ = 0;
};

TEST(Process, SecondInstanceEndsWithStatusOneAndTheFirstKeepsRunning) {
  TempDir folder;
  Program first(folder.Path());
  ASSERT_TRUE(first.Started());
  // The first instance holds the guard once its lock file is there.
  const auto lockFile = folder / "tenvoshop_csv";
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(lockFile) || !first.Running(); }));
  ASSERT_TRUE(first.Running()) << "the first instance ended";

  Program second(folder.Path());
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitStatus(30), 1);
  EXPECT_TRUE(first.Running());
  EXPECT_FALSE(std::filesystem::exists(folder / kIniFileName)) << "the second one saved nothing";
}

// A top-level window on the screen: the process that made it and the locale it declares
// (WM_LOCALE_NAME, which GDK takes from the process's LC_CTYPE when it makes the window).
struct TopLevel {
  long pid = 0;
  std::string locale;
};

// The viewable top-level windows on the screen, as the X server holds them, from the
// bottom of the stack to the top. (GDK's hidden leader window is made before the program
// can set anything, and is never shown.)
std::vector<TopLevel> ViewableTopLevels() {
  std::vector<TopLevel> windows;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return windows;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  const Atom localeAtom = XInternAtom(display, "WM_LOCALE_NAME", True);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (pidAtom != None && localeAtom != None &&
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      auto property = [&](Atom name, Atom type) {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string value;
        if (XGetWindowProperty(display, children[i], name, 0, 256, False, type, &actualType,
                               &format, &items, &after, &data) == Success &&
            data != nullptr) {
          // Xlib hands 32-bit items over as longs.
          value.assign(reinterpret_cast<const char*>(data),
                       items * (format == 32 ? sizeof(long) : format / 8));
        }
        if (data != nullptr) XFree(data);
        return value;
      };
      const std::string windowPid = property(pidAtom, XA_CARDINAL);
      XWindowAttributes attributes{};
      if (windowPid.size() < sizeof(long) ||
          !XGetWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      windows.push_back(
          {*reinterpret_cast<const long*>(windowPid.data()), property(localeAtom, XA_STRING)});
    }
  }
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return windows;
}

// The locale each top-level window of process `pid` declares; empty until one is shown.
std::vector<std::string> WindowLocales(pid_t pid) {
  std::vector<std::string> locales;
  for (const TopLevel& window : ViewableTopLevels()) {
    if (window.pid == static_cast<long>(pid)) locales.push_back(window.locale);
  }
  return locales;
}

// The process whose window is on top of every other; 0 when none is shown.
long TopmostWindowsProcess() {
  const std::vector<TopLevel> windows = ViewableTopLevels();
  return windows.empty() ? 0 : windows.back().pid;
}

// Started again, Corvane brings the window of the one running to the front, as users
// expect when they double-click its icon again, and ends.
TEST(Process, SecondInstanceBringsTheFirstOnesWindowForward) {
  TempDir folder;
  Program first(folder.Path());
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(PumpUntil([&] { return !WindowLocales(first.Id()).empty() || !first.Running(); }));
  ASSERT_TRUE(first.Running()) << "the first instance ended";
  // A window of this process over it.
  auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(0, 0), wxSize(800, 600));
  cover->Show();
  cover->Raise();
  ASSERT_TRUE(PumpUntil([] { return TopmostWindowsProcess() == static_cast<long>(getpid()); }));

  Program second(folder.Path());
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.ExitStatus(30), 1);
  EXPECT_TRUE(PumpUntil([&] { return TopmostWindowsProcess() == static_cast<long>(first.Id()); }));
  cover->Destroy();
}

// The program takes its locale from the environment, so that the texts GTK draws itself
// (Yes, Cancel, Save, "A file named … already exists") are in the user's language; a
// locale the system lacks leaves it in C, starting as ever, without a word.
TEST(Process, TakesItsLocaleFromTheEnvironment) {
  const struct {
    std::vector<std::string> locale;
    const char* declared;  // the locale its windows declare
  } cases[] = {
      {{"LANG=ja_JP.UTF-8"}, "ja_JP.UTF-8"},
      {{"LANG=C", "LC_ALL=ja_JP.UTF-8"}, "ja_JP.UTF-8"},
      {{"LANG=xx_XX.UTF-8"}, "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.back());
    TempDir folder;
    Program program(folder.Path(), c.locale);
    ASSERT_TRUE(program.Started());
    std::vector<std::string> locales;
    ASSERT_TRUE(PumpUntil([&] {
      locales = WindowLocales(program.Id());
      return !locales.empty() || !program.Running();
    }));
    ASSERT_TRUE(program.Running()) << "the program ended";
    PumpFor(1);  // what the program shows after its window (a logged error) is there too
    locales = WindowLocales(program.Id());
    EXPECT_EQ(locales.size(), 1u) << "the window alone is shown";
    for (const std::string& locale : locales) EXPECT_EQ(locale, c.declared);
  }
}

}  // namespace
}  // namespace corvane::app::testing
