#include "collectors/softbank/fake_softbank.h"

#include <filesystem>

#include "run/csv_file.h"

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
               if (onDetail_) onDetail_(id);
               const auto page = details_.find(id);
               if (page == details_.end()) {
                 response.status = 404;
                 return;
               }
               response.set_content(page->second, "text/html; charset=UTF-8");
             });
  server_.Start();
}

std::string SearchTarget(std::string_view keyword) {
  return std::string(kSearchPath) + "?keyword=" + std::string(keyword) +
         std::string(kSearchQueryTail);
}

Row::Row() {
  for (int field = 13; field <= 24; ++field) fields[field] = "－";
}

Row& Row::Set(int field, std::string utf8) {
  fields.at(field) = std::move(utf8);
  return *this;
}

std::string Line(const Row& row) {
  std::string line;
  for (const std::string& field : row.fields) line += "\"" + Sj(field) + "\",";
  return line + "\r\n";
}

std::string Csv(const std::vector<Row>& rows) {
  std::string csv = HeaderLine(Carrier::SoftBank) + "\r\n";
  for (const Row& row : rows) csv += Line(row);
  return csv;
}

std::string TokyoStatus(int done, int total) {
  return Sj("ソフトバンクショップ - 東京都 取得中 " + std::to_string(done) + "件/" +
            std::to_string(total) + "件");
}

std::string Fixture(std::string_view name) {
  return ReadBytes(std::filesystem::path(CORVANE_TEST_SOURCE_DIR) / "collectors" / "softbank" /
                   "fixtures" / name);
}

}  // namespace corvane::testing
