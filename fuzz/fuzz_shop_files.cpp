// The reading back of shop files (corvane-cli compare) on arbitrary bytes: the bytes are
// a table or there is a one-line reason why not; a table holds, for every shop, one
// value per column of its carrier in UTF-8; and a table compared with itself is the
// same, every shop unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/codepage.h"
#include "compare/comparison.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const compare::ReadTable read = compare::ReadShopTable(bytes);
  if (!read.table) {
    FUZZ_CHECK(!read.error.empty());
    FUZZ_CHECK(read.error.find('\n') == std::string_view::npos);
    return 0;
  }
  const compare::ShopTable& table = *read.table;
  FUZZ_CHECK(table.format == compare::DetectFormat(bytes));
  FUZZ_CHECK(table.carrier != nullptr || table.shops.empty());
  for (const compare::ShopValues& shop : table.shops) {
    FUZZ_CHECK(shop.size() == table.carrier->collector.columns.size());
    for (const std::string& value : shop) FUZZ_CHECK(codepage::IsUtf8(value));
  }
  const compare::Comparison same = compare::CompareShops(table, table);
  FUZZ_CHECK(same.Same());
  FUZZ_CHECK(same.unchanged == table.shops.size());
  FUZZ_CHECK(compare::TextReport(same).ends_with('\n'));
  return 0;
}
