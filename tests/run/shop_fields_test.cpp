/*
 * Checks that FieldText keeps valid UTF-8 and line breaks, turns each byte of a malformed sequence
 * into U+FFFD and drops zero bytes, and that FieldOf reads an index past a row's end as empty.
 */
#include "run/shop_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(FieldText, MalformedUtf8BecomesReplacementCharactersAndZeroBytesGo) {
  const struct {
    std::string field;
    std::string text;
  } cases[] = {
      {"𠮷é😀¥〜−", "𠮷é😀¥〜−"},
      {"a\xFF" "b", "a\uFFFD" "b"},
      {"\xE3\x81", "\uFFFD\uFFFD"},            // a character cut short
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // an overlong "/"
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate half
      {std::string("a\0b", 3), "ab"},
      {"1行目\r\n2行目", "1行目\r\n2行目"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldText(c.field), c.text) << c.field;
  EXPECT_EQ(FieldOf({"a"}, 0), "a");
  // Index 1 lies past the row's single field.
  EXPECT_EQ(FieldOf({"a"}, 1), "");
}

}  // namespace
}  // namespace corvane
