// Code page 932 conversion on arbitrary bytes, read both as UTF-8 and as code page 932.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "fuzz_support.h"

namespace {

using corvane::codepage::NextUtf8CodePoint;

// The UTF-8 form of one code point, written out by hand.
struct Utf8Form {
  char bytes[4];
  std::size_t size = 0;
  void Add(char32_t byte) { bytes[size++] = static_cast<char>(byte); }
  std::string_view View() const { return {bytes, size}; }
};

Utf8Form EncodeUtf8(char32_t c) {
  Utf8Form out;
  if (c < 0x80) {
    out.Add(c);
  } else if (c < 0x800) {
    out.Add(0xC0 | c >> 6);
    out.Add(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out.Add(0xE0 | c >> 12);
    out.Add(0x80 | (c >> 6 & 0x3F));
    out.Add(0x80 | (c & 0x3F));
  } else {
    out.Add(0xF0 | c >> 18);
    out.Add(0x80 | (c >> 12 & 0x3F));
    out.Add(0x80 | (c >> 6 & 0x3F));
    out.Add(0x80 | (c & 0x3F));
  }
  return out;
}

// Walks the bytes as UTF-8: a character read is the shortest form of a Unicode scalar
// value and exactly the bytes it moved over; a refusal leaves the position alone.
void WalkUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t before = pos;
    const auto codePoint = NextUtf8CodePoint(bytes, pos);
    if (!codePoint) {
      FUZZ_CHECK(pos == before);
      ++pos;
      continue;
    }
    FUZZ_CHECK(pos > before && pos - before <= 4);
    FUZZ_CHECK(*codePoint <= 0x10FFFF && !(*codePoint >= 0xD800 && *codePoint <= 0xDFFF));
    FUZZ_CHECK(bytes.substr(before, pos - before) == EncodeUtf8(*codePoint).View());
  }
}

// Whether the UTF-8 text holds U+FFFD, the mark of a byte sequence without a character.
bool HasReplacement(std::string_view utf8) { return utf8.find("\xEF\xBF\xBD") != utf8.npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  WalkUtf8(bytes);

  // As code page 932: the UTF-8 form is well-formed and only ever holds BMP characters,
  // one for each code page 932 character.
  const std::string utf8 = corvane::codepage::ToUtf8(bytes);
  FUZZ_CHECK(corvane::fuzz::IsWellFormedUtf8(utf8));
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < utf8.size(); ++characters) {
    FUZZ_CHECK(*NextUtf8CodePoint(utf8, pos) <= 0xFFFF);
  }
  std::size_t expected = 0;
  for (std::size_t pos = 0; pos < bytes.size(); ++expected) {
    pos += corvane::fuzz::CharSize(bytes, pos);
  }
  FUZZ_CHECK(characters == expected);

  // Back to code page 932 and again to UTF-8 gives the same characters, when every
  // character had a form (several code page 932 characters may share one).
  const std::string sjis = corvane::codepage::Sjis(utf8);
  if (!HasReplacement(utf8)) {
    FUZZ_CHECK(corvane::codepage::ToUtf8(sjis) == utf8);
  }

  // As UTF-8: every character, or every malformed byte, gives one or two bytes.
  const std::string fromUtf8 = corvane::codepage::Sjis(bytes);
  FUZZ_CHECK(fromUtf8.size() <= 2 * bytes.size());
  if (corvane::fuzz::IsWellFormedUtf8(bytes)) {
    FUZZ_CHECK(fromUtf8.size() <= bytes.size());
  }

  // One code unit from the first two bytes: its form is one whole character, which
  // reads back as a character whose own form reads back as itself.
  if (size >= 2) {
    const auto unit = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::string form = corvane::codepage::FromCodeUnit(unit);
    FUZZ_CHECK(form.size() <= 2);
    if (unit >= 0xD800 && unit <= 0xDFFF) FUZZ_CHECK(form.empty());
    if (!form.empty()) {
      FUZZ_CHECK(corvane::fuzz::CharSize(form, 0) == form.size());
      const std::string back = corvane::codepage::ToUtf8(form);
      FUZZ_CHECK(!HasReplacement(back));
      std::size_t pos = 0;
      const char32_t read = *NextUtf8CodePoint(back, pos);
      const std::string again = corvane::codepage::FromCodeUnit(static_cast<std::uint16_t>(read));
      FUZZ_CHECK(corvane::codepage::ToUtf8(again) == back);
    }
  }
  return 0;
}
