// docomo's shop detail page: any page fills only the columns the page gives, and always
// the facilities.
#include <cstddef>
#include <cstdint>
#include <string>

#include "collectors/docomo/docomo_columns.h"
#include "collectors/docomo/docomo_shop.h"
#include "common/text.h"
#include "fuzz_rows.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace docomo = corvane::docomo;
  const corvane::text::Page page(std::string(reinterpret_cast<const char*>(data), size));
  corvane::Row row = corvane::fuzz::FreshRow(docomo::kColumns);
  // The list and the run fill these; the page never does.
  corvane::fuzz::MarkColumns(row, {docomo::kShopId, docomo::kPostalCode, docomo::kFax,
                                   docomo::kPageUrl});
  docomo::ReadShopPage(page, row);
  FUZZ_CHECK(row.size() == docomo::kColumnCount);
  for (const std::size_t column :
       {docomo::kShopId, docomo::kPostalCode, docomo::kFax, docomo::kPageUrl}) {
    FUZZ_CHECK(corvane::fuzz::Untouched(row, column));
  }
  return 0;
}
