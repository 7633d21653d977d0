/*
 * Tests the download layer against real local servers: the plain outcome rules of DownloadResult
 * and AgentGenerator, then Download and Downloader fetching from an HTTP server and, where
 * kServersSpeakTls holds, an HTTPS one. The DownloadTest constructor registers identical routes on
 * each server and starts it. A pre-routing hook records every request's path, User-Agent and
 * client port under mutex_, so tests can count hops and check connection reuse through Seen(),
 * calling ForgetSeen() first where a count matters. TearDown sets release_ so the /slow and /stall
 * handlers stop waiting before the servers shut down.
 */
#include "common/download.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/local_network.h"
#include "support/test_support.h"

namespace corvane {

// Lets a failed expectation name the outcome.
static void PrintTo(DownloadResult::Outcome outcome, std::ostream* out) {
  using Outcome = DownloadResult::Outcome;
  // Each case returns at once, so a value outside these five enumerators prints nothing.
  switch (outcome) {
    case Outcome::Received: *out << "Received"; return;
    case Outcome::Unreachable: *out << "Unreachable"; return;
    case Outcome::TransferFailed: *out << "TransferFailed"; return;
    case Outcome::Aborted: *out << "Aborted"; return;
    case Outcome::TooLarge: *out << "TooLarge"; return;
  }
}

namespace {

using namespace std::chrono_literals;
using serve::LocalServer;
using testing::Certificates;
using testing::kServersSpeakTls;
using testing::ScopedEnvironment;
using testing::SilentListener;
using testing::TlsModes;
using testing::UnusedPort;
using Outcome = DownloadResult::Outcome;

// Bytes 0, 1, ..., 250, 0, 1, ...: zero bytes all through the body, at places that
// have nothing to do with any chunk size.
std::string Pattern(std::size_t size) {
  // Period 251: Pattern(1001) has zero bytes at offsets 0, 251, 502 and 753 and ends with byte
  // 1000 % 251 = 247.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// Filled by the pre-routing hook; remotePort is the client's port, so equal ports across requests
// mean one connection was reused.
struct SeenRequest {
  std::string path;
  std::string agent;
  int remotePort;
};

struct BodyCase {
  const char* name;
  int status;
  std::string body;
};

// Built once; the /body/<n> route serves entry n by position, so the index in the URL and the
// position in this list must agree.
const std::vector<BodyCase>& BodyCases() {
  static const std::vector<BodyCase> cases = {
      {"error page", 404, "<html><body>Not Found</body></html>"},
      {"server error", 503, "busy"},
      {"empty body", 200, ""},
      {"only zero bytes", 200, std::string(3, '\0')},
      {"one full chunk", 200, Pattern(1000)},
      {"one byte past a chunk", 200, Pattern(1001)},
      {"64 KiB", 200, Pattern(64 * 1024)},
  };
  return cases;
}

// An HTTP and an HTTPS server on 127.0.0.1 with the same routes, which note every
// request they see.
class DownloadTest : public ::testing::Test {
 protected:
  // options_ trusts the test authority so HTTPS downloads can verify the server; routes go in
  // before Start so no request arrives at a server without them; https_ stays empty on builds
  // without TLS.
  DownloadTest() {
    options_.caFile = Certificates().caFile;
    AddRoutes(http_.Routes());
    http_.Start();
    if (kServersSpeakTls) {
      https_.emplace(Certificates().server);
      AddRoutes(https_->Routes());
      https_->Start();
    }
  }

  // Handlers that are still waiting give up before the servers stop.
  void TearDown() override { release_ = true; }

  // Server(true) only where the servers speak TLS.
  const LocalServer& Server(bool tls) const { return tls ? *https_ : http_; }

  // Returns a copy under the lock, because server threads keep appending to seen_.
  std::vector<SeenRequest> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void ForgetSeen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  // Shared defaults; tests that change time-outs or shouldStop copy them first so the CA file is
  // kept.
  DownloadOptions options_;

 private:
  // The handlers capture this, so they touch mutex_, seen_ and release_; the servers are declared
  // after those members and are therefore destroyed first.
  void AddRoutes(httplib::Server& routes) {
    // Returning Unhandled lets httplib go on to the matching route after the request is recorded,
    // so every hop of a redirect chain is counted.
    routes.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      seen_.push_back({req.path, req.get_header_value("User-Agent"), req.remote_port});
      return httplib::Server::HandlerResponse::Unhandled;
    });
    routes.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the digits of the path, e.g. /body/4 serves Pattern(1000) with status 200.
      const BodyCase& body = BodyCases().at(std::stoul(req.matches[1]));
      res.status = body.status;
      res.set_content(body.body, "application/octet-stream");
    });
    // 503 with the Retry-After of ?seconds=, verbatim.
    routes.Get("/busy", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 503;
      // Passed through untouched, so a value such as one too large for a long reaches the client
      // as sent.
      res.set_header("Retry-After", req.get_param_value("seconds"));
    });
    routes.Get("/page", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("page " + req.get_param_value("n"), "text/plain");
    });
    routes.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // /hop/2 redirects to /hop/1, then /hop/0, which answers "end": N+1 requests in all.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("end", "text/plain");
      } else {
        res.set_redirect("/hop/" + std::to_string(left - 1), 302);
      }
    });
    routes.Get(R"(/away/(https?))", [this](const httplib::Request& req, httplib::Response& res) {
      // Picks the other server by the word in the path, so /away/http on the HTTPS server is a
      // redirect down to plain HTTP.
      res.set_redirect(Server(req.matches[1] == "https").BaseUrl() + "/hop/0", 302);
    });
    // One byte every 50 ms for 30 s, until the client hangs up.
    routes.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t offset,
                                                            httplib::DataSink& sink) {
        // offset counts bytes already sent, so 600 bytes at 50 ms each take 30 s; a false return
        // from sink.write ends the provider once the client has gone.
        if (release_ || offset >= 600) return false;
        std::this_thread::sleep_for(50ms);
        return sink.write("x", 1);
      });
    });
    // One of the hundred bytes announced, then silence until the test ends.
    routes.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      // Announces 100 bytes, sends one, then waits up to 500 × 20 ms = 10 s or until release_, and
      // returns false so the body ends short.
      res.set_content_provider(100, "text/plain",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write("0", 1);
                                 for (int i = 0; i < 500 && !release_; ++i) {
                                   std::this_thread::sleep_for(20ms);
                                 }
                                 return false;
                               });
    });
    // The connection closes after ten bytes of a body announced as a hundred.
    routes.Get("/cut/length", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(100, "text/plain",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 // The first call writes ten bytes; the next call, at offset 10,
                                 // returns false and the response ends 90 bytes short of its
                                 // length.
                                 return offset == 0 && sink.write("0123456789", 10);
                               });
    });
    // The connection closes after one chunk, without the closing chunk.
    routes.Get("/cut/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain",
                                       [](std::size_t offset, httplib::DataSink& sink) {
                                         // As above, but the chunked stream ends with no closing
                                         // zero-length chunk.
                                         return offset == 0 && sink.write("0123456789", 10);
                                       });
    });
  }

  // Atomic because server threads read it while TearDown sets it on the test thread.
  std::atomic<bool> release_{false};
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  LocalServer http_;
  std::optional<LocalServer> https_;
};

TEST(AgentGeneratorTest, FreshGeneratorDrawsTheFixedSequence) {
  AgentGenerator generator;
  std::vector<int> drawn;
  for (int i = 0; i < 10; ++i) drawn.push_back(generator.Next());
  // A fresh generator always yields this sequence of agent indices; later tests rely on it to
  // match what the servers saw.
  EXPECT_EQ(drawn, (std::vector<int>{0, 0, 4, 1, 1, 3, 1, 0, 1, 2}));
  EXPECT_EQ(AgentText(0),
            "Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/52.0.2743.116 Safari/537.36 Edge/15.15063");
}

TEST(DownloadResultTest, TellsPageFailuresAndUnreachableServices) {
  struct Case {
    Outcome outcome;
    long status;
    bool pageFailed;
    bool serviceUnreachable;
  };
  const Case cases[] = {
      {Outcome::Received, 200, false, false},       {Outcome::Received, 302, true, false},
      {Outcome::Received, 404, true, false},        {Outcome::Received, 429, true, true},
      {Outcome::Received, 500, true, true},         {Outcome::Received, 503, true, true},
      {Outcome::Unreachable, 0, true, true},      {Outcome::TransferFailed, 200, true, true},
      {Outcome::Aborted, 200, false, false},        {Outcome::Received, 204, false, false},
      {Outcome::Received, 304, true, false},
  };
  // The table fixes each outcome and status pair: 3xx and 4xx fail the page only, 429 and 5xx also
  // mark the service unreachable, and Aborted counts as neither.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.outcome) + " " + std::to_string(c.status));
    // The last two members are value-initialised; only outcome and status feed the two predicates.
    const DownloadResult result{c.outcome, c.status, {}, {}};
    EXPECT_EQ(result.PageFailed(), c.pageFailed);
    EXPECT_EQ(result.ServiceUnreachable(), c.serviceUnreachable);
  }
}

// Whatever the status, every byte of the body arrives.
TEST_F(DownloadTest, ReceivesEveryByteOfTheBody) {
  for (bool tls : TlsModes()) {
    for (std::size_t i = 0; i < BodyCases().size(); ++i) {
      const BodyCase& body = BodyCases()[i];
      SCOPED_TRACE(std::string(body.name) + (tls ? " over HTTPS" : " over HTTP"));
      // The index i picks the same BodyCase on the server side through /body/<i>.
      const auto result =
          Download(Server(tls).BaseUrl() + "/body/" + std::to_string(i), options_);
      EXPECT_EQ(result.outcome, Outcome::Received) << result.error;
      EXPECT_EQ(result.httpStatus, body.status);
      EXPECT_EQ(result.body, body.body);
    }
  }
}

// A Retry-After of any length libcurl reads (up to 2^63-1 s) comes out as that many
// seconds, or as many as a long holds where it has 32 bits: never as none (-1), zero or
// a negative number.
TEST_F(DownloadTest, AHugeRetryAfterIsAsManySecondsAsALongHolds) {
  // Where long has 64 bits both large cases fit and come back unchanged; where it has 32 bits each
  // is clamped to 2147483647.
  constexpr long long kLongest = std::numeric_limits<long>::max();
  const std::pair<const char*, long long> cases[] = {
      {"120", 120},
      {"9223372036854775807", std::min<long long>(9'223'372'036'854'775'807, kLongest)},
      {"18446744073709552", std::min<long long>(18'446'744'073'709'552, kLongest)},
  };
  for (const auto& [header, seconds] : cases) {
    SCOPED_TRACE(header);
    // The plain HTTP server always exists, so this runs on every build.
    const auto result = Download(Server(false).BaseUrl() + "/busy?seconds=" + header, options_);
    EXPECT_EQ(result.outcome, Outcome::Received) << result.error;
    EXPECT_EQ(result.httpStatus, 503);
    EXPECT_EQ(result.retryAfterSeconds, seconds);
  }
}

TEST_F(DownloadTest, ChecksTheServerCertificate) {
  if (!kServersSpeakTls) GTEST_SKIP() << "the servers of this build speak plain HTTP only";
  struct Case {
    const char* name;
    const serve::TlsFiles& certificate;
    bool trustTestAuthority;
    Outcome expected;
  };
  // The third case has a valid certificate but no caFile, so verification relies on the system
  // store alone and is expected to fail.
  const Case cases[] = {
      {"signed by the trusted test authority", Certificates().server, true, Outcome::Received},
      {"signed by an authority nobody trusts", Certificates().rogueServer, true,
       Outcome::Unreachable},
      {"test authority not named: the system's store alone", Certificates().server, false,
       Outcome::Unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, since each case needs its own certificate.
    LocalServer server(c.certificate);
    server.Routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret", "text/plain");
    });
    server.Start();
    // Built fresh rather than copied from options_, so caFile is set only where the case asks for
    // it.
    DownloadOptions options;
    if (c.trustTestAuthority) options.caFile = Certificates().caFile;

    const auto result = Download(server.BaseUrl() + "/", options);

    EXPECT_EQ(result.outcome, c.expected) << result.error;
    if (c.expected == Outcome::Received) {
      EXPECT_EQ(result.body, "secret");
    } else {
      EXPECT_EQ(result.body, "");
    }
  }
}

TEST_F(DownloadTest, UnreachableAddressGivesNoBody) {
  // Nothing listens on the unused ports, and the third address uses a scheme the downloader is
  // expected to refuse; each must give a non-empty error.
  const std::string addresses[] = {
      "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/page",
      "https://127.0.0.1:" + std::to_string(UnusedPort()) + "/page",
      "ftp://127.0.0.1/page",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    const auto result = Download(address, options_);
    EXPECT_EQ(result.outcome, Outcome::Unreachable) << result.error;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.body, "");
  }
}

// A body cut off part-way is never taken for the whole.
TEST_F(DownloadTest, TransferCutPartWayGivesNoBody) {
  for (bool tls : TlsModes()) {
    for (const char* path : {"/cut/length", "/cut/chunked"}) {
      SCOPED_TRACE(std::string(path) + (tls ? " over HTTPS" : " over HTTP"));
      const auto result = Download(Server(tls).BaseUrl() + path, options_);
      EXPECT_EQ(result.outcome, Outcome::TransferFailed) << result.error;
      // The headers arrived before the body broke off, so the status is still reported while the
      // partial body is dropped.
      EXPECT_EQ(result.httpStatus, 200);
      EXPECT_EQ(result.body, "");
    }
  }
}

// Nothing can hold a download for ever; the time-outs here are one second.
TEST_F(DownloadTest, TimeOutsEndAStalledTransfer) {
  SilentListener silent;
  struct Case {
    const char* name;
    std::string url;
    Outcome expected;
  };
  // The same silent port gives different outcomes: over HTTPS the handshake never completes
  // (Unreachable), over HTTP the connection is made but no answer comes (TransferFailed).
  std::vector<Case> cases = {
      {"TLS handshake never answered",
       "https://127.0.0.1:" + std::to_string(silent.Port()) + "/page", Outcome::Unreachable},
      {"request never answered", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/page",
       Outcome::TransferFailed},
  };
  for (bool tls : TlsModes()) {
    cases.push_back({tls ? "body stops part-way over HTTPS" : "body stops part-way over HTTP",
                     Server(tls).BaseUrl() + "/stall", Outcome::TransferFailed});
  }
  DownloadOptions options = options_;
  // One-second limits keep the whole test to a few seconds, against the ten-second /stall handler.
  options.connectTimeoutSeconds = 1;
  options.stallTimeoutSeconds = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = Download(c.url, options);
    EXPECT_EQ(result.outcome, c.expected) << result.error;
    EXPECT_EQ(result.body, "");
  }
}

// The slow answers would take 30 s; the stop request comes after 200 ms.
TEST_F(DownloadTest, StopRequestAbortsTransferInFlight) {
  SilentListener silent;
  std::vector<std::string> urls = {
      "https://127.0.0.1:" + std::to_string(silent.Port()) + "/page",
  };
  for (bool tls : TlsModes()) urls.push_back(Server(tls).BaseUrl() + "/slow");
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    DownloadOptions options = options_;
    const auto stopAt = std::chrono::steady_clock::now() + 200ms;
    // stopAt is captured by value, so shouldStop turns true 200 ms after this line and stays true.
    options.shouldStop = [stopAt] { return std::chrono::steady_clock::now() >= stopAt; };

    const auto result = Download(url, options);

    EXPECT_EQ(result.outcome, Outcome::Aborted) << result.error;
    // An abort the caller asked for is not a page failure.
    EXPECT_FALSE(result.PageFailed());
    EXPECT_EQ(result.body, "");
  }
}

TEST_F(DownloadTest, FollowsRedirectsButNeverDownToHttp) {
  struct Case {
    const char* name;
    bool tls;
    const char* path;
    Outcome expected;
    std::size_t requests;  // how many the servers see
  };
  // Ten redirects are followed and an eleventh is refused, so /hop/11 sees 11 requests and /hop/0
  // is never fetched; going down to HTTP is refused before the HTTP server is contacted, so only
  // one request is seen.
  const Case cases[] = {
      {"302 to another path", false, "/hop/1", Outcome::Received, 2},
      {"ten redirects in a row", true, "/hop/10", Outcome::Received, 11},
      {"eleven redirects in a row", false, "/hop/11", Outcome::Unreachable, 11},
      {"up from HTTP to HTTPS", false, "/away/https", Outcome::Received, 2},
      {"down from HTTPS to HTTP", true, "/away/http", Outcome::Unreachable, 1},
  };
  for (const Case& c : cases) {
    // Skips cases that need the HTTPS server, including /away/https, on plain-HTTP builds.
    if (!kServersSpeakTls && (c.tls || std::string_view(c.path).ends_with("https"))) continue;
    SCOPED_TRACE(c.name);
    // Clears requests left by earlier cases so the count covers this case alone.
    ForgetSeen();
    const auto result = Download(Server(c.tls).BaseUrl() + c.path, options_);
    EXPECT_EQ(result.outcome, c.expected) << result.error;
    EXPECT_EQ(Seen().size(), c.requests);
    if (c.expected == Outcome::Received) {
      EXPECT_EQ(result.httpStatus, 200);
      EXPECT_EQ(result.body, "end");
    } else {
      EXPECT_EQ(result.body, "");
    }
  }
}

TEST_F(DownloadTest, IgnoresProxyNamedByEnvironment) {
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(UnusedPort());
  ScopedEnvironment environment;
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    environment.Set(name, deadProxy.c_str());
  }
  environment.Set("no_proxy", nullptr);
  environment.Set("NO_PROXY", nullptr);
  for (bool tls : TlsModes()) {
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    const auto result = Download(Server(tls).BaseUrl() + "/page?n=1", options_);
    EXPECT_EQ(result.outcome, Outcome::Received) << result.error;
    EXPECT_EQ(result.body, "page 1");
  }
}

// One session keeps its connection; the server sees the requests in the order made.
TEST_F(DownloadTest, DownloaderReusesOneConnection) {
  for (bool tls : TlsModes()) {
    SCOPED_TRACE(tls ? "HTTPS" : "HTTP");
    ForgetSeen();
    {
      // The inner scope destroys the downloader before Seen() is read.
      Downloader downloader(options_);
      for (int n = 1; n <= 4; ++n) {
        const auto result =
            downloader.Download(Server(tls).BaseUrl() + "/page?n=" + std::to_string(n));
        ASSERT_TRUE(result.Received()) << result.error;
        EXPECT_EQ(result.body, "page " + std::to_string(n));
      }
    }
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    for (const SeenRequest& request : seen) {
      EXPECT_EQ(request.path, "/page");
      // Equal client ports across all four requests show one connection carried them.
      EXPECT_EQ(request.remotePort, seen.front().remotePort) << "a new connection was opened";
    }
  }
}

// Every request draws its own agent from the process's generator, in its order.
TEST_F(DownloadTest, EachRequestSendsTheNextAgentOfTheSequence) {
  constexpr int kDownloads = 20;
  Downloader downloader(options_);
  for (int i = 0; i < kDownloads; ++i) {
    // Alternates between the servers where TLS is available, so the sequence must carry across
    // both schemes.
    ASSERT_TRUE(downloader.Download(Server(kServersSpeakTls && i % 2 == 1).BaseUrl() + "/page").Received());
  }

  std::vector<int> sent;
  for (const SeenRequest& request : Seen()) {
    int index = 0;
    while (index < 5 && AgentText(index) != request.agent) ++index;
    ASSERT_LT(index, 5) << "not an agent of the table: " << request.agent;
    sent.push_back(index);
  }
  ASSERT_EQ(sent.size(), static_cast<std::size_t>(kDownloads));
  // The process has drawn an unknown number of agents before this test.
  AgentGenerator fresh;
  // The run of sent indices must appear somewhere in the first 100000 draws of a fresh generator,
  // since the process's generator was already advanced by earlier tests.
  std::vector<int> sequence(100000);
  for (int& index : sequence) index = fresh.Next();
  EXPECT_NE(std::search(sequence.begin(), sequence.end(), sent.begin(), sent.end()),
            sequence.end());
}

}  // namespace
}  // namespace corvane
