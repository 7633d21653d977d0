/*
 * Holds the fixed table of carriers, one entry per collector, and looks a carrier up by its key
 * without regard to case.
 */
#include "carriers/carriers.h"

#include <algorithm>

#include "collectors/au/au_collector.h"
#include "collectors/docomo/docomo_collector.h"
#include "collectors/softbank/softbank_collector.h"
#include "common/text.h"

namespace corvane {

std::span<const Carrier> Carriers() {
  static const Carrier carriers[] = {
      {"docomo", "docomo", "Docomo", docomo::kCollector},
      {"au", "au", "Au", au::kCollector},
      {"softbank", "SoftBank", "SoftBank", softbank::kCollector},
  };
  return carriers;
}

const Carrier* FindCarrier(std::string_view key) {
  const auto carriers = Carriers();
  const auto found = std::find_if(carriers.begin(), carriers.end(), [key](const Carrier& carrier) {
    return text::EqualsIgnoreCase(carrier.key, key);
  });
  // Null when no key matches; otherwise a pointer into the static table, valid for the whole
  // program.
  return found == carriers.end() ? nullptr : &*found;
}

}  // namespace corvane
