#include "collectors/docomo/docomo_list.h"

#include <array>
#include <optional>
#include <string_view>

#include "common/codepage.h"
#include "run/page_label.h"

namespace corvane::docomo {

namespace {

// What a list item is, known by its name (the item trimmed, compared whole).
enum class ListItem { ShopCode, PostalCode, FaxNumber };

constexpr std::array<PageLabel<ListItem>, 3> kListItems{{
    // Opens a shop: the item before it holds the shop's code.
    {"add_shop_code", ListItem::ShopCode},
    // Followed by the shop's postal code.
    {"post_code", ListItem::PostalCode},
    // Followed by the shop's fax number, the last value of a shop: it completes the shop.
    {"fax_number", ListItem::FaxNumber},
}};

// The kind of the item named `name`; nothing for an item that is not read.
std::optional<ListItem> FindListItem(std::string_view name) {
  for (const PageLabel<ListItem>& known : kListItems) {
    if (name == known.label) return known.meaning;
  }
  return std::nullopt;
}

// The shop code from the item before "add_shop_code", e.g. :[{"k":"1234567" or
// {"k":"7654321", with "00" appended; empty when the item holds no colon. The value is
// all that follows the first colon, with its double quotes removed: colons after the
// first stay.
std::string ReadShopCode(const std::string& item) {
  const std::string value = text::Remove(text::Utf8ToShiftJis(text::TrimView(item)), ":[");
  const std::size_t colon = text::Find(value, ":");
  if (colon == text::npos) return {};
  return text::Trim(text::Remove(value.substr(colon + 1), "\"")) + "00";
}

// A member's value from the item after its name, e.g. :"100-0001" gives 100-0001.
std::string ReadMemberValue(const std::string& item) {
  return text::PlainValue(text::Utf8ToShiftJis(item));
}

}  // namespace

int ReadShopCount(const text::TextList& items) {
  for (const std::string& item : items) {
    const std::string_view trimmed = text::TrimView(item);
    if (text::StartsWith(trimmed, "{\"to")) {
      const std::size_t colon = text::Find(trimmed, ":");
      if (colon == text::npos) return 0;
      return text::ToInteger(text::Trim(text::Remove(trimmed.substr(colon + 1), ",")));
    }
  }
  return 0;
}

std::vector<ListedShop> ReadListedShops(const text::TextList& items, ListedShop& gathered) {
  static const std::string kPostalMark = codepage::Sjis("〒");

  std::vector<ListedShop> shops;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::optional<ListItem> item = FindListItem(text::TrimView(items[i]));
    if (!item) continue;
    const bool hasValue = i + 1 < items.size();
    switch (*item) {
      case ListItem::ShopCode:
        gathered = {};
        if (i > 0) gathered.code = ReadShopCode(items[i - 1]);
        break;
      case ListItem::PostalCode:
        if (hasValue) {
          const std::string postal = ReadMemberValue(items[i + 1]);
          // An empty value keeps the postal code read before it.
          if (!postal.empty()) gathered.postalCode = kPostalMark + postal;
        }
        break;
      case ListItem::FaxNumber:
        if (hasValue) {
          gathered.faxNumber = ReadMemberValue(items[i + 1]);
          shops.push_back(gathered);
        }
        break;
    }
  }
  return shops;
}

}  // namespace corvane::docomo
