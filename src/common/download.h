// Fetching one web address into memory.
//
// A Downloader is one session: it keeps one connection open across its downloads
// (keep-alive), while every request still draws its own User-Agent from the
// process-wide agent generator. The result holds the body only when the whole of it
// arrived, and says how the transfer went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace corvane {

// The five User-Agent texts a download may send.
std::string_view AgentText(int index);

// The agent sequence: seed <- seed * 134775813 + 1 (mod 2^32), index = (seed * 5) >> 32.
// Starts from seed 0, so every process draws the same sequence.
class AgentGenerator {
 public:
  int Next();

 private:
  std::uint32_t seed_ = 0;
};

// Draws from the one generator of the process (thread-safe).
int NextProcessAgent();

struct DownloadResult {
  enum class Outcome {
    Received,        // the whole body arrived (whatever the HTTP status)
    Unreachable,     // the address could not be opened: name, connection or TLS failure
    TransferFailed,  // the transfer broke off part-way (reset, stall, time-out)
    Aborted,         // a stop request ended the transfer
    TooLarge,        // the body announced or sent more than the largest page taken
  };
  Outcome outcome = Outcome::Unreachable;
  long httpStatus = 0;  // the final answer's status, 0 when there was none
  std::string error;    // a short reason for anything but Received
  std::string body;     // the answer's body; empty unless Received
  long retryAfterSeconds = -1;  // the answer's Retry-After, in seconds; -1 without one

  bool Received() const { return outcome == Outcome::Received; }
  // The address could not be opened, or the transfer broke off.
  bool ConnectionFailed() const {
    return outcome == Outcome::Unreachable || outcome == Outcome::TransferFailed;
  }
  // A failure that may well not happen again: a connection that failed or broke, a
  // time-out, or an answer of 408, 429 or 5xx.
  bool Transient() const;
  // A page that brought no usable answer: a failed transfer, or a final status that is
  // not a success (2xx): an error, or a redirect that could not be followed.
  bool PageFailed() const;
  // A sign that the carrier's service could not be reached: a failed transfer, or an
  // answer of 429 or 5xx.
  bool ServiceUnreachable() const;
};

struct DownloadOptions {
  std::filesystem::path caFile;      // extra trust anchors; empty: the system's store
  long connectTimeoutSeconds = 30;   // opening the connection, TLS included
  long stallTimeoutSeconds = 60;     // no byte received for this long ends the transfer
  long totalTimeoutSeconds = 120;    // a transfer that takes longer in all ends
  std::size_t largestBody = 64 << 20;  // a longer body, announced or sent, is TooLarge
  // Asked about once a second during a transfer; true aborts it.
  std::function<bool()> shouldStop;
};

class Downloader {
 public:
  explicit Downloader(DownloadOptions options = {});
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // GETs `url`.
  DownloadResult Download(const std::string& url);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// One download in a session of its own.
DownloadResult Download(const std::string& url, const DownloadOptions& options = {});

}  // namespace corvane
