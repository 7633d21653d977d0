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
  // "\uXXXX" escape: as lines of the prefecture's list until its first shop is read,
  // then as lines of the shop being read.
  void Note(const text::Page& page);
  // A new shop is read: the lines of the shop before are forgotten, the list's are kept.
  void NextShop();
  // A new prefecture is listed: every line noted is forgotten.
  void Forget();

  // A field of code page 932 text in UTF-8, with the characters the service sent where
  // the field stands in a noted line: the whole field, or else each of its pieces
  // between ASCII blanks. The shop's own lines are searched before the list's, the
  // latest first, and the first match wins. Characters found nowhere are converted as
  // they are.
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
    std::uint32_t plainStart = 0;  // where the character stands in the line's `plain`
  };
  struct Line {
    std::string sent;  // UTF-8
    std::string form;  // code page 932
    // The form with every character the rules may make half-width made so, which a
    // field stands in wherever it matches: searched first, then each place checked.
    std::string plain;
    std::vector<Character> characters;
  };

  static Line Aligned(std::string_view utf8);
  static bool NeedsNoting(std::string_view utf8);
  bool MayHoldChanged(std::string_view field) const;
  bool Find(std::string_view field, std::string& restored) const;
  static bool FindIn(const Line& line, std::string_view field, std::string_view plainField,
                     std::string& restored);
  static bool MatchAt(const Line& line, std::size_t first, std::string_view field,
                      std::string& restored);

  std::vector<Line> listLines_;  // noted before the prefecture's first shop was read
  std::vector<Line> shopLines_;  // noted while the current shop was read
  bool listing_ = true;
  // The forms that characters which do not read back took, as FormCode numbers, since
  // the lines were last forgotten; and whether a character without a form was seen.
  std::unordered_set<std::uint16_t> changedForms_;
  bool anyWithoutForm_ = false;
};

}  // namespace corvane
