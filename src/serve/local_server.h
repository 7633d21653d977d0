// A web server on 127.0.0.1, over HTTP or HTTPS, running on a thread of its own. The
// sample carrier service and the tests' fake carrier services both serve through it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

namespace corvane::serve {

struct TlsFiles {
  std::filesystem::path certificate;  // PEM chain of the server
  std::filesystem::path privateKey;   // PEM key
};

class LocalServer {
 public:
  // Plain HTTP without `tls`, HTTPS with it. Throws std::runtime_error when the
  // certificate or key cannot be loaded.
  explicit LocalServer(const std::optional<TlsFiles>& tls = std::nullopt);
  ~LocalServer();  // stops and waits
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Where handlers are registered, before Start.
  httplib::Server& Routes() { return *server_; }

  // Listens on 127.0.0.1:`port` (0 picks a free port) and serves on its own thread.
  // Throws std::runtime_error when the port cannot be bound.
  void Start(int port = 0);
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
  std::string BaseUrl() const;

 private:
  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace corvane::serve
