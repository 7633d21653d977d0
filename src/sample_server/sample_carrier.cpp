/*
 * Looks a carrier up by its exact key with a linear search over SampleCarriers, giving null when
 * no key matches.
 */
#include "sample_server/sample_carrier.h"

#include <algorithm>

namespace corvane::sample {

const SampleCarrier* FindSampleCarrier(std::string_view key) {
  const auto carriers = SampleCarriers();
  const auto found = std::find_if(carriers.begin(), carriers.end(), [key](const auto* carrier) {
    return carrier->key == key;
  });
  return found == carriers.end() ? nullptr : *found;
}

}  // namespace corvane::sample
