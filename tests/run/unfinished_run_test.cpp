/*
 * Checks that an unfinished-run record survives a save and load through SaveUnfinishedRun and
 * LoadUnfinishedRun, and that LoadUnfinishedRun gives no value for records whose fields are
 * missing, out of range or inconsistent. Each record case is written as raw JSON into its own
 * temporary folder before it is loaded.
 */
#include "run/unfinished_run.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(UnfinishedRunRecord, KeepsWhatTheWholePrefecturesPagesCameTo) {
  TempDir folder;
  const auto file = UnfinishedRunFile(folder / "shops.csv");
  // The fields go in positional order; the checks below show that 900 lands in bytes and 3 in
  // linesWritten.
  UnfinishedRun run{"docomo", OutputFormat::GeoPackage, "http://127.0.0.1:8080", {13, 14},
                    1, 900, 3};
  run.pagesFailed = 2;
  run.answersIncomplete = 1;
  ASSERT_TRUE(SaveUnfinishedRun(file, run));

  const auto loaded = LoadUnfinishedRun(file);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->pagesFailed, 2);
  EXPECT_EQ(loaded->answersIncomplete, 1);
  EXPECT_EQ(loaded->linesWritten, 3);
  EXPECT_EQ(loaded->bytes, 900u);
}

// A record without pagesFailed and answersIncomplete is still accepted; a negative count, a
// non-number, prefecturesDone above the prefectures listed (2 of 1) or truncated JSON is refused.
TEST(UnfinishedRunRecord, ReadsOnlyARecordThatCanBeTrusted) {
  const std::string start =
      R"({"carrier":"au","format":"csv","baseUrl":"https://www.au.com","prefectures":[1,2],)"
      R"("prefecturesDone":1,"bytes":10,"linesWritten":1)";
  const struct {
    const char* name;
    std::string record;
    bool read;
  } cases[] = {
      {"written before the pages were counted in it", start + "}", true},
      {"with the pages counted", start + R"(,"pagesFailed":0,"answersIncomplete":4})", true},
      {"a count below zero", start + R"(,"pagesFailed":-1})", false},
      {"a count that is no number", start + R"(,"answersIncomplete":"many"})", false},
      {"more prefectures done than asked for", R"({"carrier":"au","format":"csv","baseUrl":"x",)"
       R"("prefectures":[1],"prefecturesDone":2,"bytes":10,"linesWritten":1})", false},
      {"cut short", start, false},
  };
  // A fresh folder per case keeps an earlier case's file from being read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const auto file = folder / "shops.csv.resume";
    WriteBytes(file, c.record);
    const auto loaded = LoadUnfinishedRun(file);
    ASSERT_EQ(loaded.has_value(), c.read);
    if (c.read) {
      // Neither accepted record sets pagesFailed above zero, so an absent count must read as 0.
      EXPECT_EQ(loaded->pagesFailed, 0);
    }
  }
}

}  // namespace
}  // namespace corvane
