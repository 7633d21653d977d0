#include "common/download.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

#include "common/file_path.h"

namespace corvane {

namespace {

constexpr std::array<std::string_view, 5> kAgents = {
    "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/52.0.2743.116 Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/52.0.2743.116 Safari/537.36 Edge/15.15063",
    "Mozilla/5.0 (Windows NT 6.3; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/51.0.2704.79 Safari/537.36 Edge/14.14393",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/64.0.3282.140 Safari/537.36 Edge/17.17134",
    "Mozilla/5.0 (Windows NT 5.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/58.0.3029.110 Safari/537.36 Edge/16.16299",
};

using Outcome = DownloadResult::Outcome;

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  CURL* curl = nullptr;
  std::size_t largestBody = 0;
  std::string body;
  bool tooLarge = false;
  bool requestSent = false;  // a connection was open and the request about to go out
};

// The most a body's announced length reserves at once; a longer body grows as it comes.
constexpr curl_off_t kLargestReservation = 16 << 20;

// Gathers the body. A body that announces or brings more than the largest page taken
// ends the transfer, so no server can make a download hold more memory than that.
std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (transfer.body.empty()) {
    curl_off_t announced = -1;
    curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > static_cast<curl_off_t>(transfer.largestBody)) {
      transfer.tooLarge = true;
      return 0;
    }
    // Room for all that the answer announces, so that a large page is not copied as it
    // grows and holds no more memory than it needs.
    if (announced > 0) {
      transfer.body.reserve(static_cast<std::size_t>(std::min(announced, kLargestReservation)));
    }
  }
  if (length > transfer.largestBody - transfer.body.size()) {
    transfer.tooLarge = true;
    return 0;
  }
  transfer.body.append(data, length);
  return length;
}

int NoteRequestSent(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->requestSent = true;
  return CURL_PREREQFUNC_OK;
}

int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& options = *static_cast<const DownloadOptions*>(user);
  return options.shouldStop && options.shouldStop() ? 1 : 0;
}

// Failures that mean the address itself could not be opened, on whichever hop of a
// redirect they happen.
bool IsOpeningFailure(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a redirect to a scheme that is not allowed
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

// A transfer that failed before its request went out never opened the address.
Outcome FailureOutcome(CURLcode code, const Transfer& transfer) {
  if (IsOpeningFailure(code) || !transfer.requestSent) return Outcome::Unreachable;
  return Outcome::TransferFailed;
}

bool IsHttps(const std::string& url) { return curl_strnequal(url.c_str(), "https://", 8) != 0; }

// Every option matters (no proxy, allowed schemes, checks, time-outs): a libcurl that
// does not take one is not used at all.
template <typename Value>
void SetOption(CURL* curl, CURLoption option, Value value) {
  if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
    throw std::runtime_error("libcurl does not take option " + std::to_string(option));
  }
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

}  // namespace

std::string_view AgentText(int index) { return kAgents.at(static_cast<std::size_t>(index)); }

int AgentGenerator::Next() {
  seed_ = seed_ * 134775813u + 1u;
  return static_cast<int>((std::uint64_t{seed_} * 5u) >> 32);
}

int NextProcessAgent() {
  static std::mutex mutex;
  static AgentGenerator generator;
  std::lock_guard lock(mutex);
  return generator.Next();
}

bool DownloadResult::PageFailed() const {
  switch (outcome) {
    case Outcome::Received:
      return httpStatus < 200 || httpStatus >= 300;
    case Outcome::Aborted:
      return false;  // the user stopped; the page itself did not fail
    default:
      return true;
  }
}

bool DownloadResult::Transient() const {
  if (outcome == Outcome::Received) {
    return httpStatus == 408 || httpStatus == 429 || httpStatus >= 500;
  }
  return ConnectionFailed();
}

bool DownloadResult::ServiceUnreachable() const {
  if (outcome == Outcome::Received) return httpStatus == 429 || httpStatus >= 500;
  return ConnectionFailed();
}

// One easy handle for the whole session, so that libcurl keeps the connection open
// from one download to the next.
struct Downloader::Session {
  explicit Session(DownloadOptions opts) : options(std::move(opts)) {
    if (curl == nullptr) throw std::runtime_error("no libcurl handle");
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_ERRORBUFFER, errorText.data());
    SetOption(curl, CURLOPT_HTTPGET, 1L);
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Straight to the server, whatever proxy the environment names.
    SetOption(curl, CURLOPT_PROXY, "");
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(curl, CURLOPT_MAXREDIRS, 10L);
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
      SetOption(curl, CURLOPT_CAINFO, Utf8FromPath(options.caFile).c_str());
    }
    SetOption(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // Less than one byte a second for the stall time ends the transfer.
    SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SetOption(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    SetOption(curl, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
    SetOption(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    SetOption(curl, CURLOPT_PREREQFUNCTION, NoteRequestSent);
    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, CheckStop);
    SetOption(curl, CURLOPT_XFERINFODATA, &options);
  }
  // libcurl holds pointers into the session.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // GETs `url`, gathering the body as it arrives.
  DownloadResult Fetch(const std::string& url, const std::string& agent) {
    Transfer transfer;
    transfer.curl = curl;
    transfer.largestBody = options.largestBody;
    SetOption(curl, CURLOPT_URL, url.c_str());
    SetOption(curl, CURLOPT_USERAGENT, agent.c_str());
    // Redirects may go up from HTTP to HTTPS, never down from HTTPS.
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
    SetOption(curl, CURLOPT_WRITEDATA, &transfer);
    SetOption(curl, CURLOPT_PREREQDATA, &transfer);
    errorText[0] = '\0';
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);

    curl_off_t retryAfter = -1;
    if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK || retryAfter <= 0) {
      retryAfter = -1;
    }
    // A long has 32 bits on Windows.
    retryAfter = std::min<curl_off_t>(retryAfter, std::numeric_limits<long>::max());
    DownloadResult result{Outcome::Received, status, {}, {}, static_cast<long>(retryAfter)};
    if (code == CURLE_ABORTED_BY_CALLBACK) {
      result.outcome = Outcome::Aborted;
      result.error = "stopped";
    } else if (transfer.tooLarge) {
      result.outcome = Outcome::TooLarge;
      result.error = "more than " + std::to_string(options.largestBody) + " bytes";
    } else if (code != CURLE_OK) {
      result.outcome = FailureOutcome(code, transfer);
      result.error = errorText[0] != '\0' ? errorText.data() : curl_easy_strerror(code);
    } else {
      result.body = std::move(transfer.body);
    }
    return result;
  }

  static CURL* NewHandle() {
    InitCurlOnce();
    return curl_easy_init();
  }

  DownloadOptions options;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> ownedHandle{NewHandle(),
                                                                  curl_easy_cleanup};
  CURL* curl = ownedHandle.get();
  std::array<char, CURL_ERROR_SIZE> errorText{};
};

Downloader::Downloader(DownloadOptions options)
    : session_(std::make_unique<Session>(std::move(options))) {}

Downloader::~Downloader() = default;

DownloadResult Downloader::Download(const std::string& url) {
  return session_->Fetch(url, std::string(AgentText(NextProcessAgent())));
}

DownloadResult Download(const std::string& url, const DownloadOptions& options) {
  return Downloader(options).Download(url);
}

}  // namespace corvane
