#include "common/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "common/codepage.h"

namespace corvane::text {
namespace {

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool IsAsciiLetter(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

unsigned char ByteAt(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// The first character boundary at or after `pos`, walking from `boundary`, a boundary
// at or before `pos`.
std::size_t BoundaryFrom(std::string_view text, std::size_t boundary, std::size_t pos) {
  while (boundary < pos) {
    boundary += CharSize(text, boundary);
  }
  return boundary;
}

// Finding with exact bytes, looking at positions from `from` on; `boundary` is a known
// character boundary at or before `from`.
std::size_t FindFrom(std::string_view text, std::string_view pattern, std::size_t from,
                     std::size_t boundary) {
  if (pattern.empty() || from > text.size()) {
    return npos;
  }
  std::size_t candidate = text.find(pattern, from);
  while (candidate != npos) {
    boundary = BoundaryFrom(text, boundary, candidate);
    if (boundary == candidate) {
      return candidate;
    }
    // The candidate was the trail byte of a character; the next boundary is behind it.
    candidate = text.find(pattern, boundary);
  }
  return npos;
}

// Whether `pattern` stands in `text` at `pos`, a character boundary, with ASCII letters
// matched without regard to case. Only a one-byte character is folded: the trail byte
// of a two-byte character ("Ｐ" is 0x82 0x6F) is compared exactly.
bool MatchesIgnoringCase(std::string_view text, std::size_t pos, std::string_view pattern) {
  if (text.size() - pos < pattern.size()) {
    return false;
  }
  bool trail = false;  // whether the text's byte at pos + i is a trail byte
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const unsigned char have = ByteAt(text, pos + i);
    const unsigned char want = ByteAt(pattern, i);
    if (have != want &&
        (trail || !IsAsciiLetter(have) || (have | 0x20) != (want | 0x20))) {
      return false;
    }
    trail = !trail && IsLeadByte(have) && pos + i + 1 < text.size() &&
            IsTrailByte(ByteAt(text, pos + i + 1));
  }
  return true;
}

// The half-width table: every row replaces one two-byte character by one ASCII byte.
struct HalfWidthRow {
  unsigned char lead;
  unsigned char trail;
  char replacement;
};
constexpr std::array<HalfWidthRow, 13> kHalfWidthTable{{
    {0x81, 0x40, ' '},  // "　" ideographic space
    {0x81, 0x7C, '-'},  // "－" full-width hyphen-minus
    {0x81, 0x5D, '-'},  // "‐" hyphen
    {0x82, 0x50, '1'},
    {0x82, 0x51, '2'},
    {0x82, 0x52, '3'},
    {0x82, 0x53, '4'},
    {0x82, 0x54, '5'},
    {0x82, 0x55, '6'},
    {0x82, 0x56, '7'},
    {0x82, 0x57, '8'},
    {0x82, 0x58, '9'},
    {0x82, 0x4F, '0'},
}};

// The hexadecimal number at the start of `piece`; the largest 32-bit number when it
// does not fit, 0 when the piece does not begin with a hexadecimal digit.
std::uint32_t LeadingHexNumber(std::string_view piece) {
  std::uint32_t number = 0;
  for (const char c : piece) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    number = number > (UINT32_MAX - digit) / 16 ? UINT32_MAX : number * 16 + digit;
  }
  return number;
}

// Whether the eight bytes at `p` are all below 0x80.
bool AllAscii8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word & 0x8080808080808080ULL) == 0;
}

// The end of the line that begins at `start`: the first CR or LF behind it, or the end
// of the text. `next` is set to where the following line begins, behind the CR LF, CR or
// LF that ends this one. Line ends are found with memchr, LF first, then a CR before it.
std::size_t LineEnd(std::string_view text, std::size_t start, std::size_t& next) {
  const std::size_t lf = std::min(text.find('\n', start), text.size());
  const std::size_t cr = text.substr(start, lf - start).find('\r');
  if (cr == npos) {
    next = std::min(lf + 1, text.size());
    return lf;
  }
  const std::size_t end = start + cr;
  next = end + 1 == lf && lf < text.size() ? lf + 1 : end + 1;  // CR LF, or CR alone
  return end;
}

}  // namespace

std::size_t CharSize(std::string_view text, std::size_t pos) {
  return IsLeadByte(ByteAt(text, pos)) && pos + 1 < text.size() &&
                 IsTrailByte(ByteAt(text, pos + 1))
             ? 2
             : 1;
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from) {
  return FindFrom(text, pattern, from, from);
}

bool Contains(std::string_view text, std::string_view pattern) {
  return Find(text, pattern) != npos;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty()) {
    return std::string(text);
  }
  // A pattern that begins with a byte below 0x40 (no letter, never a trail byte) can
  // only match where that byte stands, and wherever it stands a character begins: the
  // text is searched for it with memchr instead of walked character by character.
  const bool searchFirstByte = ByteAt(pattern, 0) < 0x40;
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;  // the text before this position is in the result
  std::size_t pos = 0;     // always a character boundary
  while (pos < text.size()) {
    if (searchFirstByte) {
      pos = text.find(pattern.front(), pos);
      if (pos == npos) break;
    }
    if (MatchesIgnoringCase(text, pos, pattern)) {
      result.append(text.substr(copied, pos - copied));
      result.append(replacement);
      copied = pos + pattern.size();
      pos = BoundaryFrom(text, pos, copied);
    } else {
      pos += CharSize(text, pos);
    }
  }
  result.append(text.substr(copied));
  return result;
}

std::string Remove(std::string_view text, std::string_view pattern) {
  return ReplaceAll(text, pattern, {});
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && MatchesIgnoringCase(a, 0, b);
}

// "<" and ">" are never the trail byte of a two-byte character, so the tags are found
// byte by byte.
std::string StripTags(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  const std::size_t lastClose = text.rfind('>');  // no tag begins behind it
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('<', pos);
    if (open == npos || lastClose == npos || open > lastClose) {
      result.append(text.substr(pos));
      return result;
    }
    result.append(text.substr(pos, open - pos));
    pos = text.find('>', open + 1) + 1;
  }
}

void SplitByDelimiter(std::string_view text, std::string_view delimiter, TextList& list) {
  if (text.empty()) {
    return;
  }
  std::size_t cut = 0;
  std::size_t boundary = 0;  // a character boundary at or before `cut`
  while (true) {
    const std::size_t found = FindFrom(text, delimiter, cut, boundary);
    if (found == npos) {
      list.emplace_back(text.substr(cut));
      return;
    }
    if (found > cut) {
      list.emplace_back(text.substr(cut, found - cut));
    }
    boundary = found;
    cut = found + delimiter.size();
    if (cut == text.size()) {
      return;
    }
  }
}

// The rows are applied in one pass over the characters. That gives what applying them
// one after another gives: a row's character is always a whole two-byte character and
// its replacement one ASCII byte, which can neither begin nor complete another row's
// character. A trail byte is compared exactly, so "Ｐ" (0x82 0x6F) never passes for
// "０" (0x82 0x4F).
std::string ToHalfWidth(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t size = CharSize(text, pos);
    const HalfWidthRow* row = nullptr;
    if (size == 2) {
      const unsigned char lead = ByteAt(text, pos);
      const unsigned char trail = ByteAt(text, pos + 1);
      const auto match = std::find_if(
          kHalfWidthTable.begin(), kHalfWidthTable.end(),
          [&](const HalfWidthRow& r) { return r.lead == lead && r.trail == trail; });
      row = match != kHalfWidthTable.end() ? &*match : nullptr;
    }
    if (row != nullptr) {
      result.push_back(row->replacement);
    } else {
      result.append(text.substr(pos, size));
    }
    pos += size;
  }
  return result;
}

// A code unit of 0 (a piece without leading hexadecimal digits among them) adds nothing:
// a zero byte cannot travel through a CSV line.
std::string DecodeUnicodeEscapes(std::string_view text) {
  const TextList pieces = SplitQuotedItems(ReplaceAll(text, "\\u", ","));
  std::string result;
  for (const std::string& piece : pieces) {
    if (piece.empty()) {
      continue;
    }
    const auto unit = static_cast<std::uint16_t>(LeadingHexNumber(piece) & 0xFFFF);
    if (unit != 0) {
      result += codepage::FromCodeUnit(unit);
    }
  }
  return result;
}

// The code page 932 form is never longer than the UTF-8 form (one byte for one, at most
// two for two or three, one "?" for four), so the result is written into a buffer of the
// input's size. ASCII, the zero byte included, is the same in both.
std::string Utf8ToShiftJis(std::string_view bytes) {
  std::string result(bytes.size(), '\0');
  char* out = result.data();
  const std::size_t size = bytes.size();
  std::size_t pos = 0;
  while (pos < size) {
    while (pos + 8 <= size && AllAscii8(bytes.data() + pos)) {
      std::memcpy(out, bytes.data() + pos, 8);
      out += 8;
      pos += 8;
    }
    if (pos == size) {
      break;
    }
    const unsigned char first = ByteAt(bytes, pos);
    if (first < 0x80) {
      *out++ = static_cast<char>(first);
      ++pos;
      continue;
    }
    const std::optional<char32_t> codePoint = codepage::NextUtf8CodePoint(bytes, pos);
    if (!codePoint) {
      return {};
    }
    const std::string form =
        *codePoint <= 0xFFFF ? codepage::FromCodeUnit(static_cast<std::uint16_t>(*codePoint))
                             : std::string();
    if (form.empty()) {
      *out++ = '?';
    } else {
      std::memcpy(out, form.data(), form.size());
      out += form.size();
    }
  }
  result.resize(static_cast<std::size_t>(out - result.data()));
  return result;
}

// '"' and ',' are never the trail byte of a two-byte character, so the cutting is done
// byte by byte.
TextList SplitQuotedItems(std::string_view text) {
  TextList items;
  items.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    if (text[pos] == '"') {
      // A quoted run: a pair of quotes inside stands for one quote.
      std::string item;
      std::size_t start = pos + 1;
      while (true) {
        const std::size_t quote = text.find('"', start);
        if (quote == npos) {
          // Never closed: the rest of the text except its last character.
          item.append(text.substr(start));
          std::size_t last = 0;
          for (std::size_t at = 0; at < item.size(); at += CharSize(item, at)) {
            last = at;
          }
          item.resize(last);
          pos = size;
          break;
        }
        item.append(text.substr(start, quote - start));
        if (quote + 1 < size && text[quote + 1] == '"') {
          item.push_back('"');
          start = quote + 2;
        } else {
          pos = quote + 1;
          break;
        }
      }
      items.push_back(std::move(item));
    } else {
      const std::size_t comma = std::min(text.find(',', pos), size);
      items.emplace_back(text.substr(pos, comma - pos));
      pos = comma;
    }
    if (pos < size && text[pos] == ',') {
      ++pos;
      if (pos == size) {
        items.emplace_back();
      }
    }
  }
  return items;
}

TextList FirstLineItems(const Page& page) {
  if (page.Empty()) return {};
  return SplitQuotedItems(TrimView(page.Lines().front()));
}

std::string PlainValue(std::string_view item) {
  return Trim(Remove(Remove(TrimView(item), "\""), ":"));
}

Page::Page(std::string text) : text_(std::make_unique<const std::string>(std::move(text))) {
  const std::string_view view(*text_);
  for (std::size_t start = 0, next = 0; start < view.size(); start = next) {
    const std::size_t end = LineEnd(view, start, next);
    lines_.push_back(view.substr(start, end - start));
  }
}

int ToInteger(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [parsed, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && parsed == end ? value : 0;
}

}  // namespace corvane::text
