#include "collectors/softbank/softbank_detail.h"

#include <optional>
#include <string>
#include <string_view>

#include "collectors/softbank/softbank_columns.h"
#include "common/codepage.h"

namespace corvane::softbank {

namespace {

// The page is UTF-8 until a line is converted; an ASCII text is found in it by its bytes,
// since no byte of a multi-byte UTF-8 character is below 0x80.
bool ContainsAscii(std::string_view utf8Line, std::string_view ascii) {
  return utf8Line.find(ascii) != std::string_view::npos;
}

// A <meta ...> line: its characters 2 to 4 are "met".
bool IsMetaLine(std::string_view line) { return line.size() >= 4 && line.substr(1, 3) == "met"; }

// The value of a meta line: the text from its first "content=" to the end of the line,
// less every "content=", double quote and ">", trimmed; nothing without "content=".
std::optional<std::string> MetaContent(std::string_view line) {
  const std::size_t content = text::Find(line, "content=");
  if (content == text::npos) return std::nullopt;
  const std::string value =
      text::Remove(text::Remove(text::Remove(line.substr(content), "content="), "\""), ">");
  return text::Trim(value);
}

// The postal code and the address come as meta lines of the business's contact data.
void ReadMetaLine(Row& row, const std::string& line) {
  static const std::string kPostalMark = codepage::Sjis("〒");
  if (ContainsAscii(line, "postal_code")) {
    if (const auto code = MetaContent(text::Utf8ToShiftJis(line))) {
      row[kPostalCode] = kPostalMark + *code;
    }
  } else if (ContainsAscii(line, "street_address")) {
    if (const auto address = MetaContent(text::Utf8ToShiftJis(line))) {
      row[kAddress] = text::Trim(text::ToHalfWidth(*address));
    }
  }
}

// The access description, a line `"description": "...",` of the page's structured data;
// a lone "-" written right behind the colon stands for "no description".
void ReadDescriptionLine(Row& row, const std::string& line) {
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

// The shop's table is one line of rows; only the holidays and the temporary notices
// are taken from it.
void ReadTableLine(Row& row, const std::string& line) {
  static const std::string kHolidaysLabel = codepage::Sjis("定休日");
  static const std::string kNoticeLabel = codepage::Sjis("臨時情報");
  text::TextList tableRows;
  text::SplitByDelimiter(text::Utf8ToShiftJis(line), "</tr>", tableRows);
  for (const std::string& tableRow : tableRows) {
    if (text::Contains(tableRow, kHolidaysLabel)) {
      row[kHolidays] = RowText(tableRow, kHolidaysLabel);
    } else if (text::Contains(tableRow, kNoticeLabel)) {
      row[kNotice] = RowText(tableRow, kNoticeLabel);
    }
  }
}

}  // namespace

void ReadDetailPage(const text::Page& page, Row& row) {
  // Lines are told apart by how they begin.
  for (const std::string_view line : page.Lines()) {
    const std::string trimmed = text::Trim(line);
    if (IsMetaLine(trimmed)) {
      ReadMetaLine(row, trimmed);
    } else if (text::StartsWith(trimmed, "\"de")) {
      ReadDescriptionLine(row, trimmed);
    } else if (text::StartsWith(trimmed, "<h1")) {
      row[kName] = text::Trim(text::StripTags(text::Utf8ToShiftJis(trimmed)));
    } else if (text::StartsWith(trimmed, "<tr") && ContainsAscii(trimmed, "detail-table-th")) {
      ReadTableLine(row, trimmed);
      return;
    }
  }
}

}  // namespace corvane::softbank
