#include "collectors/au/au_answers.h"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "common/codepage.h"
#include "run/page_label.h"

namespace corvane::au {

namespace {

// How a member of the shop record fills its column.
enum class Store {
  Value,            // the member value replaces the field
  AppendHalfWidth,  // the member value, made half-width, is appended to the field
};

struct Member {
  std::string_view name;
  bool prefix;  // the item only has to begin with the name
  ColumnIndex column;
  Store store;
};

// Tested in this order; only the first member that fits applies to an item.
constexpr std::array<Member, 10> kMembers{{
    {"storeNameDisp", false, kName, Store::Value},
    {"zipCode", false, kZipCode, Store::Value},
    {"address", true, kAddress, Store::AppendHalfWidth},
    {"freeCall", false, kFreeCall, Store::Value},
    {"businessHoursStr", false, kBusinessHours, Store::Value},
    {"closedHoliday", false, kClosedDays, Store::Value},
    {"tempora", true, kTemporaryHours, Store::Value},
    {"latitude", false, kLatitude, Store::Value},
    {"longitude", false, kLongitude, Store::Value},
    {"parkingnum", false, kParkingSpaces, Store::Value},
}};

// The member that holds the label and true-or-false pairs of the services. No member
// above fits its name, so it is tested after them.
constexpr std::string_view kServicesMember = "servicesRaw";

// The labels of the services, in the order the service gives them.
constexpr std::array<PageLabel<ColumnIndex>, 24> kServiceLabels{{
    {"郵便番号", kZipCode},
    {"住所", kAddress},
    {"最寄り駅からのルート", kRouteFromStation},
    {"フリーコール（無料）", kFreeCall},
    {"電話番号（有料）", kPhone},
    {"営業時間", kBusinessHours},
    {"定休日", kClosedDays},
    {"臨時営業時間変更", kTemporaryHours},
    {"iPhone", kIPhone},
    {"iPad 取扱い", kIPad},
    {"iPhone・iPad修理サービス", kRepairService},
    {"故障受付", kFaultReports},
    {"料金収納", kPayments},
    {"下取り受付", kTradeIn},
    {"スマートフォン・タブレット教室", kSmartphoneClass},
    {"手話サポート", kSignLanguage},
    {"外国語通訳応対", kInterpreting},
    {"外国語スタッフ応対 ※", kForeignLanguageStaff},
    {"駐車場有", kParking},
    {"駐車場台数", kParkingSpaces},
    {"障がい者用駐車場", kAccessibleParking},
    {"バリアフリー出入口", kBarrierFreeEntrance},
    {"バリアフリートイレ", kBarrierFreeToilet},
    {"キッズコーナー", kKidsCorner},
}};

// The last service label; the service scan ends when it has read it.
constexpr ColumnIndex kLastServiceColumn = kKidsCorner;
// The service scan looks at the items from 2 to 99 places behind the member name.
constexpr std::size_t kLastServiceOffset = 99;

// The items of the first line of a downloaded JSON answer, the line converted to code
// page 932 as a whole before it is cut. The downloaded lines are released once the
// first line is converted, before it is cut.
text::TextList Cp932FirstLineItems(text::Page page) {
  if (page.Empty()) return {};
  const std::string line = text::Utf8ToShiftJis(text::TrimView(page.Lines().front()));
  page = text::Page();
  return text::SplitQuotedItems(line);
}

// A value item such as `:"1234"` without its colon-quote pairs and quotes: `1234`.
// A value without quotes keeps its colon (`:1234`).
std::string Unquote(std::string_view item) {
  return text::Remove(text::Remove(text::TrimView(item), ":\""), "\"");
}

// The value of a record member: its value item unquoted and trimmed.
std::string MemberValue(std::string_view item) { return text::Trim(Unquote(item)); }

bool NameFits(const Member& member, std::string_view name) {
  return member.prefix ? text::StartsWith(name, member.name) : name == member.name;
}

// Marks the service of `label` as present when `value` says true. Returns the label's
// column, or nothing for a label that is not a service.
std::optional<ColumnIndex> MarkService(Row& row, std::string_view label, std::string_view value) {
  static const std::string kPresent = codepage::Sjis("有");
  const std::optional<ColumnIndex> column = FindServiceColumn(label);
  if (column && text::Contains(value, "true")) row[*column] = kPresent;
  return column;
}

// Reads the first pair of the services, which shares its item with the opening brace:
// `:{"iPhone":true` holds the label iPhone and the value `:true`. Returns the label's
// column, or nothing.
std::optional<ColumnIndex> MarkFirstService(Row& row, std::string_view item) {
  const std::size_t open = text::Find(item, "{\"");
  if (open == text::npos) return std::nullopt;
  const std::size_t labelStart = open + 2;
  const std::size_t labelEnd = text::Find(item, "\"", labelStart);
  if (labelEnd == text::npos) return std::nullopt;
  return MarkService(row, text::TrimView(item.substr(labelStart, labelEnd - labelStart)),
                     item.substr(labelEnd + 1));
}

// The services behind the member name at `j`: `"servicesRaw":{"<label>":true,...}`.
// The first pair stands in item j + 1; every further pair is a label item followed by
// a value item such as `:true` or `:false}`. Every item is tried as a label, value items
// included (they never equal one). The scan ends with the kids' corner, the last label.
void ReadServices(const text::TextList& items, std::size_t j, Row& row) {
  if (MarkFirstService(row, items[j + 1]) == kLastServiceColumn) return;
  for (std::size_t k = 2; k <= kLastServiceOffset; ++k) {
    if (j + k + 1 >= items.size()) return;  // a label needs a value item behind it
    if (MarkService(row, text::TrimView(items[j + k]), items[j + k + 1]) == kLastServiceColumn) {
      return;
    }
  }
}

// Fills the row from the member whose name is item j, if it is one that is read.
void ReadMember(const text::TextList& items, std::size_t j, Row& row) {
  const std::string_view name = text::TrimView(items[j]);
  if (j + 1 >= items.size()) return;  // a name without a value item stores nothing
  for (const Member& member : kMembers) {
    if (!NameFits(member, name)) continue;
    switch (member.store) {
      case Store::Value:
        row[member.column] = MemberValue(items[j + 1]);
        break;
      case Store::AppendHalfWidth:
        row[member.column] += text::Trim(text::ToHalfWidth(MemberValue(items[j + 1])));
        break;
    }
    return;
  }
  if (name == kServicesMember) ReadServices(items, j, row);
}

}  // namespace

// The list answer holds about 195 bytes a shop; its items are released when this
// returns, before any shop is fetched.
text::TextList ReadShopNumbers(text::Page list) {
  const text::TextList items = Cp932FirstLineItems(std::move(list));
  text::TextList shopNumbers;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (text::TrimView(items[i]) == "shopNo") shopNumbers.push_back(Unquote(items[i + 1]));
  }
  return shopNumbers;
}

void ReadShopRecord(text::Page record, Row& row) {
  const text::TextList items = Cp932FirstLineItems(std::move(record));
  for (std::size_t j = 0; j < items.size(); ++j) ReadMember(items, j, row);
}

std::optional<ColumnIndex> FindServiceColumn(std::string_view label) {
  static const auto kLabels = SjisLabels(kServiceLabels);
  for (std::size_t p = 0; p < kLabels.size(); ++p) {
    if (text::EqualsIgnoreCase(label, kLabels[p])) return kServiceLabels[p].meaning;
  }
  return std::nullopt;
}

}  // namespace corvane::au
