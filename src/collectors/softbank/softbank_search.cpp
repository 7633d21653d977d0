#include "collectors/softbank/softbank_search.h"

#include <string_view>

namespace corvane::softbank {

namespace {

// The item that opens a shop, and the start of the item that precedes the shop count.
constexpr std::string_view kShopStartKey = "tel";
constexpr std::string_view kCountKeyPrefix = "item_";

}  // namespace

int ShopCount(const text::TextList& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (text::StartsWith(text::TrimView(items[i]), kCountKeyPrefix)) {
      return i + 1 < items.size() ? text::ToInteger(text::PlainValue(items[i + 1])) : 0;
    }
  }
  return 0;
}

std::vector<std::size_t> ShopStarts(const text::TextList& items) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (text::TrimView(items[i]) == kShopStartKey) starts.push_back(i);
  }
  return starts;
}

}  // namespace corvane::softbank
