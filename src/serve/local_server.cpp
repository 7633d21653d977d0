#include "serve/local_server.h"

#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <stdexcept>

namespace corvane::serve {

namespace {

constexpr const char* kHost = "127.0.0.1";
// Requests one connection may carry; a collection run reuses its connection for
// hundreds of pages.
constexpr std::size_t kKeepAliveRequests = 1000;
// How long an idle connection is kept. Longer than a collector's pause between pages,
// and short because stopping the server waits for its idle connections to time out.
constexpr time_t kKeepAliveSeconds = 1;

// Only one server may listen on a port: the library's default would let a second
// server bind the same port and share its connections.
void ReuseAddressOnly(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
}

// A client that hangs up in the middle of an answer must not end the process: the
// TLS layer writes to the socket without asking for the signal to be suppressed.
void IgnoreBrokenPipes() {
#ifdef SIGPIPE
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
#endif
}

std::unique_ptr<httplib::Server> MakeServer(const std::optional<TlsFiles>& tls) {
  if (!tls) return std::make_unique<httplib::Server>();
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  throw std::runtime_error("this build serves plain HTTP only");
#else
  auto server = std::make_unique<httplib::SSLServer>(tls->certificate.string().c_str(),
                                                     tls->privateKey.string().c_str());
  if (!server->is_valid()) {
    throw std::runtime_error("cannot load the certificate " + tls->certificate.string() +
                             " with the key " + tls->privateKey.string());
  }
  return server;
#endif
}

}  // namespace

LocalServer::LocalServer(const std::optional<TlsFiles>& tls)
    : server_(MakeServer(tls)), tls_(tls.has_value()) {
  IgnoreBrokenPipes();
  server_->set_keep_alive_max_count(kKeepAliveRequests);
  server_->set_keep_alive_timeout(kKeepAliveSeconds);
  server_->set_socket_options(ReuseAddressOnly);
  // An answer's headers and body leave in two writes; with Nagle's algorithm on, the
  // second waits for the client's delayed acknowledgement of the first, some 40 ms a
  // request on a connection that is kept open.
  server_->set_tcp_nodelay(true);
}

LocalServer::~LocalServer() { Stop(); }

void LocalServer::Start(int port) {
  if (thread_.joinable()) throw std::logic_error("the server is already running");
  if (port == 0) {
    port_ = server_->bind_to_any_port(kHost);
  } else if (server_->bind_to_port(kHost, port)) {
    port_ = port;
  } else {
    port_ = -1;
  }
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + std::string(kHost) + ":" +
                             std::to_string(port));
  }

  // The listening socket queues connections from here on; the server takes them once
  // its loop runs, and only a running server can be stopped.
  std::promise<void> ended;
  auto endedFuture = ended.get_future();
  thread_ = std::thread([this, ended = std::move(ended)]() mutable {
    server_->listen_after_bind();
    ended.set_value();
  });
  while (!server_->is_running()) {
    if (endedFuture.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) {
      thread_.join();
      throw std::runtime_error("the server on port " + std::to_string(port_) +
                               " stopped at once");
    }
  }
}

void LocalServer::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string LocalServer::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://" + kHost + ":" + std::to_string(port_);
}

}  // namespace corvane::serve
