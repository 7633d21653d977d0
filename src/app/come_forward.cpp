#include "app/come_forward.h"

#include <wx/weakref.h>

#ifdef __WXMSW__
#include <windows.h>
#else
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#endif

namespace corvane::app {

namespace {

#ifdef __WXMSW__
// The property that marks Corvane's window.
constexpr wchar_t kWindowProperty[] = L"Corvane.ComeForward";
#else
// The socket's address beside the guard; none when the folder's name is too long for one.
std::optional<sockaddr_un> SocketAddress(const std::filesystem::path& guardFolder) {
  const std::string path = (guardFolder / "corvane-window").string();
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void BringForward(wxTopLevelWindow* window) {
  if (window == nullptr) return;
  if (window->IsIconized()) window->Iconize(false);
  window->Show();
  window->Raise();
}
#endif

}  // namespace

#ifdef __WXMSW__

struct ComeForwardListener::Listening {
  HWND window = nullptr;
};

ComeForwardListener::ComeForwardListener(wxTopLevelWindow& window, const std::filesystem::path&)
    : listening_(std::make_unique<Listening>()) {
  listening_->window = static_cast<HWND>(window.GetHWND());
  SetPropW(listening_->window, kWindowProperty, reinterpret_cast<HANDLE>(1));
}

ComeForwardListener::~ComeForwardListener() {
  if (IsWindow(listening_->window)) RemovePropW(listening_->window, kWindowProperty);
}

// The running one's window is restored and made the foreground window by the second
// start itself, which Windows lets do so as the program the user just started.
bool AskToComeForward(const std::filesystem::path&) {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM result) -> BOOL {
        if (GetPropW(window, kWindowProperty) == nullptr) return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  if (found == nullptr) return false;
  if (IsIconic(found)) ShowWindow(found, SW_RESTORE);
  SetForegroundWindow(found);
  return true;
}

#else

// Every connection to the socket is a request; the socket is the user's alone.
struct ComeForwardListener::Listening {
  int socket = -1;
  guint source = 0;
  std::filesystem::path path;
  wxWeakRef<wxTopLevelWindow> window;
};

ComeForwardListener::ComeForwardListener(wxTopLevelWindow& window,
                                         const std::filesystem::path& guardFolder)
    : listening_(std::make_unique<Listening>()) {
  listening_->window = &window;
  const auto address = SocketAddress(guardFolder);
  if (!address) return;
  listening_->path = address->sun_path;
  // A socket left by a Corvane that did not end cleanly is no longer listened to.
  unlink(address->sun_path);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const mode_t mask = umask(077);
  const bool bound =
      listener >= 0 &&
      bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  umask(mask);
  if (!bound || listen(listener, 4) != 0) {
    if (listener >= 0) close(listener);
    return;
  }
  listening_->socket = listener;
  listening_->source = g_unix_fd_add(
      listener, G_IO_IN,
      [](int socket, GIOCondition, gpointer data) -> gboolean {
        for (int request; (request = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
          close(request);
        }
        BringForward(static_cast<Listening*>(data)->window.get());
        return G_SOURCE_CONTINUE;
      },
      listening_.get());
}

ComeForwardListener::~ComeForwardListener() {
  if (listening_->source != 0) g_source_remove(listening_->source);
  if (listening_->socket >= 0) {
    close(listening_->socket);
    unlink(listening_->path.c_str());
  }
}

bool AskToComeForward(const std::filesystem::path& guardFolder) {
  const auto address = SocketAddress(guardFolder);
  if (!address) return false;
  const int request = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (request < 0) return false;
  const bool asked =
      connect(request, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  close(request);
  return asked;
}

#endif

}  // namespace corvane::app
