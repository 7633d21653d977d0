#include "support/misbehaving_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <httplib.h>

namespace corvane::testing {

namespace {

using namespace std::chrono_literals;

// How often a waiting thread looks whether the server stops.
constexpr auto kTick = 20ms;
// The longest a request head may be.
constexpr std::size_t kLargestHead = 64 * 1024;

// Only the reason phrase depends on this. An unknown status such as 418 still goes out with its
// own number, followed by "Status".
std::string_view Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// The status line and the headers, with the blank line that ends them. No length is
// announced when `length` is negative.
std::string Head(int status, const std::string& contentType, long long length,
                 const std::string& moreHeaders = {}) {
  // Every head says Connection: close, so a client reading an answer with no length can only find
  // its end when the connection closes.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(Reason(status)) +
                     "\r\nContent-Type: " + contentType + "\r\n";
  if (length >= 0) head += "Content-Length: " + std::to_string(length) + "\r\n";
  return head + moreHeaders + "Connection: close\r\n\r\n";
}

std::size_t PartOf(std::size_t size, double fraction) {
  // Example: size 10 with fraction 0.5 gives 5. A fraction above 1 is clamped to the whole size.
  return std::min(size, static_cast<std::size_t>(static_cast<double>(size) * fraction));
}

}  // namespace

AnswerSource AnswersFrom(const std::string& baseUrl) {
  return [baseUrl](const std::string& target) {
    httplib::Client client(baseUrl);
    // With URL encoding off, the target is forwarded exactly as the client sent it. A failed fetch
    // becomes a 502 text answer rather than an exception.
    client.set_url_encode(false);
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto result = client.Get(target.c_str());
    if (!result) return Answer{502, "text/plain", "no answer from " + baseUrl};
    return Answer{result->status, result->get_header_value("Content-Type"), result->body};
  };
}

namespace {

Behaviour Of(Misbehaviour kind) {
  Behaviour behaviour;
  behaviour.kind = kind;
  return behaviour;
}

}  // namespace

Behaviour NeverAnswers() { return Of(Misbehaviour::NeverAnswers); }
Behaviour StallsMidBody(double fraction) {
  Behaviour behaviour = Of(Misbehaviour::StallsMidBody);
  behaviour.fraction = fraction;
  return behaviour;
}
Behaviour Drips(int bytesPerSecond) {
  Behaviour behaviour = Of(Misbehaviour::Drips);
  behaviour.bytesPerSecond = bytesPerSecond;
  return behaviour;
}
Behaviour ClosesMidBody(double fraction) {
  Behaviour behaviour = Of(Misbehaviour::ClosesMidBody);
  behaviour.fraction = fraction;
  return behaviour;
}
Behaviour ClosesWithoutLength(double fraction) {
  Behaviour behaviour = Of(Misbehaviour::ClosesWithoutLength);
  behaviour.fraction = fraction;
  return behaviour;
}
Behaviour ShortLength(double fraction) {
  Behaviour behaviour = Of(Misbehaviour::ShortLength);
  behaviour.fraction = fraction;
  return behaviour;
}
Behaviour Resets() { return Of(Misbehaviour::Resets); }
Behaviour RedirectsInALoop() { return Of(Misbehaviour::RedirectsInALoop); }
Behaviour RedirectsTo(std::string baseUrl) {
  Behaviour behaviour = Of(Misbehaviour::RedirectsTo);
  behaviour.location = std::move(baseUrl);
  return behaviour;
}
Behaviour EndlessBody(std::uint64_t announcedLength) {
  Behaviour behaviour = Of(Misbehaviour::EndlessBody);
  behaviour.announcedLength = announcedLength;
  return behaviour;
}
Behaviour AnswersStatus(int status, int retryAfter) {
  Behaviour behaviour = Of(Misbehaviour::Status);
  behaviour.status = status;
  behaviour.retryAfter = retryAfter;
  return behaviour;
}
Behaviour Rewrites(std::function<std::string(std::string)> rewrite) {
  Behaviour behaviour = Of(Misbehaviour::Rewrites);
  behaviour.rewrite = std::move(rewrite);
  return behaviour;
}

Behaviour Restatus(int status) {
  Behaviour behaviour = Of(Misbehaviour::Restatus);
  behaviour.status = status;
  return behaviour;
}

Behaviour CutTo(double fraction) {
  return Rewrites([fraction](std::string body) {
    body.resize(PartOf(body.size(), fraction));
    return body;
  });
}

Behaviour SpoilsByteAfter(std::string marker) {
  return Rewrites([marker](std::string body) {
    const auto found = body.find(marker);
    if (found != std::string::npos && found + marker.size() < body.size()) {
      body[found + marker.size()] = '\xFF';
    }
    return body;
  });
}

MisbehavingServer::MisbehavingServer(AnswerSource source) : source_(std::move(source)) {}

MisbehavingServer::~MisbehavingServer() { Stop(); }

// Rules are tried in the order they were added, and the first match wins. A rule whose `times` is
// 0 or less applies without limit.
void MisbehavingServer::On(std::string targetPart, Behaviour behaviour, int times) {
  std::lock_guard lock(mutex_);
  rules_.push_back({std::move(targetPart), std::move(behaviour), times});
}

void MisbehavingServer::Start() {
  // SOCK_CLOEXEC keeps spawned child processes from inheriting the listening socket. Port 0 lets
  // the system pick the port, which getsockname then reads back.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("no socket");
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 64) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptConnections(); });
}

void MisbehavingServer::Stop() {
  // A server never started, or already stopped, has no joinable acceptor, which makes Stop
  // harmless to call twice. The acceptor is joined first, so no connection thread is added while
  // the list is swapped out.
  if (!acceptor_.joinable()) return;
  stopping_ = true;
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& connection : connections) connection.join();
  close(listener_);
}

std::vector<std::string> MisbehavingServer::Targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void MisbehavingServer::ForgetRequests() {
  std::lock_guard lock(mutex_);
  targets_.clear();
  answered_.clear();
}

int MisbehavingServer::Count(std::string_view targetPart) const {
  std::lock_guard lock(mutex_);
  // Counts the recorded targets that contain `targetPart` anywhere, so "/a" also counts "/ab?x".
  return static_cast<int>(std::count_if(targets_.begin(), targets_.end(), [&](const auto& target) {
    return target.find(targetPart) != std::string::npos;
  }));
}

namespace {

bool AnyContains(const std::vector<std::string>& targets, std::string_view part) {
  return std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
    return target.find(part) != std::string::npos;
  });
}

}  // namespace

bool MisbehavingServer::WaitFor(std::string_view targetPart,
                                std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns the predicate's last value: false if no matching target
  // arrived within `timeout`.
  return requested_.wait_for(lock, timeout, [&] { return AnyContains(targets_, targetPart); });
}

bool MisbehavingServer::WaitForAnswer(std::string_view targetPart,
                                      std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return requested_.wait_for(lock, timeout, [&] { return AnyContains(answered_, targetPart); });
}

void MisbehavingServer::AcceptConnections() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The poll timeout makes the loop look at stopping_ at least once per kTick.
    if (poll(&waiting, 1, static_cast<int>(kTick.count())) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int yes = 1;
    // With Nagle's algorithm off, each small send, such as one dripped byte, leaves at once
    // instead of being merged.
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // A send that cannot go on returns now and then, so that a stop is seen.
    timeval tick{0, static_cast<suseconds_t>(std::chrono::microseconds(kTick).count())};
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    std::lock_guard lock(mutex_);
    // Done under the lock because Stop swaps connections_ out under the same lock.
    connections_.emplace_back([this, client] { Serve(client); });
  }
}

Behaviour MisbehavingServer::BehaviourFor(const std::string& target) {
  std::lock_guard lock(mutex_);
  // Each request is recorded, even one that no rule matches. If none matches, a default Behaviour
  // is returned.
  targets_.push_back(target);
  requested_.notify_all();
  for (Rule& rule : rules_) {
    if (target.find(rule.targetPart) == std::string::npos) continue;
    // A limited rule that has been used `times` times is skipped, so a later rule, or the default,
    // serves the next request.
    if (rule.times > 0 && rule.used == rule.times) continue;
    ++rule.used;
    return rule.behaviour;
  }
  return {};
}

// Reads one request head, then answers it as the rules say.
void MisbehavingServer::Serve(int client) {
  const std::string request = ReadHead(client);
  // An empty head means the client left, the head grew too large, or the server is stopping.
  if (request.empty()) {
    close(client);
    return;
  }
  // For "GET /x?a=1 HTTP/1.1", the target runs from after the first space to the next one:
  // "/x?a=1".
  const auto targetStart = request.find(' ') + 1;
  const std::string target =
      request.substr(targetStart, request.find(' ', targetStart) - targetStart);
  const Behaviour behaviour = BehaviourFor(target);

  // The answer is fetched only by behaviours that need it. Resets, NeverAnswers, the redirects,
  // EndlessBody and Status never ask the source.
  const auto answer = [&] { return source_(target); };
  bool whole = false;  // the answer went out whole and framed right
  switch (behaviour.kind) {
    case Misbehaviour::None:
    case Misbehaviour::Rewrites:
    case Misbehaviour::Restatus: {
      Answer a = answer();
      if (behaviour.rewrite) a.body = behaviour.rewrite(std::move(a.body));
      if (behaviour.kind == Misbehaviour::Restatus) a.status = behaviour.status;
      // The length is taken after the rewrite, so a CutTo answer is framed correctly, just
      // shorter. Only this case and Status can set `whole`, so only their targets can become
      // answered.
      whole = Send(client,
                   Head(a.status, a.contentType, static_cast<long long>(a.body.size())) + a.body);
      break;
    }
    case Misbehaviour::NeverAnswers:
      // Holds the connection open without sending, until the client closes or the server stops.
      while (StillThere(client, kTick)) {
      }
      break;
    case Misbehaviour::StallsMidBody: {
      const Answer a = answer();
      Send(client, Head(a.status, a.contentType, static_cast<long long>(a.body.size())) +
                       a.body.substr(0, PartOf(a.body.size(), behaviour.fraction)));
      while (StillThere(client, kTick)) {
      }
      break;
    }
    case Misbehaviour::Drips: {
      const Answer a = answer();
      // Example: 4 bytes per second gives a 250 ms gap. Zero or negative rates count as 1, giving
      // 1000 ms. Above 1000, the gap becomes 0 ms.
      const auto gap = std::chrono::milliseconds(1000 / std::max(1, behaviour.bytesPerSecond));
      bool going =
          Send(client, Head(a.status, a.contentType, static_cast<long long>(a.body.size())));
      for (std::size_t i = 0; going && i < a.body.size(); ++i) {
        // The drip stops as soon as the client leaves or a send fails.
        going = StillThere(client, gap) && Send(client, std::string_view(a.body).substr(i, 1));
      }
      break;
    }
    case Misbehaviour::ClosesMidBody:
    case Misbehaviour::ClosesWithoutLength: {
      const Answer a = answer();
      // Both send part of the body and then close. ClosesWithoutLength omits Content-Length, so
      // the cut looks like a normal end.
      const bool announced = behaviour.kind == Misbehaviour::ClosesMidBody;
      Send(client, Head(a.status, a.contentType,
                        announced ? static_cast<long long>(a.body.size()) : -1) +
                       a.body.substr(0, PartOf(a.body.size(), behaviour.fraction)));
      break;
    }
    case Misbehaviour::ShortLength: {
      const Answer a = answer();
      // Example: a 100-byte body with fraction 0.5 announces 50 but sends all 100.
      Send(client, Head(a.status, a.contentType,
                        static_cast<long long>(PartOf(a.body.size(), behaviour.fraction))) +
                       a.body);
      break;
    }
    case Misbehaviour::Resets: {
      // A linger time of zero makes close send a reset instead of an orderly end, and Finish is
      // skipped.
      const linger reset{1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      close(client);
      return;
    }
    case Misbehaviour::RedirectsInALoop:
    case Misbehaviour::RedirectsTo: {
      const std::string location =
          behaviour.kind == Misbehaviour::RedirectsTo ? behaviour.location + target : target;
      Send(client, Head(302, "text/html", 0, "Location: " + location + "\r\n"));
      break;
    }
    case Misbehaviour::EndlessBody: {
      // An announced length of 0 sends no length at all. Chunks of 64 KiB then go out until a send
      // fails.
      const long long length =
          behaviour.announcedLength > 0 ? static_cast<long long>(behaviour.announcedLength) : -1;
      const std::string chunk(64 * 1024, 'x');
      if (Send(client, Head(200, "text/html", length))) {
        while (Send(client, chunk)) {
        }
      }
      break;
    }
    case Misbehaviour::Status: {
      const std::string body = "<html><body>come back later</body></html>";
      // A negative retryAfter leaves the header out.
      const std::string retryAfter =
          behaviour.retryAfter >= 0
              ? "Retry-After: " + std::to_string(behaviour.retryAfter) + "\r\n"
              : "";
      whole = Send(client, Head(behaviour.status, "text/html",
                                static_cast<long long>(body.size()), retryAfter) +
                               body);
      break;
    }
  }
  // A target counts as answered only when the whole answer went out and the client closed its end,
  // which WaitForAnswer relies on.
  if (Finish(client) && whole) {
    std::lock_guard lock(mutex_);
    answered_.push_back(target);
    requested_.notify_all();
  }
}

bool MisbehavingServer::Send(int client, std::string_view bytes) const {
  while (!bytes.empty()) {
    if (stopping_) return false;
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. The send
    // timeout set at accept makes a blocked send return EAGAIN, which loops back to check
    // stopping_. A partial send sends the rest next time round.
    const ssize_t sent = send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string MisbehavingServer::ReadHead(int client) const {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    // The size is checked before each read, so a head may pass kLargestHead by up to one buffer
    // before it is refused.
    if (stopping_ || head.size() > kLargestHead) return {};
    pollfd waiting{client, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(kTick.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    // Zero means the client closed, and a negative value means an error. Either way, no head is
    // returned.
    if (got <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head;
}

bool MisbehavingServer::StillThere(int client, std::chrono::milliseconds duration) const {
  const auto until = std::chrono::steady_clock::now() + duration;
  // The do-while polls at least once, even for a zero duration. It returns true only if the client
  // is still connected when `duration` ends.
  do {
    if (stopping_) return false;
    pollfd waiting{client, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(kTick.count())) > 0) {
      // Whatever else the client sends is dropped; only its end counts.
      char buffer[4096];
      const ssize_t got = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0) return false;
      // A closed connection or a real error means the client is gone. A read that would block just
      // means no data yet.
      if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    }
  } while (std::chrono::steady_clock::now() < until);
  return true;
}

bool MisbehavingServer::Finish(int client) const {
  // Shutting down the write side tells the client the answer is over. The client then has up to 2
  // s to close its end, which Finish reports as true unless the server is stopping.
  shutdown(client, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + 2s;
  bool there = true;
  while (there && std::chrono::steady_clock::now() < until) there = StillThere(client, kTick);
  close(client);
  return !there && !stopping_;
}

}  // namespace corvane::testing
