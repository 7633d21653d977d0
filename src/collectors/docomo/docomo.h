// docomo: the shop list of a prefecture, ten shops a page, and one detail page per shop.
#pragma once

#include <string>

namespace corvane {

class TMyThread;

// Collects the prefecture at PrefectureIndex.
void CollectDocomo(TMyThread& thread);

// Fetches one shop's detail page and writes the shop's line (always exactly one).
void CollectDocomoShop(TMyThread& thread, const std::string& shopCode,
                       const std::string& postalCode, const std::string& faxNumber);

}  // namespace corvane
