// au: the store locator answers the list of a prefecture and the record of one shop at
// the same address, each as one line of JSON.
#include <array>
#include <string>

#include "sample_server/answer_text.h"
#include "sample_server/carriers/au/au_service.h"
#include "sample_server/service_requests.h"

namespace corvane::sample::au {

namespace {

std::string StoreName(const Shop& shop) { return "auショップ " + shop.place; }

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string ListEntry(const Shop& shop) {
  return JsonObject()
      .Text("shopId", shop.id)
      .Text("shopNo", shop.id)
      .Text("storeNameDisp", StoreName(shop))
      .Text("prefectureCd", shop.id.substr(0, 2))
      .Text("address1", shop.region)
      .Text("latitude", shop.latitude)
      .Text("longitude", shop.longitude)
      .Json();
}

std::string StoreList(std::string_view prefectureCode, int count, const std::string& stores) {
  return JsonObject()
      .Text("prefecture", prefectureCode)
      .Text("locale", "ja")
      .Raw("count", std::to_string(count))
      .Raw("stores", "[" + stores + "]")
      .Json();
}

// The services, as the locator lists them: a label and whether the shop offers it. The
// kids' corner comes last.
std::string Services(const Shop& shop) {
  return JsonObject()
      .Raw("iPhone", "true")
      .Raw("最寄り駅からのルート", "true")
      .Raw("電話番号（有料）", Bool(!shop.telephone.empty()))
      .Raw("iPad 取扱い", Bool(shop.Has(kIpad)))
      .Raw("iPhone・iPad修理サービス", Bool(shop.Has(kRepair)))
      .Raw("故障受付", "true")
      .Raw("料金収納", Bool(shop.Has(kPayments)))
      .Raw("下取り受付", Bool(shop.Has(kTradeIn)))
      .Raw("スマートフォン・タブレット教室", Bool(shop.Has(kClasses)))
      .Raw("手話サポート", Bool(shop.Has(kSignLanguage)))
      .Raw("外国語通訳応対", Bool(shop.Has(kForeignLanguage)))
      .Raw("外国語スタッフ応対 ※", Bool(shop.Has(kForeignLanguage) && shop.Has(kAdviser)))
      .Raw("駐車場有", Bool(shop.parkingSpaces > 0))
      .Raw("駐車場台数", "false")
      .Raw("障がい者用駐車場", Bool(shop.Has(kAccessibleParking)))
      .Raw("バリアフリー出入口", Bool(shop.Has(kStepFreeEntrance)))
      .Raw("バリアフリートイレ", Bool(shop.Has(kAccessibleToilet)))
      .Raw("キッズコーナー", Bool(shop.Has(kKidsCorner)))
      .Json();
}

// The store locator's list of the shops of a prefecture.
std::string PrefectureStores(const ShopDirectory& directory, const Prefecture& prefecture) {
  const int count = directory.ListedShops(prefecture);
  std::string stores;
  for (int position = 1; position <= count; ++position) {
    if (!stores.empty()) stores += ',';
    stores += ListEntry(directory.ListedShop(prefecture, position));
  }
  return StoreList(TwoDigitCode(prefecture.code), count, stores);
}

// The list of a prefecture the locator does not know.
std::string NoStores(std::string_view prefectureCode) {
  return StoreList(prefectureCode, 0, "");
}

// The store locator's record of one shop.
std::string StoreRecord(const Shop& shop) {
  std::string street = shop.street;
  if (!shop.building.empty()) street += "　" + shop.building;
  return JsonObject()
      .Text("locale", "ja")
      .Text("shopId", shop.id)
      .Text("shopNo", shop.id)
      .Text("storeNameDisp", StoreName(shop))
      .Text("storeNameKana", "エーユーショップ " + shop.placeKana)
      .Text("zipCode", shop.postalCode)
      .Text("prefectureCd", shop.id.substr(0, 2))
      .Text("address1", shop.region)
      .Text("address2", street)
      .Text("freeCall", shop.freeCall)
      .Text("tel", shop.telephone)
      .Text("businessHoursStr", shop.opens + "～" + shop.closes)
      .Text("closedHoliday", shop.holidays)
      .Text("temporaryBusinessHours", shop.notice)
      .Text("latitude", shop.latitude)
      .Text("longitude", shop.longitude)
      .Text("parkingnum", std::to_string(shop.parkingSpaces))
      .Raw("servicesRaw", Services(shop))
      .Text("shopType", "au")
      .Text("updated", shop.updated.substr(0, 10))
      .Json();
}

// The page of a shop that a line of the CSV file links to.
std::string ShopPage(const Shop& shop) {
  const std::string name = HtmlText(StoreName(shop));
  return "<!DOCTYPE html>\n"
         "<html lang=\"ja\">\n"
         "<head>\n"
         "<meta charset=\"UTF-8\">\n"
         "<title>" + name + " | auショップ検索 | au</title>\n"
         "</head>\n"
         "<body>\n"
         "<h1>" + name + "</h1>\n"
         "<dl class=\"store-info\">\n"
         "  <dt>住所</dt><dd>〒" + shop.postalCode + " " + shop.region + shop.street + " " +
         shop.building + "</dd>\n"
         "  <dt>電話番号</dt><dd>" + shop.freeCall + "</dd>\n"
         "  <dt>営業時間</dt><dd>" + shop.opens + "～" + shop.closes + "</dd>\n"
         "  <dt>定休日</dt><dd>" + shop.holidays + "</dd>\n"
         "</dl>\n"
         "</body>\n"
         "</html>\n";
}

// /bin/wcm/au-com/storelocator.json?prefecture=13&locale=ja   the shops of a prefecture
// /bin/wcm/au-com/storelocator.json?shopId=1300001&locale=ja  the record of one shop
// /storelocator/detail/?shopId=1300001                        the shop's page
void AddRoutes(httplib::Server& routes, const ShopDirectory& directory) {
  routes.Get("/bin/wcm/au-com/storelocator.json", [&directory](const httplib::Request& request,
                                                               httplib::Response& response) {
    if (request.has_param("shopId")) {
      const auto shop = directory.FindShop(request.get_param_value("shopId"));
      if (!shop) {
        response.status = 404;
        response.set_content("{\"error\":\"store not found\"}", kJson);
        return;
      }
      response.set_content(StoreRecord(*shop), kJson);
    } else if (request.has_param("prefecture")) {
      const auto prefecture = PrefectureParameter(request, "prefecture");
      response.set_content(prefecture ? PrefectureStores(directory, *prefecture)
                                      : NoStores(request.get_param_value("prefecture")),
                           kJson);
    } else {
      AnswerBadRequest(response);
    }
  });
  routes.Get("/storelocator/detail/", [&directory](const httplib::Request& request,
                                                   httplib::Response& response) {
    const auto shop = directory.FindShop(request.get_param_value("shopId"));
    if (!shop) return AnswerNotFound(response);
    response.set_content(ShopPage(*shop), kHtml);
  });
}

std::string ListTarget(int code) { return "prefecture=" + TwoDigitCode(code) + "&"; }

// The store locator's record of the shop; a run asks for its page only in a CSV line.
std::string ShopTarget(std::string_view id) {
  return "storelocator.json?shopId=" + std::string(id) + "&";
}

}  // namespace

const SampleCarrier kService = {"au", AddRoutes, ListTarget, ShopTarget};

}  // namespace corvane::sample::au
