// SoftBank: one search per prefecture, whose answer lists every shop at once, and one
// detail page per shop that has a shop id.
#pragma once

#include "run/collector.h"

namespace corvane::softbank {

extern const Collector kCollector;

}  // namespace corvane::softbank
