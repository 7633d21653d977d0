// docomo's shop detail page. The page is HTML, read line by line: each line is known by
// the first three characters of its trimmed text, and a value is taken from that line
// or from the lines that follow it.
//
//   <h1 ...>shop name</h1>                           the shop name
//   <p class="store-basic-information-0002-title">   a title block: the title on the next
//   住所</p>                                          line, its value on the lines after
//   <p>東京都千代田区<br>                              that, up to a closing div, a "-tel"
//   丸の内１－１</p>                                   line (address only) or 18 lines
//   </div>
//   <a class="shoptel-text" ...>03-1111-2222/0120-000-000</a>
//   href="https://maps.example/?latlong=35.68,139.76&z=16"
//   <th>駐車場</th>                                    a facility row; present when the
//   <td>                                              line two below holds "○"
//   ○</td>
#include <algorithm>
#include <string_view>

#include "collectors/docomo/docomo.h"
#include "common/codepage.h"
#include "common/text.h"
#include "run/worker.h"

namespace corvane {

namespace {

constexpr int kFieldCount = 13;
constexpr int kShopCodeField = 0;
constexpr int kNameField = 1;
constexpr int kPostalCodeField = 2;
constexpr int kAddressField = 3;
constexpr int kTelephone1Field = 4;
constexpr int kTelephone2Field = 5;
constexpr int kFaxField = 6;
constexpr int kOpeningHoursField = 7;
constexpr int kHolidaysField = 8;
constexpr int kFacilitiesField = 9;
constexpr int kLatitudeField = 10;
constexpr int kLongitudeField = 11;
constexpr int kPageUrlField = 12;

// A title block reads its value from lines j + 2 up to j + 19.
constexpr std::size_t kTitleBlockEnd = 20;

// A line trimmed, decoded, stripped of its tags and trimmed again.
std::string CleanedText(std::string_view line) {
  return text::Trim(text::StripTags(text::Utf8ToShiftJis(text::TrimView(line))));
}

// The field a title block fills, or -1 for a title the page may hold but we do not read.
int TitleField(const std::string& title) {
  static const std::string kAddress = codepage::Sjis("住所");
  static const std::string kOpeningHours = codepage::Sjis("営業時間");
  static const std::string kHolidays = codepage::Sjis("定休日");
  if (title == kAddress) return kAddressField;
  if (title == kOpeningHours) return kOpeningHoursField;
  if (title == kHolidays) return kHolidaysField;
  return -1;
}

// Whether a value line ends its title block before it is read.
bool EndsTitleBlock(const std::string& line, bool address) {
  const std::string_view trimmed = text::TrimView(line);
  if (trimmed.substr(std::min<std::size_t>(1, trimmed.size()), 3) == "/di") return true;
  return address && text::Contains(line, "-tel");
}

// The title block whose title line is lines[j + 1]. The page's last line is never a
// value line.
void ReadTitleBlock(TMyThread& thread, const text::TextList& lines, std::size_t j) {
  const int field = TitleField(CleanedText(lines[j + 1]));
  if (field < 0) return;
  const bool address = field == kAddressField;

  std::string value;
  for (std::size_t k = 2; k < kTitleBlockEnd; ++k) {
    if (thread.Terminated() || j + k + 1 >= lines.size()) break;
    const std::string& line = lines[j + k];
    if (EndsTitleBlock(line, address)) break;
    std::string part = text::Utf8ToShiftJis(text::TrimView(line));
    part = text::ReplaceAll(text::ReplaceAll(part, "<br>", " "), "</span>", " ");
    part = text::Trim(text::StripTags(part));
    if (part.empty()) continue;
    if (!value.empty()) value += ' ';
    value += part;
  }
  if (address) value = text::ToHalfWidth(value);
  thread.State().RowFields[field] = text::Trim(value);
}

// "03-1111-2222/0120-000-000": the numbers before and after the first "/".
void ReadTelephones(TMyThread& thread, const std::string& line) {
  auto& fields = thread.State().RowFields;
  const std::string numbers = CleanedText(line);
  const std::size_t slash = text::Find(numbers, "/");
  if (slash == text::npos) {
    fields[kTelephone1Field] = numbers;
    return;
  }
  fields[kTelephone1Field] = text::Trim(numbers.substr(0, slash));
  fields[kTelephone2Field] = text::Trim(numbers.substr(slash + 1));
}

// href="...?latlong=35.68,139.76&...": the first query parameter, split at its first ",".
void ReadMapPosition(TMyThread& thread, const std::string& line) {
  std::string query = text::Utf8ToShiftJis(text::TrimView(line));
  const std::size_t question = text::Find(query, "?");
  if (question == text::npos) return;
  query = query.substr(question + 1);
  const std::size_t ampersand = text::Find(query, "&");
  if (ampersand == text::npos) return;
  const std::string position = text::Remove(query.substr(0, ampersand), "latlong=");
  const std::size_t comma = text::Find(position, ",");
  if (comma == text::npos) return;
  auto& fields = thread.State().RowFields;
  fields[kLatitudeField] = position.substr(0, comma);
  fields[kLongitudeField] = position.substr(comma + 1);
}

// A facility row: its name, added to the list when the line two below holds "○". The
// two parking rows "無料" and "有料※2" are named "駐車場無料" and "駐車場有料".
void ReadFacility(const text::TextList& lines, std::size_t j, std::string& facilities) {
  static const std::string kNote = codepage::Sjis("※2");
  static const std::string kFree = codepage::Sjis("無料");
  static const std::string kPaidWithNote = codepage::Sjis("有料※2");
  static const std::string kParking = codepage::Sjis("駐車場");
  static const std::string kPresent = codepage::Sjis("○");
  static const std::string kSeparator = codepage::Sjis("、");

  const std::string header = CleanedText(lines[j]);
  std::string name = text::Remove(header, kNote);
  if (name == kFree || header == kPaidWithNote) name = kParking + name;
  if (j + 2 >= lines.size()) return;
  if (!text::Contains(text::Utf8ToShiftJis(text::TrimView(lines[j + 2])), kPresent)) return;
  if (!facilities.empty()) facilities += kSeparator;
  facilities += name;
}

}  // namespace

void CollectDocomoShop(TMyThread& thread, const std::string& shopCode,
                       const std::string& postalCode, const std::string& faxNumber) {
  thread.ResetRow(kFieldCount);
  std::string facilities;
  // The code comes from the carrier's answer: encoded, it stays one segment
  // of the path whatever it holds.
  const std::string url = thread.BaseUrl() + "/shop_detail/" + EncodeUrlComponent(shopCode) +
                          "/index.html";
  const text::TextList lines = thread.FetchPage(url, true);

  auto& fields = thread.State().RowFields;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const std::string& line = lines[j];
    // The first three characters of the trimmed line, looked at without a copy.
    const std::string_view head = text::TrimView(line).substr(0, 3);
    if (head == "<h1") {
      fields[kNameField] = CleanedText(line);
    } else if (head == "<p ") {
      if (text::Contains(line, "store-basic-information-0002-title") && j + 1 < lines.size()) {
        ReadTitleBlock(thread, lines, j);
      }
    } else if (head == "<a ") {
      if (text::Contains(line, "shoptel-text")) ReadTelephones(thread, line);
    } else if (head == "hre") {
      ReadMapPosition(thread, line);
    } else if (head == "<th") {
      ReadFacility(lines, j, facilities);
    }
    if (thread.Terminated()) break;
  }

  fields[kShopCodeField] = shopCode;
  fields[kPostalCodeField] = postalCode;
  fields[kFaxField] = faxNumber;
  fields[kFacilitiesField] = facilities;
  fields[kPageUrlField] = url;
  thread.WriteRow(kFieldCount);
}

}  // namespace corvane
