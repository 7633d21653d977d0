/*
 * Checks that header names are quoted and comma-separated, and that each row field is quoted and
 * escaped, with the line ending in CRLF.
 */
#include "run/csv_lines.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing::Sj;

TEST(CsvHeader, ColumnNamesAreQuotedAndSeparatedByCommasInCodePage932) {
  const Column columns[] = {{"ショップID"}, {"駐車場", kDash}, {"iPad 取り扱い "}};
  EXPECT_EQ(HeaderLine(columns), Sj(R"("ショップID","駐車場","iPad 取り扱い ")"));
  EXPECT_EQ(HeaderLine(std::span<const Column>(columns, 1)), Sj(R"("ショップID")"));
}

// An empty field still appears as "", and a field holding a comma is only quoted, not split.
TEST(CsvRow, EveryFieldIsQuotedAndFollowedByACommaAndTheLineEndsWithCrLf) {
  const struct {
    std::vector<std::string> fields;
    std::string expected;
  } cases[] = {
      {{"xy", "12"}, "\"xy\",\"12\",\r\n"},
      {{"", ""}, "\"\",\"\",\r\n"},
      {{"a,b"}, "\"a,b\",\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\",\r\n"},
      {{"one\ntwo"}, "\"one\r\ntwo\",\r\n"},
      {{std::string("a\0b", 3)}, "\"ab\",\r\n"},
      {{"100%s"}, "\"100%s\",\r\n"},
      {{Sj("東京都")}, "\"" + Sj("東京都") + "\",\r\n"},
  };
  // Each case compares the whole formatted line, trailing comma and CRLF included.
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRow(c.fields), c.expected);
  }
}

}  // namespace
}  // namespace corvane
