// docomo's shop list: the list interface answers ten shops a page as JSON on one line.
// The line is not parsed as JSON; it is cut into items at commas (text::FirstLineItems)
// and the items are searched for a few member names:
//
//   {"total":25,"shops":[{"k":"1234567","add_shop_code":"...","post_code":"100-0001",
//    ...,"fax_number":"03-0000-0000",...},{...}]}
//
// The first page's first item states the number of shops of the prefecture. The item
// just before "add_shop_code" holds the shop's code, "post_code" and "fax_number" are
// followed by their values, and "fax_number" completes a shop.
#pragma once

#include <string>
#include <vector>

#include "common/text.h"

namespace corvane::docomo {

inline constexpr int kShopsPerPage = 10;

// What the list says of one shop, code page 932.
struct ListedShop {
  std::string code;        // the list's code with "00" appended; empty when none was read
  std::string postalCode;  // "〒" and the list's postal code; empty when none was read
  std::string faxNumber;

  bool operator==(const ListedShop&) const = default;
};

// The number of shops of the prefecture: the value of the first item that begins with
// {"to, e.g. {"total":25 gives 25; 0 when there is no such item or no number in it.
int ReadShopCount(const text::TextList& items);

// The shops of one list page's items, in the page's order: each "fax_number" that has a
// value item completes one. `gathered` holds the values read so far and is updated. Only
// an "add_shop_code" item empties it, so a value stays for every later shop until then:
// on this page, and on the next one when the same `gathered` is passed again.
std::vector<ListedShop> ReadListedShops(const text::TextList& items, ListedShop& gathered);

}  // namespace corvane::docomo
