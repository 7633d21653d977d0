// A fake SoftBank shop-search service over real HTTP on 127.0.0.1, the expected lines of
// a SoftBank CSV file, and what the tests of the answer readers start from.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/softbank/softbank_collector.h"
#include "collectors/softbank/softbank_columns.h"
#include "serve/local_server.h"
#include "support/run_harness.h"

namespace corvane::testing {

inline constexpr std::string_view kSearchPath = "/shop/d/system/v1/api/shop-search/";
inline constexpr std::string_view kSearchQueryTail =
    "&type=place&sort=1&appleWatch=0&spadv=0&hikariadv=0&repair=0&nearStation=0"
    "&parking=0&kids=0&barrierFreeEntrance=0&results=1000&lat=34.6937481"
    "&lon=135.5021556&dist=2";

using DetailPages = std::map<std::string, std::string>;  // page by shop id
using DetailHook = std::function<void(const std::string& shopId)>;

class FakeSoftBank {
 public:
  // Answers every search with `search` and a detail page from `details` (404 for any
  // other shop id), calling `onDetail` before it answers a detail page.
  explicit FakeSoftBank(std::string search, DetailPages details = {}, DetailHook onDetail = {});
  std::string BaseUrl() const { return server_.BaseUrl(); }
  // Every request target received, in order.
  std::vector<std::string> Targets() const { return log_.Targets(); }

 private:
  std::string search_;
  DetailPages details_;
  DetailHook onDetail_;
  RequestLog log_;
  serve::LocalServer server_;
};

// Collects the prefectures of `options` (Tokyo unless told) from `service`.
CollectedRun RunSoftBank(const FakeSoftBank& service, const RunOptions& options = {});

// The target of the search for a keyword as it must be sent.
std::string SearchTarget(std::string_view keyword);
// The target of the search for Tokyo ("東京都").
std::string TokyoSearchTarget();

// The expected fields of one line, in UTF-8: the facility flags from the parking for
// wheelchair users to the repair service "－", the others empty.
struct ShopFields {
  std::array<std::string, softbank::kColumnCount> fields;
  ShopFields();
  ShopFields& Set(softbank::ColumnIndex column, std::string utf8);
  // The fields in code page 932, as a collector hands them over.
  Row Sjis() const;
};
std::vector<Row> Sjis(const std::vector<ShopFields>& rows);

// The row a shop is read into: the initial values of the SoftBank columns.
Row FreshRow();

// The lines of an answer or page as the run hands them over.
text::Page Lines(std::string_view page);
// The items of a search answer.
text::TextList Items(std::string_view answer);

// One data line as written: every field in code page 932, quoted, followed by a comma;
// CR LF at the end.
std::string Line(const ShopFields& row);
// A whole SoftBank CSV file: the header line and the lines of `rows`.
std::string Csv(const std::vector<ShopFields>& rows);

// The status text shown for `done` of `total` shops of Tokyo.
std::string TokyoStatus(int done, int total);

// The text of a fixture file under collectors/softbank/fixtures.
std::string Fixture(std::string_view name);

}  // namespace corvane::testing
