// Reading the answers of the au store locator: the list of a prefecture's shop numbers
// and the JSON record of one shop. Both answers are JSON on one line; only that first
// line is read, converted to code page 932 as a whole before it is cut into items, so a
// first line that is not valid UTF-8 gives no items at all.
#pragma once

#include <optional>
#include <string_view>

#include "collectors/au/au_columns.h"
#include "common/text.h"
#include "run/collector.h"

namespace corvane::au {

// The shop numbers of a prefecture's list answer, in answer order, duplicates and
// leading zeros kept: the value behind every item that is "shopNo" once trimmed
// (compared with case). A quoted value loses its quotes and is not trimmed; a value
// without quotes keeps its colon (`:1234`). The answer's lines and items are released
// before this returns, so only the numbers are held while the shops are fetched.
text::TextList ReadShopNumbers(text::Page list);

// Fills `row` (fresh: the columns' initial values, code page 932) from the lines of one
// shop's record answer. The shop number and the detail page are not in the record and
// are left to the caller.
void ReadShopRecord(text::Page record, Row& row);

// The column of a service label of the record's services (code page 932, ASCII letters
// compared without regard to case), or nothing for a label that is not a service.
std::optional<ColumnIndex> FindServiceColumn(std::string_view label);

}  // namespace corvane::au
