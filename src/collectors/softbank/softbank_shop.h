// The fields of one shop read from the items of a SoftBank search answer.
#pragma once

#include <cstddef>

#include "common/text.h"
#include "run/collector.h"

namespace corvane::softbank {

// Reads the shop whose "tel" item stands at `start` into `row` (code page 932, holding
// the columns' initial values): its id, kana, telephone and fax numbers, business hours,
// operating company, parking, facility flags, position and the date of its last update
// (in the detail page column). A shop's members run from its "tel" to its "last_..." or
// "dist"; a shop without either ends where the next shop starts, at `end`, so that it
// never takes the values of the shops behind it. The values are taken as the answer
// writes them; the shop id is not encoded. False when the shop's members never come to
// an end.
bool ReadShop(const text::TextList& items, std::size_t start, std::size_t end, Row& row);

}  // namespace corvane::softbank
