// The answers of the three carriers' shop-search services, written the way each
// service writes them, for shops of the sample directory. Every answer is UTF-8, made
// when it is asked for.
//
//   docomo    a shop list of ten shops a page, one line of JSON; a detail page per shop,
//             HTML over many lines
//   au        the store locator's list of a prefecture and its record of one shop, each
//             one line of JSON
//   SoftBank  one search answer per prefecture, one line of JSON in which every non-ASCII
//             character is a "\u" escape and every "/" is escaped; a detail page per
//             shop, HTML over many lines
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sample_server/shop_directory.h"

namespace corvane::sample {

// Page `page` (from 1) of the docomo shop list of a prefecture, `limit` shops a page.
// A page beyond the last one lists no shop; the total is always there.
std::string DocomoShopList(const ShopDirectory& directory, const Prefecture& prefecture,
                           int page, int limit);
// The docomo list of a prefecture the service does not know: no shop at all.
std::string DocomoEmptyShopList(int page, int limit);
// The docomo detail page of a shop, reached at /shop_detail/<id>00/index.html.
std::string DocomoShopPage(const Shop& shop);

// The au store locator's list of the shops of a prefecture.
std::string AuStoreList(const ShopDirectory& directory, const Prefecture& prefecture);
// The au list of a prefecture the locator does not know.
std::string AuEmptyStoreList(std::string_view prefectureCode);
// The au store locator's record of one shop.
std::string AuStoreRecord(const Shop& shop);
// The au page of a shop that a line of the CSV file links to.
std::string AuShopPage(const Shop& shop);

// The SoftBank search answer for a prefecture: every shop counted in "item_count", at
// most `results` of them listed. A keyword that names no prefecture finds nothing.
std::string SoftBankSearch(const ShopDirectory& directory,
                           const std::optional<Prefecture>& prefecture, int results);
// The SoftBank detail page of a shop.
std::string SoftBankShopPage(const Shop& shop);

// The page of an address the service does not have.
std::string NotFoundPage();

}  // namespace corvane::sample
