/*
 * Helpers shared by the carriers' route handlers: query parameters read as whole numbers or
 * two-digit prefecture codes, shop pages found by the id a route pattern captures, and the
 * services' 404 and 400 answers.
 */
#include "sample_server/service_requests.h"

#include <charconv>
#include <string>

namespace corvane::sample {

std::optional<int> NumberParameter(const httplib::Request& request, const char* name,
                                   int fallback) {
  if (!request.has_param(name)) return fallback;
  const std::string text = request.get_param_value(name);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "", " 12" and "12a" give none; a leading minus is read, so "-3" gives -3, and a value past
  // int's range gives none.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<Prefecture> PrefectureParameter(const httplib::Request& request, const char* name) {
  const std::string code = request.get_param_value(name);
  // Two characters first, so "1" and "013" are refused though they read as numbers, while "01"
  // reads as 1; a missing parameter reads as empty and is refused here.
  if (code.size() != 2) return std::nullopt;
  const auto number = NumberParameter(request, name, 0);
  return number ? PrefectureOfCode(*number) : std::nullopt;
}

void AddShopPages(httplib::Server& routes, const std::string& pattern,
                  const ShopDirectory& directory, std::string (*page)(const Shop&)) {
  routes.Get(pattern, [&directory, page](const httplib::Request& request,
                                         httplib::Response& response) {
    // matches[1] is the first group of `pattern`; FindShop refuses any id that is not seven
    // characters.
    const auto shop = directory.FindShop(request.matches[1].str());
    if (!shop) return AnswerNotFound(response);
    response.set_content(page(*shop), kHtml);
  });
}

void AnswerNotFound(httplib::Response& response) {
  response.status = 404;
  response.set_content(
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head><meta charset=\"UTF-8\"><title>404 Not "
      "Found</title></head>\n<body><h1>ページが見つかりません</h1></body>\n</html>\n",
      kHtml);
}

void AnswerBadRequest(httplib::Response& response) {
  response.status = 400;
  response.set_content("{\"error\":\"bad request\"}", kJson);
}

}  // namespace corvane::sample
