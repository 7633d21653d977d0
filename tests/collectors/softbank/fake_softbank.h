// A fake SoftBank shop-search service over real HTTP on 127.0.0.1, and the expected
// lines of a SoftBank CSV file.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// The target of the search for a keyword as it must be sent.
std::string SearchTarget(std::string_view keyword);

// The expected fields of one line, in UTF-8: fields 13 to 24 "－", the others empty.
struct Row {
  std::array<std::string, 28> fields;
  Row();
  Row& Set(int field, std::string utf8);
};

// One data line as written: every field in code page 932, quoted, followed by a comma;
// CR LF at the end.
std::string Line(const Row& row);
// A whole SoftBank CSV file: the header line and the lines of `rows`.
std::string Csv(const std::vector<Row>& rows);

// The status text shown for `done` of `total` shops of Tokyo.
std::string TokyoStatus(int done, int total);

// The text of a fixture file under collectors/softbank/fixtures.
std::string Fixture(std::string_view name);

}  // namespace corvane::testing
