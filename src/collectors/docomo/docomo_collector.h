// docomo: the shop list of a prefecture, ten shops a page, and one detail page per shop.
#pragma once

#include "run/collector.h"

namespace corvane::docomo {

extern const Collector kCollector;

}  // namespace corvane::docomo
