#include "collectors/softbank/softbank_shop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/softbank/softbank_columns.h"
#include "common/codepage.h"

namespace corvane::softbank {

namespace {

// A "last_" value shorter than this is no date and is not kept.
constexpr std::size_t kMinLastValueSize = 9;

// A facility flag: keys that begin with `text`, or whose characters from the eighth on
// are `text` (the key names share a seven-character prefix such as "reserve").
struct FlagRule {
  bool fromEighth;
  std::string_view text;
  ColumnIndex column;
};

// Tested in this order, after the rules for the shop's own values.
constexpr std::array<FlagRule, 12> kFlagRules{{
    {true, "free_pa", kAccessibleParking}, {true, "free_ga", kStepFreeEntrance},
    {true, "free_re", kAccessibleToilet},  {false, "kids_", kKidsCorner},
    {false, "ipad_", kIpad},               {true, "_item10", kAppleWatch},
    {true, "_item16", kPepper},            {true, "_item3", kYmobile},
    {true, "_item9", kSmartphoneAdviser},  {true, "_item5", kFibreCrew},
    {false, "class", kSmartphoneClass},    {false, "repair", kRepairService},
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

// A value item trimmed, with its quotes and colons removed, but unlike text::PlainValue
// not trimmed again: a blank that stood behind the colon stays in front.
std::string QuotesAndColonsRemoved(std::string_view item) {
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
void ReadBusinessHours(Row& row, const text::TextList& items, std::size_t key) {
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
  if (!text::Contains(lastReception, "00:00")) row[kHours] = text::Trim(hours);
}

// The parking spaces, and whether they are free: the value item of the key before it
// says "0" when they are.
std::string Parking(const text::TextList& items, std::size_t key) {
  static const std::string kFree = codepage::Sjis("台 無料");
  static const std::string kCharged = codepage::Sjis("台 有料");
  static const std::string kNone = codepage::Sjis("無し");
  const std::string spaces = text::PlainValue(items[key + 1]);
  if (spaces != "0" && key > 1) {
    return spaces + (text::PlainValue(items[key - 1]) == "0" ? kFree : kCharged);
  }
  return kNone;
}

// The date of the shop's last update, "2019-04-01" of "2019-04-01 10:00:00"; kept only
// when it is long enough to be a date.
void ReadLastValue(Row& row, std::string_view item) {
  std::string value = text::PlainValue(item);
  if (const std::size_t blank = text::Find(value, " "); blank != text::npos) {
    value.resize(blank);
  }
  value = text::Trim(value);
  if (value.size() >= kMinLastValueSize) row[kDetailPage] = value;
}

// Applies the first key rule that the item at `index` matches. A rule that needs the
// value item does nothing for the last item of the list. Returns whether the key ends
// the shop ("last_..." or "dist").
bool ApplyKeyRule(Row& row, const text::TextList& items, std::size_t index) {
  static const std::string kYes = codepage::Sjis("有");
  const std::string_view key = text::TrimView(items[index]);
  const bool hasValue = index + 1 < items.size();
  const std::string_view value = hasValue ? std::string_view(items[index + 1]) : "";

  if (text::StartsWith(key, "sort_")) {
    if (hasValue) {
      row[kNameKana] = text::Trim(
          text::DecodeUnicodeEscapes(text::Remove(QuotesAndColonsRemoved(value), "}")));
    }
  } else if (key == "shop_id") {
    if (hasValue) row[kShopId] = text::PlainValue(value);
  } else if (text::StartsWith(key, "tel")) {
    if (hasValue) row[kTel] = text::PlainValue(value);
  } else if (text::StartsWith(key, "fax")) {
    if (hasValue) row[kFax] = text::PlainValue(value);
  } else if (text::StartsWith(key, "tue") || text::StartsWith(key, "fri")) {
    ReadBusinessHours(row, items, index);
  } else if (text::StartsWith(key, "spare7")) {
    if (hasValue) {
      row[kCompany] = text::Trim(text::DecodeUnicodeEscapes(QuotesAndColonsRemoved(value)));
    }
  } else if (text::StartsWith(key, "reserve_item7")) {
    if (hasValue) row[kParking] = Parking(items, index);
  } else if (const FlagRule* flag = MatchFlagRule(key)) {
    if (hasValue && text::PlainValue(value) == "1") row[flag->column] = kYes;
  } else if (key == "geo") {
    if (hasValue) {
      if (const auto latitude = FirstMemberValue(value)) row[kLatitude] = text::Trim(*latitude);
    }
  } else if (key == "lon") {
    if (hasValue) row[kLongitude] = text::Trim(text::Remove(QuotesAndColonsRemoved(value), "}"));
  } else if (text::StartsWith(key, "last_")) {
    if (hasValue) ReadLastValue(row, value);
    return true;
  } else if (key == "dist") {
    return true;
  }
  return false;
}

}  // namespace

bool ReadShop(const text::TextList& items, std::size_t start, std::size_t end, Row& row) {
  end = std::min(end, items.size());
  for (std::size_t i = start; i < end; ++i) {
    if (ApplyKeyRule(row, items, i)) return true;
  }
  return false;
}

}  // namespace corvane::softbank
