// docomo's shop detail page. The page is HTML, read line by line: each line is known by
// the first three characters of its trimmed text, and a value is taken from that line
// or from the lines that follow it.
//
//   <h1 ...>shop name</h1>                           the shop name
//   <p class="store-basic-information-0002-title">   a title block: the title on the next
//   住所</p>                                          line, its value on the lines after
//   <p>東京都千代田区<br>                              that, up to a closing div, a "-tel"
//   丸の内１－１</p>                                   line (address only) or 18 lines
//   </div>
//   <a class="shoptel-text" ...>03-1111-2222/0120-000-000</a>
//   href="https://maps.example/?latlong=35.68,139.76&z=16"
//   <th>駐車場</th>                                    a facility row; present when the
//   <td>                                              line two below holds "○"
//   ○</td>
//
// Lines are read one after the other whatever block they stand in, so a line inside a
// title block is also read for what it is itself, and a later line of a kind replaces
// what an earlier one gave.
#pragma once

#include "common/text.h"
#include "run/collector.h"

namespace corvane::docomo {

// Reads a shop's detail page (its lines, UTF-8 as received) into `row`, which holds one
// field per docomo column: the name, address, telephone numbers, opening hours,
// holidays and map position the page gives, and the facilities it marks as present
// (the facilities column is always set, empty when none is marked). Every other column
// keeps its value.
void ReadShopPage(const text::Page& page, Row& row);

}  // namespace corvane::docomo
