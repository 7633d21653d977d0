// The characters the service sent, for the formats that can hold every character.
//
// The rules read a shop in code page 932, and the code page 932 CSV holds their result
// byte for byte. Code page 932 has no form for some characters (𠮷, é, emoji), which
// become "?" (or nothing, in a "\uXXXX" escape), and gives others the form of a
// look-alike (¥ becomes "\", 〜 U+301C becomes ～ U+FF5E). The UTF-8 formats hold each
// field as the service sent it instead: the run notes the lines of its pages that hold
// such characters, and a field's characters are taken back from the line where the
// field stands. A field the rules changed keeps the rules' characters (full-width digits
// made ASCII stay ASCII); only a character that code page 932 changed is given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "run/collector.h"

namespace corvane {

class SentText {
 public:
  // Notes the lines of a page, as downloaded (UTF-8), that hold a character whose code
  // page 932 form reads back as another character or that has none, raw or as a
  // "\uXXXX" escape. Only the latest lines are kept.
  void Note(const text::Page& page);
  // Forgets every line noted.
  void Forget();

  // A field of code page 932 text in UTF-8, with the characters the service sent where
  // the field stands in a noted line: the whole field, or else each of its pieces
  // between ASCII blanks; the first match from the latest line wins. Characters found
  // nowhere are converted as they are.
  std::string Restore(std::string_view field) const;
  // Every field of a row.
  std::vector<std::string> Restore(const Row& row) const;

 private:
  // One character of a noted line: its code page 932 form as the rules see it (empty
  // for a character an escape gives no form), and the UTF-8 the service sent for it.
  struct Character {
    std::uint32_t formStart = 0;
    std::uint8_t formSize = 0;
    char halfWidth = 0;  // the ASCII character the rules make of the form, or 0
    bool readsBack = true;
    std::uint32_t sentStart = 0;
    std::uint8_t sentSize = 0;
  };
  struct Line {
    std::string sent;  // UTF-8
    std::string form;  // code page 932
    std::vector<Character> characters;
  };

  static Line Aligned(std::string_view utf8);
  static bool NeedsNoting(std::string_view utf8);
  bool MayHoldChanged(std::string_view field) const;
  bool Find(std::string_view field, std::string& restored) const;
  static bool MatchAt(const Line& line, std::size_t first, std::string_view field,
                      std::string& restored);

  std::deque<Line> lines_;  // the latest first
  // The forms that characters which do not read back took, as FormCode numbers, since
  // the lines were last forgotten; and whether a character without a form was seen.
  std::unordered_set<std::uint16_t> changedForms_;
  bool anyWithoutForm_ = false;
};

}  // namespace corvane
