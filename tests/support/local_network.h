// Ports on 127.0.0.1 for the tests of failed connections and silent services, on Linux
// and Windows alike.
#pragma once

#include <httplib.h>

namespace corvane::testing {

// A port on 127.0.0.1 where nothing listens.
int UnusedPort();

// Takes connections into its queue and never reads or answers them.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int Port() const { return port_; }

 private:
  socket_t socket_;
  int port_ = 0;
};

}  // namespace corvane::testing
