// The text operations that every collector uses, on code page 932 text.
//
// A text is a std::string of code page 932 bytes: a character is one byte (0x00-0x7F,
// 0xA1-0xDF) or a lead byte (0x81-0x9F, 0xE0-0xFC) and a trail byte. Positions and
// lengths count bytes; a match only ever begins at a character boundary.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::text {

using TextList = std::vector<std::string>;

inline constexpr std::size_t npos = std::string_view::npos;

// Size of the character that begins at `pos`, a character boundary: 2 for a lead byte
// followed by a trail byte, otherwise 1 (a lead byte without its trail byte stands alone).
std::size_t CharSize(std::string_view text, std::size_t pos);

// The whole text as a decimal number with an optional sign; 0 when it is not one or
// does not fit.
int ToInteger(std::string_view text);

// Removes every byte of value 0x20 or lower from both ends.
std::string Trim(std::string_view text);
// The same, as a view into `text` instead of a copy.
inline std::string_view TrimView(std::string_view text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Position of the first occurrence of `pattern` that begins at a character boundary
// at or after `from` (a boundary), comparing bytes exactly; npos when there is none.
// An empty pattern is never found.
std::size_t Find(std::string_view text, std::string_view pattern, std::size_t from = 0);
bool Contains(std::string_view text, std::string_view pattern);

// Whether `text` begins with `prefix` (exact bytes).
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

// Replaces every occurrence of `pattern` by `replacement` in one pass from left to
// right, occurrences beginning at character boundaries only and never overlapping;
// ASCII letters match without regard to case. Remove(t, p) is ReplaceAll(t, p, "").
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);
std::string Remove(std::string_view text, std::string_view pattern);

// Whether two texts are equal with ASCII letters compared without regard to case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The text with every tag ("<", anything but ">", ">") removed.
std::string StripTags(std::string_view text);

// Appends the pieces of `text` between occurrences of `delimiter` to `list`; empty
// pieces are never appended and the list is not emptied first.
void SplitByDelimiter(std::string_view text, std::string_view delimiter, TextList& list);

// The full-width blank, dashes and digits made ASCII.
std::string ToHalfWidth(std::string_view text);

// The code page 932 text of a run of "\uXXXX" escapes; characters without a form and
// code units of 0 add nothing.
std::string DecodeUnicodeEscapes(std::string_view text);

// A downloaded UTF-8 line as code page 932 text; malformed UTF-8 gives the empty text,
// a character without a form (or beyond U+FFFF) becomes "?".
std::string Utf8ToShiftJis(std::string_view bytes);

// Cuts `text` into items at commas, taking double-quoted runs whole.
TextList SplitQuotedItems(std::string_view text);

// A downloaded page cut into lines, each ended by CR LF, CR or LF or by the end of the
// text; the empty text has no line. The lines are views into the text, which the page
// owns: moving a page keeps them valid.
class Page {
 public:
  Page() = default;
  explicit Page(std::string text);

  const std::vector<std::string_view>& Lines() const { return lines_; }
  bool Empty() const { return lines_.empty(); }

 private:
  std::unique_ptr<const std::string> text_;
  std::vector<std::string_view> lines_;
};

// The items of an answer that is JSON on one line: its first line, trimmed, cut at
// commas (SplitQuotedItems); none when there is no line. A member whose quoted name
// follows a comma becomes an item holding the quoted name, and its value the next item,
// beginning with the colon.
TextList FirstLineItems(const Page& page);

// A value item without its decoration: trimmed, every double quote and every colon
// removed, and trimmed again (`: "100-0001"` gives `100-0001`).
std::string PlainValue(std::string_view item);


}  // namespace corvane::text
