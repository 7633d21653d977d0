// docomo's shop list interface and detail pages as the sample service plays them.
#pragma once

#include "sample_server/sample_carrier.h"

namespace corvane::sample::docomo {

extern const SampleCarrier kService;

}  // namespace corvane::sample::docomo
