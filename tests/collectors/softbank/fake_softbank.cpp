/*
 * Runs a fake SoftBank service on a local HTTP server and builds the values the SoftBank tests
 * expect. The constructor attaches the request log, answers every search with one fixed body, and
 * serves detail pages looked up by the decoded shop id. It registers all routes before it starts
 * the server. ShopFields holds the expectations in UTF-8 and, like Line and Csv, turns them into
 * code page 932 with Sj.
 */
#include "collectors/softbank/fake_softbank.h"

#include <filesystem>

#include "run/csv_lines.h"

namespace corvane::testing {

FakeSoftBank::FakeSoftBank(std::string search, DetailPages details, DetailHook onDetail)
    : search_(std::move(search)), details_(std::move(details)), onDetail_(std::move(onDetail)) {
  httplib::Server& routes = server_.Routes();
  log_.Attach(routes);
  routes.Get(std::string(kSearchPath),
             [this](const httplib::Request&, httplib::Response& response) {
               response.set_content(search_, "application/json; charset=UTF-8");
             });
  // The server hands the path over decoded, so a page is found by the shop id as read.
  routes.Get(R"(/shop/search/detail/(.+)/)",
             [this](const httplib::Request& request, httplib::Response& response) {
               const std::string id = request.matches[1];
               // The hook runs before the lookup, so it is also called for ids that end up with a
               // 404.
               if (onDetail_) onDetail_(id);
               const auto page = details_.find(id);
               if (page == details_.end()) {
                 response.status = 404;
                 return;
               }
               response.set_content(page->second, "text/html; charset=UTF-8");
             });
  // Starts only after every route is registered and every member has been initialised by the
  // initialiser list.
  server_.Start();
}

CollectedRun RunSoftBank(const FakeSoftBank& service, const RunOptions& options) {
  return RunCollector(softbank::kCollector, service.BaseUrl(), options);
}

std::string SearchTarget(std::string_view keyword) {
  return std::string(kSearchPath) + "?keyword=" + std::string(keyword) +
         std::string(kSearchQueryTail);
}

// The keyword is passed already percent-encoded, because SearchTarget inserts it unchanged.
std::string TokyoSearchTarget() { return SearchTarget("%E6%9D%B1%E4%BA%AC%E9%83%BD"); }

ShopFields::ShopFields() {
  // The loop bounds are inclusive, so kRepairService is dashed too; every other column stays
  // empty.
  for (std::size_t column = softbank::kAccessibleParking; column <= softbank::kRepairService;
       ++column) {
    fields[column] = "－";
  }
}

ShopFields& ShopFields::Set(softbank::ColumnIndex column, std::string utf8) {
  // at() throws for an index outside the array instead of writing past it; returning *this lets
  // calls be chained.
  fields.at(column) = std::move(utf8);
  return *this;
}

Row ShopFields::Sjis() const {
  Row row;
  for (const std::string& field : fields) row.push_back(Sj(field));
  return row;
}

std::vector<Row> Sjis(const std::vector<ShopFields>& rows) {
  std::vector<Row> converted;
  for (const ShopFields& row : rows) converted.push_back(row.Sjis());
  return converted;
}

Row FreshRow() {
  Row row;
  // Fields follow the order of kColumns, each set to its initial value in code page 932.
  for (const Column& column : softbank::kColumns) row.push_back(Sj(column.initial));
  return row;
}

text::Page Lines(std::string_view page) { return text::Page(std::string(page)); }

text::TextList Items(std::string_view answer) { return text::FirstLineItems(Lines(answer)); }

std::string Line(const ShopFields& row) {
  std::string line;
  // Every field, the last one included, is followed by a comma.
  for (const std::string& field : row.fields) line += "\"" + Sj(field) + "\",";
  return line + "\r\n";
}

std::string Csv(const std::vector<ShopFields>& rows) {
  // HeaderLine has no line end of its own, so CR LF is added here.
  std::string csv = HeaderLine(softbank::kColumns) + "\r\n";
  for (const ShopFields& row : rows) csv += Line(row);
  return csv;
}

std::string TokyoStatus(int done, int total) {
  return Sj("ソフトバンクショップ - 東京都 取得中 " + std::to_string(done) + "件/" +
            std::to_string(total) + "件");
}

std::string Fixture(std::string_view name) {
  return CarrierFixture("softbank", name);
}

}  // namespace corvane::testing
