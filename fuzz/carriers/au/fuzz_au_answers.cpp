// au's answers: the same bytes read as a prefecture's list answer, as a shop's record
// answer and as a service label.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/au/au_answers.h"
#include "collectors/au/au_columns.h"
#include "common/text.h"
#include "fuzz_rows.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace au = corvane::au;
  namespace text = corvane::text;
  const std::string input(reinterpret_cast<const char*>(data), size);

  const text::TextList numbers = au::ReadShopNumbers(text::Page(input));
  if (!corvane::fuzz::IsWellFormedUtf8(input.substr(0, input.find_first_of("\r\n")))) {
    FUZZ_CHECK(numbers.empty());  // a first line that is not UTF-8 gives no items
  }

  corvane::Row row = corvane::fuzz::FreshRow(au::kColumns);
  // The caller fills these; the record never does.
  corvane::fuzz::MarkColumns(row, {au::kShopId, au::kDetailPage});
  au::ReadShopRecord(text::Page(input), row);
  FUZZ_CHECK(row.size() == au::kColumnCount);
  FUZZ_CHECK(corvane::fuzz::Untouched(row, au::kShopId));
  FUZZ_CHECK(corvane::fuzz::Untouched(row, au::kDetailPage));

  for (const std::string& label : {input, text::Utf8ToShiftJis(input)}) {
    const std::optional<au::ColumnIndex> column = au::FindServiceColumn(label);
    if (column) {
      FUZZ_CHECK(*column < au::kColumnCount);
      FUZZ_CHECK(*column != au::kShopId && *column != au::kDetailPage);
    }
  }
  return 0;
}
