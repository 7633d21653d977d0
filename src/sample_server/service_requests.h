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

// 404 with the services' page of an address they do not have.
void AnswerNotFound(httplib::Response& response);

// 400 with a line of JSON.
void AnswerBadRequest(httplib::Response& response);

}  // namespace corvane::sample
