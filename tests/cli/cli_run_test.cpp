/*
 * Tests CliRun, which carries out parsed options against local fake services and writes its
 * progress and summary to a stream, together with the helpers that turn run outcomes into exit
 * statuses and time estimates into text. Each test builds options with OptionsFor, runs them with
 * Run(err, terminal, optional width), and then reads the written CSV file and the text in err.
 * FakeAu answers like the au store locator: a list of two shops, then one record per shop.
 * ExitStatusOf, WorstExitStatus and TimeLeftText are checked separately, without a run, from
 * tables of cases.
 */
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>

#include "carriers/carriers.h"
#include "cli/cli_progress.h"
#include "run/csv_lines.h"
#include "support/run_harness.h"

namespace corvane::cli {
namespace {

using corvane::testing::ReadBytes;
using corvane::testing::TempDir;

// Nothing listens on the discard port of the loopback address.
constexpr const char* kNobodyListens = "http://127.0.0.1:9";

// The au entry of the carrier registry, shared by the tests below.
const Carrier& kAu = *FindCarrier("au");

// Builds a single run that ticks index 12, prefecture code 13 (東京都). It sets no pause and no
// retries, so a failing page is not tried again, and it uses the test certificates' CA file for
// downloads.
CliOptions OptionsFor(const Carrier& carrier, const std::string& baseUrl,
                      const std::filesystem::path& output) {
  CliOptions options;
  options.runs.emplace_back();
  options.runs.front().collector = &carrier.collector;
  options.runs.front().baseUrl = baseUrl;
  options.runs.front().ticked[12] = true;
  options.runs.front().outputFile = output;
  options.runs.front().pause = std::chrono::milliseconds(0);
  options.runs.front().retries = 0;
  options.runs.front().download.caFile = corvane::testing::Certificates().caFile;
  return options;
}

// The CSV header of a carrier, built from its collector's columns.
std::string HeaderOf(const Carrier& carrier) { return HeaderLine(carrier.collector.columns); }

// An au store locator with two shops in 東京都; the record of shop 2 is missing when
// `recordTwoMissing`.
class FakeAu {
 public:
  // Requests without shopId get the shop list. Requests with shopId get a record whose
  // storeNameDisp is "au " followed by the id, except that shop 2 answers 404 when
  // recordTwoMissing. The flag is copied into the handler.
  explicit FakeAu(bool recordTwoMissing) {
    server_.Routes().Get("/bin/wcm/au-com/storelocator.json",
                         [=](const httplib::Request& request, httplib::Response& response) {
                           const auto shop = request.get_param_value("shopId");
                           if (shop.empty()) {
                             // The list names shop numbers 1 and 2, so every ticked prefecture has
                             // two shops.
                             response.set_content(R"({"a":1,"shopNo":"1","x":0,"shopNo":"2","x":0})",
                                                  "application/json");
                           } else if (shop == "2" && recordTwoMissing) {
                             response.status = 404;
                           } else {
                             response.set_content(R"({"a":1,"storeNameDisp":"au )" + shop + R"(","x":0})",
                                                  "application/json");
                           }
                         });
    // The server is started before BaseUrl is read by any test.
    server_.Start();
  }
  std::string BaseUrl() const { return server_.BaseUrl(); }

 private:
  serve::LocalServer server_;
};

// Each case runs au for 東京都 against one of three services, a folder that does not exist, or an
// interrupt. The case whose shop-2 record answers 404 still expects two lines written, but with
// kExitSomePagesFailed.
TEST(CliRun, ExitStatusTellsHowTheRunEnded) {
  FakeAu complete(false);
  FakeAu oneRecordMissing(true);
  serve::LocalServer empty;
  empty.Routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  empty.Start();

  const struct {
    const char* name;
    std::string baseUrl;
    bool missingFolder;
    bool interrupt;
    int status;
    long lines;
  } cases[] = {
      {"lines written", complete.BaseUrl(), false, false, kExitLinesWritten, 2},
      {"some pages failed", oneRecordMissing.BaseUrl(), false, false, kExitSomePagesFailed, 2},
      {"nothing found", empty.BaseUrl(), false, false, kExitNothingFound, 0},
      {"not reachable", kNobodyListens, false, false, kExitUnreachable, 0},
      {"not written", complete.BaseUrl(), true, false, kExitNotWritten, 0},
      {"interrupted", complete.BaseUrl(), false, true, kExitInterrupted, 0},
  };
  for (const auto& c : cases) {
    TempDir folder;
    // A file inside a folder that does not exist cannot be written, so no CSV is read back for
    // that case.
    const auto output = c.missingFolder ? folder / "missing" / "out.csv" : folder / "out.csv";
    CliRun run(OptionsFor(kAu, c.baseUrl, output));
    // Interrupting before Run starts leaves only the header line and status 130.
    if (c.interrupt) run.Interrupt();
    std::ostringstream err;
    // false tells the run that err is not a terminal, so progress is written as plain lines.
    EXPECT_EQ(run.Run(err, false), c.status) << c.name << "\n" << err.str();

    if (!c.missingFolder) {
      const std::string csv = ReadBytes(output);
      // One newline for the header plus one for each shop line; for example, 2 shops give 3
      // newlines.
      EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), c.lines + 1) << c.name;
      EXPECT_EQ(csv.substr(0, HeaderOf(kAu).size()), HeaderOf(kAu)) << c.name;
    }
    // A missing folder ends the command before the run, on a line of its own
    // (cli_target_test.cpp).
    const std::string summaryStart = std::to_string(c.lines) + " lines written, ";
    if (!c.missingFolder) {
      EXPECT_NE(err.str().find(summaryStart), std::string::npos) << c.name << "\n" << err.str();
    }
    // Whatever the outcome, err names the output path.
    EXPECT_NE(err.str().find(output.string()), std::string::npos) << c.name;
  }
}

// The run's end decides the status; failed pages tell apart a run that found
// everything from one that did not.
TEST(CliRun, ExitStatusOfEveryOutcome) {
  // Any failed page or incomplete answer turns LinesWritten or NothingFound into
  // kExitSomePagesFailed. A cancelled run stays kExitInterrupted whatever its counts.
  const struct {
    RunEnd end;
    int pagesFailed;
    int answersIncomplete;
    int status;
  } cases[] = {
      {RunEnd::LinesWritten, 0, 0, kExitLinesWritten},
      {RunEnd::LinesWritten, 2, 0, kExitSomePagesFailed},
      {RunEnd::LinesWritten, 0, 1, kExitSomePagesFailed},
      {RunEnd::NothingFound, 0, 0, kExitNothingFound},
      // A shop list that failed: not "nothing found", which would be false.
      {RunEnd::NothingFound, 1, 0, kExitSomePagesFailed},
      {RunEnd::NothingFound, 0, 1, kExitSomePagesFailed},
      {RunEnd::Cancelled, 0, 0, kExitInterrupted},
      {RunEnd::Cancelled, 2, 1, kExitInterrupted},
      {RunEnd::ServiceUnreachable, 1, 0, kExitUnreachable},
      {RunEnd::FileNotWritten, 0, 0, kExitNotWritten},
      {RunEnd::Failed, 3, 0, kExitFailed},
  };
  for (const auto& c : cases) {
    RunOutcome outcome;
    outcome.end = c.end;
    outcome.pagesFailed = c.pagesFailed;
    outcome.answersIncomplete = c.answersIncomplete;
    EXPECT_EQ(ExitStatusOf(outcome), c.status) << static_cast<int>(c.end);
  }
}

// Together the cases fix the order, from mildest to worst: lines written, nothing found, some
// pages failed, unreachable, interrupted, not written, failed.
TEST(CliRun, TheWorstExitStatusOfSeveralCarriersFollowsTheStatedOrder) {
  const struct {
    std::vector<int> statuses;
    int worst;
  } cases[] = {
      {{kExitLinesWritten, kExitLinesWritten}, kExitLinesWritten},
      {{kExitLinesWritten, kExitNothingFound}, kExitNothingFound},
      {{kExitSomePagesFailed, kExitNothingFound}, kExitSomePagesFailed},
      {{kExitSomePagesFailed, kExitUnreachable}, kExitUnreachable},
      {{kExitInterrupted, kExitUnreachable, kExitLinesWritten}, kExitInterrupted},
      {{kExitInterrupted, kExitNotWritten}, kExitNotWritten},
      {{kExitNotWritten, kExitFailed, kExitInterrupted}, kExitFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(WorstExitStatus(c.statuses), c.worst);
}

// Every carrier in the registry is tried against a port where nothing listens. Each must end with
// status 3, a file holding only its header and CRLF, and "not reachable" in err.
TEST(CliRun, AnUnreachableServiceEndsWithStatus3AndTheHeaderLineOnly) {
  for (const Carrier& carrier : Carriers()) {
    TempDir folder;
    CliRun run(OptionsFor(carrier, kNobodyListens, folder / "x.csv"));
    std::ostringstream err;
    EXPECT_EQ(run.Run(err, false), kExitUnreachable) << carrier.key;
    EXPECT_EQ(ReadBytes(folder / "x.csv"), HeaderOf(carrier) + "\r\n") << carrier.key;
    EXPECT_NE(err.str().find("not reachable"), std::string::npos);
  }
}

// 北海道 (index 0) is ticked as well, giving two prefectures of two shops each. On a terminal, a
// status is redrawn from "\r", and a finished prefecture is cleared with "\x1b[J" and ends its
// line. Each status is followed by the whole run: after 北海道's first shop, "0/2 prefectures, 1
// shops"; at 東京都's last, "1/2 prefectures, 4 shops". Off a terminal, err starts with 北海道's final
// status, and no partial "1件/2件" appears.
TEST(CliRun, ProgressIsOneLinePerPrefectureOffATerminalAndRedrawnOnOne) {
  FakeAu service(false);
  for (bool terminal : {false, true}) {
    TempDir folder;
    auto options = OptionsFor(kAu, service.BaseUrl(), folder / "out.csv");
    options.runs.front().ticked[0] = true;
    CliRun run(options);
    std::ostringstream err;
    run.Run(err, terminal);
    const std::string hokkaido = "auショップ - 北海道 取得中 ";
    const std::string tokyo = "auショップ - 東京都 取得中 2件/2件";
    if (terminal) {
      EXPECT_NE(err.str().find("\r\x1b[J" + tokyo + "\n"), std::string::npos) << err.str();
      // While it is read, the whole run beside it.
      EXPECT_NE(err.str().find("\r" + hokkaido + "1件/2件  0/2 prefectures, 1 shops, "),
                std::string::npos)
          << err.str();
      EXPECT_NE(err.str().find("\r" + tokyo + "  1/2 prefectures, 4 shops, about 0 s left\x1b[K"),
                std::string::npos)
          << err.str();
    } else {
      // 北海道 has the same two shops in this fake.
      EXPECT_EQ(err.str().find(hokkaido + "2件/2件\n" + tokyo + "\n"), 0u) << err.str();
      EXPECT_EQ(err.str().find("1件/2件"), std::string::npos) << err.str();
    }
  }
}

// A terminal breaks a line longer than its width, and a redraw would then leave the
// broken part behind on every shop: the status and the whole run go on two lines where
// one is too narrow, and each line is cut to the width less one column, a kanji or kana
// taking two.
TEST(CliRun, TheStatusFitsTheTerminalsWidth) {
  // 東京都's status is 34 columns and the whole run is 40, which makes 76 columns with the two spaces
  // between them. That fits 100 less one but not 60 less one, so at 60 the cursor goes up one line
  // ("\x1b[1A") to redraw two. At 19, each line is cut to 18 columns: "auショップ - 東京" is 17, since 都
  // would make it 19, and "1/2 prefectures, 4" is 18.
  FakeAu service(false);
  const std::string tokyo = "auショップ - 東京都 取得中 2件/2件";
  const std::string wholeRun = "1/2 prefectures, 4 shops, about 0 s left";
  const struct {
    int width;
    std::string board;  // the status of 東京都's last shop, as drawn
  } cases[] = {
      {0, "\r" + tokyo + "  " + wholeRun + "\x1b[K"},   // a width not known
      {100, "\r" + tokyo + "  " + wholeRun + "\x1b[K"},
      {60, "\x1b[1A\r" + tokyo + "\x1b[K\n" + wholeRun + "\x1b[K"},
      {19, "\x1b[1A\rauショップ - 東京\x1b[K\n1/2 prefectures, 4\x1b[K"},
  };
  for (const auto& c : cases) {
    TempDir folder;
    auto options = OptionsFor(kAu, service.BaseUrl(), folder / "out.csv");
    options.runs.front().ticked[0] = true;
    CliRun run(options);
    std::ostringstream err;
    // The third argument supplies the terminal width, and 0 stands for a width that is not known.
    run.Run(err, true, [&c] { return c.width; });
    EXPECT_NE(err.str().find(c.board), std::string::npos) << c.width << "\n" << err.str();
  }
}

// With several carriers a terminal shows a line for each, redrawn in place under one for
// the whole run; off a terminal each prefecture's last status is a line, as for one.
TEST(CliRun, SeveralCarriersShowALineEachAndOneForTheWholeRun) {
  // The second run copies the first, with its own file, carrier key "second" and a shared output
  // folder, so two prefectures per carrier give four prefectures and eight shops in all.
  FakeAu service(false);
  for (bool terminal : {false, true}) {
    TempDir folder;
    auto options = OptionsFor(kAu, service.BaseUrl(), folder / "first.csv");
    options.runs.front().ticked[0] = true;
    options.runs.push_back(options.runs.front());
    options.runs.back().outputFile = folder / "second.csv";
    options.runs.back().carrierKey = "second";
    options.outputFolder = folder.Path();
    CliRun run(options);
    std::ostringstream err;
    EXPECT_EQ(run.Run(err, terminal), kExitLinesWritten) << err.str();
    const std::string tokyo = "auショップ - 東京都 取得中 2件/2件";
    if (terminal) {
      // Three lines: the cursor goes up two to redraw them.
      EXPECT_NE(err.str().find("\x1b[2A\r"), std::string::npos) << err.str();
      EXPECT_NE(err.str().find(tokyo + " (ended)\x1b[K\n" + tokyo +
                               " (ended)\x1b[K\nall: 4/4 prefectures, 8 shops, about 0 s left"
                               "\x1b[K\n"),
                std::string::npos)
          << err.str();
    } else {
      const std::string printed = err.str();
      // Off a terminal, there are four prefecture status lines plus three further lines. err must
      // also hold no escape sequences.
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4 + 3) << printed;
      EXPECT_EQ(err.str().find("\x1b"), std::string::npos) << err.str();
    }
    EXPECT_NE(err.str().find("\nsecond: 4 lines written, "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("\nall: 8 lines written, 0 pages failed, 0 answers not read in full, "),
              std::string::npos)
        << err.str();
  }
}

// Under a minute, only seconds are shown; under an hour, minutes and seconds. From an hour up,
// seconds are dropped: 3899 s is "1 h 4 min". A negative estimate shows 0 s, and no estimate at
// all reads "estimating the time left".
TEST(CliRun, TimeLeftIsToldInWholeUnits) {
  using std::chrono::seconds;
  const std::pair<std::optional<seconds>, std::string> cases[] = {
      {std::nullopt, "estimating the time left"},
      {seconds(0), "about 0 s left"},
      {seconds(59), "about 59 s left"},
      {seconds(60), "about 1 min 0 s left"},
      {seconds(245), "about 4 min 5 s left"},
      {seconds(3599), "about 59 min 59 s left"},
      {seconds(3600 + 4 * 60 + 59), "about 1 h 4 min left"},
      {seconds(-3), "about 0 s left"},
  };
  for (const auto& [timeLeft, text] : cases) EXPECT_EQ(TimeLeftText(timeLeft), text);
}

// With quiet set, no shop status is written and err begins with the summary.
TEST(CliRun, QuietLeavesOnlyTheSummary) {
  FakeAu service(false);
  TempDir folder;
  auto options = OptionsFor(kAu, service.BaseUrl(), folder / "out.csv");
  options.quiet = true;
  CliRun run(options);
  std::ostringstream err;
  EXPECT_EQ(run.Run(err, false), kExitLinesWritten);
  EXPECT_EQ(err.str().find("auショップ"), std::string::npos);
  EXPECT_EQ(err.str().rfind("2 lines written, 0 pages failed, ", 0), 0u) << err.str();
}

// A page tried again is a line of its own, and the summary counts it as a failed page
// only when every try failed.
TEST(CliRun, ARetryIsALineOfItsOwn) {
  // Counts the requests for shop 2: the first one answers 503 and the later ones succeed.
  std::atomic<int> recordTwoAnswers{0};
  serve::LocalServer service;
  service.Routes().Get("/bin/wcm/au-com/storelocator.json",
                       [&](const httplib::Request& request, httplib::Response& response) {
                         const auto shop = request.get_param_value("shopId");
                         if (shop.empty()) {
                           response.set_content(R"({"a":1,"shopNo":"1","x":0,"shopNo":"2","x":0})",
                                                "application/json");
                         } else if (shop == "2" && recordTwoAnswers++ == 0) {
                           response.status = 503;
                         } else {
                           response.set_content(R"({"storeNameDisp":"au","x":0})",
                                                "application/json");
                         }
                       });
  service.Start();
  TempDir folder;
  auto options = OptionsFor(kAu, service.BaseUrl(), folder / "out.csv");
  // One retry allows two tries in all, so shop 2's second try succeeds.
  options.runs.front().retries = 1;
  CliRun run(options);
  std::ostringstream err;
  EXPECT_EQ(run.Run(err, false), kExitLinesWritten) << err.str();
  // The retry line names the full URL with its query and the HTTP status. The zero pause shows as
  // "0.0 s", and the count is "try 2 of 2".
  EXPECT_NE(err.str().find("corvane-cli: " + service.BaseUrl() +
                           "/bin/wcm/au-com/storelocator.json?shopId=2&locale=ja: HTTP 503; "
                           "trying again in 0.0 s (try 2 of 2)\n"),
            std::string::npos)
      << err.str();
  // The page succeeded on its second try, so the summary counts no failed page.
  EXPECT_NE(err.str().find("2 lines written, 0 pages failed, 0 answers not read in full, "),
            std::string::npos)
      << err.str();
}

}  // namespace
}  // namespace corvane::cli
