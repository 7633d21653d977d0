// au's store locator as the sample service plays it.
#pragma once

#include "sample_server/sample_carrier.h"

namespace corvane::sample::au {

extern const SampleCarrier kService;

}  // namespace corvane::sample::au
