// A run that ends before every prefecture was read (a shop list answered with an
// error, the service lost, an error storm) never costs the file it would have replaced:
// that file keeps every byte, and the lines read so far stay in its part file for a
// later run to continue; shops that cannot replace the file at the end are kept beside
// it, and a second run to a file being written ends at once. An error page is a failed
// page, never read as the carrier's answer, and a stop while a page waits for its next
// try writes no emptied shop.
#include <gtest/gtest.h>

#include "carriers/carriers.h"
#include "faults/fault_support.h"
#include "run/replacing_file.h"
#include "run/unfinished_run.h"

namespace corvane::faults {
namespace {

using namespace corvane::testing;  // the misbehaviours

// Last month's file: old lines, and bytes that are no text at all.
const std::string kLastGoodFile =
    "\"old\",\"line\",\r\n\"\x82\xa0\",\r\n" + std::string("\0\xff", 2);

TEST(EndedEarly, LeavesTheFileAsItWasAndKeepsTheLinesForAResume) {
  const struct {
    const char* name;
    std::string_view carrier;
    const char* prefectures;
    int failingList;  // the prefecture whose list misbehaves
    Behaviour behaviour;
    int status;
    Summary summary;
  } cases[] = {
      {"docomo list answered 503", "docomo", "13", 13, AnswersStatus(503, 0),
       cli::kExitUnreachable, {0, 1, 0}},
      {"au list answered 429", "au", "13", 13, AnswersStatus(429, 0), cli::kExitUnreachable,
       {0, 1, 0}},
      {"SoftBank search answered 403", "softbank", "13", 13, AnswersStatus(403),
       cli::kExitSomePagesFailed, {0, 1, 0}},
      // An error page that looks like the list gives no shop.
      {"docomo list answered 404 with the list", "docomo", "13", 13, Restatus(404),
       cli::kExitSomePagesFailed, {0, 1, 0}},
      {"au list larger than the largest page", "au", "13", 13, EndlessBody(), cli::kExitSomePagesFailed,
       {0, 1, 0}},
      // The service lost in the middle: 千葉県 is read, 東京都 is not.
      {"docomo lost after the first prefecture", "docomo", "12,13", 13, Resets(),
       cli::kExitSomePagesFailed, {3, 1, 0}},
      {"SoftBank lost after the first prefecture", "softbank", "12,13", 13, Resets(),
       cli::kExitSomePagesFailed, {3, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    service.Front().On(ListTarget(c.carrier, c.failingList), c.behaviour);
    TempDir folder;
    const auto output = folder / "shops.csv";
    WriteBytes(output, kLastGoodFile);

    const Ended ended =
        RunCli(Options(c.carrier, service.BaseUrl(), output, {"--prefectures", c.prefectures}));
    EXPECT_EQ(ended.status, c.status) << ended.err;
    EXPECT_EQ(ended.summary, c.summary) << ended.err;
    EXPECT_EQ(ReadBytes(output), kLastGoodFile);
    const auto part = ReplacingFile::PartFile(output);
    if (c.summary.lines == 0) {
      // Nothing was gathered: nothing is kept to continue.
      EXPECT_FALSE(std::filesystem::exists(part));
      EXPECT_FALSE(std::filesystem::exists(UnfinishedRunFile(output)));
      EXPECT_NE(ended.err.find(" (" + output.string() + " was left as it was)\n"),
                std::string::npos)
          << ended.err;
      continue;
    }
    EXPECT_EQ(Records(ReadBytes(part)).size(), static_cast<std::size_t>(c.summary.lines) + 1);
    const auto unfinished = LoadUnfinishedRun(UnfinishedRunFile(output));
    ASSERT_TRUE(unfinished.has_value());
    EXPECT_EQ(unfinished->prefecturesDone, 1);
    EXPECT_NE(ended.err.find(output.string() + " was left as it was, and the lines read so far "
                             "are in " + part.string() +
                             ": run the same command with --resume to continue\n"),
              std::string::npos)
        << ended.err;
  }
}

// With no file before it, a run that ended early after some lines makes none: its
// lines wait beside it.
TEST(EndedEarly, MakesNoFileWhereThereWasNone) {
  FaultyService service;
  service.Front().On(ListTarget("au", 13), AnswersStatus(503, 0));
  TempDir folder;
  const auto output = folder / "shops.csv";

  const Ended ended = RunCli(Options("au", service.BaseUrl(), output, {"--prefectures", "12,13"}));
  EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(Records(ReadBytes(ReplacingFile::PartFile(output))).size(), 4u);
  EXPECT_NE(ended.err.find(output.string() + " was not written, and the lines read so far"),
            std::string::npos)
      << ended.err;
}

// Every page answered 503: after ten failed pages in a row the run ends, ten
// prefectures into 47, instead of asking for every one of them.
TEST(EndedEarly, TenFailedPagesInARowEndTheRun) {
  FaultyService service;
  service.Front().On("", AnswersStatus(503, 0));
  TempDir folder;
  const auto output = folder / "shops.csv";
  WriteBytes(output, kLastGoodFile);

  const Ended ended =
      RunCli(Options("softbank", service.BaseUrl(), output, {"--prefectures", "all"}));
  EXPECT_EQ(ended.status, cli::kExitUnreachable) << ended.err;
  EXPECT_EQ(ended.summary, (Summary{0, kFailedPagesEndingARun, 0})) << ended.err;
  EXPECT_EQ(service.Front().Count(""), 2 * kFailedPagesEndingARun);
  EXPECT_EQ(ReadBytes(output), kLastGoodFile);
}

// A shop's own page answered with an error, or with a redirect that cannot be followed,
// is a failed page: the shop's line keeps what the other pages gave, and nothing of the
// page answered.
TEST(ErrorPages, AreFailedPagesNeverReadAsTheShop) {
  const struct {
    const char* name;
    std::string_view carrier;
    Behaviour behaviour;
  } cases[] = {
      {"docomo shop page answered 404 with the page", "docomo", Restatus(404)},
      {"docomo shop page answered 500", "docomo", AnswersStatus(500)},
      {"au record answered 410 with the record", "au", Restatus(410)},
      {"SoftBank detail page answered 404 with the page", "softbank", Restatus(404)},
      {"docomo shop page answered 302 without a Location, with the page", "docomo",
       Restatus(302)},
      {"au record answered 304 with the record", "au", Restatus(304)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyService service;
    const auto clean = Records(service.CleanCsv(c.carrier));
    service.Front().On(ShopTarget(c.carrier, 2), c.behaviour);
    TempDir folder;
    const auto output = folder / "shops.csv";

    const Ended ended = RunCli(Options(c.carrier, service.BaseUrl(), output, {"--retries", "0"}));
    EXPECT_EQ(ended.status, cli::kExitSomePagesFailed) << ended.err;
    EXPECT_EQ(ended.summary, (Summary{3, 1, 0})) << ended.err;
    const auto records = Records(ReadBytes(output));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1], clean[1]);
    EXPECT_NE(records[2], clean[2]);
    EXPECT_EQ(records[3], clean[3]);
    EXPECT_EQ(records[2].find("come back later"), std::string::npos);
    // The page is named, with why it failed.
    const auto failed = FailureLines(ended.err);
    ASSERT_EQ(failed.size(), 1u) << ended.err;
    EXPECT_NE(failed[0].find(ShopTarget(c.carrier, 2)), std::string::npos) << failed[0];
    EXPECT_NE(failed[0].find(": HTTP "), std::string::npos) << failed[0];
    // Every page of the shop: none but the failed one is missing from its line.
    EXPECT_EQ(records[2].substr(0, records[2].find(',')), clean[2].substr(0, clean[2].find(',')));
  }
}

// A stop while shop 2's page waits for its next try ends the wait at once; shop 2 is
// not written with the fields its page would have given emptied.
TEST(ErrorPages, AStopDuringTheWaitForATryWritesNoEmptiedShop) {
  for (const Carrier& each : Carriers()) {
    const std::string_view carrier = each.key;
    SCOPED_TRACE(carrier);
    FaultyService service;
    const auto clean = Records(service.CleanCsv(carrier));
    service.Front().On(ShopTarget(carrier, 2), AnswersStatus(503, 60));
    TempDir folder;
    const auto output = folder / "shops.csv";

    BackgroundRun run(Options(carrier, service.BaseUrl(), output));
    ASSERT_TRUE(service.Front().WaitForAnswer(ShopTarget(carrier, 2), kRunEndsWithin));
    run.Interrupt();
    const Ended ended = run.Wait(std::chrono::seconds(10));
    EXPECT_EQ(ended.status, cli::kExitInterrupted) << ended.err;
    EXPECT_EQ(ended.summary.lines, 1) << ended.err;
    const auto records = Records(ReadBytes(output));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], clean[1]);
  }
}

// A file made read-only while the run collects (after the check at its start): the
// shops are not thrown away but kept beside it, and the run says where (status 4).
TEST(KeptBeside, ShopsThatCannotReplaceTheFileAreKeptAndTold) {
  FaultyService service;
  const std::string clean = service.CleanCsv("au");
  TempDir folder;
  const auto output = folder / "shops.csv";
  WriteBytes(output, kLastGoodFile);

  BackgroundRun run(Options("au", service.BaseUrl(), output, {"--pause-ms", "300"}));
  ASSERT_TRUE(service.Front().WaitFor(ListTarget("au"), kRunEndsWithin));
  std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  const Ended ended = run.Wait();
  EXPECT_EQ(ended.status, cli::kExitNotWritten) << ended.err;
  EXPECT_EQ(ReadBytes(output), kLastGoodFile);
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    if (entry.path() != output) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].filename().string().starts_with("shops.new-")) << kept[0];
  EXPECT_EQ(kept[0].extension(), ".csv");
  EXPECT_EQ(ReadBytes(kept[0]), clean);
  EXPECT_NE(ended.err.find("corvane-cli: could not replace " + output.string() +
                           " (the file is read-only); the new file was kept as " +
                           kept[0].string() + "\n"),
            std::string::npos)
      << ended.err;
  EXPECT_EQ(ended.summary, (Summary{3, 0, 0})) << ended.err;
}

// Two runs to one file: the second ends at once, saying so, and touches nothing; the
// first, held at shop 2 until it is interrupted, then writes its file whole.
TEST(OneWriter, ASecondRunToAFileBeingWrittenEndsAtOnce) {
  FaultyService service;
  const auto clean = Records(service.CleanCsv("docomo"));
  service.Front().On(ShopTarget("docomo", 2), StallsMidBody(0.5));
  TempDir folder;
  const auto output = folder / "shops.csv";
  WriteBytes(output, kLastGoodFile);
  auto options = Options("docomo", service.BaseUrl(), output);
  options.runs.front().download.stallTimeoutSeconds = kRunEndsWithin.count() + 10;
  options.runs.front().download.totalTimeoutSeconds = kRunEndsWithin.count() + 10;

  BackgroundRun first(options);
  ASSERT_TRUE(service.Front().WaitFor(ShopTarget("docomo", 2), kRunEndsWithin));
  const std::string partDuringTheRun = ReadBytes(ReplacingFile::PartFile(output));
  CliProcess second({"--carrier", "docomo", "--prefectures", "13", "--output", output.string(),
                     "--docomo-url", service.BaseUrl(), "--pause-ms", "0"},
                    folder);
  EXPECT_EQ(second.Wait(), cli::kExitNotWritten);
  EXPECT_EQ(second.Err(), "corvane-cli: cannot write " + output.string() +
                              ": another run is writing it\n");
  EXPECT_EQ(ReadBytes(ReplacingFile::PartFile(output)), partDuringTheRun);
  EXPECT_EQ(ReadBytes(output), kLastGoodFile);

  first.Interrupt();
  const Ended ended = first.Wait();
  EXPECT_EQ(ended.status, cli::kExitInterrupted) << ended.err;
  EXPECT_EQ(Records(ReadBytes(output)), (std::vector<std::string>{clean[0], clean[1]}));
}

}  // namespace
}  // namespace corvane::faults
