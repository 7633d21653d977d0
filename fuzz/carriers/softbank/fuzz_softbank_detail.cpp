// SoftBank's shop detail page: any page fills only the name, postal code, address,
// access, holidays and notice columns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "collectors/softbank/softbank_columns.h"
#include "collectors/softbank/softbank_detail.h"
#include "common/text.h"
#include "fuzz_rows.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace softbank = corvane::softbank;
  const corvane::text::Page page(std::string(reinterpret_cast<const char*>(data), size));
  corvane::Row row = corvane::fuzz::FreshRow(softbank::kColumns);
  // The search answer and the collector fill these; the page never does.
  constexpr std::array kOthers{softbank::kShopId, softbank::kNameKana, softbank::kTel,
                               softbank::kFax,    softbank::kHours,    softbank::kCompany,
                               softbank::kParking, softbank::kLatitude, softbank::kLongitude,
                               softbank::kDetailPageOrUpdate};
  for (const std::size_t column : kOthers) corvane::fuzz::MarkColumns(row, {column});
  softbank::ReadDetailPage(page, row);
  FUZZ_CHECK(row.size() == softbank::kColumnCount);
  for (const std::size_t column : kOthers) FUZZ_CHECK(corvane::fuzz::Untouched(row, column));
  return 0;
}
