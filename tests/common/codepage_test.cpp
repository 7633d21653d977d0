#include "common/codepage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::codepage {
namespace {

using namespace std::string_literals;

struct UnitCase {
  std::uint16_t unit;
  std::string bytes;  // expected code page 932 form, empty for none
};

TEST(CodePageFromCodeUnit, GivesTheCodePageForm) {
  const std::vector<UnitCase> cases = {
      {0x6771, "\x93\x8C"},   // 東
      {0x3042, "\x82\xA0"},   // あ
      {0xFF71, "\xB1"},       // half-width ｱ is one byte
      {0x0421, "\x84\x52"},   // Cyrillic capital ES
      {0x2116, "\x87\x82"},   // № from the NEC special row
      {0xE000, "\xF0\x40"},   // first private-use character: user-defined area
      {0xE757, "\xF9\xFC"},   // last one
      {0x0000, "\0"s},        // one zero byte, not nothing
      {0xAC00, ""},           // Hangul syllable
      {0xE758, ""},           // private use beyond the user-defined area
      {0xFFFD, ""},
      {0xFFFF, ""},
      {0x00A6, ""},           // broken bar
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromCodeUnit(c.unit), c.bytes) << std::hex << "U+" << c.unit;
  }
}

// Windows text often carries the Unicode look-alikes of code page 932 characters; the
// conversion takes them to the same bytes as the characters code page 932 decodes to.
TEST(CodePageFromCodeUnit, TakesLookAlikesToTheirCodePageCharacter) {
  struct Case {
    std::uint16_t lookAlike;
    std::uint16_t native;  // what the bytes decode to (0 when only the bytes count)
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {0x301C, 0xFF5E, "\x81\x60"},  // WAVE DASH, FULLWIDTH TILDE
      {0x2212, 0xFF0D, "\x81\x7C"},  // MINUS SIGN, FULLWIDTH HYPHEN-MINUS
      {0x2014, 0x2015, "\x81\x5C"},  // EM DASH, HORIZONTAL BAR
      {0x2016, 0x2225, "\x81\x61"},  // DOUBLE VERTICAL LINE, PARALLEL TO
      {0x00A2, 0xFFE0, "\x81\x91"},  // cent sign
      {0x00A3, 0xFFE1, "\x81\x92"},  // pound sign
      {0x00AC, 0xFFE2, "\x81\xCA"},  // not sign
      {0x00A5, 0x005C, "\x5C"},      // YEN SIGN, the byte of the backslash
      {0x203E, 0x007E, "\x7E"},      // OVERLINE, the byte of the tilde
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromCodeUnit(c.lookAlike), c.bytes) << std::hex << "U+" << c.lookAlike;
    EXPECT_EQ(FromCodeUnit(c.native), c.bytes) << std::hex << "U+" << c.native;
  }
}

TEST(CodePageFromCodeUnit, KeepsAsciiAsItIs) {
  for (std::uint16_t unit = 0; unit < 0x80; ++unit) {
    EXPECT_EQ(FromCodeUnit(unit), std::string(1, static_cast<char>(unit))) << unit;
  }
}

TEST(CodePageFromCodeUnit, GivesNothingForSurrogateHalves) {
  for (std::uint32_t unit = 0xD800; unit <= 0xDFFF; ++unit) {
    ASSERT_EQ(FromCodeUnit(static_cast<std::uint16_t>(unit)), "") << std::hex << unit;
  }
}

// Every form the table gives is a real character: decoding it and encoding the result
// gives the same bytes back.
TEST(CodePageFromCodeUnit, EveryFormDecodesToACharacterWithTheSameForm) {
  int forms = 0;
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const std::string bytes = FromCodeUnit(static_cast<std::uint16_t>(unit));
    if (bytes.empty()) {
      continue;
    }
    ++forms;
    ASSERT_EQ(Sjis(ToUtf8(bytes)), bytes) << std::hex << "U+" << unit;
  }
  // 128 ASCII + 63 half-width katakana + the two-byte rows + 1880 user-defined.
  EXPECT_GT(forms, 9000);
}

TEST(CodePageSjis, ConvertsUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"東京都 千代田区", "\x93\x8C\x8B\x9E\x93\x73 \x90\xE7\x91\xE3\x93\x63\x8B\xE6"},
      {"ｶﾞ", "\xB6\xDE"},
      {"a\0b"s, "a\0b"s},        // the zero byte stays
      {"한", "?"},               // no form
      {"😀x", "?x"},             // beyond U+FFFF
      {"a\xFF" "b", "a?b"},      // malformed UTF-8 does not stop the conversion
      {"\xE6\x9D", "??"},        // cut-off sequence, byte by byte
      {"", ""},
  };
  for (const auto& [utf8, bytes] : cases) {
    EXPECT_EQ(Sjis(utf8), bytes) << utf8;
  }
}

TEST(CodePageToUtf8, DecodesCodePageText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x93\x8C\x8B\x9E", "東京"},
      {"\xB6\xDE", "ｶﾞ"},
      {"a\0b"s, "a\0b"s},
      {"\x5C\x7E", "\\~"},            // backslash and tilde, not yen and overline
      {"\x81\x60", "\xEF\xBD\x9E"},   // U+FF5E FULLWIDTH TILDE
      {"\xF0\x40", "\xEE\x80\x80"},   // user-defined area: U+E000
  };
  for (const auto& [bytes, utf8] : cases) {
    EXPECT_EQ(ToUtf8(bytes), utf8);
  }
}

TEST(CodePageToUtf8, ReplacesBytesWithoutACharacter) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x80", bad},
      {"\xA0", bad},
      {"\xFD\xFE\xFF", bad + bad + bad},
      {"\x85\x40" "a", bad + "a"},   // unassigned two-byte character: one U+FFFD
      {"a\x93", "a" + bad},          // lead byte cut off at the end
      {"\x93 x", bad + " x"},        // lead byte followed by no trail byte
  };
  for (const auto& [bytes, utf8] : cases) {
    EXPECT_EQ(ToUtf8(bytes), utf8);
  }
}

// Valid wherever a character stands against the eight-byte runs of ASCII passed at once.
TEST(CodePageIsUtf8, AnyCharacterCutOrWrongIsFoundWhereverItStands) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"plain ASCII, longer than eight bytes", true},
      {"1234567\xE6\x9D\xB1 after a character across the eighth byte", true},
      {"12345678\xE6\x9D\xB1", true},
      {"12345678\xE6\x9D", false},                     // cut in two at the end
      {"123456789012345\xFF and more ASCII after", false},  // a byte UTF-8 never has
      {"1234567\xC0\xAF", false},                     // an overlong "/"
      {std::string("12345678\0\x7F", 10), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace corvane::codepage
