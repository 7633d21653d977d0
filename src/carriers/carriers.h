// The carriers Corvane collects, and the collector of each. Adding a carrier means its
// collector's folder and one entry here; the window makes its radio button.
#pragma once

#include <span>
#include <string_view>

#include "run/collector.h"

namespace corvane {

struct Carrier {
  std::string_view key;       // corvane-cli's --carrier value, and its --KEY-url option
  std::string_view name;      // how corvane-cli's help names it, e.g. "SoftBank"
  std::string_view hostsKey;  // the key of its base address in qmr.ini's [Hosts] section
  const Collector& collector;
};

// Every carrier, in the order of the window's radio buttons; a carrier's position is
// also the number qmr.ini saves for it (SelShop).
std::span<const Carrier> Carriers();

// The carrier of a --carrier value, ignoring case; nothing when there is none.
const Carrier* FindCarrier(std::string_view key);

}  // namespace corvane
