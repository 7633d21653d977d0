// The detail page of a SoftBank shop: the heading, the postal code and the address of
// its meta lines, the access description of its structured data, and the holidays and
// temporary notices of its table.
#pragma once

#include "common/text.h"
#include "run/collector.h"

namespace corvane::softbank {

// Reads the page's lines (UTF-8 as received) into the name, postal code, address,
// access, holidays and notice columns of `row` (code page 932); a column the page does
// not fill keeps its value, and a later line of the same kind wins. Nothing behind the
// shop's table is read.
void ReadDetailPage(const text::Page& page, Row& row);

}  // namespace corvane::softbank
