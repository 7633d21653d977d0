#include "collectors/softbank/softbank_detail.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/softbank/softbank_columns.h"
#include "common/codepage.h"
#include "run/page_label.h"

namespace corvane::softbank {

namespace {

// The page is UTF-8 until a line is converted; an ASCII text is found in it by its bytes,
// since no byte of a multi-byte UTF-8 character is below 0x80.
bool ContainsAscii(std::string_view utf8Line, std::string_view ascii) {
  return utf8Line.find(ascii) != std::string_view::npos;
}

// The value of a meta line: the text from its first "content=" to the end of the line,
// less every "content=", double quote and ">", trimmed; nothing without "content=".
std::optional<std::string> MetaContent(std::string_view line) {
  const std::size_t content = text::Find(line, "content=");
  if (content == text::npos) return std::nullopt;
  const std::string value =
      text::Remove(text::Remove(text::Remove(line.substr(content), "content="), "\""), ">");
  return text::Trim(value);
}

enum class MetaValue { PostalCode, Address };

// The meta lines that are read, known by the property they name; a line naming both is
// read for the first.
constexpr std::array<PageLabel<MetaValue>, 2> kMetaProperties{{
    // The postal code, written behind "〒".
    {"postal_code", MetaValue::PostalCode},
    // The address, made half-width.
    {"street_address", MetaValue::Address},
}};

// The postal code and the address come as meta lines of the business's contact data.
void ReadMetaLine(const std::string& line, Row& row) {
  static const std::string kPostalMark = codepage::Sjis("〒");
  for (const PageLabel<MetaValue>& property : kMetaProperties) {
    if (!ContainsAscii(line, property.label)) continue;
    const auto content = MetaContent(text::Utf8ToShiftJis(line));
    if (!content) return;
    switch (property.meaning) {
      case MetaValue::PostalCode:
        row[kPostalCode] = kPostalMark + *content;
        break;
      case MetaValue::Address:
        row[kAddress] = text::Trim(text::ToHalfWidth(*content));
        break;
    }
    return;
  }
}

// The access description, a line `"description": "...",` of the page's structured data;
// a lone "-" written right behind the colon stands for "no description".
void ReadDescriptionLine(const std::string& line, Row& row) {
  static const std::string kNoDescription = codepage::Sjis("－");
  const std::string converted = text::Utf8ToShiftJis(line);
  const std::size_t colon = text::Find(converted, ":");
  if (colon == text::npos) return;
  std::string value = text::ReplaceAll(
      text::Remove(text::Remove(std::string_view(converted).substr(colon + 1), "\""), ","), "&amp;",
      "&");
  if (value == "-") value = kNoDescription;
  row[kAccess] = text::Trim(value);
}

// The text of a table row without its label: line breaks written as </br> become "、",
// every other tag disappears.
std::string RowText(std::string_view tableRow, std::string_view label) {
  static const std::string kListSeparator = codepage::Sjis("、");
  const std::string cells =
      text::StripTags(text::ReplaceAll(text::Trim(tableRow), "</br>", kListSeparator));
  return text::Trim(text::Remove(text::Trim(cells), label));
}

// The rows of the shop's table that are read, known by the label they hold; a row
// holding both is read for the first.
constexpr std::array<PageLabel<ColumnIndex>, 2> kTableLabels{{
    {"定休日", kHolidays},  // the regular holidays
    {"臨時情報", kNotice},  // the temporary notices, such as changed opening hours
}};

// The shop's table is one line of rows; only the holidays and the temporary notices
// are taken from it.
void ReadTableLine(const std::string& line, Row& row) {
  static const auto kLabels = SjisLabels(kTableLabels);
  text::TextList tableRows;
  text::SplitByDelimiter(text::Utf8ToShiftJis(line), "</tr>", tableRows);
  for (const std::string& tableRow : tableRows) {
    for (std::size_t l = 0; l < kLabels.size(); ++l) {
      if (!text::Contains(tableRow, kLabels[l])) continue;
      row[kTableLabels[l].meaning] = RowText(tableRow, kLabels[l]);
      break;
    }
  }
}

// The shop's name heading.
void ReadNameLine(const std::string& line, Row& row) {
  row[kName] = text::Trim(text::StripTags(text::Utf8ToShiftJis(line)));
}

// The lines that are read, known by how their trimmed text begins, and how each is read.
struct LineRule {
  std::size_t at;           // where `head` stands in the line
  std::string_view head;    // the characters there
  std::string_view marker;  // ASCII the line must hold besides; empty: none
  void (*read)(const std::string& line, Row& row);
  bool last = false;  // nothing behind the line is read
};

// Tested in this order; only the first rule that fits applies to a line.
constexpr std::array<LineRule, 4> kLineRules{{
    // A <meta ...> line (its characters 2 to 4): the business's contact data.
    {1, "met", {}, ReadMetaLine},
    // `"description": "...",` of the page's structured data: the access description.
    {0, "\"de", {}, ReadDescriptionLine},
    {0, "<h1", {}, ReadNameLine},
    // The shop's table, one line of rows.
    {0, "<tr", "detail-table-th", ReadTableLine, true},
}};

// The rule of a trimmed line; nothing for a line that is not read.
const LineRule* FindLineRule(std::string_view line) {
  for (const LineRule& rule : kLineRules) {
    if (line.size() < rule.at || !text::StartsWith(line.substr(rule.at), rule.head)) continue;
    if (!rule.marker.empty() && !ContainsAscii(line, rule.marker)) continue;
    return &rule;
  }
  return nullptr;
}

}  // namespace

void ReadDetailPage(const text::Page& page, Row& row) {
  for (const std::string_view line : page.Lines()) {
    const std::string trimmed = text::Trim(line);
    const LineRule* rule = FindLineRule(trimmed);
    if (!rule) continue;
    rule->read(trimmed, row);
    if (rule->last) return;
  }
}

}  // namespace corvane::softbank
