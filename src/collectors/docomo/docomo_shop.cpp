#include "collectors/docomo/docomo_shop.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "collectors/docomo/docomo_columns.h"
#include "common/codepage.h"
#include "run/page_label.h"

namespace corvane::docomo {

namespace {

// A title block reads its value from lines j + 2 up to j + 19.
constexpr std::size_t kTitleBlockEnd = 20;

// A line trimmed, decoded, stripped of its tags and trimmed again.
std::string CleanedText(std::string_view line) {
  return text::Trim(text::StripTags(text::Utf8ToShiftJis(text::TrimView(line))));
}

// The titles of the blocks that are read; a page may hold others.
constexpr std::array<PageLabel<ColumnIndex>, 3> kBlockTitles{{
    {"住所", kAddress},  // the address, made half-width; a "-tel" line ends it too
    {"営業時間", kOpeningHours},  // the opening hours, one line or several
    {"定休日", kHolidays},  // the regular holidays
}};

// The column a title block fills, or kColumnCount for a title the page may hold but we
// do not read. The title is compared whole.
ColumnIndex TitleColumn(const std::string& title) {
  static const auto kTitles = SjisLabels(kBlockTitles);
  for (std::size_t t = 0; t < kTitles.size(); ++t) {
    if (title == kTitles[t]) return kBlockTitles[t].meaning;
  }
  return kColumnCount;
}

// Whether a value line ends its title block before it is read: a closing div (an
// opening one does not), or for the address a line holding "-tel".
bool EndsTitleBlock(std::string_view line, bool address) {
  const std::string_view trimmed = text::TrimView(line);
  if (trimmed.substr(std::min<std::size_t>(1, trimmed.size()), 3) == "/di") return true;
  return address && text::Contains(line, "-tel");
}

// The title block whose title line is lines[j + 1] (none on the page's last line): its
// value lines, stripped of their tags (<br> and </span> count as a blank), joined with
// one blank. The page's last line is never a value line. Only the address is made
// half-width.
void ReadTitleBlock(const std::vector<std::string_view>& lines, std::size_t j, Row& row) {
  if (j + 1 >= lines.size()) return;
  const ColumnIndex column = TitleColumn(CleanedText(lines[j + 1]));
  if (column == kColumnCount) return;
  const bool address = column == kAddress;

  std::string value;
  for (std::size_t k = 2; k < kTitleBlockEnd; ++k) {
    if (j + k + 1 >= lines.size()) break;
    const std::string_view line = lines[j + k];
    if (EndsTitleBlock(line, address)) break;
    std::string part = text::Utf8ToShiftJis(text::TrimView(line));
    part = text::ReplaceAll(text::ReplaceAll(part, "<br>", " "), "</span>", " ");
    part = text::Trim(text::StripTags(part));
    if (part.empty()) continue;
    if (!value.empty()) value += ' ';
    value += part;
  }
  if (address) value = text::ToHalfWidth(value);
  row[column] = text::Trim(value);
}

// "03-1111-2222/0120-000-000": the numbers before and after the first "/". A link
// without "/" sets the first number only.
void ReadTelephones(const std::vector<std::string_view>& lines, std::size_t j, Row& row) {
  const std::string numbers = CleanedText(lines[j]);
  const std::size_t slash = text::Find(numbers, "/");
  if (slash == text::npos) {
    row[kTelephone1] = numbers;
    return;
  }
  row[kTelephone1] = text::Trim(numbers.substr(0, slash));
  row[kTelephone2] = text::Trim(numbers.substr(slash + 1));
}

// href="...?latlong=35.68,139.76&...": the first query parameter without "latlong=" (in
// any case), split at its first ",", blanks kept. Nothing without "?", "&" or ",".
void ReadMapPosition(const std::vector<std::string_view>& lines, std::size_t j, Row& row) {
  std::string query = text::Utf8ToShiftJis(text::TrimView(lines[j]));
  const std::size_t question = text::Find(query, "?");
  if (question == text::npos) return;
  query = query.substr(question + 1);
  const std::size_t ampersand = text::Find(query, "&");
  if (ampersand == text::npos) return;
  const std::string position = text::Remove(query.substr(0, ampersand), "latlong=");
  const std::size_t comma = text::Find(position, ",");
  if (comma == text::npos) return;
  row[kLatitude] = position.substr(0, comma);
  row[kLongitude] = position.substr(comma + 1);
}

// A facility row: its name without "※2", added to the facilities column's list when
// the line two below holds "○". The two parking rows "無料" and "有料※2" are named
// "駐車場無料" and "駐車場有料".
void ReadFacility(const std::vector<std::string_view>& lines, std::size_t j, Row& row) {
  static const std::string kNote = codepage::Sjis("※2");
  static const std::string kFree = codepage::Sjis("無料");
  static const std::string kPaidWithNote = codepage::Sjis("有料※2");
  static const std::string kParking = codepage::Sjis("駐車場");
  static const std::string kPresent = codepage::Sjis("○");
  static const std::string kSeparator = codepage::Sjis("、");

  if (j + 2 >= lines.size()) return;
  if (!text::Contains(text::Utf8ToShiftJis(text::TrimView(lines[j + 2])), kPresent)) return;
  const std::string header = CleanedText(lines[j]);
  std::string name = text::Remove(header, kNote);
  if (name == kFree || header == kPaidWithNote) name = kParking + name;
  std::string& facilities = row[kFacilities];
  if (!facilities.empty()) facilities += kSeparator;
  facilities += name;
}

// The shop's name heading.
void ReadName(const std::vector<std::string_view>& lines, std::size_t j, Row& row) {
  row[kName] = CleanedText(lines[j]);
}

// The lines that are read, known by the first three characters of their trimmed text
// and, for some, a class the line must name as well; each is read with the lines after
// it at hand.
struct LineRule {
  std::string_view head;    // the first three characters of the trimmed line
  std::string_view marker;  // a text the line must hold besides; empty: none
  void (*read)(const std::vector<std::string_view>& lines, std::size_t j, Row& row);
};

// The heads differ, so at most one rule fits a line.
constexpr std::array<LineRule, 5> kLineRules{{
    {"<h1", {}, ReadName},
    // A title block's opening paragraph; its title stands on the next line.
    {"<p ", "store-basic-information-0002-title", ReadTitleBlock},
    // The telephone link: one or two numbers.
    {"<a ", "shoptel-text", ReadTelephones},
    // The map link's href, written on a line of its own, holds the position.
    {"hre", {}, ReadMapPosition},
    // A facility row's heading cell.
    {"<th", {}, ReadFacility},
}};

// The rule of `line`; nothing for a line that is not read.
const LineRule* FindLineRule(std::string_view line) {
  // The first three characters of the trimmed line, looked at without a copy.
  const std::string_view head = text::TrimView(line).substr(0, 3);
  for (const LineRule& rule : kLineRules) {
    if (head != rule.head) continue;
    if (!rule.marker.empty() && !text::Contains(line, rule.marker)) return nullptr;
    return &rule;
  }
  return nullptr;
}

}  // namespace

void ReadShopPage(const text::Page& page, Row& row) {
  const std::vector<std::string_view>& lines = page.Lines();
  row[kFacilities].clear();
  for (std::size_t j = 0; j < lines.size(); ++j) {
    if (const LineRule* rule = FindLineRule(lines[j])) rule->read(lines, j, row);
  }
}

}  // namespace corvane::docomo
