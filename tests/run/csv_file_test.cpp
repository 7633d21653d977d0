/*
 * Checks how CSV header and row text is formatted, and that CsvFile reports a failed open or a
 * write the device cannot take.
 */
#include "run/csv_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

using testing::Sj;

TEST(CsvHeader, ColumnNamesAreQuotedAndSeparatedByCommasInCodePage932) {
  const Column columns[] = {{"ショップID"}, {"駐車場", kDash}, {"iPad 取り扱い "}};
  EXPECT_EQ(HeaderLine(columns), Sj(R"("ショップID","駐車場","iPad 取り扱い ")"));
  // One column gives a header with no comma, not even a trailing one.
  EXPECT_EQ(HeaderLine(std::span<const Column>(columns, 1)), Sj(R"("ショップID")"));
}

// Quotes inside a field are doubled, a lone newline becomes CRLF, a NUL byte is dropped and a
// percent sign is kept as written.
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
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRow(c.fields), c.expected);
  }
}

TEST(CsvFile, AWriteThatCannotReachTheDeviceIsReported) {
  CsvFile file;
  ASSERT_TRUE(file.Open("/dev/full"));
  const std::string line(1 << 16, 'x');
  bool allWritten = file.WriteLine(line);
  // Commit is called even when WriteLine already failed, so a write that fails only when flushed
  // is still caught.
  allWritten = file.Commit() && allWritten;
  EXPECT_FALSE(allWritten);
}

TEST(CsvFile, AFileInAMissingFolderCannotBeOpened) {
  testing::TempDir folder;
  CsvFile file;
  EXPECT_FALSE(file.Open(folder / "missing" / "out.csv"));
  // After a failed Open, writing a line fails too.
  EXPECT_FALSE(file.WriteLine("x"));
}

}  // namespace
}  // namespace corvane
