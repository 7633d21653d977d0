#include "run/collection_run.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "support/run_harness.h"

namespace corvane {
namespace {

using testing::CollectedRun;
using testing::RunCollector;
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
  bool ReadNextShop(Row& row) override {
    if (next_ + 1 >= list_.Lines().size()) return false;
    const std::string name(list_.Lines()[++next_]);
    row[kName] = name;
    const text::Page page = pages_.Fetch(baseUrl_ + "/shop/" + name, PageKind::Html);
    if (!page.Empty()) row[kPageLine] = page.Lines()[0];
    return true;
  }

 private:
  std::string baseUrl_;
  PageSource& pages_;
  text::Page list_;
  std::size_t next_ = 0;
};

std::unique_ptr<ShopListing> ListShops(const std::string& baseUrl, int prefecture,
                                       PageSource& pages) {
  return std::make_unique<Listing>(baseUrl, pages,
                                   pages.Fetch(baseUrl + "/list/" + PrefectureCode(prefecture), PageKind::Html));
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
  serve::LocalServer server_;
  testing::RequestLog log_;
};

std::string Header() { return Sj(R"("名前","一行目","有無")") + "\r\n"; }
std::string Line(const std::string& name, const std::string& pageLine) {
  return "\"" + name + "\",\"" + pageLine + "\",\"" + Sj("－") + "\",\r\n";
}
std::string Status(const char* prefecture, int done, int total) {
  return Sj("テストショップ - ") + Sj(prefecture) + Sj(" 取得中 ") + std::to_string(done) +
         Sj("件/") + std::to_string(total) + Sj("件");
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
  EXPECT_TRUE(run.outcome.cancelled);
  EXPECT_EQ(run.outcome.end, RunEnd::LinesWritten);
  EXPECT_EQ(run.endNotifications, 1);
}

TEST(RunStop, AStopDuringAPrefectureWithoutShopsEndsTheRunThere) {
  RunOptions options;
  options.prefectures = {1, 2, 3};
  options.onStatus = [](CollectionRun& run, const CollectedRun&) { run.RequestStop(); };
  const CollectedRun run = RunCollector(kCollector, kNobodyListens, options);

  EXPECT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.statuses.size(), 1u);
  EXPECT_TRUE(run.outcome.cancelled);
  EXPECT_EQ(run.csv, Header());
  EXPECT_EQ(run.endNotifications, 1);
}

TEST(RunStop, AStopBeforeTheRunFetchesNothing) {
  FakeService service({{"/list/13", "1\nA\n"}});
  testing::TempDir folder;
  RunRequest request;
  request.collector = &kCollector;
  request.baseUrl = service.BaseUrl();
  request.ticked[12] = true;
  request.outputFile = folder / "out.csv";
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
  const std::filesystem::path cases[] = {folder / "missing" / "out.csv", "/dev/full"};
  for (const auto& output : cases) {
    RunOptions options;
    options.outputFile = output;
    const CollectedRun run = RunCollector(kCollector, service.BaseUrl(), options);
    EXPECT_EQ(run.outcome.end, RunEnd::FileNotWritten) << output;
    EXPECT_FALSE(run.outcome.cancelled) << output;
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
  RunRequest request;
  request.collector = &kCollector;
  request.baseUrl = kNobodyListens;
  request.ticked[12] = true;
  request.outputFile = folder / "out.csv";
  ThrowingObserver observer;
  CollectionRun run(request, observer);
  run.Run();
  ASSERT_EQ(observer.ended.size(), 1u);
  EXPECT_EQ(observer.ended[0].end, RunEnd::Failed);
  EXPECT_EQ(observer.ended[0].error, "the bar broke");
  EXPECT_EQ(testing::ReadBytes(folder / "out.csv"), Header());
}

TEST(RunProgress, StatusTextNamesCarrierPrefectureAndCounts) {
  EXPECT_EQ(StatusText({"ドコモショップ", 13, 4, 25}), "ドコモショップ - 東京都 取得中 4件/25件");
  EXPECT_EQ(StatusText({"auショップ", 31, 0, 0}), "auショップ - 鳥取県 取得中 0件/0件");
  EXPECT_EQ(StatusText({"ドコモショップ", 0, 4, 25}), "ドコモショップ 取得中 4件/25件");
  EXPECT_EQ(StatusText({"ドコモショップ", 48, 1, 2}), "ドコモショップ 取得中 1件/2件");
}

}  // namespace
}  // namespace corvane
