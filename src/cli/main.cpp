// corvane-cli: the command-line front end of the collection run.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "cli/cli_run.h"

namespace {

// Waits for SIGINT or SIGTERM on a thread of its own and interrupts the run, which then
// finishes its current shop and closes the file. SIGUSR1 from the destructor ends it.
class SignalWatcher {
 public:
  explicit SignalWatcher(corvane::cli::CliRun& run) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    thread_ = std::thread([this, &run] {
      int signal = 0;
      while (sigwait(&signals_, &signal) == 0 && signal != SIGUSR1) run.Interrupt();
    });
  }
  ~SignalWatcher() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
  }

 private:
  sigset_t signals_{};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane::cli;
  const auto parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "corvane-cli: " << parsed.error << '\n';
    return kExitUsage;
  }
  if (parsed.options->help) {
    std::cout << UsageText();
    return 0;
  }
  if (parsed.options->version) {
    std::cout << "corvane-cli " << CORVANE_VERSION << '\n';
    return 0;
  }

  CliRun run(*parsed.options);
  SignalWatcher watcher(run);
  return run.Run(std::cerr, isatty(STDERR_FILENO) != 0);
}
