// A web server on 127.0.0.1 that misbehaves on purpose, byte by byte, where a real
// carrier service or the network might: it never answers, stalls or drips, closes
// early, lies about the length, resets, redirects in a loop, sends without end, asks
// the client to come back later, or cuts and spoils its answers.
//
// Plain HTTP over raw sockets (a library server cannot be made to misbehave at that
// level), one request per connection, every answer with "Connection: close". The
// answers themselves come from an answer source, typically another service on
// 127.0.0.1 (AnswersFrom); a rule says how the server spoils them, for every request
// whose target contains a given text, or for the first few of them only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::testing {

// An answer as a well-behaved service sends it.
struct Answer {
  int status = 200;
  std::string contentType = "text/html; charset=UTF-8";
  std::string body;
};

// The answer to a request target ("/path?query").
using AnswerSource = std::function<Answer(const std::string& target)>;

// The answers of the HTTP service at `baseUrl` ("http://127.0.0.1:PORT"), status, type
// and body as it gives them; 502 when it cannot be asked.
AnswerSource AnswersFrom(const std::string& baseUrl);

enum class Misbehaviour {
  None,                 // the answer as it should be sent
  NeverAnswers,         // reads the request, then says nothing until the client hangs up
  StallsMidBody,        // the head with the full length, `fraction` of the body, silence
  Drips,                // the head, then the body at `bytesPerSecond`
  ClosesMidBody,        // the head with the full length, `fraction` of the body, closes
  ClosesWithoutLength,  // the head without a length, `fraction` of the body, closes
  ShortLength,          // a Content-Length of `fraction` of the body, then all of it
  Resets,               // reads the request and resets the connection
  RedirectsInALoop,     // 302 to the very same target, for ever
  RedirectsTo,          // 302 to `location` followed by the target
  EndlessBody,          // a body without end, announcing `announcedLength` when above 0
  Status,               // `status`, with Retry-After `retryAfter` when 0 or above
  Rewrites,             // the answer with its body passed through `rewrite`, framed right
  Restatus,             // the answer, body and all, under the status `status`
};

struct Behaviour {
  Misbehaviour kind = Misbehaviour::None;
  double fraction = 0.5;
  int bytesPerSecond = 2;
  int status = 503;
  int retryAfter = -1;
  std::string location;
  std::uint64_t announcedLength = 0;
  std::function<std::string(std::string)> rewrite;
};

Behaviour NeverAnswers();
Behaviour StallsMidBody(double fraction = 0.5);
Behaviour Drips(int bytesPerSecond);
Behaviour ClosesMidBody(double fraction);
Behaviour ClosesWithoutLength(double fraction);
Behaviour ShortLength(double fraction);
Behaviour Resets();
Behaviour RedirectsInALoop();
Behaviour RedirectsTo(std::string baseUrl);
Behaviour EndlessBody(std::uint64_t announcedLength = 0);
Behaviour AnswersStatus(int status, int retryAfter = -1);
Behaviour Rewrites(std::function<std::string(std::string)> rewrite);
// The answer as the service gives it, but under an error status: an error page that
// looks like the carrier's answer.
Behaviour Restatus(int status);

// Rewrites: the first `fraction` of the body, framed as if it were all of it.
Behaviour CutTo(double fraction);
// Rewrites: the byte behind the first `marker` in the body replaced with 0xFF, which is
// never part of UTF-8.
Behaviour SpoilsByteAfter(std::string marker);

class MisbehavingServer {
 public:
  explicit MisbehavingServer(AnswerSource source);
  ~MisbehavingServer();  // stops
  MisbehavingServer(const MisbehavingServer&) = delete;
  MisbehavingServer& operator=(const MisbehavingServer&) = delete;

  // Requests whose target contains `targetPart` ("" for all) get `behaviour`: the first
  // `times` of them, or every one when `times` is 0. Of the rules that still apply, the
  // one given first decides; a request no rule applies to gets its answer as it should.
  // May be called while the server runs.
  void On(std::string targetPart, Behaviour behaviour, int times = 0);

  // Listens on a free port of 127.0.0.1 and serves on threads of its own.
  void Start();
  // Stops listening, ends every connection and waits for its threads.
  void Stop();

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Every request target received, in order.
  std::vector<std::string> Targets() const;
  // Forgets the requests received and answered so far; the rules and their counts stay.
  void ForgetRequests();
  // How many requests had a target containing `targetPart`.
  int Count(std::string_view targetPart) const;
  // Waits until a request with a target containing `targetPart` has been received;
  // false when none has within `timeout`.
  bool WaitFor(std::string_view targetPart, std::chrono::milliseconds timeout) const;
  // Waits until an answer to such a target has gone out whole and framed right (as it
  // is, or rewritten), and the client has hung up after reading it; false when none has
  // within `timeout`.
  bool WaitForAnswer(std::string_view targetPart, std::chrono::milliseconds timeout) const;

 private:
  struct Rule {
    std::string targetPart;
    Behaviour behaviour;
    int times = 0;
    int used = 0;
  };

  void AcceptConnections();
  void Serve(int client);
  Behaviour BehaviourFor(const std::string& target);
  // The request head; empty when the client hangs up first or the server stops.
  std::string ReadHead(int client) const;
  // Sends all of `bytes`; false when the client has gone or the server stops.
  bool Send(int client, std::string_view bytes) const;
  // Waits `duration`; false as soon as the client hangs up or the server stops.
  bool StillThere(int client, std::chrono::milliseconds duration) const;
  // Ends the answer in good order: the client reads to the end before the socket
  // closes. False when the client did not hang up in time.
  bool Finish(int client) const;

  AnswerSource source_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  mutable std::mutex mutex_;  // guards what follows
  mutable std::condition_variable requested_;
  std::vector<Rule> rules_;
  std::vector<std::string> targets_;
  std::vector<std::string> answered_;  // targets answered whole
  std::vector<std::thread> connections_;
};

}  // namespace corvane::testing
