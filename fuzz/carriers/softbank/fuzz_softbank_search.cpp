// SoftBank's search answer: the count, where the shops begin, and every shop read into
// a fresh row as the collector does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "collectors/softbank/softbank_columns.h"
#include "collectors/softbank/softbank_search.h"
#include "collectors/softbank/softbank_shop.h"
#include "common/text.h"
#include "fuzz_rows.h"
#include "fuzz_support.h"

namespace {

// A shop without an end runs on to the answer's end, so an answer of many such shops
// takes time that grows with the square of its size; a few dozen shops are enough.
constexpr std::size_t kShopsRead = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace softbank = corvane::softbank;
  namespace text = corvane::text;
  const text::TextList items =
      text::FirstLineItems(text::Page(std::string(reinterpret_cast<const char*>(data), size)));

  (void)softbank::ShopCount(items);
  const std::vector<std::size_t> starts = softbank::ShopStarts(items);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    FUZZ_CHECK(starts[k] + 1 < items.size());
    FUZZ_CHECK(text::TrimView(items[starts[k]]) == "tel");
    if (k > 0) FUZZ_CHECK(starts[k - 1] < starts[k]);
  }

  const corvane::Row fresh = corvane::fuzz::FreshRow(softbank::kColumns);
  for (std::size_t k = 0; k < std::min(starts.size(), kShopsRead); ++k) {
    corvane::Row row = fresh;
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : items.size();
    softbank::ReadShop(items, starts[k], end, row);
    FUZZ_CHECK(row.size() == softbank::kColumnCount);
  }
  // From the first item on, whatever it is.
  corvane::Row row = fresh;
  softbank::ReadShop(items, 0, items.size(), row);
  FUZZ_CHECK(row.size() == softbank::kColumnCount);
  return 0;
}
