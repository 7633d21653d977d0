// docomo: the shop list interface, ten shops a page as one line of JSON, and one HTML
// detail page per shop.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "sample_server/answer_text.h"
#include "sample_server/carriers/docomo/docomo_service.h"
#include "sample_server/service_requests.h"

namespace corvane::sample::docomo {

namespace {

// Upper bound for the page size; ListPage and EmptyListPage clamp limit to 0..100 and echo the
// clamped value, so limit=500 answers "limit":100.
constexpr int kMaxLimit = 100;

// Used both in the list's shop_name and, HTML-escaped, in the detail page.
std::string ShopName(const Shop& shop) { return "ドコモショップ" + shop.place + "店"; }

std::string Hours(std::string_view opens, std::string_view closes) {
  return std::string(opens) + "～" + std::string(closes);
}

std::string ListEntry(const Shop& shop) {
  // Region and street join directly; the building follows a full-width space only when there is
  // one.
  std::string address = shop.region + shop.street;
  if (!shop.building.empty()) address += "　" + shop.building;
  // Latitude and longitude go in through Raw, unquoted, so their text must already be a JSON
  // number; tel_number carries the free-call number.
  return JsonObject()
      .Text("shop_code", shop.id)
      .Text("add_shop_code", "01")
      .Text("shop_name", ShopName(shop))
      .Text("shop_kana", "ドコモショップ" + shop.placeKana + "テン")
      .Text("post_code", shop.postalCode)
      .Text("address", address)
      .Text("tel_number", shop.freeCall)
      .Text("fax_number", shop.fax)
      .Text("business_hours", Hours(shop.opens, shop.closes))
      .Raw("latitude", shop.latitude)
      .Raw("longitude", shop.longitude)
      .Json();
}

std::string ShopList(int total, int page, int limit, const std::string& shops) {
  // Every member is raw; total counts the prefecture's listed shops whatever page is asked for.
  return JsonObject()
      .Raw("total", std::to_string(total))
      .Raw("page", std::to_string(page))
      .Raw("limit", std::to_string(limit))
      .Raw("shops", "[" + shops + "]")
      .Json();
}

// A title block of the basic information: the title on a line of its own, then the
// value lines, closed by `closing` ("</p>" or "</div>").
std::string TitleBlock(std::string_view title, std::string_view opening,
                       const std::vector<std::string>& lines, std::string_view closing) {
  std::string block = "    <p class=\"store-basic-information-0002-title\">\n      ";
  block += title;
  block += "\n    </p>\n    ";
  block += opening;
  block += '\n';
  // Each line but the last ends in "<br>", so two lines give "a<br>" and "b" on lines of their
  // own.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    block += "      " + lines[i] + (i + 1 < lines.size() ? "<br>\n" : "\n");
  }
  block += "    ";
  block += closing;
  block += '\n';
  return block;
}

struct FacilityRow {
  std::string_view name;
  Feature feature;
};

// Row order of the facility table; each feature shows the ○ mark when the shop has it, or "－".
constexpr std::array<FacilityRow, 8> kFacilities{{
    {"無料", kFreeParking},
    {"有料※2", kPaidParking},
    {"キッズコーナー", kKidsCorner},
    {"バリアフリートイレ", kAccessibleToilet},
    {"段差のない出入口", kStepFreeEntrance},
    {"手話サポート", kSignLanguage},
    {"外国語対応", kForeignLanguage},
    {"スマホ教室", kClasses},
}};

std::string FacilityTable(const Shop& shop) {
  std::string table =
      "  <table class=\"store-facility-table\">\n"
      "    <thead>\n"
      "      <tr><th>設備</th><th>対応状況</th></tr>\n"
      "    </thead>\n"
      "    <tbody>\n";
  for (const FacilityRow& row : kFacilities) {
    table += "      <tr>\n        <th>";
    table += row.name;
    table += "</th>\n        <td>\n          ";
    table += shop.Has(row.feature) ? "<span class=\"icon-available\">○</span>" : "－";
    table += "\n        </td>\n      </tr>\n";
  }
  return table + "    </tbody>\n  </table>\n";
}

// Page `page` (from 1) of the shop list of a prefecture, `limit` shops a page. A page
// beyond the last one lists no shop; the total is always there.
std::string ListPage(const ShopDirectory& directory, const Prefecture& prefecture, int page,
                     int limit) {
  // A negative limit becomes 0, and a limit of 0 lists no shop; page is not clamped and is echoed
  // as asked.
  limit = std::clamp(limit, 0, kMaxLimit);
  const int total = directory.ListedShops(prefecture);
  std::string shops;
  if (page >= 1 && limit >= 1) {
    // Positions are 1-based and computed in long so that page times limit cannot overflow int.
    // With a total of 13 and a limit of 10, page 2 lists 11 to 13. Page 3 starts at 21, past the
    // last position 13, so its list is empty.
    const long first = static_cast<long>(page - 1) * limit + 1;
    const long last = std::min<long>(total, first + limit - 1);
    for (long position = first; position <= last; ++position) {
      if (!shops.empty()) shops += ',';
      shops += ListEntry(directory.ListedShop(prefecture, static_cast<int>(position)));
    }
  }
  return ShopList(total, page, limit, shops);
}

// The list of a prefecture the service does not know: no shop at all.
std::string EmptyListPage(int page, int limit) {
  // Total is zero, page is echoed, and limit is clamped as in ListPage.
  return ShopList(0, page, std::clamp(limit, 0, kMaxLimit), "");
}

// The detail page of a shop, reached at /shop_detail/<id>00/index.html.
std::string DetailPage(const Shop& shop) {
  // The name is HTML-escaped once and reused in the title, description, breadcrumb and heading.
  const std::string name = HtmlText(ShopName(shop));
  std::vector<std::string> address = {shop.region, shop.street};
  if (!shop.building.empty()) address.push_back(shop.building);
  // Weekdays close at closes, weekends and holidays at lateCloses.
  const std::vector<std::string> hours = {
      "<span class=\"day\">平日</span>" + Hours(shop.opens, shop.closes),
      "<span class=\"day\">土日祝</span>" + Hours(shop.opens, shop.lateCloses)};
  // The second line falls back to a fixed note when the shop has no notice.
  const std::vector<std::string> holidays = {
      shop.holidays, shop.notice.empty() ? "※臨時休業日はお知らせをご確認ください。" : shop.notice};

  // The first two digits of the seven-digit shop id serve as the prefCode of the breadcrumb's list
  // link.
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"ja\">\n"
      "<head>\n"
      "<meta charset=\"UTF-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + name + " | ショップ詳細 | NTTドコモ</title>\n"
      "<meta name=\"description\" content=\"" + name +
      "の住所、営業時間、定休日、設備をご案内します。\">\n"
      "<link rel=\"stylesheet\" href=\"/shop_detail/css/style.css\">\n"
      "<script src=\"/shop_detail/js/common.js\" defer></script>\n"
      "</head>\n"
      "<body>\n"
      "<header class=\"site-header\">\n"
      "  <a class=\"site-logo\" href=\"/\">ドコモショップ検索</a>\n"
      "</header>\n"
      "<nav class=\"breadcrumb\">\n"
      "  <ol>\n"
      "    <li><a href=\"/\">トップ</a></li>\n"
      "    <li><a href=\"/shoplist/?prefCode=" + shop.id.substr(0, 2) + "\">" +
      std::string(shop.prefecture.name) + "</a></li>\n"
      "    <li>" + name + "</li>\n"
      "  </ol>\n"
      "</nav>\n"
      "<main class=\"store-detail\">\n"
      "  <div class=\"store-header\">\n"
      "    <h1 class=\"store-header-name\">" + name + "</h1>\n"
      "    <p class=\"store-header-kana\">ドコモショップ" + shop.placeKana + "テン</p>\n"
      "  </div>\n"
      "  <div class=\"store-basic-information-0002\">\n";
  // The address block uses a <p> wrapper, while the hours and holiday blocks below use a <div>.
  page += TitleBlock("住所", "<p class=\"store-basic-information-0002-text\">", address, "</p>");
  page +=
      "    <div class=\"store-basic-information-0002-tel\">\n"
      "      <a class=\"shoptel-text\" href=\"tel:" + shop.freeCall + "\">" + shop.freeCall + "/" +
      shop.telephone + "</a>\n"
      "    </div>\n";
  page += TitleBlock("営業時間", "<div class=\"store-basic-information-0002-text\">", hours,
                     "</div>");
  page += TitleBlock("定休日", "<div class=\"store-basic-information-0002-text\">", holidays,
                     "</div>");
  // The query separator is written &amp; because it sits inside an HTML attribute.
  page +=
      "    <p class=\"store-basic-information-0002-map\">\n"
      "      <a class=\"store-map-link\"\n"
      "         href=\"https://www.google.co.jp/maps?latlong=" + shop.latitude + "," +
      shop.longitude + "&amp;zoom=17\"\n"
      "         target=\"_blank\" rel=\"noopener\">地図を見る</a>\n"
      "    </p>\n"
      "  </div>\n";
  page += FacilityTable(shop);
  page +=
      "  <p class=\"store-note\">※2 提携駐車場をご利用ください。</p>\n"
      "</main>\n"
      "<footer class=\"site-footer\">\n"
      "  <ul class=\"prefecture-links\">\n";
  // Footer links to each prefecture's list, e.g. "/shoplist/?prefCode=13".
  page += PrefectureLinks("/shoplist/?prefCode=", "", "    ");
  page +=
      "  </ul>\n"
      "  <p class=\"copyright\">&copy; NTT DOCOMO, INC. All Rights Reserved.</p>\n"
      "</footer>\n"
      "</body>\n"
      "</html>\n";
  return page;
}

// /api/shopsearch/shoplist?limit=10&prefCode=13&page=2
// /shop_detail/130000100/index.html  (the shop id followed by "00")
void AddRoutes(httplib::Server& routes, const ShopDirectory& directory) {
  routes.Get("/api/shopsearch/shoplist", [&directory](const httplib::Request& request,
                                                      httplib::Response& response) {
    // page and limit default to 1 and 10 when absent; if either gives no value, AnswerBadRequest
    // answers instead.
    const auto page = NumberParameter(request, "page", 1);
    const auto limit = NumberParameter(request, "limit", 10);
    if (!page || !limit) return AnswerBadRequest(response);
    // An unknown prefCode still gets a normal empty list, not an error.
    const auto prefecture = PrefectureParameter(request, "prefCode");
    response.set_content(prefecture ? ListPage(directory, *prefecture, *page, *limit)
                                    : EmptyListPage(*page, *limit),
                         kJson);
  });
  // The capture is the seven-digit shop id ahead of the "00", so /shop_detail/130000100/index.html
  // carries 1300001.
  AddShopPages(routes, R"(/shop_detail/(\d{7})00/index\.html)", directory, DetailPage);
}

// A query fragment ending in "&", e.g. code 13 gives "prefCode=13&".
std::string ListTarget(int code) { return "prefCode=" + TwoDigitCode(code) + "&"; }

std::string ShopTarget(std::string_view id) {
  // Matches the route pattern above: the id followed by "00".
  return "/shop_detail/" + std::string(id) + "00/index.html";
}

// The shop code and the "00" of the detail page's address.
std::string ServiceShopId(std::string_view id) { return std::string(id) + "00"; }

}  // namespace

// Of the three carriers here, only this one supplies ServiceShopId, the id with its "00" suffix.
const SampleCarrier kService = {"docomo", AddRoutes, ListTarget, ShopTarget, ServiceShopId};

}  // namespace corvane::sample::docomo
