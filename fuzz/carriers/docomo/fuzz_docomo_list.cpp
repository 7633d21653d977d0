// docomo's list answers: the shop count and the listed shops of two list pages in a
// row, the values gathered on the first carried over to the second. The input is the
// first page, then optionally the second behind a byte 0xFF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "collectors/docomo/docomo_list.h"
#include "common/codepage.h"
#include "common/text.h"
#include "fuzz_support.h"

namespace {

namespace docomo = corvane::docomo;
namespace text = corvane::text;

// How many shops a page's items complete: every "fax_number" with an item behind it.
std::size_t CompletedShops(const text::TextList& items) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < items.size(); ++i) {
    if (text::TrimView(items[i]) == "fax_number") ++count;
  }
  return count;
}

void CheckPage(std::string_view answer, docomo::ListedShop& gathered) {
  static const std::string kPostalMark = corvane::codepage::Sjis("〒");
  const text::TextList items = text::FirstLineItems(text::Page(std::string(answer)));
  (void)docomo::ReadShopCount(items);
  const std::vector<docomo::ListedShop> shops = docomo::ReadListedShops(items, gathered);
  FUZZ_CHECK(shops.size() == CompletedShops(items));
  for (const docomo::ListedShop& shop : shops) {
    FUZZ_CHECK(shop.code.empty() || shop.code.ends_with("00"));
    FUZZ_CHECK(shop.postalCode.empty() ||
               (shop.postalCode.starts_with(kPostalMark) && shop.postalCode != kPostalMark));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto pages =
      corvane::fuzz::CutInput(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  docomo::ListedShop gathered;
  CheckPage(pages[0], gathered);
  CheckPage(pages[1], gathered);
  return 0;
}
