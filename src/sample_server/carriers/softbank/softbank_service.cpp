// SoftBank: one search answer per prefecture, one line of JSON that writes every
// non-ASCII character as a "\u" escape, and one HTML detail page per shop.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "common/url.h"
#include "sample_server/answer_text.h"
#include "sample_server/carriers/softbank/softbank_service.h"
#include "sample_server/service_requests.h"

namespace corvane::sample::softbank {

namespace {

// The point the search ranks from; "dist" is a shop's distance from it.
constexpr double kSearchLatitude = 34.6937481;
// Distance measures every shop from this point; the point only fills "dist".
constexpr double kSearchLongitude = 135.5021556;

std::string ShopName(const Shop& shop) { return "ソフトバンク" + shop.place; }

// Flags are the quoted strings "1" and "0", not JSON booleans.
std::string Flag(bool value) { return value ? "\"1\"" : "\"0\""; }
// Wraps text in quotes without escaping, so it suits only text with no quote or backslash, such as
// the digits from to_string.
std::string Quoted(std::string_view ascii) {
  std::string quoted(1, '"');
  quoted += ascii;
  return quoted += '"';
}

// Kilometres from the search point, two decimals.
std::string Distance(const Shop& shop) {
  // A flat approximation: a degree of latitude is 111.32 km, and a degree of longitude is 111.32
  // km times the cosine of the shop's latitude. A shop one degree due north of the point gives
  // "111.32".
  constexpr double kKilometresPerDegree = 111.32;
  // std::stod throws std::invalid_argument when the text starts with no number.
  const double latitude = std::stod(shop.latitude);
  const double north = (latitude - kSearchLatitude) * kKilometresPerDegree;
  const double east = (std::stod(shop.longitude) - kSearchLongitude) * kKilometresPerDegree *
                      std::cos(latitude * 3.14159265358979 / 180);
  char text[64];
  // Two decimals; SearchEntry writes this with Raw, so "dist" is an unquoted number.
  std::snprintf(text, sizeof text, "%.2f", std::hypot(north, east));
  return text;
}

// The hours of each day of the week; a day the shop is closed every week opens never and
// takes its last customer at 00:00.
std::string BusinessHours(const Shop& shop) {
  constexpr std::array<std::string_view, 7> kDays = {"mon", "tue", "wed", "thu",
                                                     "fri", "sat", "sun"};
  // Only this exact holiday text closes Wednesdays; any other text keeps all seven days open.
  const bool closedOnWednesdays = shop.holidays == "毎週水曜日";
  JsonObject week(Escaping::Ascii);
  for (const std::string_view day : kDays) {
    JsonObject hours(Escaping::Ascii);
    if (day == "wed" && closedOnWednesdays) {
      hours.Text("open", "").Text("last", "00:00");
    } else if (day == "fri" || day == "sat" || day == "sun") {
      hours.Text("open", shop.opens + "～" + shop.lateCloses).Text("last", shop.lateLastReception);
    } else {
      hours.Text("open", shop.opens + "～" + shop.closes).Text("last", shop.lastReception);
    }
    week.Raw(day, hours.Json());
  }
  return week.Json();
}

std::string Position(const Shop& shop) {
  // lat and lon are raw, so the shop's text must already be a JSON number.
  return JsonObject(Escaping::Ascii).Raw("lat", shop.latitude).Raw("lon", shop.longitude).Json();
}

std::string SearchEntry(const Shop& shop) {
  std::string address = shop.region + shop.street;
  if (!shop.building.empty()) address += "　" + shop.building;
  // Ascii escaping also turns every "/" of the url into "\/"; shop_cd is the id after an "S", e.g.
  // "S1300001".
  return JsonObject(Escaping::Ascii)
      .Text("shop_cd", "S" + shop.id)
      .Text("tel", shop.telephone)
      .Text("fax", shop.fax)
      .Text("shop_id", shop.id)
      .Text("shop_name", ShopName(shop))
      .Text("sort_name", "ソフトバンク" + shop.placeKana)
      .Text("address", address)
      .Raw("business_hours", BusinessHours(shop))
      .Text("spare7", shop.company)
      .Raw("reserve_item6", Flag(shop.Has(kPaidParking)))
      .Raw("reserve_item7", Quoted(std::to_string(shop.parkingSpaces)))
      .Raw("barrierfree_parking", Flag(shop.Has(kAccessibleParking)))
      .Raw("barrierfree_gate", Flag(shop.Has(kStepFreeEntrance)))
      .Raw("barrierfree_restroom", Flag(shop.Has(kAccessibleToilet)))
      .Raw("kids_corner", Flag(shop.Has(kKidsCorner)))
      .Raw("ipad_sales", Flag(shop.Has(kIpad)))
      .Raw("reserve_item10", Flag(shop.Has(kAppleWatch)))
      .Raw("reserve_item16", Flag(shop.Has(kRobotSales)))
      .Raw("reserve_item3", Flag(shop.Has(kSecondBrand)))
      .Raw("reserve_item9", Flag(shop.Has(kAdviser)))
      .Raw("reserve_item5", Flag(shop.Has(kFibre)))
      .Raw("class_room", Flag(shop.Has(kClasses)))
      .Raw("repair_service", Flag(shop.Has(kRepair)))
      .Text("url", "https://www.softbank.jp/shop/search/detail/" + shop.id + "/")
      .Raw("geo", Position(shop))
      .Text("last_update", shop.updated)
      .Raw("dist", Distance(shop))
      .Json();
}

// The shop's table: one line of rows, holidays written over two lines with </br>.
std::string DetailTable(const Shop& shop) {
  // Rows are joined with no line break between them; the table text ends with a single newline.
  const auto row = [](std::string_view title, const std::string& value) {
    return "<tr><th class=\"detail-table-th\">" + std::string(title) +
           "</th><td class=\"detail-table-td\">" + value + "</td></tr>";
  };
  // The postal code line comes first, then region and street, then the building after a full-width
  // space when there is one.
  std::string address = "〒" + shop.postalCode + "<br>" + HtmlText(shop.region + shop.street);
  if (!shop.building.empty()) address += "　" + HtmlText(shop.building);
  std::string table = "      " + row("住所", address);
  table += row("営業時間", shop.opens + "～" + shop.closes + "（金・土・日は" + shop.lateCloses + "まで）");
  table += row("定休日", HtmlText(shop.holidays) + "</br>（年末年始は営業時間が変わります）");
  // The temporary-information row appears only when the shop has a notice.
  if (!shop.notice.empty()) table += row("臨時情報", HtmlText(shop.notice));
  return table + "\n";
}

// The detail page of a shop.
std::string DetailPage(const Shop& shop) {
  // The HTML-escaped name goes into the title, meta tags, breadcrumb and heading; the ld+json
  // block instead gets the unescaped name through JsonString in Utf8 mode.
  const std::string name = HtmlText(ShopName(shop));
  const std::string address = HtmlText(shop.region + shop.street +
                                       (shop.building.empty() ? "" : "　" + shop.building));
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"ja\">\n"
      "<head>\n"
      "  <meta charset=\"UTF-8\">\n"
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "  <title>" + name + " | ショップ検索 | ソフトバンク</title>\n"
      "  <meta name=\"description\" content=\"" + name +
      "の店舗情報です。営業時間、定休日、アクセスをご案内します。\">\n"
      "  <meta property=\"og:title\" content=\"" + name + "\">\n"
      "  <meta property=\"business:contact_data:postal_code\" content=\"" + shop.postalCode + "\">\n"
      "  <meta property=\"business:contact_data:street_address\" content=\"" + address + "\">\n"
      "  <meta property=\"business:contact_data:country_name\" content=\"Japan\">\n"
      "  <link rel=\"stylesheet\" href=\"/shop/common/css/detail.css\">\n"
      "  <script type=\"application/ld+json\">\n"
      "  {\n"
      "    \"@context\": \"https://schema.org\",\n"
      "    \"@type\": \"MobilePhoneStore\",\n"
      "    \"name\": " + JsonString(ShopName(shop), Escaping::Utf8) + ",\n"
      "    \"telephone\": \"" + shop.telephone + "\",\n"
      "    \"description\": " + JsonString(shop.access, Escaping::Utf8) + ",\n"
      "    \"address\": {\n"
      "      \"@type\": \"PostalAddress\",\n"
      "      \"postalCode\": \"" + shop.postalCode + "\",\n"
      "      \"addressRegion\": \"" + std::string(shop.prefecture.name) + "\"\n"
      "    }\n"
      "  }\n"
      "  </script>\n"
      "</head>\n"
      "<body>\n"
      "  <header class=\"header\"><a href=\"/\">SoftBank</a></header>\n"
      "  <ol class=\"breadcrumb\"><li><a href=\"/shop/\">ショップ検索</a></li><li>" + name +
      "</li></ol>\n"
      "  <main class=\"shop-detail\">\n"
      "    <h1 class=\"shop-detail-name\">" + name + "</h1>\n"
      "    <p class=\"shop-detail-lead\">iPhone・Androidの購入、機種変更、各種お手続きを承ります。</p>\n"
      "    <table class=\"detail-table\">\n";
  page += DetailTable(shop);
  page +=
      "    </table>\n"
      "    <section class=\"nearby\">\n"
      "      <h1 class=\"nearby-title\">ほかの都道府県のショップ</h1>\n"
      "      <ul class=\"prefecture-links\">\n";
  // Links to each prefecture's list, e.g. "/shop/search/list/?pref=13".
  page += PrefectureLinks("/shop/search/list/?pref=", "", "        ");
  page +=
      "      </ul>\n"
      "    </section>\n"
      "  </main>\n"
      "  <footer class=\"footer\"><small>&copy; SoftBank Corp.</small></footer>\n"
      "</body>\n"
      "</html>\n";
  return page;
}

}  // namespace

std::string SearchAnswer(const ShopDirectory& directory,
                         const std::optional<Prefecture>& prefecture, int results) {
  // Without a prefecture, found and listed are both 0, so the loop never dereferences the empty
  // optional.
  const int found = prefecture ? directory.ListedShops(*prefecture) : 0;
  // item_count stays the full count while results only caps the entries. With 25 shops, results=10
  // lists 10, results=1000 lists 25, and a negative value lists none.
  const int listed = std::clamp(results, 0, found);
  std::string items;
  for (int position = 1; position <= listed; ++position) {
    if (!items.empty()) items += ',';
    items += SearchEntry(directory.ListedShop(*prefecture, position));
  }
  // The answer always carries status OK and page 1, also when nothing is found.
  return JsonObject(Escaping::Ascii)
      .Text("status", "OK")
      .Raw("item_count", std::to_string(found))
      .Raw("page", "1")
      .Raw("items", "[" + items + "]")
      .Json();
}

namespace {

// /shop/d/system/v1/api/shop-search/?keyword=%E6%9D%B1%E4%BA%AC%E9%83%BD&...&results=1000&...
// /shop/search/detail/1300001/
void AddRoutes(httplib::Server& routes, const ShopDirectory& directory) {
  routes.Get("/shop/d/system/v1/api/shop-search/", [&directory](const httplib::Request& request,
                                                                httplib::Response& response) {
    // results defaults to 1000; AnswerBadRequest answers when it gives no value.
    const auto results = NumberParameter(request, "results", 1000);
    if (!results) return AnswerBadRequest(response);
    // The keyword is matched as a prefecture name, not a code.
    const auto prefecture = PrefectureNamed(request.get_param_value("keyword"));
    response.set_content(SearchAnswer(directory, prefecture, *results), kJson);
  });
  // The capture is the seven-digit shop id; unlike docomo's pages, no suffix follows it.
  AddShopPages(routes, R"(/shop/search/detail/(\d{7})/)", directory, DetailPage);
}

std::string ListTarget(int code) {
  // The search keyword is the prefecture's name, form-encoded and followed by "&";
  // PrefectureOfCode must find the code.
  return "keyword=" + url::EncodeFormValue(PrefectureOfCode(code)->name) + "&";
}

std::string ShopTarget(std::string_view id) {
  // The path that the detail route registered in AddRoutes matches.
  return "/shop/search/detail/" + std::string(id) + "/";
}

}  // namespace

const SampleCarrier kService = {"softbank", AddRoutes, ListTarget, ShopTarget};

}  // namespace corvane::sample::softbank
