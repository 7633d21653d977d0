// What a carrier's collector is to the run. The run owns the loop: for every ticked
// prefecture it asks the collector for the shops, reads each one through it into a
// fresh row, reports progress, checks for a stop and writes the row. A collector only
// knows its carrier: its name, its columns, its addresses and how to read its answers.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace corvane {

// The initial value of a column that says "not offered" until the carrier says it is.
inline constexpr std::string_view kDash = "－";

// One column of a carrier's CSV file: its header name and the value a fresh row holds
// before the shop is read (empty or kDash), both UTF-8.
struct Column {
  std::string_view name;
  std::string_view initial = {};
};

// The fields of one shop's line, in code page 932, one per column.
using Row = std::vector<std::string>;

enum class Pause { After, None };

// What a page is, so that the run can tell whether it arrived whole: a JSON answer must
// be complete JSON, an HTML page must reach its "</html>".
enum class PageKind { Json, Html };

// Whether a page of that kind arrived whole: valid UTF-8 throughout, and complete JSON
// or an HTML page that reaches its "</html>" (in any case).
bool ArrivedWhole(std::string_view body, PageKind kind);

// The run's pages, as a collector sees them.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // The page at `url`, cut into lines; by default the run's pause follows the download.
  // No lines when the page could not be fetched. Once the run is asked to stop nothing
  // is fetched any more: the shop being read is then not written.
  virtual text::Page Fetch(const std::string& url, PageKind kind, Pause pause = Pause::After) = 0;
};

// The shops of one prefecture, in the order the carrier lists them.
class ShopListing {
 public:
  virtual ~ShopListing() = default;
  // The number of shops the carrier states for the prefecture.
  virtual int StatedCount() const = 0;
  // Reads the next listed shop into `row`, which holds the columns' initial values,
  // fetching whatever pages that takes (further list pages included). False, with `row`
  // unchanged, when the list has no further shop.
  virtual bool ReadNextShop(Row& row) = 0;
  // How many of the shops read had a record that never came to its end.
  virtual int ShopsWithoutEnd() const { return 0; }
};

// Where a shop stands on the map: the columns of its latitude and longitude, decimal
// degrees (WGS 84) as the carrier gives them.
struct MapPosition {
  std::size_t latitude;
  std::size_t longitude;
};

// A carrier as the run sees it: a description that each collector's folder gives once.
struct Collector {
  // The carrier's shops as the status line names them, e.g. "ドコモショップ" (UTF-8).
  std::string_view shopName;
  // scheme://host of the carrier's public service.
  std::string_view defaultBaseUrl;
  std::span<const Column> columns;
  // Lists the shops of the prefecture with code 1 to 47 from the service at `baseUrl`
  // (scheme://host[:port]); fetches the first list page. The listing uses `pages` for
  // every later page and must not outlive it.
  std::unique_ptr<ShopListing> (*listShops)(const std::string& baseUrl, int prefecture,
                                            PageSource& pages);
  // What some columns mean, by index into `columns`: the one that tells a shop from every
  // other shop of the carrier, the shop's name, and its map position (none when the
  // carrier gives no position).
  std::size_t idColumn = 0;
  std::size_t nameColumn = 0;
  std::optional<MapPosition> position = std::nullopt;
};

}  // namespace corvane
