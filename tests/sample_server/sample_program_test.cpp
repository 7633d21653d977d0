// corvane-sample-server as a process: the base address on its first line, HTTP and
// HTTPS, the access log, its end on SIGTERM, the shops spread nationwide, and options it
// refuses.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

// posix_spawn takes the environment explicitly; this passes the test's own environment to the
// child.
extern char** environ;

namespace corvane::sample {
namespace {

using corvane::testing::Certificates;
using corvane::testing::ReadBytes;
using corvane::testing::TempDir;

// The program with `arguments`, its standard output read through a pipe and its
// standard error going to a file.
class SampleProcess {
 public:
  // The program path comes first in argv, and the pointer array ends in nullptr as posix_spawn
  // requires; the pointers point into argv, which must stay alive until the spawn call returns.
  SampleProcess(const std::vector<std::string>& arguments, const TempDir& folder) {
    std::vector<std::string> argv = {CORVANE_SAMPLE_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    const std::string err = (folder / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end and the read end is closed, so
    // the test process holds the only reader.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Standard error is truncated at each start, so reading folder/stderr after Wait shows only
    // the latest process, even when several share the folder.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The test keeps no write end open, so once the child exits, read returns end of file and
    // FirstLine stops instead of waiting for the deadline.
    close(out[1]);
    out_ = out[0];
    if (failed != 0) throw std::runtime_error("corvane-sample-server could not be started");
  }
  // A process never waited for is killed with SIGKILL and reaped; pid_ 0 marks one already reaped.
  ~SampleProcess() {
    if (pid_ != 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(out_);
  }

  // The first line of standard output, without its line end; what came before the
  // output ended or ten seconds passed.
  std::string FirstLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char c = 0;
      if (read(out_, &c, 1) != 1 || c == '\n') break;
      line += c;
    }
    return line;
  }

  void Signal(int signal) const { kill(pid_, signal); }

  // The exit status; -1 when the process did not exit by itself.
  int Wait() {
    int status = 0;
    // Clearing pid_ keeps the destructor from signalling a process already reaped; a process ended
    // by a signal gives -1.
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

TEST(SampleProgram, PrintsItsAddressServesAndEndsOnSigterm) {
  // The same run is done over plain HTTP and, with a certificate and key, over HTTPS.
  for (const bool https : {false, true}) {
    SCOPED_TRACE(https ? "HTTPS" : "HTTP");
    TempDir folder;
    std::vector<std::string> arguments = {"--shops-per-prefecture", "2", "--access-log",
                                          (folder / "access.log").string()};
    if (https) {
      arguments.insert(arguments.end(), {"--cert", Certificates().server.certificate.string(),
                                         "--key", Certificates().server.privateKey.string()});
    }
    SampleProcess server(arguments, folder);
    const std::string base = server.FirstLine();
    // rfind at position 0 tests only that the line starts with the expected scheme and loopback
    // host.
    ASSERT_EQ(base.rfind(https ? "https://127.0.0.1:" : "http://127.0.0.1:", 0), 0u) << base;

    httplib::Client client(base);
    // The test CA is trusted so that the HTTPS handshake verifies the server certificate.
    client.set_ca_cert_path(Certificates().caFile.string().c_str());
    const std::string target = "/bin/wcm/au-com/storelocator.json?prefecture=13&locale=ja";
    const auto answer = client.Get(target);
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    // A count of 2 matches --shops-per-prefecture 2.
    EXPECT_NE(answer->body.find("\"count\":2,"), std::string::npos);

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(), 0);
    // SIGTERM must give exit status 0, and by then the access log holds exactly the one target
    // requested.
    EXPECT_EQ(ReadBytes(folder / "access.log"), target + "\n");
  }
}

// --changed serves the later edition: of two shops, shop 2 closed and shop 3 opened.
TEST(SampleProgram, ChangedServesTheLaterEdition) {
  TempDir folder;
  SampleProcess server({"--shops-per-prefecture", "2", "--changed"}, folder);
  httplib::Client client(server.FirstLine());
  const auto answer = client.Get("/bin/wcm/au-com/storelocator.json?prefecture=13&locale=ja");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_NE(answer->body.find("\"count\":2,"), std::string::npos) << answer->body;
  EXPECT_NE(answer->body.find("\"shopNo\":\"1300001\""), std::string::npos);
  EXPECT_EQ(answer->body.find("\"shopNo\":\"1300002\""), std::string::npos);
  EXPECT_NE(answer->body.find("\"shopNo\":\"1300003\""), std::string::npos);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
}

// The number the answer gives in "name":N.
int NumberIn(const std::string& body, const std::string& name) {
  std::smatch found;
  // Only digits are matched, so a missing or non-numeric value gives -1.
  if (!std::regex_search(body, found, std::regex("\"" + name + "\":(\\d+)"))) return -1;
  return std::stoi(found[1]);
}

// --shops-nationwide 600: 600 shops over the 47 prefectures, each with some, Tokyo with
// more than Tottori, and the three carriers' answers agree on each prefecture's number.
TEST(SampleProgram, SpreadsShopsNationwide) {
  TempDir folder;
  SampleProcess server({"--shops-nationwide", "600"}, folder);
  httplib::Client client(server.FirstLine());
  std::vector<int> counts;
  for (int code = 1; code <= 47; ++code) {
    char prefecture[8];
    // Codes are asked as two digits, "01" to "47".
    std::snprintf(prefecture, sizeof prefecture, "%02d", code);
    const auto au = client.Get(std::string("/bin/wcm/au-com/storelocator.json?prefecture=") +
                               prefecture + "&locale=ja");
    ASSERT_TRUE(au) << httplib::to_string(au.error());
    counts.push_back(NumberIn(au->body, "count"));
    EXPECT_GE(counts.back(), 1) << prefecture;
  }
  int all = 0;
  for (const int count : counts) all += count;
  EXPECT_EQ(all, 600);
  // Indexes are code minus 1: 13 and 31.
  EXPECT_GT(counts[13 - 1], counts[31 - 1]);

  const auto docomo = client.Get("/api/shopsearch/shoplist?limit=10&prefCode=13&page=1");
  const auto softbank = client.Get(
      "/shop/d/system/v1/api/shop-search/?type=place&sort=1&results=1000&keyword="
      "%E6%9D%B1%E4%BA%AC%E9%83%BD");  // 東京都
  ASSERT_TRUE(docomo && softbank);
  // The other two carriers' routes for prefecture 13 must report the same shop count as the first.
  EXPECT_EQ(NumberIn(docomo->body, "total"), counts[13 - 1]);
  EXPECT_EQ(NumberIn(softbank->body, "item_count"), counts[13 - 1]);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
  EXPECT_NE(ReadBytes(folder / "stderr").find("600 shops in all"), std::string::npos);
}

// Each of these exits with status 2: a port above 65535, a shop count too large, non-numeric, zero
// or negative, a certificate without its key, an option missing its value, and an unknown option.
TEST(SampleProgram, RefusesWhatItCannotServe) {
  TempDir folder;
  const std::vector<std::vector<std::string>> refused = {
      {"--port", "65536"},
      {"--shops-per-prefecture", "100000"},
      {"--shops-per-prefecture", "many"},
      {"--shops-nationwide", "0"},
      {"--shops-nationwide", "4699954"},
      {"--shops-nationwide", "-5"},
      {"--cert", Certificates().server.certificate.string()},
      {"--port"},
      {"--colour", "blue"},
  };
  for (const auto& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    SampleProcess server(arguments, folder);
    // Refused options end the process by itself, so Wait is used without a signal.
    EXPECT_EQ(server.Wait(), 2);
  }
  // One number of shops or the other, in either order.
  for (const auto& both : {std::vector<std::string>{"--shops-per-prefecture", "3",
                                                    "--shops-nationwide", "600"},
                           std::vector<std::string>{"--shops-nationwide", "600",
                                                    "--shops-per-prefecture", "3"}}) {
    SampleProcess server(both, folder);
    EXPECT_EQ(server.Wait(), 2);
    EXPECT_NE(ReadBytes(folder / "stderr").find(
                  "--shops-per-prefecture and --shops-nationwide cannot be used together"),
              std::string::npos);
  }
  // A certificate paired with a key from another pair gets past the options but fails to load, so
  // it ends with 1 and not 2.
  SampleProcess unusableKey({"--cert", Certificates().server.certificate.string(), "--key",
                             Certificates().rogueServer.privateKey.string()},
                            folder);
  EXPECT_EQ(unusableKey.Wait(), 1);
  EXPECT_NE(ReadBytes(folder / "stderr").find("cannot load the certificate"), std::string::npos);
}

}  // namespace
}  // namespace corvane::sample
