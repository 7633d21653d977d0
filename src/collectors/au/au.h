// au: the shop numbers of a prefecture, and one JSON record per shop.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

class TMyThread;

// Collects the prefecture at PrefectureIndex.
void CollectAu(TMyThread& thread);

// Fetches one shop's record and writes the shop's line (always exactly one).
void CollectAuShop(TMyThread& thread, const std::string& shopNumber);

// The field of a service label (case of letters ignored), or -1.
int FindAuLabel(std::string_view label);

}  // namespace corvane
