/*
 * Checks the prefecture list both ways: each number from 1 to 47 gives a two-digit code and a
 * UTF-8 name, and ParsePrefecture turns a code or a full name back into its number.
 */
#include "run/prefectures.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace corvane {
namespace {

TEST(Prefectures, CodesAreTwoDigitsInListOrder) {
  EXPECT_EQ(PrefectureCode(1), "01");
  EXPECT_EQ(PrefectureCode(13), "13");
  EXPECT_EQ(PrefectureCode(47), "47");
  EXPECT_EQ(PrefectureNameUtf8(1), "北海道");
  EXPECT_EQ(PrefectureNameUtf8(13), "東京都");
  EXPECT_EQ(PrefectureNameUtf8(47), "沖縄県");
}

TEST(Prefectures, ParsedFromCodesAndNames) {
  const struct {
    const char* text;
    std::optional<int> code;
  } cases[] = {{"13", 13},       {"01", 1},          {"1", 1},           {"47", 47},
               {"0", {}},        {"48", {}},         {"東京都", 13},     {"沖縄県", 47},
               {"東京", {}},     {"", {}},           {"13x", {}},        {"-1", {}}};
  // Only 1 to 47 parse, with or without the leading zero; a name without its suffix, trailing
  // text, a sign or an empty string gives no number.
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePrefecture(c.text), c.code) << c.text;
  }
}

}  // namespace
}  // namespace corvane
