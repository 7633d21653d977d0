// Reading the answer of a SoftBank shop search: the items of its first line (cut by
// text::FirstLineItems), where a member's quoted name is one item and its value,
// beginning with the colon, is the next.
#pragma once

#include <cstddef>
#include <vector>

#include "common/text.h"

namespace corvane::softbank {

// The shop count: the value item behind the first item that begins with "item_"; 0
// without such an item or without a value behind it. The first member of an object
// stays in the item of its opening brace, so a count written as the answer's first
// member is not seen.
int ShopCount(const text::TextList& items);

// Where the shops begin: the position of every item that is "tel" (trimmed) and is not
// the last item, in order.
std::vector<std::size_t> ShopStarts(const text::TextList& items);

}  // namespace corvane::softbank
