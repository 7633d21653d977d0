#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"


namespace corvane::text {
namespace {

using namespace std::string_literals;
using corvane::testing::Sj;

// Two-byte characters whose trail byte equals an ASCII byte.
const std::string kSo = Sj("ソ");   // 0x83 0x5C: trail byte "\"
const std::string kA = Sj("ア");    // 0x83 0x41: trail byte "A"
const std::string kMe = Sj("メ");   // 0x83 0x81

TEST(TextTrim, RemovesControlBytesAndBlanksAtBothEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" \t\r\nabc\r\n", "abc"},
      {"\0\x01 a b \x1F\x20"s, "a b"},
      {"\x7F" "a\xA0", "\x7F" "a\xA0"},  // nothing above 0x20 is removed
      {Sj("　東京　"), Sj("　東京　")},     // nor the ideographic space
      {" \r\n\t ", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(Trim(text), trimmed) << text;
  }
}

TEST(TextToInteger, ReadsAWholeDecimalNumberOrGivesZero) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"25", 25},  {"+25", 25}, {"-1", -1}, {"007", 7},        {"\"25\"", 0}, {"25}", 0},
      {"1.0", 0},  {" 25", 0},  {"", 0},    {"+-5", 0},        {"+", 0},
      {"2147483647", 2147483647},           {"2147483648", 0},
  };
  for (const auto& [text, number] : cases) {
    EXPECT_EQ(ToInteger(text), number) << text;
  }
}

TEST(TextFind, FindsExactBytesAtCharacterBoundaries) {
  struct Case {
    std::string text;
    std::string pattern;
    std::size_t from;
    std::size_t position;
  };
  const std::vector<Case> cases = {
      {"abcabc", "bc", 0, 1},
      {"abcabc", "bc", 2, 4},
      {"abcabc", "BC", 0, npos},           // with case
      {"abc", "", 0, npos},                // the empty text is never found
      {"abc", "c", 4, npos},
      {kSo + "\\", "\\", 0, 2},            // not the trail byte of ソ
      {kSo, "\\", 0, npos},
      {kMe + "|", "\x81|", 0, npos},       // 0x81 is the trail byte of メ
      {kA + "A", "A", 0, 2},
      {"x" + kSo + kSo, "\\\x83", 0, npos},  // bytes across two characters
      {kSo + kSo, kSo, 2, 2},              // the search starts at the boundary given
      {"x" + kSo + "\\" + kSo, "\\", 0, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.text, c.pattern, c.from), c.position) << c.text << " / " << c.pattern;
    if (c.from == 0) {
      EXPECT_EQ(Contains(c.text, c.pattern), c.position != npos) << c.text;
    }
  }
}

TEST(TextStartsWith, ComparesExactBytes) {
  EXPECT_TRUE(StartsWith("<tr>abc", "<tr>"));
  EXPECT_TRUE(StartsWith("abc", ""));
  EXPECT_FALSE(StartsWith("<TR>abc", "<tr>"));
  EXPECT_FALSE(StartsWith("<t", "<tr>"));
}

TEST(TextReplaceAll, ReplacesEveryOccurrenceInOnePass) {
  struct Case {
    std::string text;
    std::string pattern;
    std::string replacement;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},                 // occurrences do not overlap
      {"abab", "a", "aa", "aabaab"},            // inserted text is not searched again
      {"<BR>x<br>y<Br>", "<br>", "|", "|x|y|"},  // letters without regard to case
      {"a-b", "", "x", "a-b"},                  // the empty pattern is never found
      {"", "a", "b", ""},
      {kSo + "u" + "\\u", "\\u", ",", kSo + "u,"},  // never from a trail byte
      {kA + "a" + kA, "a", "x", kA + "x" + kA},     // a trail byte is never folded
      {kA, kSo.substr(0, 1) + "a", "x", kA},
      {"x" + kA, "X" + kA, "-", "-"},
      // A match that ends inside a character: the search goes on at the next boundary.
      {"A" + kA + kA, "A\x83", "-", "-A" + kA},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result)
        << c.text << " / " << c.pattern;
  }
}

TEST(TextRemove, RemovesEveryOccurrence) {
  EXPECT_EQ(Remove(Remove(":\"123\"", ":\""), "\""), "123");
  EXPECT_EQ(Remove(Remove(":123", ":\""), "\""), ":123");
  EXPECT_EQ(Remove("a<BR>b<br>", "<br>"), "ab");
}

TEST(TextEqualsIgnoreCase, FoldsOnlyOneByteLetters) {
  EXPECT_TRUE(EqualsIgnoreCase("Shop-1", "sHOP-1"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_TRUE(EqualsIgnoreCase(kA + "x", kA + "X"));
  EXPECT_FALSE(EqualsIgnoreCase(kA, "\x83" "a"));  // trail byte "A" is no letter here
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
  EXPECT_FALSE(EqualsIgnoreCase("@", "`"));        // 0x40 and 0x60 are no letters
}

TEST(TextStripTags, RemovesEveryTag) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Sj("<td class=\"name\">営業時間</td>"), Sj("営業時間")},
      {"a<b<c>d", "ad"},          // a tag runs from the first "<" to the first ">"
      {"a<b", "a<b"},             // no ">" behind the "<"
      {"a>b<c>", "a>b"},
      {"<>", ""},
      {Sj("<img alt=\"だ\">x"), "x"},
      {"<p\r\nclass=x>y", "y"},  // line breaks inside a tag
      {"x<a>y<b", "xy<b"},        // the last "<" has no ">" behind it
      {kSo + "<b>" + kSo, kSo + kSo},
      {"", ""},
  };
  for (const auto& [text, stripped] : cases) {
    EXPECT_EQ(StripTags(text), stripped) << text;
  }
}

TEST(TextSplitByDelimiter, AppendsTheNonEmptyPieces) {
  struct Case {
    std::string text;
    std::string delimiter;
    TextList pieces;
  };
  const std::vector<Case> cases = {
      {"a</tr>b</tr>", "</tr>", {"a", "b"}},
      {"</tr>a", "</tr>", {"a"}},
      {"a</tr></tr>b", "</tr>", {"a", "b"}},
      {"abc", "</tr>", {"abc"}},
      {"", "</tr>", {}},
      {"</tr>", "</tr>", {}},
      {"a</TR>b", "</tr>", {"a</TR>b"}},  // found with case
      {"a,b", "", {"a,b"}},               // the empty delimiter is never found
      {kSo + "\\" + kSo, "\\", {kSo, kSo}},  // never cut at a trail byte
  };
  for (const auto& c : cases) {
    TextList list;
    SplitByDelimiter(c.text, c.delimiter, list);
    EXPECT_EQ(list, c.pieces) << c.text;
  }
}

TEST(TextSplitByDelimiter, KeepsWhatTheListHeld) {
  TextList list = {"x", "y"};
  SplitByDelimiter("a</tr>b", "</tr>", list);
  EXPECT_EQ(list, (TextList{"x", "y", "a", "b"}));
}

TEST(TextToHalfWidth, AppliesTheHalfWidthTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x81\x40\x81\x7C\x81\x5D", " --"},  // ideographic space, two dashes
      {"\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58",
       "0123456789"},
      {Sj("１２３－４５６"), "123-456"},
      {Sj("東京都　千代田区"), Sj("東京都") + " " + Sj("千代田区")},
      {Sj("カード"), Sj("カード")},              // the long vowel mark stays
      {Sj("ＡＢＣａｂｃ"), Sj("ＡＢＣａｂｃ")},  // other full-width characters stay
      {kMe + "|", kMe + "|"},                    // 0x83 [0x81 0x7C] is not "－"
      // Trail bytes 0x6F-0x78 are the lower case of the digits' trail bytes 0x4F-0x58.
      {Sj("ＯＰＱＲＳＴＵＶＷＸＹ"), Sj("ＯＰＱＲＳＴＵＶＷＸＹ")},
      {"\x82", "\x82"},                          // lead byte alone
      {"a\0b"s, "a\0b"s},
  };
  for (const auto& [text, converted] : cases) {
    EXPECT_EQ(ToHalfWidth(text), converted) << text;
  }
}

TEST(TextDecodeUnicodeEscapes, GivesTheCharactersTheEscapesName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\\u6771\\u4eac", "\x93\x8C\x8B\x9E"},
      {"\\U6771", Sj("東")},
      {"\\u6771,\\u4eac", Sj("東京")},   // the comma disappears
      {"\\u6771x", Sj("東")},            // what follows the digits is ignored
      {"\\u30421", "\x84\x52"},          // 0x30421: low 16 bits 0x0421, Cyrillic ES
      {"\\uac00", ""},                   // Hangul: no form
      {"\\ud83d\\ude00", ""},            // surrogate halves: no form
      {"\\u0000\\u0041", "A"},           // code unit 0 adds nothing
      {"\\uxyz\\u0042", "B"},            // nor does a piece without digits
      {"\\u1000000000041", ""},          // too large: saturates to U+FFFF, no form
      {"\\u6771" + kSo + "u4eac", Sj("東")},  // ソ's trail byte begins no escape
      {"", ""},
  };
  for (const auto& [text, decoded] : cases) {
    EXPECT_EQ(DecodeUnicodeEscapes(text), decoded) << text;
  }
}

TEST(TextUtf8ToShiftJis, ConvertsWellFormedUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"東京", "\x93\x8C\x8B\x9E"},
      {"<td>営業時間 10:00～19:00</td>", Sj("<td>営業時間 10:00～19:00</td>")},
      {"한국", "??"},                              // no form
      {"a😀b", "a?b"},                            // beyond U+FFFF: one "?"
      {"a\0b"s, "a\0b"s},                          // the zero byte stays
      {"\xE3\x80\x9C", "\x81\x60"},                // WAVE DASH
      {"\xE2\x88\x92", "\x81\x7C"},                // MINUS SIGN
      {"\xC2\xA5", "\x5C"},                        // YEN SIGN
      {"0123456789abcdef東", "0123456789abcdef" + Sj("東")},
      {"abcdefgh", "abcdefgh"},                    // ASCII to the end, eight at a time
      {"0123456789abcdef", "0123456789abcdef"},
      {"\xDF\xBF", "?"},                           // U+07FF, largest two-byte form
      {"\xEF\xBF\xBF", "?"},                       // U+FFFF
      {"\xF4\x8F\xBF\xBF", "?"},                   // U+10FFFF
      {"", ""},
  };
  for (const auto& [utf8, bytes] : cases) {
    EXPECT_EQ(Utf8ToShiftJis(utf8), bytes) << utf8;
  }
}

TEST(TextUtf8ToShiftJis, GivesTheEmptyTextForMalformedUtf8) {
  const std::string good = "<p>valid text before the fault</p>";
  const std::vector<std::string> cases = {
      "東京\xE4\xBA",                   // last character cut off
      "\xE6",                           // cut off after its first byte
      "\x93\x8C\x8B\x9E",               // code page 932 text: lead bytes, then < 0x80
      "\x82\xA0",                       // あ in code page 932
      "\x80",                           // continuation byte without a start
      "\xBF",
      "\xC0\x80",                       // overlong forms
      "\xC1\xBF",
      "\xE0\x80\x80",
      "\xE0\x9F\xBF",
      "\xF0\x8F\xBF\xBF",
      "\xED\xA0\x80",                   // encoded surrogate half
      "\xED\xBF\xBF",
      "\xF4\x90\x80\x80",               // beyond U+10FFFF
      "\xF5\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xFF",
      "\xE6\x9D" "a",                   // sequence broken by ASCII
      "\xC3\xC3\xA9",
  };
  for (const auto& bytes : cases) {
    EXPECT_EQ(Utf8ToShiftJis(bytes), "") << bytes;
    EXPECT_EQ(Utf8ToShiftJis(good + bytes + good), "") << bytes;
  }
}

TEST(TextSplitQuotedItems, CutsAtCommasTakingQuotedRunsWhole) {
  struct Case {
    std::string text;
    TextList items;
  };
  const std::vector<Case> cases = {
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"x,y\",z", {"x,y", "z"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"{\"k1\":1,\"k2\":\"x,y\",\"k3\":[\"z\"]}",
       {"{\"k1\":1", "k2", ":\"x", "y\"", "k3", ":[\"z\"]}"}},
      {"\"x\"y,z", {"x", "y", "z"}},   // after a quoted run, the rest is an item of its own
      {"\"\"", {""}},
      {"\"a\",", {"a", ""}},
      {"a\"b,c", {"a\"b", "c"}},       // a quote inside an item means nothing
      {"\"abc", {"ab"}},               // never closed: all but the last character
      {"\"a\"\"b", {"a\""}},
      {"\"", {""}},
      {"\"" + Sj("東京"), {Sj("東")}},  // the last character is two bytes
      {" a , b ", {" a ", " b "}},     // not trimmed
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitQuotedItems(c.text), c.items) << c.text;
  }
}

TEST(TextPage, CutsTheTextAtEveryLineBreak) {
  struct Case {
    std::string bytes;
    TextList lines;
  };
  const std::vector<Case> cases = {
      {"x\r\ny\rz\n", {"x", "y", "z"}},
      {"", {}},
      {"a\nb", {"a", "b"}},            // the last line needs no line break
      {"a\n\nb\r\r\nc", {"a", "", "b", "", "c"}},
      {"\r\n", {""}},
      {"\n\r", {"", ""}},              // LF then CR are two line breaks
      {"a\0b\n"s, {"a\0b"s}},
      {kSo + "\r\n" + kMe, {kSo, kMe}},
  };
  for (const auto& c : cases) {
    const Page page(c.bytes);
    EXPECT_EQ(page.Lines(), std::vector<std::string_view>(c.lines.begin(), c.lines.end()))
        << c.bytes;
  }
}

// The lines are views into the page's text: they must survive the page being moved,
// also for a text short enough to live inside a string object.
TEST(TextPage, LinesStayValidWhenThePageIsMoved) {
  const std::string longLine(100, 'x');
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {{"a\nbc", {"a", "bc"}}, {longLine + "\ny", {longLine, "y"}}};
  for (const auto& c : cases) {
    std::vector<Page> pages;
    pages.emplace_back(c.text);
    pages.emplace_back("another page");  // moves the first one
    const Page moved = std::move(pages.front());
    pages.front() = Page("overwrites what was moved from");
    EXPECT_EQ(std::vector<std::string>(moved.Lines().begin(), moved.Lines().end()), c.lines);
  }
}

TEST(TextJsonItems, FirstLineItemsCutTheTrimmedFirstLineOnly) {
  EXPECT_EQ(FirstLineItems(Page()), TextList{});
  EXPECT_EQ(FirstLineItems(Page(" \t{\"a\":1,\"b\":\"x,y\"} \r\n{\"c\":2}")),
            (TextList{"{\"a\":1", "b", ":\"x", "y\"}"}));
  EXPECT_EQ(FirstLineItems(Page("\n{\"c\":2}")), TextList{});
}

TEST(TextJsonItems, PlainValueDropsQuotesColonsAndBlanks) {
  const struct {
    std::string item;
    std::string value;
  } cases[] = {
      {":\"100-0001\"", "100-0001"},
      {" : \" 10:00 \" ", "1000"},  // every colon goes, also inside the value
      {":25}", "25}"},                 // a closing brace stays
      {":\"\"", ""},
      {":" + kSo, kSo},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainValue(c.item), c.value) << c.item;
}

}  // namespace
}  // namespace corvane::text
