// Conversion between code page 932 (Shift-JIS as Windows writes it) and Unicode.
//
// Inside the engine every text is a std::string of code page 932 bytes. Every conversion
// is a look-up in tables compiled into the program (generated from glibc's CP932 when it
// is built), so Linux and Windows convert alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::codepage {

// The code page 932 bytes of one UTF-16 code unit: one or two bytes, or the empty
// string when the character has no form in code page 932 (a lone surrogate half
// included). U+0000 gives one zero byte.
std::string FromCodeUnit(std::uint16_t unit);

// Whether the code page 932 form of the code unit converts back to it: false for a
// character without a form and for the look-alikes that share another's form (YEN SIGN
// and "\", WAVE DASH and FULLWIDTH TILDE, ...).
bool ReadsBack(std::uint16_t unit);

// The UTF-8 character at `pos`, moving `pos` past it; nothing, with `pos` unchanged, when
// the bytes there are not well-formed UTF-8: a byte that cannot begin a sequence, a
// missing continuation byte, an overlong form, an encoded surrogate half, or a code
// point beyond U+10FFFF.
inline std::optional<char32_t> NextUtf8CodePoint(std::string_view utf8, std::size_t& pos) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
  const unsigned char first = byte(pos);
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;
  if (first < 0x80) {
    ++pos;
    return first;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2, codePoint = first & 0x1F, smallest = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, codePoint = first & 0x0F, smallest = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, codePoint = first & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, an always-overlong 0xC0/0xC1, or 0xF5 up
  }
  if (utf8.size() - pos < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(pos + k);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  if (codePoint < smallest || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return codePoint;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate half).
inline void AppendUtf8(char32_t codePoint, std::string& out) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | codePoint >> 18);
    out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Whether `bytes` are well-formed UTF-8 throughout (see NextUtf8CodePoint).
bool IsUtf8(std::string_view bytes);

// Converts well-formed UTF-8 to code page 932; a character without a form becomes "?".
// Meant for literals and front-end text, not for downloaded lines (see Utf8ToShiftJis).
std::string Sjis(std::string_view utf8);

// Converts code page 932 text to UTF-8; a byte sequence without a Unicode form
// becomes U+FFFD.
std::string ToUtf8(std::string_view sjis);

}  // namespace corvane::codepage
