#include "support/local_network.h"

#include <stdexcept>

#include "serve/local_server.h"

namespace corvane::testing {

int UnusedPort() {
  // The port is one the system gave a server started only for this call.
  serve::LocalServer probe;
  probe.Start();
  return probe.Port();
}

SilentListener::SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Any failing step throws. Listening without ever accepting lets clients connect into the
  // backlog of 8 and then wait for answers that never come.
  if (socket_ == INVALID_SOCKET ||
      ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(socket_, 8) != 0 ||
      ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no silent listener");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
#ifdef _WIN32
  ::closesocket(socket_);
#else
  ::close(socket_);
#endif
}

}  // namespace corvane::testing
