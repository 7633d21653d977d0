#include "collectors/docomo/docomo_list.h"

#include "common/codepage.h"

namespace corvane::docomo {

namespace {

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
    const std::string_view name = text::TrimView(items[i]);
    const bool hasValue = i + 1 < items.size();
    if (name == "add_shop_code") {
      gathered = {};
      if (i > 0) gathered.code = ReadShopCode(items[i - 1]);
    } else if (name == "post_code" && hasValue) {
      const std::string postal = ReadMemberValue(items[i + 1]);
      // An empty value keeps the postal code read before it.
      if (!postal.empty()) gathered.postalCode = kPostalMark + postal;
    } else if (name == "fax_number" && hasValue) {
      gathered.faxNumber = ReadMemberValue(items[i + 1]);
      shops.push_back(gathered);
    }
  }
  return shops;
}

}  // namespace corvane::docomo
