// Conversion between code page 932 (Shift-JIS as Windows writes it) and Unicode.
//
// Inside the engine every text is a std::string of code page 932 bytes. This module is
// the only place that talks to iconv: it builds its tables once, on first use, and every
// conversion after that is a table look-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::codepage {

// The code page 932 bytes of one UTF-16 code unit: one or two bytes, or the empty
// string when the character has no form in code page 932 (a lone surrogate half
// included). U+0000 gives one zero byte.
std::string FromCodeUnit(std::uint16_t unit);

// Converts well-formed UTF-8 to code page 932; a character without a form becomes "?".
// Meant for literals and front-end text, not for downloaded lines (see Utf8ToShiftJis).
std::string Sjis(std::string_view utf8);

// Converts code page 932 text to UTF-8; a byte sequence without a Unicode form
// becomes U+FFFD.
std::string ToUtf8(std::string_view sjis);

}  // namespace corvane::codepage
