// What the fuzz programs share: a check that stops the program with a message (libFuzzer
// keeps the input that made it fail), a plain reading of code page 932 characters to
// compare the text operations with, and the cutting of an input into parts.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"

#define FUZZ_CHECK(condition)                                                          \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (false)

namespace corvane::fuzz {

// Code page 932 characters as the text operations read them: a lead byte followed by a
// trail byte is one character, every other byte (a lone lead byte too) one of its own.
inline bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
inline bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}
inline std::size_t CharSize(std::string_view text, std::size_t pos) {
  return IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
                 IsTrailByte(static_cast<unsigned char>(text[pos + 1]))
             ? 2
             : 1;
}

// Every character boundary of `text`, its end included.
inline std::vector<std::size_t> Boundaries(std::string_view text) {
  std::vector<std::size_t> boundaries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    boundaries.push_back(pos);
    pos += CharSize(text, pos);
  }
  boundaries.push_back(text.size());
  return boundaries;
}

// Whether every byte of `text` is a well-formed UTF-8 character.
inline bool IsWellFormedUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!codepage::NextUtf8CodePoint(text, pos)) return false;
  }
  return true;
}

// Cuts the input into `count` parts at the byte 0xFF, which well-formed UTF-8 and code
// page 932 text never hold; the last part takes the rest, separators included.
inline std::vector<std::string_view> CutInput(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t cut = input.find('\xFF');
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  while (parts.size() < count) parts.emplace_back();
  return parts;
}

}  // namespace corvane::fuzz
