// What the carriers' services share in reading a request and answering one.
#pragma once

#include <httplib.h>

#include <optional>

#include "sample_server/shop_directory.h"

namespace corvane::sample {

inline constexpr const char* kJson = "application/json; charset=UTF-8";
inline constexpr const char* kHtml = "text/html; charset=UTF-8";

// The query parameter `name` as a whole decimal number; `fallback` when it is missing
// and none when it is not a number.
std::optional<int> NumberParameter(const httplib::Request& request, const char* name,
                                   int fallback);

// A prefecture named by its code, "13" or "01"; none for anything else.
std::optional<Prefecture> PrefectureParameter(const httplib::Request& request, const char* name);

// Answers the addresses `pattern` matches, whose first group is a shop's id, with that
// shop's `page` in HTML; a shop the directory does not have is not found.
void AddShopPages(httplib::Server& routes, const std::string& pattern,
                  const ShopDirectory& directory, std::string (*page)(const Shop&));

// 404 with the services' page of an address they do not have.
void AnswerNotFound(httplib::Response& response);

// 400 with a line of JSON.
void AnswerBadRequest(httplib::Response& response);

}  // namespace corvane::sample
