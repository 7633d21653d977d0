#include "sample_server/answer_text.h"

#include <cstdio>

#include "sample_server/shop_directory.h"

namespace corvane::sample {

namespace {

void AppendUnitEscape(std::string& out, unsigned unit) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u%04x", unit & 0xFFFFu);
  out += escape;
}

// The code point of the UTF-8 sequence at `pos`, moving `pos` past it. A malformed
// byte stands for U+FFFD.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  // The lead byte sets how many continuation bytes follow and which payload bits it keeps; for E3
  // 81 82 the value grows 0x3, then 0xC1, then 0x3042.
  const auto first = static_cast<unsigned char>(utf8[pos++]);
  int trailing = 0;
  char32_t codePoint = first;
  if (first >= 0xF0) {
    trailing = 3, codePoint = first & 0x07u;
  } else if (first >= 0xE0) {
    trailing = 2, codePoint = first & 0x0Fu;
  } else if (first >= 0xC0) {
    trailing = 1, codePoint = first & 0x1Fu;
  } else if (first >= 0x80) {
    // A stray continuation byte has already been consumed, so each one yields its own U+FFFD.
    return U'\uFFFD';
  }
  for (; trailing > 0; --trailing) {
    // A missing or wrong continuation byte is left unconsumed, so the caller's next step reads it
    // as a new lead byte.
    if (pos >= utf8.size() || (static_cast<unsigned char>(utf8[pos]) & 0xC0) != 0x80) {
      return U'\uFFFD';
    }
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[pos++]) & 0x3Fu);
  }
  return codePoint;
}

void AppendAsciiEscaped(std::string& out, std::string_view utf8, std::size_t& pos) {
  const char32_t codePoint = NextCodePoint(utf8, pos);
  if (codePoint < 0x10000) {
    AppendUnitEscape(out, codePoint);
    return;
  }
  // For U+1F600 the offset 0xF600 gives the units 0xD83D and 0xDE00.
  const char32_t offset = codePoint - 0x10000;  // a surrogate pair
  AppendUnitEscape(out, 0xD800 + (offset >> 10));
  AppendUnitEscape(out, 0xDC00 + (offset & 0x3FF));
}

}  // namespace

std::string JsonString(std::string_view utf8, Escaping escaping) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[pos]);
    // In Utf8 mode non-ASCII bytes reach the final branch and are copied unchanged.
    if (c >= 0x80 && escaping == Escaping::Ascii) {
      AppendAsciiEscaped(out, utf8, pos);
      continue;
    }
    ++pos;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '/' && escaping == Escaping::Ascii) {
      out += "\\/";
    } else if (c < 0x20) {
      AppendUnitEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

JsonObject& JsonObject::Text(std::string_view name, std::string_view utf8) {
  return Raw(name, JsonString(utf8, escaping_));
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
  // The buffer holds only "{" until the first member, so a comma goes only between members; the
  // name is escaped with the object's own mode.
  if (text_.size() > 1) text_ += ',';
  text_ += JsonString(name, escaping_);
  text_ += ':';
  text_ += json;
  return *this;
}

std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Codes run from 1 to kPrefectures, and each must have a prefecture because the lookup result is
// dereferenced.
std::string PrefectureLinks(std::string_view before, std::string_view after,
                            std::string_view indent) {
  std::string links;
  for (int code = 1; code <= kPrefectures; ++code) {
    links += indent;
    links += "<li><a href=\"";
    links += before;
    links += TwoDigitCode(code);
    links += after;
    links += "\">";
    links += PrefectureOfCode(code)->name;
    links += "</a></li>\n";
  }
  return links;
}

}  // namespace corvane::sample
