#include "run/collection_run.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "support/run_harness.h"

namespace corvane {
namespace {

using testing::CollectedRun;
using testing::RunCollector;

// The 名前 of every shop of a GeoPackage's "shops", in their order; nothing when the bytes
// are no database that has them.
std::vector<std::string> GeoPackageNames(const std::string& bytes) {
  sqlite3* database = nullptr;
  std::vector<std::string> names;
  if (sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(database);
    return names;
  }
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), copy);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_deserialize(database, "main", copy, bytes.size(), bytes.size(),
                          SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) ==
          SQLITE_OK &&
      sqlite3_prepare_v2(database, "SELECT \"名前\" FROM shops ORDER BY fid", -1, &statement,
                         nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return names;
}
using testing::RunOptions;
using testing::Sj;

// Nothing listens on the discard port of the loopback address.
constexpr const char* kNobodyListens = "http://127.0.0.1:9";

// A carrier whose list of a prefecture, at /list/<code>, states the count on its first
// line and names one shop on each line after it. A shop's row is its name, the first
// line of its page /shop/<name>, and a column that starts as "－".
enum ColumnIndex : std::size_t { kName, kPageLine, kFlag, kColumnCount };
constexpr std::array<Column, kColumnCount> kColumns{{{"名前"}, {"一行目"}, {"有無", kDash}}};

class Listing : public ShopListing {
 public:
  Listing(std::string baseUrl, PageSource& pages, text::Page list)
      : baseUrl_(std::move(baseUrl)), pages_(pages), list_(std::move(list)) {}
  int StatedCount() const override {
    return list_.Empty() ? 0 : text::ToInteger(list_.Lines()[0]);
  }
  ShopRead ReadNextShop(Row& row) override {
    if (next_ + 1 >= list_.Lines().size()) return ShopRead::ListEnded;
    const std::string name(list_.Lines()[++next_]);
    row[kName] = name;
    const FetchedPage shop = pages_.Fetch(baseUrl_ + "/shop/" + name, PageKind::Html);
    if (shop.Stopped()) return ShopRead::Stopped;
    if (!shop.page.Empty()) row[kPageLine] = shop.page.Lines()[0];
    return ShopRead::Read;
  }

 private:
  std::string baseUrl_;
  PageSource& pages_;
  text::Page list_;
  std::size_t next_ = 0;
};

std::unique_ptr<ShopListing> ListShops(const std::string& baseUrl, int prefecture,
                                       PageSource& pages) {
  return std::make_unique<Listing>(
      baseUrl, pages,
      pages.Fetch(baseUrl + "/list/" + PrefectureCode(prefecture), PageKind::Html).page);
}

const Collector kCollector{"テストショップ", kNobodyListens, kColumns, ListShops};

// Serves each of its pages with status 200 and anything else with 404; logs requests.
class FakeService {
 public:
  FakeService(std::initializer_list<std::pair<const std::string, std::string>> pages)
      : pages_(pages) {
    server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const auto found = pages_.find(request.target);
      if (found == pages_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(found->second, "text/plain");
    });
    log_.Attach(server_.Routes());
    server_.Start();
  }
  std::string BaseUrl() const { return server_.BaseUrl(); }
  std::vector<std::string> Targets() const { return log_.Targets(); }

 private:
  std::map<std::string, std::string> pages_;
  testing::RequestLog log_;
  serve::LocalServer server_;  // last: it stops before what its handlers use goes
};

std::string Header() { return Sj(R"("名前","一行目","有無")") + "\r\n"; }
std::string Line(const std::string& name, const std::string& pageLine) {
  return "\"" + name + "\",\"" + pageLine + "\",\"" + Sj("－") + "\",\r\n";
}
std::string Status(const char* prefecture, int done, int total) {
  return Sj("テストショップ - ") + Sj(prefecture) + Sj(" 取得中 ") + std::to_string(done) +
         Sj("件/") + std::to_string(total) + Sj("件");
}

// A run of 東京都 from `baseUrl` into out.csv in `folder`.
RunRequest TokyoRequest(const std::string& baseUrl, const testing::TempDir& folder) {
  RunRequest request;
  request.collector = &kCollector;
  request.baseUrl = baseUrl;
  request.ticked[12] = true;
  request.outputFile = folder / "out.csv";
  return request;
}

TEST(RunLoop, CollectsTickedPrefecturesInCodeOrderAndStepsTheProgressFirst) {
  RunOptions options;
  options.prefectures = {13, 1};
  const CollectedRun run = RunCollector(kCollector, kNobodyListens, options);

  EXPECT_EQ(run.progressMaximum, 2);
  EXPECT_EQ(run.steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(run.statuses,
            (std::vector<std::string>{Status("北海道", 0, 0), Status("東京都", 0, 0)}));
  EXPECT_EQ(run.endNotifications, 1);
}

TEST(RunLoop, WritesAFreshRowForEveryShopAndReportsAfterEach) {
  FakeService service({{"/list/13", "2\nA\nB\n"},
                       {"/shop/A", "a-page\nsecond line\n"},
                       {"/shop/B", "b-page"}});
  const CollectedRun run = RunCollector(kCollector, service.BaseUrl());

  EXPECT_EQ(run.csv, Header() + Line("A", "a-page") + Line("B", "b-page"));
  EXPECT_EQ(run.statuses,
            (std::vector<std::string>{Status("東京都", 1, 2), Status("東京都", 2, 2)}));
  EXPECT_EQ(service.Targets(), (std::vector<std::string>{"/list/13", "/shop/A", "/shop/B"}));
  EXPECT_EQ(run.outcome.end, RunEnd::LinesWritten);
  EXPECT_EQ(run.outcome.linesWritten, 2);
}

// The count the carrier states bounds the shops read; a list that runs out before it
// ends the prefecture without a further report.
TEST(RunLoop, TheStatedCountBoundsTheShopsRead) {
  const struct {
    const char* list;
    std::string csv;
    std::vector<std::string> statuses;
  } cases[] = {
      {"1\nA\nB\n", Line("A", ""), {Status("東京都", 1, 1)}},
      {"3\nA\nB\n", Line("A", "") + Line("B", ""), {Status("東京都", 1, 3), Status("東京都", 2, 3)}},
      {"3\n", "", {}},
      {"0\nA\n", "", {Status("東京都", 0, 0)}},
      {"-1\nA\n", "", {Status("東京都", 0, -1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    FakeService service({{"/list/13", c.list}});
    const CollectedRun run = RunCollector(kCollector, service.BaseUrl());
    EXPECT_EQ(run.csv, Header() + c.csv);
    EXPECT_EQ(run.statuses, c.statuses);
  }
}

// Every report tells how far the whole run has come; the time left once a few pages
// have set the pace, and none after the last shop.
TEST(RunLoop, ReportsTellTheWholeRun) {
  class WholeRunRecorder : public RunObserver {
   public:
    void ShopsProgressed(const ShopProgress& progress) override { reports.push_back(progress.run); }
    std::vector<RunProgress> reports;
  } recorder;
  FakeService service({{"/list/01", "2\nA\nB\n"}, {"/list/13", "1\nC\n"}});
  const testing::TempDir folder;
  RunRequest request = TokyoRequest(service.BaseUrl(), folder);
  request.ticked[0] = true;
  request.pause = std::chrono::milliseconds(0);
  CollectionRun run(request, recorder);
  run.Run();

  ASSERT_EQ(recorder.reports.size(), 3u);
  const std::pair<int, long> expected[] = {{0, 1}, {0, 2}, {1, 3}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(recorder.reports[k].prefecturesDone, expected[k].first) << k;
    EXPECT_EQ(recorder.reports[k].prefectureCount, 2) << k;
    EXPECT_EQ(recorder.reports[k].shopsWritten, expected[k].second) << k;
  }
  EXPECT_FALSE(recorder.reports[0].timeLeft);
  EXPECT_EQ(recorder.reports[2].timeLeft, std::chrono::seconds(0));
}

// The shop being read is written; then no page is fetched any more and the run ends.
TEST(RunStop, EndsTheRunAfterTheCurrentShopWithACompleteFile) {
  FakeService service({{"/list/01", "3\nA\nB\nC\n"}, {"/shop/A", "a"}, {"/shop/B", "b"}});
  RunOptions options;
  options.prefectures = {1, 2};
  options.onStatus = [](CollectionRun& run, const CollectedRun&) { run.RequestStop(); };
  const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);

  EXPECT_EQ(run.csv, Header() + Line("A", "a"));
  EXPECT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(service.Targets(), (std::vector<std::string>{"/list/01", "/shop/A"}));
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
  EXPECT_EQ(run.endNotifications, 1);
}

// Whatever the format, the file of a run that was stopped or missed a page is whole: the
// CSV files hold the lines written, the GeoJSON file is a complete FeatureCollection of
// those shops.
TEST(RunOutput, EveryFormatIsAWholeFileAfterAStopOrAFailedPage) {
  const struct {
    const char* name;
    bool stop;
    std::string csv;  // the code page 932 file
    std::vector<std::pair<std::string, std::string>> shops;  // name and page line, UTF-8
  } cases[] = {
      {"stopped after the first shop", true, Header() + Line("A", "a"), {{"A", "a"}}},
      {"the second shop's page failed", false, Header() + Line("A", "a") + Line("B", ""),
       {{"A", "a"}, {"B", ""}}},
  };
  for (const auto& c : cases) {
    for (const OutputFormatInfo& info : OutputFormats()) {
      const OutputFormat format = info.format;
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(info.key));
      FakeService service({{"/list/01", "2\nA\nB\n"}, {"/shop/A", "a"}});
      RunOptions options;
      options.prefectures = {1};
      options.format = format;
      options.carrierKey = "test";
      if (c.stop) options.onStatus = [](CollectionRun& run, const CollectedRun&) { run.RequestStop(); };
      const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);
      EXPECT_EQ(run.outcome.end == RunEnd::Cancelled, c.stop);
      EXPECT_EQ(run.outcome.pagesFailed, c.stop ? 0 : 1);
      switch (format) {
        case OutputFormat::Csv: EXPECT_EQ(run.csv, c.csv); break;
        case OutputFormat::CsvUtf8:
          EXPECT_EQ(run.csv, "\xEF\xBB\xBF" + codepage::ToUtf8(c.csv));
          break;
        case OutputFormat::GeoJson: {
          const auto document = nlohmann::json::parse(run.csv, nullptr, false);
          ASSERT_FALSE(document.is_discarded()) << run.csv;
          EXPECT_EQ(document.at("type"), "FeatureCollection");
          const auto& features = document.at("features");
          ASSERT_EQ(features.size(), c.shops.size());
          for (std::size_t i = 0; i < features.size(); ++i) {
            EXPECT_EQ(features[i].at("properties"),
                      (nlohmann::json{{"名前", c.shops[i].first}, {"一行目", c.shops[i].second},
                                      {"有無", "－"}, {"carrier", "test"}}));
            EXPECT_TRUE(features[i].at("geometry").is_null());
          }
          break;
        }
        case OutputFormat::Workbook:
          // A whole zip archive: its local header first, its end record last.
          ASSERT_GT(run.csv.size(), 22u);
          EXPECT_TRUE(run.csv.starts_with("PK\x03\x04"));
          EXPECT_EQ(run.csv.substr(run.csv.size() - 22, 4), "PK\x05\x06");
          break;
        case OutputFormat::GeoPackage:
        {
          std::vector<std::string> names;
          for (const auto& shop : c.shops) names.push_back(shop.first);
          EXPECT_EQ(GeoPackageNames(run.csv), names);
          break;
        }
      }
    }
  }
}

TEST(RunStop, AStopDuringAPrefectureWithoutShopsEndsTheRunThere) {
  RunOptions options;
  options.prefectures = {1, 2, 3};
  options.onStatus = [](CollectionRun& run, const CollectedRun&) { run.RequestStop(); };
  const CollectedRun run = RunCollector(kCollector, kNobodyListens, options);

  EXPECT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.statuses.size(), 1u);
  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
  EXPECT_EQ(run.csv, Header());
  EXPECT_EQ(run.endNotifications, 1);
}

// A listing of two shops whose second must come from a further list page, as docomo's
// does; the stop comes just before that page is asked for.
CollectionRun* stoppedRun = nullptr;
class StoppedBeforeFurtherPage : public ShopListing {
 public:
  explicit StoppedBeforeFurtherPage(PageSource& pages) : pages_(pages) {}
  int StatedCount() const override { return 2; }
  ShopRead ReadNextShop(Row& row) override {
    if (read_++ == 0) {
      row[kName] = "A";
      return ShopRead::Read;
    }
    stoppedRun->RequestStop();
    const FetchedPage further =
        pages_.Fetch(std::string(kNobodyListens) + "/list/13/2", PageKind::Html);
    return further.Stopped() ? ShopRead::Stopped : ShopRead::ListEnded;
  }

 private:
  PageSource& pages_;
  int read_ = 0;
};

// The list did not end short of its count: the stop kept its further page from being
// read, and that is no answer not read in full.
TEST(RunStop, AStopJustBeforeAFurtherListPageIsNoAnswerNotReadInFull) {
  const Collector collector{"テストショップ", kNobodyListens, kColumns,
                            [](const std::string&, int, PageSource& pages) {
                              return std::unique_ptr<ShopListing>(
                                  std::make_unique<StoppedBeforeFurtherPage>(pages));
                            }};
  RunOptions options;
  options.onStatus = [](CollectionRun& run, const CollectedRun&) { stoppedRun = &run; };
  const CollectedRun run = RunCollector(collector, kNobodyListens, options);

  EXPECT_EQ(run.outcome.end, RunEnd::Cancelled);
  EXPECT_EQ(run.outcome.linesWritten, 1);
  EXPECT_EQ(run.outcome.answersIncomplete, 0);
  EXPECT_EQ(run.outcome.pagesFailed, 0);
}

TEST(RunStop, AStopBeforeTheRunFetchesNothing) {
  FakeService service({{"/list/13", "1\nA\n"}});
  testing::TempDir folder;
  RunRequest request = TokyoRequest(service.BaseUrl(), folder);
  RunObserver observer;
  CollectionRun run(request, observer);
  run.RequestStop();
  run.Run();
  EXPECT_TRUE(run.StopRequested());
  EXPECT_TRUE(service.Targets().empty());
  EXPECT_EQ(testing::ReadBytes(folder / "out.csv"), Header());
}

TEST(RunLoop, NoPrefectureTickedWritesTheHeaderOnlyWithoutProgress) {
  RunOptions options;
  options.prefectures = {};
  const CollectedRun run = RunCollector(kCollector, kNobodyListens, options);
  EXPECT_EQ(run.progressMaximum, -1);
  EXPECT_TRUE(run.steps.empty());
  EXPECT_EQ(run.csv, Header());
  EXPECT_EQ(run.outcome.end, RunEnd::NothingFound);
}

TEST(RunEnd, AnUnreachableServiceWithNoLineWrittenEndsAsSiteNotReachable) {
  const CollectedRun run = RunCollector(kCollector, kNobodyListens);
  EXPECT_EQ(run.outcome.end, RunEnd::ServiceUnreachable);
  EXPECT_GE(run.outcome.pagesFailed, 1);
  EXPECT_EQ(run.outcome.linesWritten, 0);
  EXPECT_EQ(run.csv, Header());
}

TEST(RunEnd, TheServicesStatusDecidesBetweenNothingFoundAndNotReachable) {
  const struct {
    int status;
    RunEnd end;
  } cases[] = {{200, RunEnd::NothingFound},
               {404, RunEnd::NothingFound},
               {429, RunEnd::ServiceUnreachable},
               {500, RunEnd::ServiceUnreachable},
               {503, RunEnd::ServiceUnreachable}};
  for (const auto& c : cases) {
    serve::LocalServer server;
    server.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      response.set_content("{}", "application/json");
    });
    server.Start();
    const CollectedRun run = RunCollector(kCollector, server.BaseUrl());
    EXPECT_EQ(run.outcome.end, c.end) << c.status;
    EXPECT_EQ(run.outcome.pagesFailed, c.status >= 400 ? 1 : 0) << c.status;
  }
}

// A shop found on a run whose service also failed ends as lines written, its failed
// pages counted.
TEST(RunEnd, LinesWrittenWinOverAnUnreachableService) {
  FakeService service({{"/list/13", "2\nA\nB\n"}, {"/shop/B", "b"}});
  const CollectedRun run = RunCollector(kCollector, service.BaseUrl());
  EXPECT_EQ(run.outcome.end, RunEnd::LinesWritten);
  EXPECT_EQ(run.outcome.pagesFailed, 1);
}

TEST(RunEnd, AnOutputFileThatCannotBeWrittenEndsTheRunThroughTheNormalEnd) {
  FakeService service({{"/list/13", "2\nA\nB\n"}});
  testing::TempDir folder;
  std::vector<std::filesystem::path> cases = {folder / "missing" / "out.csv"};
#ifndef _WIN32
  // A device that takes no byte (Windows has none, and Wine's is Linux's, where a
  // Windows program keeps its file beside it in /dev).
  cases.push_back("/dev/full");
#endif
  for (const auto& output : cases) {
    RunOptions options;
    options.outputFile = output;
    const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);
    EXPECT_EQ(run.outcome.end, RunEnd::FileNotWritten) << output;
    EXPECT_EQ(run.outcome.linesWritten, 0) << output << ": no file holds a line";
    EXPECT_EQ(run.endNotifications, 1) << output;
  }
}

class ThrowingObserver : public RunObserver {
 public:
  void PrefectureStarted(int, int) override { throw std::runtime_error("the bar broke"); }
  void RunEnded(const RunOutcome& outcome) override { ended.push_back(outcome); }
  std::vector<RunOutcome> ended;
};

TEST(RunEnd, AFailureInsideTheRunEndsItWithItsReason) {
  testing::TempDir folder;
  RunRequest request = TokyoRequest(kNobodyListens, folder);
  ThrowingObserver observer;
  CollectionRun run(request, observer);
  run.Run();
  ASSERT_EQ(observer.ended.size(), 1u);
  EXPECT_EQ(observer.ended[0].end, RunEnd::Failed);
  EXPECT_EQ(observer.ended[0].error, "the bar broke");
  EXPECT_EQ(testing::ReadBytes(folder / "out.csv"), Header());
}

TEST(RunProgress, StatusTextNamesCarrierPrefectureAndCounts) {
  EXPECT_EQ(StatusText({"ドコモショップ", 13, 4, 25, {}}), "ドコモショップ - 東京都 取得中 4件/25件");
  EXPECT_EQ(StatusText({"auショップ", 31, 0, 0, {}}), "auショップ - 鳥取県 取得中 0件/0件");
  EXPECT_EQ(StatusText({"ドコモショップ", 0, 4, 25, {}}), "ドコモショップ 取得中 4件/25件");
  EXPECT_EQ(StatusText({"ドコモショップ", 48, 1, 2, {}}), "ドコモショップ 取得中 1件/2件");
}

TEST(RunAnswers, APageArrivedWholeWhenItIsValidUtf8AndComplete) {
  const struct {
    std::string body;
    PageKind kind;
    bool whole;
  } cases[] = {
      {R"({"total":2,"shops":[{"a":"東京"}]})", PageKind::Json, true},
      {R"({"total":2,"shops":[{"a":"東京"})", PageKind::Json, false},  // cut short
      {"", PageKind::Json, false},
      {"{\"a\":\"\xE6\x9D\"}", PageKind::Json, false},  // a character cut in two
      {"<html><h1>店</h1></html>\n", PageKind::Html, true},
      {"<HTML><h1>店</h1></Html>", PageKind::Html, true},
      {"<html><h1>店</h1>", PageKind::Html, false},
      {"<html></HTML>\n<!-- served in 3 ms -->\n", PageKind::Html, true},  // text after it
      {"<html><h1>店</h1></htm", PageKind::Html, false},
      {"<html>\xFF</html>", PageKind::Html, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ArrivedWhole(c.body, c.kind), c.whole) << c.body;
}

// Pages that did not arrive whole, and lists that give fewer shops than they state, are
// counted; the lines are what the rules make of what arrived.
TEST(RunAnswers, WhatWasNotReadInFullIsCounted) {
  const struct {
    const char* what;
    std::string list;
    std::string shopPage;
    int incomplete;
  } cases[] = {
      {"all whole", "1\nA\n", "a</html>", 0},
      {"a page cut short", "1\nA\n", "a", 1},
      {"a page that is not UTF-8", "1\nA\n", "\xFF</html>", 1},
      {"fewer shops than stated", "3\nA\n", "a</html>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list page itself never has its closing tag: one answer more in every case.
    FakeService service({{"/list/13", c.list}, {"/shop/A", c.shopPage}});
    const CollectedRun run = RunCollector(kCollector, service.BaseUrl());
    EXPECT_EQ(run.outcome.answersIncomplete, 1 + c.incomplete);
    EXPECT_EQ(run.outcome.linesWritten, 1);
  }
}

// Answers each request of a target with the next of its answers; the last one stays.
class FlakyService {
 public:
  struct Answer {
    int status;
    std::string body;
    std::string retryAfter;  // empty: no Retry-After
  };

  explicit FlakyService(std::map<std::string, std::vector<Answer>> answers)
      : answers_(std::move(answers)) {
    server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      auto found = answers_.find(request.target);
      if (found == answers_.end()) {
        response.status = 404;
        return;
      }
      std::vector<Answer>& queue = found->second;
      const Answer answer = queue.front();
      if (queue.size() > 1) queue.erase(queue.begin());
      response.status = answer.status;
      if (!answer.retryAfter.empty()) response.set_header("Retry-After", answer.retryAfter);
      response.set_content(answer.body, "text/plain");
    });
    log_.Attach(server_.Routes());
    server_.Start();
  }
  std::string BaseUrl() const { return server_.BaseUrl(); }
  std::vector<std::string> Targets() const { return log_.Targets(); }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<Answer>> answers_;
  testing::RequestLog log_;
  serve::LocalServer server_;  // last: it stops before what its handlers use goes
};

TEST(RunRetries, TransientFailuresAreTriedAgainAndCountOnlyWhenEveryTryFails) {
  using Answer = FlakyService::Answer;
  const struct {
    const char* what;
    std::vector<Answer> shopAnswers;
    int retries;
    int requests;  // for the shop's page
    int pagesFailed;
    std::string pageLine;
  } cases[] = {
      {"503, then the page", {{503, "busy", ""}, {200, "a</html>", ""}}, 2, 2, 0, "a</html>"},
      {"408, 429, then the page", {{408, "", ""}, {429, "", ""}, {200, "a", ""}}, 2, 3, 0, "a"},
      // A page that failed gives nothing: its error page is never read as the page.
      {"always 500", {{500, "down", ""}}, 2, 3, 1, ""},
      {"503 without retries", {{503, "busy", ""}, {200, "a", ""}}, 0, 1, 1, ""},
      {"404 is no passing failure", {{404, "gone", ""}, {200, "a", ""}}, 2, 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlakyService service({{"/list/13", {{200, "1\nA\n", ""}}}, {"/shop/A", c.shopAnswers}});
    RunOptions options;
    options.retries = c.retries;
    const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);
    const auto targets = service.Targets();
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/shop/A"), c.requests);
    EXPECT_EQ(run.outcome.pagesFailed, c.pagesFailed);
    EXPECT_EQ(run.csv, Header() + Line("A", c.pageLine));
  }
}

// The shop page as the run handed it to the collector, for every shop read.
std::vector<FetchedPage>* handedPages = nullptr;
class HandedPageListing : public ShopListing {
 public:
  HandedPageListing(std::string baseUrl, PageSource& pages)
      : baseUrl_(std::move(baseUrl)), pages_(pages) {}
  int StatedCount() const override { return 1; }
  ShopRead ReadNextShop(Row& row) override {
    if (read_) return ShopRead::ListEnded;
    read_ = true;
    handedPages->push_back(pages_.Fetch(baseUrl_ + "/shop/A", PageKind::Html));
    row[kName] = "A";
    return ShopRead::Read;
  }

 private:
  std::string baseUrl_;
  PageSource& pages_;
  bool read_ = false;
};

// An answer reaches the collector with its status; an error answer never does, whatever
// its body holds, so that no collector can read it as the carrier's.
TEST(RunFetch, OnlyAnAnswerBelow400ReachesTheCollectorWithItsStatus) {
  const Collector collector{"テストショップ", kNobodyListens, kColumns,
                            [](const std::string& baseUrl, int, PageSource& pages) {
                              return std::unique_ptr<ShopListing>(
                                  std::make_unique<HandedPageListing>(baseUrl, pages));
                            }};
  using Answer = FlakyService::Answer;
  using Outcome = FetchedPage::Outcome;
  const struct {
    const char* what;
    Answer answer;
    Outcome outcome;
    int status;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"200", {200, "a</html>\nb", ""}, Outcome::Answered, 200, {"a</html>", "b"}},
      {"203", {203, "c", ""}, Outcome::Answered, 203, {"c"}},
      {"200 without a body", {200, "", ""}, Outcome::Answered, 200, {}},
      {"404 with an error page", {404, "<h1>Not Found</h1></html>", ""}, Outcome::Failed, 0, {}},
      {"500 with an error page", {500, "<h1>Down</h1></html>", ""}, Outcome::Failed, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlakyService service({{"/shop/A", {c.answer}}});
    std::vector<FetchedPage> handed;
    handedPages = &handed;
    RunOptions options;
    options.retries = 0;
    const CollectedRun run = RunCollector(collector, service.BaseUrl(), options);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].outcome, c.outcome);
    EXPECT_EQ(handed[0].status, c.status);
    EXPECT_EQ(handed[0].page.Lines(), c.lines);
    EXPECT_EQ(run.outcome.linesWritten, 1);
  }
  handedPages = nullptr;
}

// Notes every retry notice; stops the run at the first one when asked to, so that a
// long wait is not waited out.
class RetryRecorder : public RunObserver {
 public:
  void PageRetried(const RetryNotice& notice) override {
    notices.push_back(notice);
    if (stopAtFirst) run->RequestStop();
  }
  std::vector<RetryNotice> notices;
  bool stopAtFirst = false;
  CollectionRun* run = nullptr;
};

TEST(RunRetries, TheWaitDoublesThePauseOrFollowsRetryAfterUpToAMinute) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    std::string retryAfter;
    std::vector<milliseconds> waits;
  } cases[] = {
      {"the pause doubled for every try", "", {milliseconds(20), milliseconds(40)}},
      {"Retry-After when longer", "1", {milliseconds(1000)}},
      {"Retry-After up to a minute", "3600", {milliseconds(60'000)}},
      // As many seconds as a long holds, or more milliseconds than it does: still a minute.
      {"the longest Retry-After", "9223372036854775807", {milliseconds(60'000)}},
      {"Retry-After beyond a long's milliseconds", "18446744073709552", {milliseconds(60'000)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FlakyService service({{"/list/13", {{503, "busy", c.retryAfter}}}});
    testing::TempDir folder;
    RunRequest request = TokyoRequest(service.BaseUrl(), folder);
    request.pause = milliseconds(10);
    RetryRecorder recorder;
    recorder.stopAtFirst = !c.retryAfter.empty();
    CollectionRun run(request, recorder);
    recorder.run = &run;
    run.Run();
    std::vector<milliseconds> waits;
    for (const RetryNotice& notice : recorder.notices) {
      waits.push_back(notice.wait);
      EXPECT_EQ(notice.url, service.BaseUrl() + "/list/13");
      EXPECT_EQ(notice.reason, "HTTP 503");
      EXPECT_EQ(notice.tries, 3);
    }
    EXPECT_EQ(waits, c.waits);
  }
}

// Every page of every prefecture fails at connection level: the run ends after ten
// tries in a row instead of trying all 47 prefectures.
TEST(RunEnd, TenConnectionFailuresInARowEndTheRunAsNotReachable) {
  for (const int retries : {0, 2}) {
    SCOPED_TRACE(retries);
    RunOptions options;
    options.prefectures.clear();
    for (int code = 1; code <= kPrefectureCount; ++code) options.prefectures.push_back(code);
    options.retries = retries;
    const CollectedRun run = RunCollector(kCollector, kNobodyListens, options);
    const int pages = (kConnectionFailuresEndingARun + retries) / (retries + 1);
    EXPECT_EQ(static_cast<int>(run.steps.size()), pages);
    EXPECT_EQ(run.outcome.end, RunEnd::ServiceUnreachable);
  }
}

// The file is replaced in one step when the run ends; until then it keeps its bytes.
TEST(RunOutput, TheFileIsReplacedOnlyWhenTheRunEnds) {
  FakeService service({{"/list/13", "2\nA\nB\n"}, {"/shop/A", "a"}, {"/shop/B", "b"}});
  testing::TempDir folder;
  const auto file = folder / "out.csv";
  testing::WriteBytes(file, "an earlier run's file");
  std::vector<std::string> seenDuringTheRun;
  RunOptions options;
  options.outputFile = file;
  options.onStatus = [&](CollectionRun&, const CollectedRun&) {
    seenDuringTheRun.push_back(testing::ReadBytes(file));
    EXPECT_TRUE(std::filesystem::exists(ReplacingFile::PartFile(file)));
  };
  const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);

  EXPECT_EQ(seenDuringTheRun,
            (std::vector<std::string>{"an earlier run's file", "an earlier run's file"}));
  EXPECT_EQ(run.csv, Header() + Line("A", "a") + Line("B", "b"));
  EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(file)));
  EXPECT_FALSE(run.outcome.previousFileKept);
}

// A run that reached no service at all keeps the file it would have replaced; one that
// found nothing still replaces it with the header line.
TEST(RunOutput, ARunThatReachedNoServiceKeepsTheFileAsItWas) {
  serve::LocalServer empty;
  empty.Routes().Get(".*", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("0\n", "text/plain");
  });
  empty.Start();
  const struct {
    const char* what;
    std::string baseUrl;
    bool kept;
  } cases[] = {{"not reachable", kNobodyListens, true}, {"nothing found", empty.BaseUrl(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir folder;
    const auto file = folder / "out.csv";
    testing::WriteBytes(file, "an earlier run's file");
    RunOptions options;
    options.outputFile = file;
    const CollectedRun run = RunCollector(kCollector, c.baseUrl, options);
    EXPECT_EQ(run.outcome.previousFileKept, c.kept);
    EXPECT_EQ(testing::ReadBytes(file), c.kept ? "an earlier run's file" : Header());
    EXPECT_FALSE(std::filesystem::exists(ReplacingFile::PartFile(file)));
  }
}

#ifndef _WIN32
// The bytes that reach the named pipe `fifo` while `write` runs.
std::string ReadFromPipe(const std::filesystem::path& fifo, const std::function<void()>& write) {
  std::string bytes;
  std::atomic<bool> opened = false;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    opened = true;
    if (fd < 0) return;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
  });
  write();
  // Where nothing opened the pipe, the reader still waits for a writer.
  while (!opened) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    std::this_thread::yield();
  }
  reader.join();
  return bytes;
}

// A pipe has no earlier file to keep and no part file to continue: a run that ended
// early, here at a list page that failed, gives it the shops it read, in every format,
// and leaves nothing beside it.
TEST(RunOutput, APipeIsGivenWhatARunThatEndedEarlyRead) {
  for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::GeoPackage}) {
    SCOPED_TRACE(std::string(InfoOf(format).key));
    testing::TempDir folder;
    const auto fifo = folder / "out.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FakeService service({{"/list/01", "1\nA\n"}, {"/shop/A", "a"}});
    RunOptions options;
    options.prefectures = {1, 13};
    options.outputFile = fifo;
    options.format = format;
    CollectedRun run;
    const std::string bytes =
        ReadFromPipe(fifo, [&] { run = RunCollector(kCollector, service.BaseUrl(), options); });

    EXPECT_EQ(run.outcome.pagesFailed, 1);
    EXPECT_EQ(run.outcome.linesWritten, 1);
    EXPECT_TRUE(run.outcome.unfinishedFile.empty()) << run.outcome.unfinishedFile;
    EXPECT_FALSE(run.outcome.previousFileKept);
    if (format == OutputFormat::Csv) {
      EXPECT_EQ(bytes, Header() + Line("A", "a"));
    } else {
      EXPECT_EQ(GeoPackageNames(bytes), std::vector<std::string>{"A"});
    }
    EXPECT_EQ(testing::FilesIn(folder.Path()), std::vector<std::string>{"out.csv"});
  }
}
#endif

}  // namespace
}  // namespace corvane
