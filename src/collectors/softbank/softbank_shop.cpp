#include "collectors/softbank/softbank_shop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "collectors/softbank/softbank_columns.h"
#include "common/codepage.h"

namespace corvane::softbank {

namespace {

// A "last_" value shorter than this is no date and is not kept.
constexpr std::size_t kMinLastValueSize = 9;

// How a rule's name is compared with a key (the item trimmed).
enum class Match {
  Whole,       // the key is the name
  Start,       // the key begins with the name
  FromEighth,  // the key's characters from the eighth on begin with the name: such keys
               // share a seven-character prefix such as "reserve" or "barrier"
};

// What a key's rule takes into its column.
enum class Take {
  Plain,          // the value item, plain (text::PlainValue)
  Kana,           // the value decoded from its "\u" escapes, without "}"
  BusinessHours,  // a day's hours from the object behind the key, unless it is closed
  Company,        // the value decoded from its "\u" escapes
  Parking,        // the spaces and whether they are free, or "無し"
  Flag,           // "有" when the value is 1
  Latitude,       // the first member of the object behind the key
  Longitude,      // the value without "}"
  LastUpdate,     // the date of the last update, when it is one; ends the shop
  End,            // nothing; ends the shop
};

struct KeyRule {
  Match match;
  std::string_view name;
  Take take;
  ColumnIndex column;
};

// Tested in this order; only the first rule that fits applies to a key.
constexpr std::array<KeyRule, 24> kKeyRules{{
    // "sort_name": the shop's name in kana, which the shops are sorted by.
    {Match::Start, "sort_", Take::Kana, kNameKana},
    // The shop's id, which its detail page's address is made of.
    {Match::Whole, "shop_id", Take::Plain, kShopId},
    // The telephone number; its "tel" item also opens the shop.
    {Match::Start, "tel", Take::Plain, kTel},
    // The fax number.
    {Match::Start, "fax", Take::Plain, kFax},
    // Two days of the business hours; a later day that is open replaces an earlier one.
    {Match::Start, "tue", Take::BusinessHours, kHours},
    {Match::Start, "fri", Take::BusinessHours, kHours},
    // "spare7": the company that runs the shop.
    {Match::Start, "spare7", Take::Company, kCompany},
    // "reserve_item7": the parking spaces, behind "reserve_item6", which says they are paid.
    {Match::Start, "reserve_item7", Take::Parking, kParking},
    // The facility flags, from the parking for wheelchair users to the repair service:
    // "barrierfree_parking", "barrierfree_gate", "barrierfree_restroom", "kids_corner",
    // "ipad_sales", "reserve_item10", "reserve_item16", "reserve_item3", "reserve_item9",
    // "reserve_item5", "class_room" and "repair_service".
    {Match::FromEighth, "free_pa", Take::Flag, kAccessibleParking},
    {Match::FromEighth, "free_ga", Take::Flag, kStepFreeEntrance},
    {Match::FromEighth, "free_re", Take::Flag, kAccessibleToilet},
    {Match::Start, "kids_", Take::Flag, kKidsCorner},
    {Match::Start, "ipad_", Take::Flag, kIpad},
    {Match::FromEighth, "_item10", Take::Flag, kAppleWatch},
    {Match::FromEighth, "_item16", Take::Flag, kPepper},
    {Match::FromEighth, "_item3", Take::Flag, kYmobile},
    {Match::FromEighth, "_item9", Take::Flag, kSmartphoneAdviser},
    {Match::FromEighth, "_item5", Take::Flag, kFibreCrew},
    {Match::Start, "class", Take::Flag, kSmartphoneClass},
    {Match::Start, "repair", Take::Flag, kRepairService},
    // "geo": the position, latitude first ("lat"), then longitude as a key of its own.
    {Match::Whole, "geo", Take::Latitude, kLatitude},
    {Match::Whole, "lon", Take::Longitude, kLongitude},
    // "last_update", the shop's last member but the distance.
    {Match::Start, "last_", Take::LastUpdate, kDetailPageOrUpdate},
    // The distance from the search's point, the shop's last member.
    {Match::Whole, "dist", Take::End, kColumnCount},
}};

bool HasFromEighth(std::string_view key, std::string_view text) {
  constexpr std::size_t kEighth = 7;
  return key.size() >= kEighth + text.size() && key.substr(kEighth, text.size()) == text;
}

bool Fits(const KeyRule& rule, std::string_view key) {
  switch (rule.match) {
    case Match::Whole:
      return key == rule.name;
    case Match::Start:
      return text::StartsWith(key, rule.name);
    case Match::FromEighth:
      return HasFromEighth(key, rule.name);
  }
  return false;
}

const KeyRule* FindKeyRule(std::string_view key) {
  for (const KeyRule& rule : kKeyRules) {
    if (Fits(rule, key)) return &rule;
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
// last reception. A day whose last reception reads "00:00" is closed and gives nothing.
std::optional<std::string> BusinessHours(const text::TextList& items, std::size_t key) {
  static const std::string kWaveDash = codepage::Sjis("\uFF5E");  // "～"
  static const std::string kLastReception = codepage::Sjis(" 最終受付");
  if (key + 3 >= items.size()) return std::nullopt;

  std::string hours;
  if (const auto opening = FirstMemberValue(items[key + 1])) {
    hours = text::Trim(text::ReplaceAll(*opening, "\\uff5e", kWaveDash));
  }
  const std::string lastReception =
      text::Remove(text::Remove(text::Remove(text::Trim(items[key + 3]), ":\""), "\""), "}");
  hours += kLastReception + text::Trim(lastReception);
  if (text::Contains(lastReception, "00:00")) return std::nullopt;
  return text::Trim(hours);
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

// The date of the shop's last update, "2019-04-01" of "2019-04-01 10:00:00"; nothing
// when it is too short to be a date.
std::optional<std::string> LastUpdate(std::string_view item) {
  std::string value = text::PlainValue(item);
  if (const std::size_t blank = text::Find(value, " "); blank != text::npos) {
    value.resize(blank);
  }
  value = text::Trim(value);
  if (value.size() < kMinLastValueSize) return std::nullopt;
  return value;
}

// What `rule` takes from the value item behind the key at `key`, which it has; nothing
// when it leaves its column as it is.
std::optional<std::string> TakenValue(const KeyRule& rule, const text::TextList& items,
                                      std::size_t key) {
  static const std::string kYes = codepage::Sjis("有");
  const std::string_view value = items[key + 1];
  switch (rule.take) {
    case Take::Plain:
      return text::PlainValue(value);
    case Take::Kana:
      return text::Trim(
          text::DecodeUnicodeEscapes(text::Remove(QuotesAndColonsRemoved(value), "}")));
    case Take::Company:
      return text::Trim(text::DecodeUnicodeEscapes(QuotesAndColonsRemoved(value)));
    case Take::Parking:
      return Parking(items, key);
    case Take::Flag:
      if (text::PlainValue(value) == "1") return kYes;
      return std::nullopt;
    case Take::Latitude:
      if (const auto latitude = FirstMemberValue(value)) return text::Trim(*latitude);
      return std::nullopt;
    case Take::Longitude:
      return text::Trim(text::Remove(QuotesAndColonsRemoved(value), "}"));
    case Take::LastUpdate:
      return LastUpdate(value);
    case Take::BusinessHours:  // reads the items behind the key itself
    case Take::End:
      return std::nullopt;
  }
  return std::nullopt;
}

// Applies the first key rule that the item at `index` fits. A rule that needs the value
// item does nothing for the last item of the list. Returns whether the key ends the
// shop ("last_..." or "dist").
bool ApplyKeyRule(Row& row, const text::TextList& items, std::size_t index) {
  const KeyRule* rule = FindKeyRule(text::TrimView(items[index]));
  if (rule == nullptr) return false;
  std::optional<std::string> taken;
  if (rule->take == Take::BusinessHours) {
    taken = BusinessHours(items, index);
  } else if (index + 1 < items.size()) {
    taken = TakenValue(*rule, items, index);
  }
  if (taken) row[rule->column] = std::move(*taken);
  return rule->take == Take::LastUpdate || rule->take == Take::End;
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
