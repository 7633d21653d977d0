#include "run/sent_text.h"

#include <algorithm>
#include <optional>

#include "common/codepage.h"

namespace corvane {

namespace {

// The code unit of a "\uXXXX" escape (also "\U", as the rules read it) at `pos`.
std::optional<std::uint16_t> EscapeAt(std::string_view utf8, std::size_t pos) {
  if (pos + 6 > utf8.size() || utf8[pos] != '\\' ||
      (utf8[pos + 1] != 'u' && utf8[pos + 1] != 'U')) {
    return std::nullopt;
  }
  std::uint16_t unit = 0;
  for (std::size_t k = pos + 2; k < pos + 6; ++k) {
    const char c = utf8[k];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    unit = static_cast<std::uint16_t>(unit << 4 | digit);
  }
  return unit;
}

bool IsHighSurrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A character's two-byte code page 932 form as a number; the one-byte forms as they are.
std::uint16_t FormCode(std::string_view form) {
  const auto byte = [&form](std::size_t at) { return static_cast<unsigned char>(form[at]); };
  return static_cast<std::uint16_t>(form.size() == 2 ? byte(0) << 8 | byte(1) : byte(0));
}

// A code page 932 text with every character the rules may make half-width made so, as
// a line's `plain` is.
std::string Plain(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t size = text::CharSize(text, pos);
    const std::string_view character = text.substr(pos, size);
    const std::string halfWidth = size == 2 ? text::ToHalfWidth(character) : std::string();
    plain += halfWidth.size() == 1 ? std::string_view(halfWidth) : character;
    pos += size;
  }
  return plain;
}

}  // namespace

bool SentText::NeedsNoting(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte >= 0x80) {
      const std::optional<char32_t> codePoint = codepage::NextUtf8CodePoint(utf8, pos);
      if (!codePoint) return false;  // the rules read nothing of a malformed line
      if (*codePoint > 0xFFFF || !codepage::ReadsBack(static_cast<std::uint16_t>(*codePoint))) {
        return true;
      }
    } else if (const auto unit = byte == '\\' ? EscapeAt(utf8, pos) : std::nullopt) {
      if (*unit != 0 && !codepage::ReadsBack(*unit)) return true;
      pos += 6;
    } else {
      ++pos;
    }
  }
  return false;
}

// The line as the rules see it, character by character: a raw character as a
// downloaded line is converted, an escape as an escaped value is decoded (a pair of
// escapes for the two halves of one character gives that character, without a form).
// No characters for malformed UTF-8, of which the rules read nothing.
SentText::Line SentText::Aligned(std::string_view utf8) {
  Line line;
  const auto add = [&line](std::string_view form, bool readsBack, char32_t codePoint) {
    Character character;
    character.formStart = static_cast<std::uint32_t>(line.form.size());
    character.formSize = static_cast<std::uint8_t>(form.size());
    character.readsBack = readsBack;
    if (form.size() == 2) {
      const std::string halfWidth = text::ToHalfWidth(form);
      if (halfWidth.size() == 1) character.halfWidth = halfWidth[0];
    }
    character.sentStart = static_cast<std::uint32_t>(line.sent.size());
    codepage::AppendUtf8(codePoint, line.sent);
    character.sentSize = static_cast<std::uint8_t>(line.sent.size() - character.sentStart);
    character.plainStart = static_cast<std::uint32_t>(line.plain.size());
    line.form += form;
    if (character.halfWidth != 0) {
      line.plain += character.halfWidth;
    } else {
      line.plain += form;
    }
    line.characters.push_back(character);
  };
  for (std::size_t pos = 0; pos < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (const auto unit = byte == '\\' ? EscapeAt(utf8, pos) : std::nullopt) {
      pos += 6;
      const auto low = IsHighSurrogate(*unit) ? EscapeAt(utf8, pos) : std::nullopt;
      if (low && IsLowSurrogate(*low)) {
        pos += 6;
        add({}, false, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
      } else if (*unit != 0 && !IsHighSurrogate(*unit) && !IsLowSurrogate(*unit)) {
        add(codepage::FromCodeUnit(*unit), codepage::ReadsBack(*unit), *unit);
      }
    } else if (byte < 0x80) {
      add(utf8.substr(pos, 1), true, byte);
      ++pos;
    } else {
      const std::optional<char32_t> codePoint = codepage::NextUtf8CodePoint(utf8, pos);
      if (!codePoint) return {};
      const std::string form =
          *codePoint <= 0xFFFF ? codepage::FromCodeUnit(static_cast<std::uint16_t>(*codePoint))
                               : std::string();
      add(form.empty() ? "?" : form,
          *codePoint <= 0xFFFF && codepage::ReadsBack(static_cast<std::uint16_t>(*codePoint)),
          *codePoint);
    }
  }
  return line;
}

void SentText::NextShop() {
  listing_ = false;
  shopLines_.clear();
}

void SentText::Forget() {
  listLines_.clear();
  shopLines_.clear();
  listing_ = true;
  changedForms_.clear();
  anyWithoutForm_ = false;
}

void SentText::Note(const text::Page& page) {
  for (const std::string_view utf8 : page.Lines()) {
    if (!NeedsNoting(utf8)) continue;
    Line line = Aligned(utf8);
    if (line.characters.empty()) continue;
    for (const Character& character : line.characters) {
      if (character.formSize == 0) {
        anyWithoutForm_ = true;
      } else if (!character.readsBack) {
        changedForms_.insert(
            FormCode(std::string_view(line.form).substr(character.formStart, character.formSize)));
      }
    }
    (listing_ ? listLines_ : shopLines_).push_back(std::move(line));
  }
}

// Whether the field may hold a character that code page 932 changed: one of the forms
// such characters took, or anything at all once a character without a form was seen.
bool SentText::MayHoldChanged(std::string_view field) const {
  if (anyWithoutForm_) return true;
  for (std::size_t pos = 0; pos < field.size();) {
    const std::size_t size = text::CharSize(field, pos);
    if (changedForms_.contains(FormCode(field.substr(pos, size)))) return true;
    pos += size;
  }
  return false;
}

std::string SentText::Restore(std::string_view field) const {
  const bool noneNoted = listLines_.empty() && shopLines_.empty();
  if (noneNoted || field.empty() || !MayHoldChanged(field)) return codepage::ToUtf8(field);
  std::string restored;
  if (Find(field, restored)) return restored;
  // The pieces between blanks, which the rules may have joined from several lines.
  for (std::size_t pos = 0; pos < field.size();) {
    const std::size_t start = std::min(field.find_first_not_of(' ', pos), field.size());
    restored.append(field.substr(pos, start - pos));  // the blanks before the piece
    if (start == field.size()) break;
    const std::size_t end = std::min(field.find(' ', start), field.size());
    const std::string_view piece = field.substr(start, end - start);
    if (!Find(piece, restored)) restored += codepage::ToUtf8(piece);
    pos = end;
  }
  return restored;
}

std::vector<std::string> SentText::Restore(const Row& row) const {
  std::vector<std::string> fields;
  fields.reserve(row.size());
  for (const std::string& field : row) fields.push_back(Restore(field));
  return fields;
}

// The field where it first stands in the latest line that holds it, appended to
// `restored`.
bool SentText::Find(std::string_view field, std::string& restored) const {
  const std::string plainField = Plain(field);
  for (const std::vector<Line>* lines : {&shopLines_, &listLines_}) {
    for (auto line = lines->rbegin(); line != lines->rend(); ++line) {
      if (FindIn(*line, field, plainField, restored)) return true;
    }
  }
  return false;
}

// The first place in the line where the field stands. Wherever it does, its plain form
// stands in the line's, so only those places are checked.
bool SentText::FindIn(const Line& line, std::string_view field, std::string_view plainField,
                      std::string& restored) {
  const auto byPlainStart = [](const Character& c, std::size_t at) { return c.plainStart < at; };
  for (std::size_t at = line.plain.find(plainField); at != std::string::npos;
       at = line.plain.find(plainField, at + 1)) {
    // The character with a form that starts there, if one does.
    auto first = std::lower_bound(line.characters.begin(), line.characters.end(), at, byPlainStart);
    while (first != line.characters.end() && first->formSize == 0) ++first;
    if (first == line.characters.end() || first->plainStart != at) continue;
    if (MatchAt(line, static_cast<std::size_t>(first - line.characters.begin()), field, restored)) {
      return true;
    }
  }
  return false;
}

// Whether the field stands in the line from its character `first` on: each character
// of the field is that of the line, or the ASCII character the rules make of it. The
// line's characters without a form inside the match and right beside it belong to the
// field.
bool SentText::MatchAt(const Line& line, std::size_t first, std::string_view field,
                       std::string& restored) {
  const std::vector<Character>& characters = line.characters;
  const auto sent = [&line](const Character& c) {
    return std::string_view(line.sent).substr(c.sentStart, c.sentSize);
  };
  std::string match;
  std::size_t begin = first;
  while (begin > 0 && characters[begin - 1].formSize == 0) --begin;
  for (std::size_t k = begin; k < first; ++k) match += sent(characters[k]);

  std::size_t next = first;
  const auto takeWithoutForm = [&] {
    while (next < characters.size() && characters[next].formSize == 0) {
      match += sent(characters[next++]);
    }
  };
  for (std::size_t pos = 0; pos < field.size();) {
    takeWithoutForm();
    if (next == characters.size()) return false;
    const Character& character = characters[next++];
    const std::size_t size = text::CharSize(field, pos);
    const std::string_view wanted = field.substr(pos, size);
    if (wanted == std::string_view(line.form).substr(character.formStart, character.formSize)) {
      match += sent(character);
    } else if (size == 1 && character.halfWidth == wanted[0]) {
      match += wanted;
    } else {
      return false;
    }
    pos += size;
  }
  takeWithoutForm();
  restored += match;
  return true;
}

}  // namespace corvane
