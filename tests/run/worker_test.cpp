/*
 * Tests the run worker TMyThread, mostly through the RunCarrier harness: the progress steps,
 * status lines and single end notification a run reports, how a stop, an empty selection, an
 * unreachable service, error statuses, an unwritable output file and an exception each end the
 * run, and the worker's status-text and row-reset helpers. Most runs point at a loopback port
 * where nothing listens, so every prefecture fails at once and writes no line. RequestIn builds a
 * one-prefecture request with no pause for the tests that construct the worker directly.
 */
#include "run/worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "run/csv_file.h"
#include "support/run_harness.h"

namespace corvane {
namespace {

using testing::RunCarrier;
using testing::RunOptions;
using testing::Sj;

// Nothing listens on the discard port of the loopback address.
constexpr const char* kNobodyListens = "http://127.0.0.1:9";

// What the output file holds when no shop line was written: the carrier's header and its CR LF.
std::string HeaderOnly(Carrier carrier) { return HeaderLine(carrier) + "\r\n"; }

// Prefectures asked as {13, 1} are still visited as 1 then 13, as the status order shows, and the
// progress steps run 1 of 2, then 2 of 2.
TEST(RunDriver, CollectsTickedPrefecturesInCodeOrderAndStepsTheProgressFirst) {
  RunOptions options;
  options.prefectures = {13, 1};
  const auto run = RunCarrier(Carrier::Docomo, kNobodyListens, options);

  EXPECT_EQ(run.progressMaximum, 2);
  EXPECT_EQ(run.steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
  EXPECT_EQ(run.statuses, (std::vector<std::string>{
                              Sj("ドコモショップ - 北海道 取得中 0件/0件"),
                              Sj("ドコモショップ - 東京都 取得中 0件/0件")}));
  EXPECT_EQ(run.endNotifications, 1);
}

TEST(RunDriver, AStopEndsTheRunAfterTheCurrentPrefectureWithACompleteFile) {
  RunOptions options;
  options.prefectures = {1, 2, 3};
  // Terminate is called from inside the first status, while the first prefecture runs; the run
  // still finishes that prefecture, so there is one step, one status, a cancelled outcome and a
  // header-only file.
  options.onStatus = [](TMyThread& worker, const testing::CollectedRun&) { worker.Terminate(); };
  const auto run = RunCarrier(Carrier::Au, kNobodyListens, options);

  EXPECT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.statuses.size(), 1u);
  EXPECT_TRUE(run.outcome.Cancelled);
  EXPECT_EQ(run.csv, HeaderOnly(Carrier::Au));
  EXPECT_EQ(run.endNotifications, 1);
}

TEST(RunDriver, NoPrefectureTickedWritesTheHeaderOnlyWithoutProgress) {
  RunOptions options;
  options.prefectures = {};
  const auto run = RunCarrier(Carrier::SoftBank, kNobodyListens, options);
  // With an empty selection the harness sees -1 as the maximum and no step at all, yet the header
  // is still written and the result is 0.
  EXPECT_EQ(run.progressMaximum, -1);
  EXPECT_TRUE(run.steps.empty());
  EXPECT_EQ(run.csv, HeaderOnly(Carrier::SoftBank));
  EXPECT_EQ(run.outcome.RunResult, 0);
}

TEST(RunEnd, AnUnreachableServiceWithNoLineWrittenEndsAsSiteNotReachable) {
  const auto run = RunCarrier(Carrier::Docomo, kNobodyListens);
  // 9 is the result for a site that could not be reached; it needs at least one failed page and no
  // line written.
  EXPECT_EQ(run.outcome.RunResult, 9);
  EXPECT_TRUE(run.outcome.ServiceUnreachable);
  EXPECT_GE(run.outcome.PagesFailed, 1);
  EXPECT_EQ(run.outcome.LinesWritten, 0);
  EXPECT_EQ(run.csv, HeaderOnly(Carrier::Docomo));
}

TEST(RunEnd, TheServicesStatusDecidesBetweenNothingFoundAndNotReachable) {
  const struct {
    int status;
    int runResult;
  } cases[] = {{200, 0}, {404, 0}, {429, 9}, {500, 9}, {503, 9}};
  for (const auto& c : cases) {
    serve::LocalServer server;
    server.Routes().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      response.set_content("{}", "application/json");
    });
    server.Start();
    const auto run = RunCarrier(Carrier::Docomo, server.BaseUrl());
    EXPECT_EQ(run.outcome.RunResult, c.runResult) << c.status;
    EXPECT_EQ(run.outcome.PagesFailed, c.status >= 400 ? 1 : 0) << c.status;
  }
}

TEST(RunEnd, AnOutputFileThatCannotBeWrittenEndsTheRunThroughTheNormalEnd) {
  testing::TempDir folder;
  // One path lies in a folder that does not exist; /dev/full rejects every write for lack of
  // space. Both must end through the ordinary end, with exactly one notification.
  const std::filesystem::path cases[] = {folder / "missing" / "out.csv", "/dev/full"};
  for (const auto& output : cases) {
    RunOptions options;
    options.outputFile = output;
    const auto run = RunCarrier(Carrier::Au, kNobodyListens, options);
    EXPECT_TRUE(run.outcome.FileNotWritten) << output;
    EXPECT_EQ(run.endNotifications, 1) << output;
  }
}

// The first progress step throws, so the worker's own failure handling is what ends the run; ended
// keeps every end notification.
class ThrowingObserver : public RunObserver {
 public:
  void StepProgress(int, int) override { throw std::runtime_error("the bar broke"); }
  void NotifyRunEnd(const RunOutcome& outcome) override { ended.push_back(outcome); }
  std::vector<RunOutcome> ended;
};

RunRequest RequestIn(const testing::TempDir& folder) {
  RunRequest request;
  request.carrier = Carrier::Docomo;
  request.ticked[12] = true;
  request.outputFile = folder / "out.csv";
  request.tempFile = folder / "tmp.dat";
  request.endpoints.docomo = kNobodyListens;
  request.pause = std::chrono::milliseconds(0);
  return request;
}

// Execute runs on the test thread; the exception's message becomes the outcome's Error and the end
// is still notified exactly once.
TEST(RunEnd, AFailureInsideTheWorkerEndsTheRunWithItsReason) {
  testing::TempDir folder;
  ThrowingObserver observer;
  TMyThread worker(RequestIn(folder), observer);
  worker.Execute();
  ASSERT_EQ(observer.ended.size(), 1u);
  EXPECT_EQ(observer.ended[0].Error, "the bar broke");
}

TEST(RunEnd, TheTemporaryFileIsRemovedAtTheEnd) {
  testing::TempDir folder;
  // A file left by an earlier run must be gone once Execute returns on its own thread.
  testing::WriteBytes(folder / "tmp.dat", "left by an earlier run");
  RunObserver observer;
  TMyThread worker(RequestIn(folder), observer);
  std::thread([&worker] { worker.Execute(); }).join();
  EXPECT_FALSE(std::filesystem::exists(folder / "tmp.dat"));
  EXPECT_EQ(testing::ReadBytes(folder / "out.csv"), HeaderOnly(Carrier::Docomo));
}

TEST(RunState, StatusTextNamesCarrierPrefectureAndCounts) {
  testing::TempDir folder;
  RunObserver observer;
  TMyThread worker(RequestIn(folder), observer);
  auto& state = worker.State();
  // PrefectureIndex chooses among the two-digit codes; "13" gives the prefecture's name, while
  // "xx" is no code, so the status leaves the prefecture out and keeps the counts.
  state.PrefectureCodes = {"01", "13", "xx"};
  state.PrefectureIndex = 1;
  state.ShopDone = 4;
  state.ShopTotal = 25;
  EXPECT_EQ(worker.StatusText(), Sj("ドコモショップ - 東京都 取得中 4件/25件"));
  state.PrefectureIndex = 2;
  EXPECT_EQ(worker.StatusText(), Sj("ドコモショップ 取得中 4件/25件"));
}

TEST(RunState, ResetRowEmptiesTheFieldsAndDashesTheRange) {
  testing::TempDir folder;
  RunObserver observer;
  TMyThread worker(RequestIn(folder), observer);
  auto& fields = worker.State().RowFields;
  fields.fill("old");
  // With 6, 2 and 4, fields 0 to 5 are emptied, fields 2 to 4 get the dash, and field 6 keeps its
  // old value; ResetRow(3) gives no range, so field 2 only becomes empty.
  worker.ResetRow(6, 2, 4);
  const std::string dash = "\x81\x7c";
  EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + 7),
            (std::vector<std::string>{"", "", dash, dash, dash, "", "old"}));
  worker.ResetRow(3);
  EXPECT_EQ(fields[2], "");
}

}  // namespace
}  // namespace corvane
