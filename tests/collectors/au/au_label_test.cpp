// The service labels of an au shop record and the fields they fill.
#include <gtest/gtest.h>

#include "collectors/au/au.h"
#include "support/test_support.h"

namespace corvane::testing {
namespace {

TEST(FindAuLabel, GivesTheFieldOfALabelIgnoringTheCaseOfLetters) {
  const struct {
    const char* label;  // UTF-8
    int field;
  } cases[] = {
      {"郵便番号", 2},
      {"フリーコール（無料）", 5},
      {"iPhone", 10},
      {"IPHONE", 10},
      {"iPad 取扱い", 11},
      {"IPAD 取扱い", 11},
      {"ipad 取扱い", 11},
      {"iPhone・iPad修理サービス", 12},
      {"外国語スタッフ応対 ※", 19},
      {"駐車場有", 20},
      {"駐車場台数", 21},
      {"キッズコーナー", 25},
      // Near misses.
      {"iPad取扱い", -1},           // without the blank
      {"iPad　取扱い", -1},         // with a full-width blank
      {"外国語スタッフ応対※", -1},  // without the blank
      {"フリーコール(無料)", -1},   // half-width brackets
      {"ｉＰｈｏｎｅ", -1},         // full-width letters are not folded
      {"駐車場", -1},               // the beginning of a label only
      {"iPhones", -1},
      {"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindAuLabel(Sj(c.label)), c.field) << c.label;
  }
}

}  // namespace
}  // namespace corvane::testing
