// A fake docomo shop-search service over real HTTP on 127.0.0.1, the expected bytes of
// what a docomo run writes, and the rows the docomo parsers give.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/docomo/docomo_collector.h"
#include "collectors/docomo/docomo_columns.h"
#include "support/run_harness.h"

namespace corvane::testing {

// The request target of list page `page` of 東京都.
inline std::string ListTarget(int page) {
  return "/api/shopsearch/shoplist?limit=10&prefCode=13&page=" + std::to_string(page);
}

// The request target of a detail page; `encodedCode` as it stands in the address.
inline std::string DetailTarget(std::string_view encodedCode) {
  return "/shop_detail/" + std::string(encodedCode) + "/index.html";
}

// Answers every request target it was given with its body (sent as UTF-8 bytes), any
// other detail page with an empty page (a shop whose page says nothing of it, so that
// its line holds what the list gives), and any other target with the server's own 404
// and no body. Logs every target it receives.
class FakeDocomo {
 public:
  // Serves `body` at `target` with `status`.
  void Serve(const std::string& target, std::string body, int status = 200) {
    answers_[target] = Answer{status, std::move(body), false};
  }
  // Breaks the connection off after the first bytes of the answer at `target`.
  void BreakOff(const std::string& target) { answers_[target] = Answer{200, {}, true}; }

  void Start() {
    server_.Routes().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      const auto found = answers_.find(request.target);
      if (found == answers_.end()) {
        if (request.target.starts_with("/shop_detail/")) {
          response.set_content("<html></html>\n", "text/html; charset=UTF-8");
        } else {
          response.status = 404;
        }
        return;
      }
      const Answer& answer = found->second;
      response.status = answer.status;
      if (answer.breakOff) {
        response.set_content_provider(
            1000, "text/html; charset=UTF-8",
            [](std::size_t, std::size_t, httplib::DataSink& sink) {
              sink.write("<h1>", 4);
              return false;
            });
        return;
      }
      response.set_content(answer.body, "text/html; charset=UTF-8");
    });
    log_.Attach(server_.Routes());
    server_.Start();
  }

  std::string BaseUrl() const { return server_.BaseUrl(); }
  std::vector<std::string> Targets() const { return log_.Targets(); }

 private:
  struct Answer {
    int status = 200;
    std::string body;
    bool breakOff = false;
  };
  std::map<std::string, Answer> answers_;  // filled before Start, read-only after
  RequestLog log_;
  // Last, so that it stops (and waits for its handlers) before what they use goes.
  serve::LocalServer server_;
};

// Collects 東京都 (or the prefectures of `options`) from the service at `baseUrl`.
inline CollectedRun RunDocomo(const std::string& baseUrl, const RunOptions& options = {}) {
  return RunCollector(docomo::kCollector, baseUrl, options);
}

// One shop of a list page, as the list interface gives it.
struct ListPageShop {
  std::string code{};                  // the list's code, without "00"
  std::string postCode = "100-0001";
  std::string faxNumber = "03-0000-0000";
  bool hasFaxNumber = true;
};

// A list page in the list interface's shape: {"total":N,"shops":[{"shop_code":...},...]}.
inline std::string ListPage(int total, const std::vector<ListPageShop>& shops) {
  std::string page = "{\"total\":" + std::to_string(total) + ",\"shops\":[";
  for (std::size_t i = 0; i < shops.size(); ++i) {
    const ListPageShop& shop = shops[i];
    if (i > 0) page += ",";
    page += "{\"shop_code\":\"" + shop.code + "\",\"add_shop_code\":\"" + shop.code +
            "\",\"shop_name\":\"ドコモショップ\",\"post_code\":\"" + shop.postCode + "\"";
    if (shop.hasFaxNumber) page += ",\"fax_number\":\"" + shop.faxNumber + "\"";
    page += ",\"pref_code\":\"13\"}";
  }
  return page + "]}\n";
}

// Shops with the codes first, first + 1, ..., count of them.
inline std::vector<ListPageShop> NumberedShops(int first, int count) {
  std::vector<ListPageShop> shops;
  for (int code = first; code < first + count; ++code) shops.push_back({std::to_string(code)});
  return shops;
}

// The 13 columns of a docomo line, in UTF-8.
struct DocomoRow {
  std::string code{};
  std::string name{};
  std::string postalCode{};
  std::string address{};
  std::string telephone1{};
  std::string telephone2{};
  std::string fax{};
  std::string openingHours{};
  std::string holidays{};
  std::string facilities{};
  std::string latitude{};
  std::string longitude{};
  std::string url{};
};

// The row as a collector fills it, code page 932.
inline Row ToRow(const DocomoRow& row) {
  Row fields(docomo::kColumnCount);
  fields[docomo::kShopId] = Sj(row.code);
  fields[docomo::kName] = Sj(row.name);
  fields[docomo::kPostalCode] = Sj(row.postalCode);
  fields[docomo::kAddress] = Sj(row.address);
  fields[docomo::kTelephone1] = Sj(row.telephone1);
  fields[docomo::kTelephone2] = Sj(row.telephone2);
  fields[docomo::kFax] = Sj(row.fax);
  fields[docomo::kOpeningHours] = Sj(row.openingHours);
  fields[docomo::kHolidays] = Sj(row.holidays);
  fields[docomo::kFacilities] = Sj(row.facilities);
  fields[docomo::kLatitude] = Sj(row.latitude);
  fields[docomo::kLongitude] = Sj(row.longitude);
  fields[docomo::kPageUrl] = Sj(row.url);
  return fields;
}

// The header line of a docomo file, code page 932, with its CR LF.
inline std::string HeaderBytes() {
  return Sj(R"("ショップID","ショップ名","郵便番号","住所","電話番号1","電話番号2","FAX番号",)"
            R"("営業時間","定休日","対応設備","緯度（世界測地系）","経度（世界測地系）","詳細ページ")") +
         "\r\n";
}

// The line's bytes: every column in code page 932 between double quotes and followed
// by a comma, then CR LF.
inline std::string LineBytes(const DocomoRow& row) {
  std::string line;
  for (const std::string* field :
       {&row.code, &row.name, &row.postalCode, &row.address, &row.telephone1, &row.telephone2,
        &row.fax, &row.openingHours, &row.holidays, &row.facilities, &row.latitude,
        &row.longitude, &row.url}) {
    line += "\"" + Sj(*field) + "\",";
  }
  return line + "\r\n";
}

inline std::string CsvBytes(const std::vector<DocomoRow>& rows) {
  std::string csv = HeaderBytes();
  for (const DocomoRow& row : rows) csv += LineBytes(row);
  return csv;
}

// The line of a shop whose detail page brought nothing: the list's values and the
// page's address only.
inline DocomoRow ListOnlyRow(const std::string& baseUrl, const ListPageShop& shop) {
  DocomoRow row;
  row.code = shop.code + "00";
  row.postalCode = shop.postCode.empty() ? "" : "〒" + shop.postCode;
  row.fax = shop.hasFaxNumber ? shop.faxNumber : "";
  row.url = baseUrl + DetailTarget(row.code);
  return row;
}

// The status text after `done` of `total` shops of 東京都.
inline std::string Status(int done, int total) {
  return Sj("ドコモショップ - 東京都 取得中 " + std::to_string(done) + "件/" +
            std::to_string(total) + "件");
}

}  // namespace corvane::testing
