// SoftBank's shop search and detail pages as the sample service plays them.
#pragma once

#include <optional>
#include <string>

#include "sample_server/sample_carrier.h"

namespace corvane::sample::softbank {

extern const SampleCarrier kService;

// The search answer for a prefecture: every shop counted in "item_count", at most
// `results` of them listed. A keyword that names no prefecture finds nothing.
std::string SearchAnswer(const ShopDirectory& directory,
                         const std::optional<Prefecture>& prefecture, int results);

}  // namespace corvane::sample::softbank
