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
#include <utility>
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

// What the run's fetch of one page came to. Only an answer is handed on: a page that
// could not be fetched or was answered with an error status never reaches a collector,
// so no collector can read an error page as the carrier's answer.
struct FetchedPage {
  enum class Outcome {
    Answered,  // the carrier answered with a 2xx status: `status` and `page` hold it
    Failed,    // no usable answer: the transfer failed, or the status was not 2xx
    Stopped,   // the run is stopping: the page was not asked for, or was asked for in vain
  };
  Outcome outcome = Outcome::Failed;
  int status = 0;   // the answer's final HTTP status; 0 unless answered
  text::Page page;  // the answer cut into lines (none for an empty body); none unless answered

  static FetchedPage Answer(int status, text::Page page) {
    return {Outcome::Answered, status, std::move(page)};
  }
  static FetchedPage Failure() { return {Outcome::Failed, 0, {}}; }
  static FetchedPage Stop() { return {Outcome::Stopped, 0, {}}; }

  bool Answered() const { return outcome == Outcome::Answered; }
  bool Stopped() const { return outcome == Outcome::Stopped; }
};

// The run's pages, as a collector sees them.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // The page at `url` and its status; by default the run's pause follows the download.
  // Once the run is asked to stop nothing is fetched any more: the shop being read is
  // then not written (ShopRead::Stopped).
  virtual FetchedPage Fetch(const std::string& url, PageKind kind, Pause pause = Pause::After) = 0;
};

// What one read of a listing came to.
enum class ShopRead {
  Read,       // the next shop was read into the row
  ListEnded,  // the list has no further shop; the row is unchanged
  Stopped,    // a page the shop needed came back Stopped: the shop is not written
};

// The shops of one prefecture, in the order the carrier lists them.
class ShopListing {
 public:
  virtual ~ShopListing() = default;
  // The number of shops the carrier states for the prefecture.
  virtual int StatedCount() const = 0;
  // Reads the next listed shop into `row`, which holds the columns' initial values,
  // fetching whatever pages that takes (further list pages included). A page that
  // failed is read as a page without lines; one that came back Stopped ends the read.
  virtual ShopRead ReadNextShop(Row& row) = 0;
  // How many of the shops read had a record that never came to its end.
  virtual int ShopsWithoutEnd() const { return 0; }
};

// The `listShops` of a collector whose listing is made from the base address, the
// prefecture and the pages alone: ListingOf<AuListing>.
template <typename Listing>
std::unique_ptr<ShopListing> ListingOf(const std::string& baseUrl, int prefecture,
                                       PageSource& pages) {
  return std::make_unique<Listing>(baseUrl, prefecture, pages);
}

// Where a shop stands on the map: the columns of its latitude and longitude, decimal
// degrees (WGS 84) as the carrier gives them.
struct MapPosition {
  std::size_t latitude;
  std::size_t longitude;
};

// What some of a carrier's columns mean, by index into its columns: the one that tells a
// shop from every other shop of the carrier, the shop's name, and its map position (none
// when the carrier gives no position).
struct ColumnRoles {
  std::size_t id = 0;
  std::size_t name = 0;
  std::optional<MapPosition> position = std::nullopt;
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
  ColumnRoles roles = {};
};

}  // namespace corvane
