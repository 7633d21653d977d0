// A second start of Corvane brings the window of the one already running to the front,
// as users expect when they start it again, and ends. The running one listens for the
// request for as long as its window lives: on Linux on a socket beside its
// single-instance guard, on Windows by a property of its window that the second start
// looks for among the desktop's windows.
#pragma once

#include <filesystem>
#include <memory>

#include <wx/toplevel.h>

namespace corvane::app {

class ComeForwardListener {
 public:
  // Brings `window` forward at every request; `guardFolder` is where the single-instance
  // guard lives (Linux).
  ComeForwardListener(wxTopLevelWindow& window, const std::filesystem::path& guardFolder);
  ~ComeForwardListener();
  ComeForwardListener(const ComeForwardListener&) = delete;
  ComeForwardListener& operator=(const ComeForwardListener&) = delete;

 private:
  struct Listening;
  std::unique_ptr<Listening> listening_;
};

// From a second start: asks the running Corvane to bring its window forward. False when
// none answered.
bool AskToComeForward(const std::filesystem::path& guardFolder);

}  // namespace corvane::app
