// au: the shop numbers of a prefecture, and one JSON record per shop, both from the
// store locator. The list is fetched without the run's pause; the shops it states are
// the shop numbers it lists, each of which gives one line, read from a record fetched
// with the pause. A record that cannot be fetched still gives its shop's line.
#pragma once

#include "run/collector.h"

namespace corvane::au {

extern const Collector kCollector;

}  // namespace corvane::au
