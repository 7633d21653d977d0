#include "collectors/softbank/softbank.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/softbank/softbank_items.h"
#include "common/codepage.h"
#include "common/text.h"
#include "run/carrier.h"
#include "run/worker.h"

namespace corvane {

namespace {

using Fields = std::array<std::string, kRowFieldCount>;

// The SoftBank line: 28 fields, those from 13 to 24 (the facility flags) starting as "－".
constexpr int kFieldCount = 28;
constexpr int kFirstFlagField = 13;
constexpr int kLastFlagField = 24;

constexpr int kShopIdField = 0;
constexpr int kKanaField = 2;
constexpr int kTelField = 5;
constexpr int kFaxField = 6;
constexpr int kHoursField = 8;
constexpr int kCompanyField = 11;
constexpr int kParkingField = 12;
constexpr int kLatitudeField = 25;
constexpr int kLongitudeField = 26;
constexpr int kDetailPageField = 27;

constexpr std::string_view kDetailPagePath = "/shop/search/detail/";

// A "last_" value shorter than this is no date and is not kept.
constexpr std::size_t kMinLastValueSize = 9;

// A facility flag: keys that begin with `text`, or whose characters from the eighth on
// are `text` (the key names share a seven-character prefix such as "reserve").
struct FlagRule {
  bool fromEighth;
  std::string_view text;
  int field;
};

// Tested in this order, after the rules for the shop's own values.
constexpr std::array<FlagRule, 12> kFlagRules{{
    {true, "free_pa", 13},  // parking for wheelchair users
    {true, "free_ga", 14},  // entrance without steps
    {true, "free_re", 15},  // wheelchair-accessible toilet
    {false, "kids_", 16},   // kids' corner
    {false, "ipad_", 17},   // iPad
    {true, "_item10", 18},  // Apple Watch
    {true, "_item16", 19},  // Pepper
    {true, "_item3", 20},   // Y!mobile
    {true, "_item9", 21},   // smartphone adviser
    {true, "_item5", 22},   // fibre-line crew
    {false, "class", 23},   // smartphone classes
    {false, "repair", 24},  // iPhone / iPad repair service
}};

bool HasFromEighth(std::string_view key, std::string_view text) {
  constexpr std::size_t kEighth = 7;
  return key.size() >= kEighth + text.size() && key.substr(kEighth, text.size()) == text;
}

const FlagRule* MatchFlagRule(std::string_view key) {
  for (const FlagRule& rule : kFlagRules) {
    if (rule.fromEighth ? HasFromEighth(key, rule.text) : text::StartsWith(key, rule.text)) {
      return &rule;
    }
  }
  return nullptr;
}

// A value item with its quotes and colons removed, not yet trimmed at the end.
std::string Unquoted(std::string_view item) {
  return text::Remove(text::Remove(text::Trim(item), "\""), ":");
}

// The value of the first member of an object value, such as `:{"open":"10:00"` or
// `:{"lat":35.68`: the text behind the item's first colon and then behind the next one,
// without double quotes; nothing when either colon is missing.
std::optional<std::string> FirstMemberValue(std::string_view item) {
  const std::string trimmed = text::Trim(item);
  const std::size_t opening = text::Find(trimmed, ":");
  if (opening == text::npos) return std::nullopt;
  const std::string_view object = std::string_view(trimmed).substr(opening + 1);
  const std::size_t member = text::Find(object, ":");
  if (member == text::npos) return std::nullopt;
  return text::Remove(object.substr(member + 1), "\"");
}

// A day of the business hours: the key's value is an object whose first member holds
// the opening hours, and whose second member's value, three items behind the key, the
// last reception. A day whose last reception reads "00:00" is closed and is passed over.
void ReadBusinessHours(Fields& fields, const text::TextList& items, std::size_t key) {
  static const std::string kWaveDash = codepage::Sjis("\uFF5E");  // "～"
  static const std::string kLastReception = codepage::Sjis(" 最終受付");
  if (key + 3 >= items.size()) return;

  std::string hours;
  if (const auto opening = FirstMemberValue(items[key + 1])) {
    hours = text::Trim(text::ReplaceAll(*opening, "\\uff5e", kWaveDash));
  }
  const std::string lastReception =
      text::Remove(text::Remove(text::Remove(text::Trim(items[key + 3]), ":\""), "\""), "}");
  hours += kLastReception + text::Trim(lastReception);
  if (!text::Contains(lastReception, "00:00")) fields[kHoursField] = text::Trim(hours);
}

// The parking spaces, and whether they are free: the value item of the key before it
// says "0" when they are.
std::string Parking(const text::TextList& items, std::size_t key) {
  static const std::string kFree = codepage::Sjis("台 無料");
  static const std::string kCharged = codepage::Sjis("台 有料");
  static const std::string kNone = codepage::Sjis("無し");
  const std::string spaces = softbank::PlainValue(items[key + 1]);
  if (spaces != "0" && key > 1) {
    return spaces + (softbank::PlainValue(items[key - 1]) == "0" ? kFree : kCharged);
  }
  return kNone;
}

// The date of the shop's last update, "2019-04-01" of "2019-04-01 10:00:00"; kept only
// when it is long enough to be a date.
void ReadLastValue(Fields& fields, std::string_view item) {
  std::string value = softbank::PlainValue(item);
  if (const std::size_t blank = text::Find(value, " "); blank != text::npos) {
    value.resize(blank);
  }
  value = text::Trim(value);
  if (value.size() >= kMinLastValueSize) fields[kDetailPageField] = value;
}

// Applies the first key rule that the item at `index` matches. A rule that needs the
// value item does nothing for the last item of the list. Returns whether the key ends
// the shop ("last_..." or "dist").
bool ApplyKeyRule(Fields& fields, const text::TextList& items, std::size_t index) {
  static const std::string kYes = codepage::Sjis("有");
  const std::string key = text::Trim(items[index]);
  const bool hasValue = index + 1 < items.size();
  const std::string_view value = hasValue ? std::string_view(items[index + 1]) : "";

  if (text::StartsWith(key, "sort_")) {
    if (hasValue) {
      fields[kKanaField] =
          text::Trim(text::DecodeUnicodeEscapes(text::Remove(Unquoted(value), "}")));
    }
  } else if (key == "shop_id") {
    if (hasValue) fields[kShopIdField] = softbank::PlainValue(value);
  } else if (text::StartsWith(key, "tel")) {
    if (hasValue) fields[kTelField] = softbank::PlainValue(value);
  } else if (text::StartsWith(key, "fax")) {
    if (hasValue) fields[kFaxField] = softbank::PlainValue(value);
  } else if (text::StartsWith(key, "tue") || text::StartsWith(key, "fri")) {
    ReadBusinessHours(fields, items, index);
  } else if (text::StartsWith(key, "spare7")) {
    if (hasValue) fields[kCompanyField] = text::Trim(text::DecodeUnicodeEscapes(Unquoted(value)));
  } else if (text::StartsWith(key, "reserve_item7")) {
    if (hasValue) fields[kParkingField] = Parking(items, index);
  } else if (const FlagRule* flag = MatchFlagRule(key)) {
    if (hasValue && softbank::PlainValue(value) == "1") fields[flag->field] = kYes;
  } else if (key == "geo") {
    if (hasValue) {
      if (const auto latitude = FirstMemberValue(value)) {
        fields[kLatitudeField] = text::Trim(*latitude);
      }
    }
  } else if (key == "lon") {
    if (hasValue) fields[kLongitudeField] = text::Trim(text::Remove(Unquoted(value), "}"));
  } else if (text::StartsWith(key, "last_")) {
    if (hasValue) ReadLastValue(fields, value);
    return true;
  } else if (key == "dist") {
    return true;
  }
  return false;
}

}  // namespace

void BuildSoftBankRecord(TMyThread& thread, std::size_t start, const text::TextList& items) {
  thread.ResetRow(kFieldCount, kFirstFlagField, kLastFlagField);
  Fields& fields = thread.State().RowFields;

  // A shop's members run from its "tel" to its "last_..." or "dist"; a shop without
  // either runs on into the shops behind it.
  for (std::size_t i = start; i < items.size(); ++i) {
    const bool shopEnds = ApplyKeyRule(fields, items, i);
    if (shopEnds || thread.Terminated()) break;
  }

  // The shop id comes from the service and goes into a path: every byte that could
  // change the address is percent-encoded there. The id column keeps it as read.
  if (!fields[kShopIdField].empty()) {
    const std::string address = thread.BaseUrl() + std::string(kDetailPagePath) +
                                EncodeUrlComponent(fields[kShopIdField]) + "/";
    fields[kDetailPageField] = address;
    if (!thread.Terminated()) ReadSoftBankDetail(thread, address);
  }
  thread.WriteRow(kFieldCount);
}

}  // namespace corvane
