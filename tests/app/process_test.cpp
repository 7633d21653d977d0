// The built program as a process: one instance at a time.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/settings.h"
#include "app_test_support.h"

extern char** environ;

namespace corvane::app::testing {
namespace {

// The program started with its home, runtime and settings folders in `folder`.
class Program {
 public:
  explicit Program(const std::filesystem::path& folder) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (variable.starts_with("HOME=") || variable.starts_with("XDG_RUNTIME_DIR=") ||
          variable.starts_with(std::string(kSettingsDirVariable) + "=")) {
        continue;
      }
      variables.push_back(variable);
    }
    variables.push_back("HOME=" + folder.string());
    variables.push_back("XDG_RUNTIME_DIR=" + folder.string());
    variables.push_back(std::string(kSettingsDirVariable) + "=" + folder.string());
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

}  // namespace
}  // namespace corvane::app::testing
