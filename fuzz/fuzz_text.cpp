// The text operations on arbitrary bytes. The input is a text, then optionally a
// pattern, a replacement and a delimiter, each behind a byte 0xFF; the input's last byte
// picks where a search starts (and without a pattern, one the collectors search for).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/text.h"
#include "fuzz_support.h"

namespace {

namespace text = corvane::text;
using corvane::fuzz::Boundaries;

// Every byte up to 0x20, control bytes as well as the space, counts as blank, so CheckTrim
// requires Trim to leave none of them at either end.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Only ASCII letters count: bytes of 0x80 and above are never letters here, so a pattern of
// multibyte characters alone still gets the exact-occurrence check in CheckReplaceAll.
bool HasAsciiLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// The first boundary at or after `from` where `pattern` stands, found the slow way
// among the text's `boundaries`.
std::size_t FindByHand(std::string_view s, const std::vector<std::size_t>& boundaries,
                       std::string_view pattern, std::size_t from) {
  // An empty pattern is found nowhere, so Find must report npos for it too.
  if (pattern.empty()) return text::npos;
  // lower_bound needs `boundaries` in ascending order; a `from` between two boundaries starts the
  // search at the next one.
  for (auto at = std::lower_bound(boundaries.begin(), boundaries.end(), from);
       at != boundaries.end(); ++at) {
    // The length test rejects a pattern longer than what follows the boundary; e.g. a 5-byte text,
    // boundary 3 and a 3-byte pattern leave 2 < 3 bytes, so that boundary is skipped.
    if (s.size() - *at >= pattern.size() && s.compare(*at, pattern.size(), pattern) == 0) {
      return *at;
    }
  }
  return text::npos;
}

void CheckTrim(std::string_view s) {
  const std::string trimmed = text::Trim(s);
  FUZZ_CHECK(trimmed == text::TrimView(s));
  FUZZ_CHECK(trimmed.empty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())));
  // The trimmed text must occur in the input, since trimming only removes bytes at the ends.
  FUZZ_CHECK(s.find(trimmed) != std::string_view::npos);
  // Trimming twice changes nothing more than trimming once.
  FUZZ_CHECK(text::Trim(trimmed) == trimmed);
}

void CheckFind(std::string_view s, std::string_view pattern, std::uint8_t fromChoice) {
  const std::vector<std::size_t> boundaries = Boundaries(s);
  // fromChoice wraps around the boundaries and relies on Boundaries returning at least one; e.g.
  // boundaries {0, 1, 3} and fromChoice 7 give 7 % 3 = 1, so the search starts at 1.
  const std::size_t from = boundaries[fromChoice % boundaries.size()];
  const std::size_t found = text::Find(s, pattern, from);
  FUZZ_CHECK(found == FindByHand(s, boundaries, pattern, from));
  // Contains is checked against a hand search from the text's first boundary.
  FUZZ_CHECK(text::Contains(s, pattern) == (FindByHand(s, boundaries, pattern, 0) != text::npos));
}

void CheckReplaceAll(std::string_view s, std::string_view pattern, std::string_view replacement) {
  const std::string replaced = text::ReplaceAll(s, pattern, replacement);
  // Checked before the empty-pattern return, so it holds for an empty pattern as well.
  FUZZ_CHECK(text::Remove(s, pattern) == text::ReplaceAll(s, pattern, ""));
  if (pattern.empty()) {
    FUZZ_CHECK(replaced == s);
    return;
  }
  // An exact occurrence is always replaced (by the pattern and one byte more, so that
  // the result differs); without letters there is no other kind of occurrence.
  std::string longer(pattern);
  longer += '\x01';
  const bool changed = text::ReplaceAll(s, pattern, longer) != s;
  if (text::Contains(s, pattern)) FUZZ_CHECK(changed);
  if (!HasAsciiLetter(pattern)) FUZZ_CHECK(changed == text::Contains(s, pattern));
  // EqualsIgnoreCase must be reflexive and, for texts of equal length, symmetric; texts of
  // different lengths are exempt from the symmetry test.
  FUZZ_CHECK(text::EqualsIgnoreCase(pattern, pattern));
  FUZZ_CHECK(text::EqualsIgnoreCase(s, pattern) == text::EqualsIgnoreCase(pattern, s) ||
             s.size() != pattern.size());
}

void CheckSplitByDelimiter(std::string_view s, std::string_view delimiter) {
  // The list starts with one entry so the check can see that SplitByDelimiter appends rather than
  // clearing it.
  text::TextList list{"kept"};
  text::SplitByDelimiter(s, delimiter, list);
  FUZZ_CHECK(!list.empty() && list.front() == "kept");
  // Pieces after the first are never empty, so empty fields between adjacent delimiters are
  // dropped.
  FUZZ_CHECK(std::none_of(list.begin() + 1, list.end(),
                          [](const std::string& piece) { return piece.empty(); }));
  if (!s.empty() && !text::Contains(s, delimiter)) {
    FUZZ_CHECK(list.size() == 2 && list[1] == s);
  }
  std::size_t total = 0;
  for (std::size_t i = 1; i < list.size(); ++i) total += list[i].size();
  // Delimiters and dropped pieces only take bytes away, so the pieces together never exceed the
  // text.
  FUZZ_CHECK(total <= s.size());
}

void CheckStripTags(std::string_view s) {
  const std::string stripped = text::StripTags(s);
  FUZZ_CHECK(stripped.size() <= s.size());
  // What is left holds no "<" with a ">" behind it.
  const std::size_t open = stripped.find('<');
  FUZZ_CHECK(open == std::string::npos || stripped.find('>', open) == std::string::npos);
  if (s.find('<') == std::string_view::npos) FUZZ_CHECK(stripped == s);
}

void CheckHalfWidth(std::string_view s) {
  const std::string half = text::ToHalfWidth(s);
  FUZZ_CHECK(half.size() <= s.size());
  const bool ascii = std::all_of(s.begin(), s.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII is already half width and comes back unchanged; a second conversion must change
  // nothing either.
  if (ascii) FUZZ_CHECK(half == s);
  FUZZ_CHECK(text::ToHalfWidth(half) == half);
}

void CheckUnicodeEscapes(std::string_view s) {
  const std::string decoded = text::DecodeUnicodeEscapes(s);
  // Whatever escapes the input holds, decoding must never produce a NUL byte.
  FUZZ_CHECK(decoded.find('\0') == std::string::npos);
}

void CheckUtf8ToShiftJis(std::string_view s) {
  const std::string converted = text::Utf8ToShiftJis(s);
  FUZZ_CHECK(converted.size() <= s.size());
  // Well-formed UTF-8 must convert as the codepage's Sjis does; malformed input yields an empty
  // result, never a partial one.
  if (corvane::fuzz::IsWellFormedUtf8(s)) {
    FUZZ_CHECK(converted == corvane::codepage::Sjis(s));
  } else {
    FUZZ_CHECK(converted.empty());
  }
}

void CheckSplitQuotedItems(std::string_view s) {
  const text::TextList items = text::SplitQuotedItems(s);
  if (s.find('"') == std::string_view::npos) {
    // Without quotes the items are the pieces between the commas, empty ones included.
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) joined += ',';
      joined += items[i];
    }
    FUZZ_CHECK(joined == s);
    // The count is the commas plus one, except an empty text, which gives no items; e.g. "a,,b"
    // has two commas and three items, the middle one empty.
    FUZZ_CHECK(items.size() ==
               (s.empty() ? 0 : static_cast<std::size_t>(std::count(s.begin(), s.end(), ',')) + 1));
  }
  for (const std::string& item : items) {
    // Every item's plain value is free of quotes and colons and already trimmed.
    const std::string plain = text::PlainValue(item);
    FUZZ_CHECK(plain.find('"') == std::string::npos && plain.find(':') == std::string::npos);
    FUZZ_CHECK(plain == text::Trim(plain));
  }
}

void CheckPage(std::string_view s) {
  text::Page page{std::string(s)};
  // Lines are read only from the page moved into, so whatever views it hands out must stay valid
  // across the move.
  const text::Page moved = std::move(page);
  std::size_t total = 0;
  for (const std::string_view line : moved.Lines()) {
    FUZZ_CHECK(line.find('\r') == std::string_view::npos);
    FUZZ_CHECK(line.find('\n') == std::string_view::npos);
    // Each line counts one byte more for the break that ended it, and a last line without a break
    // makes the total one over; e.g. "a\r\nb" gives lines a and b, total 4, within 5.
    total += line.size() + 1;
  }
  FUZZ_CHECK(moved.Empty() == s.empty());
  FUZZ_CHECK(total <= s.size() + 1);
  const text::TextList items = text::FirstLineItems(moved);
  if (!moved.Empty()) {
    FUZZ_CHECK(items == text::SplitQuotedItems(text::TrimView(moved.Lines().front())));
  } else {
    FUZZ_CHECK(items.empty());
  }
}

void CheckToInteger(std::string_view s) {
  (void)text::ToInteger(s);
  if (s.size() >= 4) {
    std::int32_t number = 0;
    // The first four bytes read big-endian give any int32 value, negatives included, with the
    // shift done unsigned; e.g. FF FF FF FE gives -2.
    for (int i = 0; i < 4; ++i) number = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(number) << 8 | static_cast<unsigned char>(s[i]));
    FUZZ_CHECK(text::ToInteger(std::to_string(number)) == number);
    if (number >= 0) FUZZ_CHECK(text::ToInteger("+" + std::to_string(number)) == number);
    // Trailing bytes make the whole text invalid, giving 0 rather than the leading digits.
    FUZZ_CHECK(text::ToInteger(std::to_string(number) + "x") == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts =
      corvane::fuzz::CutInput(std::string_view(reinterpret_cast<const char*>(data), size), 4);
  const std::string_view s = parts[0];
  const std::string_view replacement = parts[2];
  // An empty input picks 0.
  const std::uint8_t fromChoice = size > 0 ? data[size - 1] : 0;

  CheckTrim(s);
  CheckStripTags(s);
  CheckHalfWidth(s);
  CheckUnicodeEscapes(s);
  CheckUtf8ToShiftJis(s);
  CheckSplitQuotedItems(s);
  CheckPage(s);
  CheckToInteger(s);

  // Without a pattern of its own, one of those the collectors search for.
  constexpr std::array<std::string_view, 8> kPatterns{
      "<br>", "\"", ":", ":\"", "latlong=", "\\u", "-tel", "</span>"};
  // Without a pattern part, fromChoice % 8 picks the pattern and fromChoice / 8 the start; e.g. 19
  // picks pattern 3, ":\"", and start choice 2.
  const std::string_view pattern = parts[1].empty() ? kPatterns[fromChoice % kPatterns.size()]
                                                    : parts[1];
  CheckFind(s, pattern, fromChoice / kPatterns.size());
  CheckReplaceAll(s, pattern, replacement);
  // Without a delimiter part, "</tr>" splits the text.
  CheckSplitByDelimiter(s, parts[3].empty() ? std::string_view("</tr>") : parts[3]);
  return 0;
}
