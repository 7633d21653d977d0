#include "collectors/au/au.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/text.h"
#include "run/carrier.h"
#include "run/worker.h"

namespace corvane {

namespace {

// The store locator answers both the list of a prefecture and the record of one shop.
constexpr std::string_view kStoreLocatorPath = "/bin/wcm/au-com/storelocator.json";
constexpr std::string_view kDetailPagePath = "/storelocator/detail/?shopId=";

// The au line: 29 fields, those from 8 to 25 starting as "－".
constexpr int kFieldCount = 29;
constexpr int kFirstDashField = 8;
constexpr int kLastDashField = 25;
constexpr int kShopNumberField = 0;
constexpr int kAddressField = 3;
constexpr int kDetailPageField = 28;
// The last service label; the service scan ends when it has read it.
constexpr int kKidsCornerField = 25;
// The service scan looks at the items from 2 to 99 places behind the member name.
constexpr std::size_t kLastServiceOffset = 99;

// How a member of the shop record fills the line.
enum class Store {
  Value,       // the member value replaces the field
  AppendHalfWidth,  // the member value, made half-width, is appended to the field
  Services,    // the member holds the label and true-or-false pairs of the services
};

struct Member {
  std::string_view name;
  bool prefix;  // the item only has to begin with the name
  int field;
  Store store;
};

// Tested in this order; only the first member that fits applies to an item.
constexpr std::array<Member, 11> kMembers{{
    {"storeNameDisp", false, 1, Store::Value},
    {"zipCode", false, 2, Store::Value},
    {"address", true, kAddressField, Store::AppendHalfWidth},
    {"freeCall", false, 5, Store::Value},
    {"businessHoursStr", false, 7, Store::Value},
    {"closedHoliday", false, 8, Store::Value},
    {"tempora", true, 9, Store::Value},
    {"latitude", false, 26, Store::Value},
    {"longitude", false, 27, Store::Value},
    {"parkingnum", false, 21, Store::Value},
    {"servicesRaw", false, -1, Store::Services},
}};

// The service labels; a label's field is its position plus 2.
constexpr std::array<std::string_view, 24> kServiceLabels = {
    "郵便番号", "住所", "最寄り駅からのルート", "フリーコール（無料）", "電話番号（有料）",
    "営業時間", "定休日", "臨時営業時間変更", "iPhone", "iPad 取扱い",
    "iPhone・iPad修理サービス", "故障受付", "料金収納", "下取り受付",
    "スマートフォン・タブレット教室", "手話サポート", "外国語通訳応対",
    "外国語スタッフ応対 ※", "駐車場有", "駐車場台数", "障がい者用駐車場",
    "バリアフリー出入口", "バリアフリートイレ", "キッズコーナー"};
constexpr int kFirstLabelField = 2;

using RowFields = decltype(RunState::RowFields);

// The items of the first line of a downloaded JSON answer. In a JSON text on one line a
// member whose quoted name follows a comma becomes an item holding the bare name, and
// its value the next item, beginning with the colon. The downloaded lines are released
// once the first line is converted, before it is cut.
text::TextList FirstLineItems(text::TextList&& lines) {
  if (lines.empty()) return {};
  const std::string line = text::Utf8ToShiftJis(text::TrimView(lines.front()));
  lines = text::TextList();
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
// field, or -1 for a label that is not a service.
int MarkService(RowFields& fields, std::string_view label, std::string_view value) {
  static const std::string kPresent = codepage::Sjis("有");
  const int field = FindAuLabel(label);
  if (field >= 0 && text::Contains(value, "true")) fields[field] = kPresent;
  return field;
}

// Reads the first pair of the services, which shares its item with the opening brace:
// `:{"iPhone":true` holds the label iPhone and the value `:true`. Returns the label's
// field, or -1.
int MarkFirstService(RowFields& fields, std::string_view item) {
  const std::size_t open = text::Find(item, "{\"");
  if (open == text::npos) return -1;
  const std::size_t labelStart = open + 2;
  const std::size_t labelEnd = text::Find(item, "\"", labelStart);
  if (labelEnd == text::npos) return -1;
  return MarkService(fields, text::TrimView(item.substr(labelStart, labelEnd - labelStart)),
                     item.substr(labelEnd + 1));
}

// The services behind the member name at `j`: `"servicesRaw":{"<label>":true,...}`.
// The first pair stands in item j + 1; every further pair is a label item followed by
// a value item such as `:true` or `:false}`. Every item is tried as a label, value items
// included (they never equal one). The scan ends with the kids' corner, the last label.
void ReadServices(TMyThread& thread, const text::TextList& items, std::size_t j) {
  RowFields& fields = thread.State().RowFields;
  if (thread.Terminated()) return;
  if (MarkFirstService(fields, items[j + 1]) == kKidsCornerField) return;
  for (std::size_t k = 2; k <= kLastServiceOffset; ++k) {
    if (thread.Terminated()) return;
    if (j + k + 1 >= items.size()) return;  // a label needs a value item behind it
    const int field = MarkService(fields, text::TrimView(items[j + k]), items[j + k + 1]);
    if (field == kKidsCornerField) return;
  }
}

// Fills the line from the member whose name is item j, if it is one that is read.
void ReadMember(TMyThread& thread, const text::TextList& items, std::size_t j) {
  const std::string_view name = text::TrimView(items[j]);
  for (const Member& member : kMembers) {
    if (!NameFits(member, name)) continue;
    if (j + 1 >= items.size()) return;  // a name without a value item stores nothing
    RowFields& fields = thread.State().RowFields;
    switch (member.store) {
      case Store::Value:
        fields[member.field] = MemberValue(items[j + 1]);
        break;
      case Store::AppendHalfWidth:
        fields[member.field] += text::Trim(text::ToHalfWidth(MemberValue(items[j + 1])));
        break;
      case Store::Services:
        ReadServices(thread, items, j);
        break;
    }
    return;
  }
}

// The shop numbers of the prefecture's list at `url`, in answer order, duplicates
// kept: the value behind every "shopNo" item. The list answer (195 bytes a shop) and its
// items are released when this returns, before any shop is fetched.
text::TextList ListShopNumbers(TMyThread& thread, const std::string& url) {
  // Only the records of the shops are followed by the run's pause, not the list.
  const text::TextList items = FirstLineItems(thread.FetchPage(url, false));
  text::TextList shopNumbers;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + 1 < items.size() && text::TrimView(items[i]) == "shopNo") {
      shopNumbers.push_back(Unquote(items[i + 1]));
    }
    if (thread.Terminated()) break;
  }
  return shopNumbers;
}

}  // namespace

void CollectAu(TMyThread& thread) {
  RunState& state = thread.State();
  state.ShopDone = 0;
  state.ShopTotal = 0;

  const std::string& code = state.PrefectureCodes[state.PrefectureIndex];
  const std::string url =
      thread.BaseUrl() + std::string(kStoreLocatorPath) + "?prefecture=" + code + "&locale=ja";
  const text::TextList shopNumbers = ListShopNumbers(thread, url);

  if (shopNumbers.empty() || thread.Terminated()) {
    thread.ShowStatus();
    return;
  }
  state.ShopTotal = static_cast<int>(shopNumbers.size());
  for (const std::string& shopNumber : shopNumbers) {
    CollectAuShop(thread, shopNumber);
    ++state.ShopDone;
    thread.ShowStatus();
    if (state.ShopDone >= state.ShopTotal || thread.Terminated()) break;
  }
}

void CollectAuShop(TMyThread& thread, const std::string& shopNumber) {
  thread.ResetRow(kFieldCount, kFirstDashField, kLastDashField);

  // The shop number comes from the carrier's answer: encoded, it can only ever be the
  // value of shopId.
  const std::string encodedNumber = EncodeUrlComponent(shopNumber);
  const std::string url = thread.BaseUrl() + std::string(kStoreLocatorPath) +
                          "?shopId=" + encodedNumber + "&locale=ja";
  const text::TextList items = FirstLineItems(thread.FetchPage(url, true));

  for (std::size_t j = 0; j < items.size(); ++j) {
    ReadMember(thread, items, j);
    if (thread.Terminated()) break;
  }

  RowFields& fields = thread.State().RowFields;
  fields[kShopNumberField] = shopNumber;
  fields[kDetailPageField] = thread.BaseUrl() + std::string(kDetailPagePath) + encodedNumber;
  thread.WriteRow(kFieldCount);
}

int FindAuLabel(std::string_view label) {
  static const std::array<std::string, kServiceLabels.size()> kLabels = [] {
    std::array<std::string, kServiceLabels.size()> labels;
    for (std::size_t p = 0; p < labels.size(); ++p) {
      labels[p] = codepage::Sjis(kServiceLabels[p]);
    }
    return labels;
  }();
  for (std::size_t p = 0; p < kLabels.size(); ++p) {
    if (text::EqualsIgnoreCase(label, kLabels[p])) {
      return static_cast<int>(p) + kFirstLabelField;
    }
  }
  return -1;
}

}  // namespace corvane
