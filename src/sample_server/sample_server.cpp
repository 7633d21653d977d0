#include "sample_server/sample_server.h"

#include <charconv>
#include <stdexcept>

#include "sample_server/carrier_answers.h"

namespace corvane::sample {

namespace {

constexpr const char* kJson = "application/json; charset=UTF-8";
constexpr const char* kHtml = "text/html; charset=UTF-8";

// The query parameter `name` as a whole decimal number; `fallback` when it is missing
// and none when it is not a number.
std::optional<int> NumberParameter(const httplib::Request& request, const char* name,
                                   int fallback) {
  if (!request.has_param(name)) return fallback;
  const std::string text = request.get_param_value(name);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A prefecture named by its code, "13" or "01"; none for anything else.
std::optional<Prefecture> PrefectureParameter(const httplib::Request& request, const char* name) {
  const std::string code = request.get_param_value(name);
  if (code.size() != 2) return std::nullopt;
  const auto number = NumberParameter(request, name, 0);
  return number ? PrefectureOfCode(*number) : std::nullopt;
}

void AnswerNotFound(httplib::Response& response) {
  response.status = 404;
  response.set_content(NotFoundPage(), kHtml);
}

void AnswerBadRequest(httplib::Response& response) {
  response.status = 400;
  response.set_content("{\"error\":\"bad request\"}", kJson);
}

ShopDirectory DirectoryOf(const SampleOptions& options) {
  if (options.shopsNationwide) {
    return ShopDirectory(NationwideShopCounts(*options.shopsNationwide), options.edition,
                         options.rareCharacters);
  }
  return ShopDirectory(options.shopsPerPrefecture, options.edition, options.rareCharacters);
}

}  // namespace

SampleServer::SampleServer(const SampleOptions& options)
    : directory_(DirectoryOf(options)), server_(options.tls) {
  httplib::Server& routes = server_.Routes();
  AddDocomoRoutes(routes);
  AddAuRoutes(routes);
  AddSoftBankRoutes(routes);
  // Anything else is a page the services do not have.
  routes.Get(".*", [](const httplib::Request&, httplib::Response& response) {
    AnswerNotFound(response);
  });
  if (!options.accessLog.empty()) OpenAccessLog(routes, options.accessLog);
}

// /api/shopsearch/shoplist?limit=10&prefCode=13&page=2
// /shop_detail/130000100/index.html  (the shop id followed by "00")
void SampleServer::AddDocomoRoutes(httplib::Server& routes) {
  routes.Get("/api/shopsearch/shoplist", [this](const httplib::Request& request,
                                                httplib::Response& response) {
    const auto page = NumberParameter(request, "page", 1);
    const auto limit = NumberParameter(request, "limit", 10);
    if (!page || !limit) return AnswerBadRequest(response);
    const auto prefecture = PrefectureParameter(request, "prefCode");
    response.set_content(prefecture ? DocomoShopList(directory_, *prefecture, *page, *limit)
                                    : DocomoEmptyShopList(*page, *limit),
                         kJson);
  });
  routes.Get(R"(/shop_detail/(\d{7})00/index\.html)", [this](const httplib::Request& request,
                                                              httplib::Response& response) {
    const auto shop = directory_.FindShop(request.matches[1].str());
    if (!shop) return AnswerNotFound(response);
    response.set_content(DocomoShopPage(*shop), kHtml);
  });
}

// /bin/wcm/au-com/storelocator.json?prefecture=13&locale=ja   the shops of a prefecture
// /bin/wcm/au-com/storelocator.json?shopId=1300001&locale=ja  the record of one shop
// /storelocator/detail/?shopId=1300001                        the shop's page
void SampleServer::AddAuRoutes(httplib::Server& routes) {
  routes.Get("/bin/wcm/au-com/storelocator.json", [this](const httplib::Request& request,
                                                         httplib::Response& response) {
    if (request.has_param("shopId")) {
      const auto shop = directory_.FindShop(request.get_param_value("shopId"));
      if (!shop) {
        response.status = 404;
        response.set_content("{\"error\":\"store not found\"}", kJson);
        return;
      }
      response.set_content(AuStoreRecord(*shop), kJson);
    } else if (request.has_param("prefecture")) {
      const auto prefecture = PrefectureParameter(request, "prefecture");
      response.set_content(prefecture ? AuStoreList(directory_, *prefecture)
                                      : AuEmptyStoreList(request.get_param_value("prefecture")),
                           kJson);
    } else {
      AnswerBadRequest(response);
    }
  });
  routes.Get("/storelocator/detail/", [this](const httplib::Request& request,
                                             httplib::Response& response) {
    const auto shop = directory_.FindShop(request.get_param_value("shopId"));
    if (!shop) return AnswerNotFound(response);
    response.set_content(AuShopPage(*shop), kHtml);
  });
}

// /shop/d/system/v1/api/shop-search/?keyword=%E6%9D%B1%E4%BA%AC%E9%83%BD&...&results=1000&...
// /shop/search/detail/1300001/
void SampleServer::AddSoftBankRoutes(httplib::Server& routes) {
  routes.Get("/shop/d/system/v1/api/shop-search/", [this](const httplib::Request& request,
                                                          httplib::Response& response) {
    const auto results = NumberParameter(request, "results", 1000);
    if (!results) return AnswerBadRequest(response);
    const auto prefecture = PrefectureNamed(request.get_param_value("keyword"));
    response.set_content(
        SoftBankSearch(directory_, prefecture, *results), kJson);
  });
  routes.Get(R"(/shop/search/detail/(\d{7})/)", [this](const httplib::Request& request,
                                                      httplib::Response& response) {
    const auto shop = directory_.FindShop(request.matches[1].str());
    if (!shop) return AnswerNotFound(response);
    response.set_content(SoftBankShopPage(*shop), kHtml);
  });
}

// One line per request, written at once, so that a reader sees every request that has
// been answered.
void SampleServer::OpenAccessLog(httplib::Server& routes, const std::filesystem::path& file) {
  accessLog_.open(file, std::ios::binary | std::ios::app);
  if (!accessLog_) throw std::runtime_error("cannot open the access log " + file.string());
  routes.set_logger([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(logMutex_);
    accessLog_ << request.target << '\n' << std::flush;
  });
}

}  // namespace corvane::sample
